/*
 * Keeps one category per channel and counts them for the summary line. The constructor seeds every
 * channel from the monitor and then follows its channelChanged. Each change reads the alarm
 * settings and whether the channel's idle-blink timer runs, classifies the channel with classify
 * and hands the result to update. update emits changed only when a category moves, and alarmRaised
 * at most once per red or yellow spell.
 */
#include "monitor/BoardSummary.h"

#include "core/TimeText.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/ChannelTimer.h"
#include "monitor/TDM.h"

#include <algorithm>

namespace {
bool inCall(BoardSummary::Category c)
{
    // Both categories count as being in a call; update uses this to decide which raised flag a
    // category clears.
    return c == BoardSummary::Category::EmLigacao || c == BoardSummary::Category::TempoExcedido;
}
} // namespace

BoardSummary::Category BoardSummary::classify(const ChannelState &state, const Inputs &inputs)
{
    if (state.status == QLatin1String("Desabilitado"))
        return Category::Desabilitado;
    if (state.status == QLatin1String("Gravando")) {
        // The duration is read only when it can matter: this runs for every
        // record of every poll.
        if (inputs.maxAlarm && state.lamp != Lamp::Panel) {
            const auto duration = TimeText::parseTimeOfDay(state.duration);
            // A duration that does not parse stays EmLigacao. With MaxCallTime 300, "00:05:00"
            // (300 s) is already over time.
            if (duration && *duration >= inputs.maxCallTime)
                return Category::TempoExcedido;
        }
        return Category::EmLigacao;
    }
    if (state.status == QLatin1String("Aguardando") && inputs.idleBlinking)
        return Category::Ocioso;
    return Category::Livre;
}

BoardSummary::BoardSummary(ChannelMonitor *monitor, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
{
    // All forty start Livre, so the counts add up to 40 before any channel is seen; without a
    // monitor they stay so until update is called.
    m_categories.fill(Category::Livre);
    if (!monitor)
        return;
    // Each channel is read once before the connection, so the first counts match the monitor's
    // state.
    for (int n = 1; n <= Channels::kCount; ++n)
        channelChanged(n);
    connect(monitor, &ChannelMonitor::channelChanged, this, &BoardSummary::channelChanged);
}

int BoardSummary::count(Category category) const
{
    return int(std::count(m_categories.begin(), m_categories.end(), category));
}

QString BoardSummary::text() const
{
    return QStringLiteral("Em ligação: %1 · Livres: %2 · Tempo excedido: %3 · Ociosos: %4 · "
                          "Desabilitados: %5")
        .arg(count(Category::EmLigacao))
        .arg(count(Category::Livre))
        .arg(count(Category::TempoExcedido))
        .arg(count(Category::Ocioso))
        .arg(count(Category::Desabilitado));
}

void BoardSummary::channelChanged(int n)
{
    const Inputs inputs { m_monitor->maxAlarmEnabled(), m_monitor->maxCallTime(),
                          m_monitor->dm()->tOciosoC(n)->isActive() };
    update(n, classify(m_monitor->channel(n), inputs));
}

void BoardSummary::update(int n, Category category)
{
    const int i = n - 1;
    // A spell ends on the opposite kind of category: leaving a call re-arms the red alarm, and
    // entering one re-arms the yellow. A channel that goes yellow, Livre, then yellow again raises
    // Idle once, until it is seen in a call.
    if (!inCall(category))
        m_overTimeRaised[i] = false;
    else
        m_idleRaised[i] = false;
    // The flags are cleared before this early return, so a repeat of the same category still ends
    // the other kind of spell.
    if (m_categories[i] == category)
        return;
    m_categories[i] = category;
    Q_EMIT changed();
    // EmLigacao to TempoExcedido raises OverTime. Back to EmLigacao and red again within the same
    // call raises nothing, since the flag stays set while in a call.
    if (category == Category::TempoExcedido && !m_overTimeRaised[i]) {
        m_overTimeRaised[i] = true;
        Q_EMIT alarmRaised(n, Alarm::OverTime);
    } else if (category == Category::Ocioso && !m_idleRaised[i]) {
        m_idleRaised[i] = true;
        Q_EMIT alarmRaised(n, Alarm::Idle);
    }
}
