/*
 * Drives listening to a recorder channel. requestListen and btDesconectaClick send "ChamaCanal"
 * and "DesligaC" commands through one ControlRequest. onRequestFinished settles the reply and
 * replays the one click kept while waiting. ShowListeningState moves the panel between connected
 * and idle and logs each end. A one-second timer derives the elapsed time from a replaceable clock
 * measured against m_timeZeroMs. Clips go straight from the AudioReceiver to the player, and
 * counts of foreign datagrams reach the panel's tooltip at most once per pass of the event loop.
 */
#include "listen/ListeningSection.h"

#include "core/AccessLog.h"
#include "core/Channels.h"
#include "core/HostLookup.h"
#include "core/TimeText.h"
#include "listen/AudioReceiver.h"
#include "listen/ConnectionPanel.h"
#include "listen/ControlRequest.h"
#include "listen/SpinningIndicator.h"
#include "listen/WavePlayer.h"
#include "settings/Conversions.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <limits>
#include <utility>

namespace {

QString textOf(const ListeningSection::TextSource &source)
{
    // A source that was never set yields empty text.
    return source ? source() : QString();
}

// The access log's entry of a listening: the channel and its server.
void recordListening(const QString &acao, int channel, const QString &host, quint16 port,
                     const QString &result, int seconds = -1)
{
    QJsonObject detail { { QStringLiteral("canal"), channel },
                         { QStringLiteral("servidor"), Channels::serverOf(channel) },
                         { QStringLiteral("endereco"), host },
                         { QStringLiteral("porta"), port } };
    // Only the end of a listening passes a duration; the default of -1 leaves "segundos" out of
    // the entry.
    if (seconds >= 0)
        detail.insert(QStringLiteral("segundos"), seconds);
    AccessLog::record(acao, QStringLiteral("Canal %1").arg(channel), detail, result);
}

} // namespace

ListeningSection::ListeningSection(QWidget *parentWidget, QObject *parent)
    : QObject(parent)
    , m_panel(new ConnectionPanel(parentWidget))
    , m_request(new ControlRequest(this))
    , m_audio(new AudioReceiver(this))
    , m_player(new WavePlayer(this))
    , m_tConectado(new QTimer(this))
    , m_clock(BootClock::orSystem({}))
{
    // The elapsed time counts from here until a listening sets its own zero point.
    m_timeZeroMs = m_clock();
    m_tConectado->setObjectName(QStringLiteral("tConectado"));
    m_tConectado->setInterval(1000);
    connect(m_tConectado, &QTimer::timeout, this, &ListeningSection::tConectadoTimer);
    connect(m_panel->btDesconecta, &QPushButton::clicked, this,
            &ListeningSection::btDesconectaClick);
    connect(m_request, &ControlRequest::finished, this, &ListeningSection::onRequestFinished);
    connect(m_audio, &AudioReceiver::clipWritten, this,
            [this](const QString &, const QByteArray &wave) { Play2(wave); });
    // A flood of foreign audio updates the tooltip once per pass of the loop.
    connect(m_audio, &AudioReceiver::foreignDropped, this, [this] {
        // std::exchange sets the flag and returns its old value. Only the first signal in a pass
        // schedules the update; later ones return until the zero-delay timer clears the flag. The
        // timer then reads the latest total, not the one that scheduled it.
        if (std::exchange(m_dropsPending, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_dropsPending = false;
            m_panel->showForeignDrops(m_audio->foreignDrops());
        });
    });
}

QWidget *ListeningSection::panel() const
{
    return m_panel;
}

void ListeningSection::setTextSources(TextSource user, TextSource address)
{
    m_user = std::move(user);
    m_address = std::move(address);
}

void ListeningSection::setProgramDirectory(const QString &directory)
{
    m_audio->setProgramDirectory(directory);
}

QString ListeningSection::tempAudioFile() const
{
    return m_audio->filePath();
}

void ListeningSection::configure(const ListeningSettings &settings)
{
    // Each setting is optional; one that is absent keeps the previous host or port.
    if (settings.host1)
        m_hosts[0] = *settings.host1;
    if (settings.port1)
        m_ports[0] = *settings.port1;
    if (settings.host2)
        m_hosts[1] = *settings.host2;
    // An address is known at once; a name is known from the status polls'
    // look-ups (setRecorderAddresses).
    for (int server : { 1, 2 }) {
        // For a host name, literal gives a null address and that server's list is left unchanged
        // for the status poll's look-ups to fill.
        if (const QHostAddress address = HostLookup::literal(m_hosts[server - 1]);
            !address.isNull())
            m_audio->setRecorderAddresses(server, { address });
    }
    if (settings.port2)
        m_ports[1] = *settings.port2;
}

void ListeningSection::setConnected(bool connected)
{
    m_state.connected = connected;
}

bool ListeningSection::isConnected() const
{
    return m_state.connected;
}

