/*
 * Turns the recorders' status replies into per-channel state, and drives each channel's duration
 * and lamp from the data module's timers. applyReply splits a server's reply into records.
 * applyRecord sets the name, status, duration and listening flag, and starts or stops the call and
 * idle timers. The tick handlers then read the duration off the call timer's clock and toggle the
 * lamp between Rest and Yellow or Red. Visible changes are announced with channelChanged.
 */
#include "monitor/ChannelMonitor.h"

#include "core/TimeText.h"
#include "core/Win1252.h"
#include "monitor/ChannelTimer.h"
#include "monitor/StatusRecord.h"
#include "monitor/TDM.h"

#include <QLoggingCategory>
#include <exception>
#include <limits>

Q_LOGGING_CATEGORY(lcMonitor, "vorlan.monitor")

namespace {
const QString kAguardando = QStringLiteral("Aguardando");
const QString kGravando = QStringLiteral("Gravando");
const QString kDesabilitado = QStringLiteral("Desabilitado");
// "NÃO" as the recorder sends it: Windows-1252, three bytes.
const QByteArray kNao("N\xC3O", 3);
// 86399, the highest value a time of day can show.
constexpr qint64 kLastSecondOfDay = 24 * 3600 - 1;
} // namespace

ChannelMonitor::ChannelMonitor(TDM *dm, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
{
    // The data module emits each timer's tick with its channel number; one handler serves all
    // forty.
    connect(dm, &TDM::tCanalTimer, this, &ChannelMonitor::tCanalTimer);
    connect(dm, &TDM::tTempoOciosoCTimer, this, &ChannelMonitor::tTempoOciosoCTimer);
    connect(dm, &TDM::tOciosoCTimer, this, &ChannelMonitor::tOciosoCTimer);
    connect(dm, &TDM::tEstouroCTimer, this, &ChannelMonitor::tEstouroCTimer);
}

void ChannelMonitor::applyReply(int server, const QByteArray &reply)
{
    const int first = Channels::firstOf(server);
    for (int k = 1; k <= Channels::kPerServer; ++k) {
        try {
            // Record k of a server's reply belongs to channel first + k - 1.
            applyRecord(first + k - 1, StatusRecord::fromReply(reply, k));
        } catch (const std::exception &e) {
            qCWarning(lcMonitor) << "status record" << k << "of server" << server
                                 << "not applied:" << e.what();
            // Returning here skips this reply's remaining records.
            return;
        }
    }
}

void ChannelMonitor::applyRecord(int n, const StatusRecord &record)
{
    ChannelState &s = state(n);
    s.name = Win1252::decode(record.name);
    // The end of listening is reported only after a "SIM" was seen, and only once, since the flag
    // is cleared before anyone is told.
    if (record.listening == "SIM")
        s.listeningSeen = true;
    if (s.listeningSeen && record.listening == kNao) {
        s.listeningSeen = false;
        // Emitted before the hook, so the cleared state is announced even if m_listeningEnd throws
        // and ends applyReply's loop.
        Q_EMIT channelChanged(n);
        if (m_listeningEnd)
            m_listeningEnd(n);
        Q_EMIT listeningEnded(n);
        Q_EMIT logMessage(QStringLiteral("Desconectado do canal %1.").arg(n));
    }
    // start leaves a running call timer alone, so the duration keeps counting across polls; the
    // idle countdown stops during a call.
    if (record.recording == "-1") {
        s.status = kGravando;
        m_dm->tCanal(n)->start();
        m_dm->tTempoOciosoC(n)->stop();
    }
    if (record.recording == "0") {
        s.status = kAguardando;
        m_dm->tCanal(n)->stop();
        s.duration = QStringLiteral("00:00:00");
        // Desabilitado overrides Aguardando. Activity "SIM" starts the idle countdown, which
        // starts the blink only if the idle alarm is on.
        if (record.activity == "Desabilitado")
            s.status = kDesabilitado;
        if (record.activity == "SIM")
            m_dm->tTempoOciosoC(n)->start();
        s.hours = s.minutes = s.seconds = 0;
    }
    // Emitted for every applied record, changed or not. Any other recording value leaves status
    // and timers as they were.
    Q_EMIT channelChanged(n);
}

void ChannelMonitor::tCanalTimer(int n)
{
    // The duration is the clock's since the call was first reported, not a
    // count of ticks: a tick that comes late, or not at all while the window
    // was held up, leaves the next one showing the true figure.
    const ChannelTimer *timer = m_dm->tCanal(n);
    if (!timer->isActive())
        return;
    // With a total of 3725 s the fields read 1 h, 2 min, 5 s.
    const qint64 total = BootClock::roundedSeconds(timer->elapsedMs());
    ChannelState &s = state(n);
    // Only the hours can exceed an int, so only they are clamped.
    s.hours = int(qMin<qint64>(total / 3600, std::numeric_limits<int>::max()));
    s.minutes = int(total / 60 % 60);
    s.seconds = int(total % 60);
    // A day or more is no time of day: the label stays at 23:59:59.
    const QString text = TimeText::formatTimeOfDay(int(qMin<qint64>(total, kLastSecondOfDay)));
    // Ticks within the same second produce the same text and emit nothing.
    if (text != s.duration) {
        s.duration = text;
        Q_EMIT channelChanged(n);
    }
}

void ChannelMonitor::tTempoOciosoCTimer(int n)
{
    // Without the idle alarm the countdown's expiry starts no blink, and the summary keeps the
    // channel Livre.
    if (m_idleAlarm)
        m_dm->tOciosoC(n)->start();
}

void ChannelMonitor::tOciosoCTimer(int n)
{
    const ChannelState &s = channel(n);
    if (s.status == kDesabilitado)
        return;
    // A call stops the idle blink and puts the lamp back to Rest.
    if (s.status == kGravando) {
        setLamp(n, Lamp::Rest);
        m_dm->tOciosoC(n)->stop();
        return;
    }
    // Alternates Rest and Yellow each tick. A Red or Panel lamp is left as it is, so a Panel lamp
    // never blinks.
    if (s.lamp == Lamp::Yellow)
        setLamp(n, Lamp::Rest);
    else if (s.lamp == Lamp::Rest)
        setLamp(n, Lamp::Yellow);
}

void ChannelMonitor::tEstouroCTimer(int n)
{
    const ChannelState &s = channel(n);
    const auto duration = TimeText::parseTimeOfDay(s.duration);
    if (!duration)
        return;
    // Over the limit, the lamp alternates Rest and Red; a Yellow or Panel lamp is not touched
    // here.
    if (m_maxAlarm && *duration >= m_maxCallTime) {
        if (s.lamp == Lamp::Red) {
            setLamp(n, Lamp::Rest);
            return;
        }
        if (s.lamp == Lamp::Rest) {
            setLamp(n, Lamp::Red);
            return;
        }
    }
    // Reached when the limit does not apply, or when the lamp is Yellow or Panel; a waiting
    // channel's lamp goes back to Rest.
    if (s.status == kAguardando)
        setLamp(n, Lamp::Rest);
}

void ChannelMonitor::setLamp(int n, Lamp lamp)
{
    ChannelState &s = state(n);
    // Only a real change emits, so the per-tick handlers do not announce an unchanged lamp.
    if (s.lamp == lamp)
        return;
    s.lamp = lamp;
    Q_EMIT channelChanged(n);
}
