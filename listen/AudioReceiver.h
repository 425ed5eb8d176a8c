#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QUdpSocket;

// The two audio listeners, UDPAudio (server 1) and UDPAudio2 (server 2): each
// datagram, a whole wave file, replaces TempAudioFile and is announced with
// clipWritten(), bytes included, so that it is played as received and never
// read back from a file others might swap. Nothing here is ever reported to
// the user: a datagram that cannot be stored is dropped and the next one is
// handled as usual. Audio is taken only from the recorder's addresses (those
// IPServidor stands for); a datagram from any other host is dropped before
// it is written or played, and counted.
class AudioReceiver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioReceiver)

public:
    static constexpr quint16 kDefaultPort = 8501;
    static constexpr quint16 kDefaultPort2 = 8601;
    static constexpr qint64 kMaxDatagram = 47803;
    // The Linux default receive buffer holds only four full datagrams.
    static constexpr int kReceiveBuffer = 1 << 20;

    explicit AudioReceiver(QObject *parent = nullptr);

    void setPorts(quint16 port, quint16 port2);
    void setFilePath(const QString &path);
    // Chooses TempAudioFile for this program directory (see
    // AudioFileLocation) and chooses again whenever a clip cannot be stored.
    void setProgramDirectory(const QString &directory);
    QString filePath() const { return m_filePath; }

    // Binds UDPAudio then UDPAudio2 on all IPv4 addresses; false at the first
    // that fails, leaving the later one inactive.
    bool activate();
    void deactivate();
    bool isActive(int server) const;

    // The addresses server 1 or 2 stands for, as its host was last looked
    // up; audio from any of either's is taken. None known: none taken.
    void setRecorderAddresses(int server, const QList<QHostAddress> &addresses);
    bool isRecorderAddress(const QHostAddress &address) const;
    // Datagrams dropped because another host sent them.
    quint64 foreignDrops() const { return m_foreignDrops; }
    // At most one diagnostic line per interval while foreign audio comes.
    static constexpr qint64 kLogIntervalMs = 60000;

Q_SIGNALS:
    void clipWritten(const QString &path, const QByteArray &wave);
    // A datagram left unplayed (too large, unreadable or not stored); for
    // diagnostics only, never shown to the user.
    void datagramDropped();
    // A datagram from a host that is not the recorder was dropped; total
    // is the count so far.
    void foreignDropped(quint64 total);

private:
    void drain(QUdpSocket *socket);
    void dropForeign(const QHostAddress &sender);
    bool store(const QByteArray &payload);
    bool writeFile(const QByteArray &payload) const;

    QUdpSocket *m_udpAudio;
    QUdpSocket *m_udpAudio2;
    quint16 m_port = kDefaultPort;
    quint16 m_port2 = kDefaultPort2;
    QString m_filePath;
    QString m_programDirectory;
    bool m_chooseAgain = false;
    QList<QHostAddress> m_recorder[2];
    quint64 m_foreignDrops = 0;
    QElapsedTimer m_lastLog;
};