void ListeningSection::setAudioPorts(quint16 port, quint16 port2)
{
    m_audio->setPorts(port, port2);
}

void ListeningSection::setReplyTimeout(int milliseconds)
{
    m_request->setTimeout(milliseconds);
}

bool ListeningSection::isRequestPending() const
{
    return m_pending != Pending::None;
}

void ListeningSection::ShowListeningState(const QString &channel, bool connected)
{
    if (connected) {
        // The log line comes after the panel shows whom and where, before
        // it says "Conectado".
        m_state.spinning = true;
        // The state's connected flag is not touched here; callers set it before they call.
        m_state.user = textOf(m_user);
        m_state.channel = channel;
        m_state.address = textOf(m_address);
        m_panel->show(m_state);
        Q_EMIT logMessage(QStringLiteral("Conectado ao Canal %1...").arg(channel));
        m_state.statusConnected = true;
        m_panel->show(m_state);
        // The counters carry on from where they stand.
        if (!m_tConectado->isActive()) {
            setConnectionTime(m_state.hours, m_state.minutes, m_state.seconds);
            m_tConectado->start();
        }
        return;
    }
    m_tConectado->stop();
    // An end is logged only for a listening the panel showed as connected. The duration is the
    // counters in seconds: 1:02:03 gives 3723.
    if (m_state.statusConnected)
        recordListening(QStringLiteral("escuta_fim"), m_state.channel.toInt(),
                        m_hosts[Channels::serverOf(m_state.channel.toInt()) - 1],
                        m_ports[Channels::serverOf(m_state.channel.toInt()) - 1], AccessLog::ok(),
                        m_state.hours * 3600 + m_state.minutes * 60 + m_state.seconds);
    // The whole state is reset, connected and the counters included, and the elapsed time starts
    // again from now.
    m_state = {};
    m_timeZeroMs = m_clock();
    m_panel->show(m_state);
}

void ListeningSection::requestListen(int channel, const QString &statusText)
{
    // A channel outside 1..kCount is ignored without a log line or an access-log entry.
    if (channel < 1 || channel > Channels::kCount)
        return;
    // While a request is out, only the first click is kept; any later click is dropped.
    if (m_pending != Pending::None) {
        if (m_queued.kind == Pending::None)
            m_queued = { Pending::Listen, channel, statusText };
        return;
    }
    // A disabled channel is refused here without sending anything, and the refusal is still
    // written to the access log.
    if (statusText == QLatin1String("Desabilitado")) {
        Q_EMIT logMessage(QStringLiteral("O Canal %1 está desabilitado").arg(channel));
        recordListening(
            QStringLiteral("escuta_inicio"), channel, m_hosts[Channels::serverOf(channel) - 1],
            m_ports[Channels::serverOf(channel) - 1],
            AccessLog::failed(QStringLiteral("O Canal %1 está desabilitado").arg(channel)));
        return;
    }
    if (m_state.connected) {
        const QString &connectedTo = m_state.channel;
        if (channel == 1)
            Q_EMIT logMessage(textOf(m_user) + QStringLiteral(" você já esta conectado ao ")
                              + connectedTo);
        else
            Q_EMIT logMessage(QStringLiteral("Você já esta conectado ao ") + connectedTo);
        recordListening(
            QStringLiteral("escuta_inicio"), channel, m_hosts[Channels::serverOf(channel) - 1],
            m_ports[Channels::serverOf(channel) - 1],
            AccessLog::failed(QStringLiteral("Você já esta conectado ao ") + connectedTo));
        return;
    }
    m_pending = Pending::Listen;
    m_pendingChannel = channel;
    // The command carries the channel number as the server numbers it, in decimal ASCII, and goes
    // to that channel's server.
    sendRequest(Channels::serverOf(channel),
                "ChamaCanal" + QByteArray::number(Channels::serverChannel(channel)));
}

void ListeningSection::btDesconectaClick()
{
    if (m_pending != Pending::None) {
        if (m_queued.kind == Pending::None)
            m_queued = { Pending::Stop, 0, QString() };
        return;
    }
    if (!m_state.connected) {
        Q_EMIT logMessage(QStringLiteral("Você não esta conectado a nenhum canal."));
        return;
    }
    const QString &text = m_state.channel;
    int channel = 0;
    // The channel comes from the panel's text, so text that is not an integer stops the request
    // before anything is sent.
    if (!Conversions::tryInteger(text, &channel)) {
        Q_EMIT logMessage(
            QStringLiteral("Não é possível converter %1 para um valor inteiro").arg(text));
        return;
    }
    m_pending = Pending::Stop;
    m_pendingChannel = channel;
    sendRequest(Channels::serverOf(channel),
                "DesligaC" + QByteArray::number(Channels::serverChannel(channel)));
}

void ListeningSection::sendRequest(int server, const QByteArray &message)
{
    // Hosts and ports are indexed by server number minus one, so server is 1 or 2.
    m_request->send(m_hosts[server - 1], m_ports[server - 1], message);
}

