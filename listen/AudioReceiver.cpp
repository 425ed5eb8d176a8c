/*
 * Receives wave clips on two UDP sockets and passes each one on as it arrives. readyRead on either
 * socket drains every pending datagram through DatagramDrain. Each datagram is checked against the
 * recorder addresses known for both servers, written over the clip file through a temporary file
 * and a rename, and announced with its bytes. Datagrams from other hosts are counted, and at most
 * one log line per interval is written about them. A failed write resolves the location once more
 * only when the path came from setProgramDirectory.
 */
#include "listen/AudioReceiver.h"

#include "core/DatagramDrain.h"
#include "core/DirectUdpSocket.h"
#include "listen/AudioFileLocation.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QVariant>

Q_LOGGING_CATEGORY(lcAudioIn, "vorlan.listen.receiver")

AudioReceiver::AudioReceiver(QObject *parent)
    : QObject(parent)
    , m_udpAudio(newDirectUdpSocket(this))
    , m_udpAudio2(newDirectUdpSocket(this))
{
    m_udpAudio->setObjectName(QStringLiteral("UDPAudio"));
    m_udpAudio2->setObjectName(QStringLiteral("UDPAudio2"));
    // Both sockets share one handler; each connection captures which socket fired so drain reads
    // from that socket.
    for (QUdpSocket *socket : { m_udpAudio, m_udpAudio2 })
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { drain(socket); });
}

void AudioReceiver::setPorts(quint16 port, quint16 port2)
{
    m_port = port;
    m_port2 = port2;
}

void AudioReceiver::setFilePath(const QString &path)
{
    m_filePath = path;
    // A path given explicitly is kept even when writes fail; only setProgramDirectory allows
    // choosing again.
    m_chooseAgain = false;
}

void AudioReceiver::setProgramDirectory(const QString &directory)
{
    m_programDirectory = directory;
    m_chooseAgain = true;
    m_filePath = AudioFileLocation::resolve(directory);
}

bool AudioReceiver::activate()
{
    const std::pair<QUdpSocket *, quint16> listeners[]
        = { { m_udpAudio, m_port }, { m_udpAudio2, m_port2 } };
    for (const auto &[socket, port] : listeners) {
        // A bound socket is left as it is, so a second call binds only the sockets that failed or
        // were closed.
        if (socket->state() == QAbstractSocket::BoundState)
            continue;
        // With DontShareAddress, a port that another socket already holds makes bind fail instead
        // of being shared.
        if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), port,
                          QAbstractSocket::DontShareAddress))
            return false;
        // The buffer size is requested only after a successful bind; the system may grant a
        // different size.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                QVariant(kReceiveBuffer));
    }
    return true;
}

void AudioReceiver::deactivate()
{
    m_udpAudio->close();
    m_udpAudio2->close();
}

bool AudioReceiver::isActive(int server) const
{
    // Any server number other than 2 selects server 1; setRecorderAddresses maps servers the same
    // way.
    const QUdpSocket *socket = server == 2 ? m_udpAudio2 : m_udpAudio;
    return socket->state() == QAbstractSocket::BoundState;
}

void AudioReceiver::setRecorderAddresses(int server, const QList<QHostAddress> &addresses)
{
    m_recorder[server == 2 ? 1 : 0] = addresses;
}

bool AudioReceiver::isRecorderAddress(const QHostAddress &address) const
{
    if (address.isNull())
        return false;
    for (const QList<QHostAddress> &addresses : m_recorder) {
        for (const QHostAddress &known : addresses) {
            // TolerantConversion makes an IPv4 address equal to its IPv4-mapped IPv6 form, so a
            // sender seen as ::ffff:a.b.c.d matches a listed a.b.c.d.
            if (known.isEqual(address, QHostAddress::TolerantConversion))
                return true;
        }
    }
    return false;
}

void AudioReceiver::drain(QUdpSocket *socket)
{
    DatagramDrain::drain(socket, kMaxDatagram,
                         [this](DatagramDrain::Outcome outcome, const QByteArray &payload,
                                const QHostAddress &sender) {
                             // The sender is checked before the outcome, so even an oversized or
                             // unreadable datagram from another host counts as foreign and never
                             // as datagramDropped.
                             if (!isRecorderAddress(sender)) {
                                 dropForeign(sender);
                                 return;
                             }
                             if (outcome != DatagramDrain::Outcome::Received || !store(payload)) {
                                 Q_EMIT datagramDropped();
                                 return;
                             }
                             Q_EMIT clipWritten(m_filePath, payload);
                         });
}

void AudioReceiver::dropForeign(const QHostAddress &sender)
{
    ++m_foreignDrops;
    // The timer is invalid until the first foreign datagram, so that one is always logged; later
    // ones are logged only after the interval has passed. Each drop still emits the running total.
    if (!m_lastLog.isValid() || m_lastLog.hasExpired(kLogIntervalMs)) {
        m_lastLog.start();
        qCWarning(lcAudioIn).noquote()
            << "audio from" << sender.toString() << "dropped: not the recorder's address;"
            << m_foreignDrops << "dropped so far";
    }
    Q_EMIT foreignDropped(m_foreignDrops);
}

bool AudioReceiver::store(const QByteArray &payload)
{
    if (writeFile(payload))
        return true;
    if (!m_chooseAgain)
        return false;
    // The folder may have been removed or the disk remounted read-only since
    // start: choose again and try once more.
    m_filePath = AudioFileLocation::resolve(m_programDirectory);
    return writeFile(payload);
}

bool AudioReceiver::writeFile(const QByteArray &payload) const
{
    if (m_filePath.isEmpty())
        return false;
    // A new file (0600) beside TempAudioFile, renamed over it once whole: a
    // link or pipe planted at the name is replaced, never written through,
    // and no one else can read the clip.
    QTemporaryFile clip(QFileInfo(m_filePath).absolutePath() + QStringLiteral("/.temp.wav-XXXXXX"));
    if (!clip.open())
        return false;
    // A short write or a failed flush leaves the clip incomplete. Auto-remove is still on, so the
    // temporary file is deleted when it goes out of scope.
    const bool whole = clip.write(payload) == payload.size() && clip.flush();
    clip.close(); // Windows renames no open file
    if (!whole || clip.error() != QFile::NoError)
        return false;
    // The rename is the only step that touches the clip's name, so a reader sees either the old
    // whole clip or the new one.
    if (!AudioFileLocation::replace(clip.fileName(), m_filePath))
        return false;
    clip.setAutoRemove(false);
    return true;
}