void ListeningSection::onRequestFinished(bool ok, const QByteArray &reply)
{
    // The pending slot is cleared first, so the click replayed below can start a new request.
    const Pending kind = m_pending;
    m_pending = Pending::None;
    if (kind == Pending::Listen)
        listenReplied(m_pendingChannel, ok, reply);
    else if (kind == Pending::Stop && !ok)
        Q_EMIT logMessage(QStringLiteral("Servidor não responde."));
    // The stop confirmation itself changes nothing: the status poll ends the listening.
    Q_EMIT requestFinished();
    // The click that came during the wait is handled now, as if it had
    // waited in the event queue behind a blocking request.
    const QueuedClick queued = std::exchange(m_queued, {});
    if (queued.kind == Pending::Listen)
        requestListen(queued.channel, queued.statusText);
    else if (queued.kind == Pending::Stop)
        btDesconectaClick();
}

void ListeningSection::listenReplied(int channel, bool ok, const QByteArray &reply)
{
    const QString number = QString::number(channel);
    // The reply "DesligadoC" plus the server's channel number means the server answered but no
    // call is on that channel.
    const bool noCall
        = ok && reply == "DesligadoC" + QByteArray::number(Channels::serverChannel(channel));
    const int server = Channels::serverOf(channel) - 1;
    recordListening(
        QStringLiteral("escuta_inicio"), channel, m_hosts[server], m_ports[server],
        !ok          ? AccessLog::failed(QStringLiteral("Servidor não responde."))
            : noCall ? AccessLog::failed(
                  QStringLiteral("Não há nenhuma ligação corrente no Canal %1").arg(number))
                     : AccessLog::ok());
    // Any reply first shows the listening as connected; a no-call reply then takes it down at
    // once.
    if (ok) {
        m_state.connected = true;
        ShowListeningState(number, true);
    } else {
        Q_EMIT logMessage(QStringLiteral("Servidor não responde."));
    }
    if (noCall) {
        Q_EMIT logMessage(
            QStringLiteral("Não há nenhuma ligação corrente no Canal %1").arg(number));
        m_state.connected = false;
        // With statusConnected cleared, ShowListeningState writes no "escuta_fim" entry for a
        // listening that never began.
        m_state.statusConnected = false; // refused: no listening to end
        ShowListeningState(number, false);
    }
}

void ListeningSection::tConectadoTimer()
{
    constexpr qint64 kLastSecondOfDay = 24 * 3600 - 1;
    const qint64 total = BootClock::roundedSeconds(m_clock() - m_timeZeroMs);
    // The hours are capped at the largest int, so a clock left running for years cannot overflow
    // the counter.
    m_state.hours = int(qMin<qint64>(total / 3600, std::numeric_limits<int>::max()));
    m_state.minutes = int(total / 60 % 60);
    m_state.seconds = int(total % 60);
    // A day or more is no time of day: the label stops at 23:59:59 and each
    // tick says so.
    const QString text = TimeText::formatTimeOfDay(int(qMin(total, kLastSecondOfDay)));
    // The panel is repainted only when the text changes. Past a day the text stays at 23:59:59, so
    // nothing is repainted, but "erro" is logged on each tick.
    if (text != m_state.time) {
        m_state.time = text;
        m_panel->show(m_state);
    }
    if (total > kLastSecondOfDay)
        Q_EMIT logMessage(QStringLiteral("erro"));
}

void ListeningSection::setConnectionTime(int hours, int minutes, int seconds)
{
    m_state.hours = hours;
    m_state.minutes = minutes;
    m_state.seconds = seconds;
    // The zero point is set so that the clock minus it equals the given time: 0:01:30 puts it
    // 90000 ms before now.
    m_timeZeroMs = m_clock() - ((qint64(hours) * 60 + minutes) * 60 + seconds) * 1000;
}

void ListeningSection::setClock(BootClock::Now clock)
{
    // The elapsed time is kept across the switch by rebasing the zero point on the new clock.
    const qint64 elapsed = m_clock() - m_timeZeroMs;
    m_clock = BootClock::orSystem(std::move(clock));
    m_timeZeroMs = m_clock() - elapsed;
}

bool ListeningSection::activateAudio()
{
    return m_audio->activate();
}

void ListeningSection::shutdown()
{
    // Ending here writes the "escuta_fim" entry and resets the panel, as a disconnect would.
    if (m_state.statusConnected)
        ShowListeningState(m_state.channel, false); // the listening ends with the program
    // The kept click is dropped, so a reply that still arrives replays nothing.
    m_queued = {};
    m_tConectado->stop();
    m_audio->deactivate();
    m_player->stop();
}

void ListeningSection::Play2(const QByteArray &wave)
{
    // The clip is played from the datagram's bytes and is never read back from the file.
    m_player->playWave(wave);
}
