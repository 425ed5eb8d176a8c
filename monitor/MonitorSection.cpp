/*
 * Builds and wires the channel monitor. Two StatusPoller instances feed their replies to the
 * ChannelMonitor as servers 1 and 2, and each channelChanged redraws that channel's row, then
 * drives the summary, "Meus canais" and the day's tally. The tally's changed signal rewrites row
 * tooltips, and a 150 ms timer recolours every row's status. The alarm panel's switches and time
 * go straight to the monitor's setters, while the remaining methods hand settings, timers and
 * shutdown on to the parts they belong to.
 */
#include "monitor/MonitorSection.h"

#include "monitor/AlarmPanel.h"
#include "monitor/BoardSummary.h"
#include "monitor/ChannelBoard.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/ChannelRow.h"
#include "monitor/ChannelTimer.h"
#include "monitor/DailyTally.h"
#include "monitor/MyChannels.h"
#include "monitor/StatusPoller.h"
#include "monitor/TDM.h"

#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QTimer>

MonitorSection::MonitorSection(TDM *dm, QWidget *parentWidget, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
    , m_monitor(new ChannelMonitor(dm, this))
    , m_board(new ChannelBoard(parentWidget))
    , m_alarmPanel(new AlarmPanel(parentWidget))
    , m_poller1(new StatusPoller(QStringLiteral("TimerStatus"), 400, this))
    , m_poller2(new StatusPoller(QStringLiteral("TimerStatus2"), 200, this))
    , m_tAtuaLabel(new QTimer(this))
    , m_summary(nullptr)
    , m_tally(new DailyTally({}, this))
{
    m_tAtuaLabel->setObjectName(QStringLiteral("TAtuaLabel"));
    // TAtuaLabelTimer runs every 150 ms once the timer is started, which this constructor does not
    // do.
    m_tAtuaLabel->setInterval(150);
    connect(m_tAtuaLabel, &QTimer::timeout, this, &MonitorSection::TAtuaLabelTimer);

    // Each lambda tags its poller's reply with server number 1 or 2 before the monitor applies it.
    connect(m_poller1, &StatusPoller::replyReceived, m_monitor,
            [this](const QByteArray &reply) { m_monitor->applyReply(1, reply); });
    connect(m_poller2, &StatusPoller::replyReceived, m_monitor,
            [this](const QByteArray &reply) { m_monitor->applyReply(2, reply); });

    connect(m_monitor, &ChannelMonitor::channelChanged, this, &MonitorSection::showChannel);
    // After the row, in the same event: the summary and the day's figures
    // follow every change the row shows.
    m_summary = new BoardSummary(m_monitor, this);
    m_myChannels = new MyChannels(m_board, m_summary, this);
    connect(m_monitor, &ChannelMonitor::channelChanged, m_tally, [this](int n) {
        // A channel is in a call exactly while its status reads "Gravando"; a change to any other
        // status ends a call whose start the tally saw.
        m_tally->observe(n, m_monitor->channel(n).status == QLatin1String("Gravando"));
    });
    connect(m_tally, &DailyTally::changed, this, &MonitorSection::showTally);
    // Fills every row's tooltip at once, so rows carry today's figures before the first change.
    showTally(0);
    connect(m_monitor, &ChannelMonitor::listeningEnded, this, &MonitorSection::listeningEnded);
    connect(m_monitor, &ChannelMonitor::logMessage, this, &MonitorSection::logMessage);
    connect(m_board, &ChannelBoard::rowDoubleClicked, this, &MonitorSection::rowDoubleClicked);

    connect(m_alarmPanel, &AlarmPanel::logMessage, this, &MonitorSection::logMessage);
    connect(m_alarmPanel, &AlarmPanel::maxAlarmToggled, m_monitor,
            &ChannelMonitor::setMaxAlarmEnabled);
    connect(m_alarmPanel, &AlarmPanel::idleAlarmToggled, m_monitor,
            &ChannelMonitor::setIdleAlarmEnabled);
    connect(m_alarmPanel, &AlarmPanel::maxCallTimeChanged, m_monitor,
            &ChannelMonitor::setMaxCallTime);
}

QWidget *MonitorSection::board() const
{
    return m_board;
}
QWidget *MonitorSection::alarmPanel() const
{
    return m_alarmPanel;
}

QString MonitorSection::statusText(int channel) const
{
    return m_monitor->channel(channel).status;
}

QTimer *MonitorSection::timerStatus() const
{
    return m_poller1->timer();
}
QTimer *MonitorSection::timerStatus2() const
{
    return m_poller2->timer();
}
QTimer *MonitorSection::tAtuaLabel() const
{
    return m_tAtuaLabel;
}

StatusPoller *MonitorSection::poller(int server) const
{
    // Any server number other than 1 gives the second poller.
    return server == 1 ? m_poller1 : m_poller2;
}

void MonitorSection::configure(const MonitorSettings &settings)
{
    // Each setting is optional; an absent one leaves the endpoint or the box as it stands.
    if (settings.status1)
        m_poller1->setEndpoint(settings.status1->host, settings.status1->port);
    if (settings.status2)
        m_poller2->setEndpoint(settings.status2->host, settings.status2->port);
    // Setting the boxes runs no click handler: nothing is stored or logged.
    if (settings.maxAlarm)
        m_alarmPanel->cbHabTempoMax()->setChecked(*settings.maxAlarm);
    if (settings.idleAlarm)
        m_alarmPanel->cbHabTempoOcioso()->setChecked(*settings.idleAlarm);
}

bool MonitorSection::idleAlarmChecked() const
{
    return m_alarmPanel->cbHabTempoOcioso()->isChecked();
}

void MonitorSection::setIdleInterval(int channel, int milliseconds)
{
    // Sets the TDM's idle timer for the channel without starting it; startIdleTimers starts them
    // all.
    m_dm->tTempoOciosoC(channel)->setInterval(milliseconds);
}

void MonitorSection::setMaxCallTime(int seconds)
{
    m_monitor->setMaxCallTime(seconds);
}

void MonitorSection::startIdleTimers()
{
    for (int n = 1; n <= Channels::kCount; ++n)
        m_dm->tTempoOciosoC(n)->start();
}

void MonitorSection::setListeningEnd(std::function<void(int channel)> end)
{
    m_monitor->setListeningEnd(std::move(end));
}

void MonitorSection::setCallMark(int channel, const QColor &colour)
{
    m_board->row(channel)->setCallMark(colour);
}

void MonitorSection::shutdown()
{
    // Stops both polls and the colouring tick; the board and the tally are left as they are.
    m_poller1->shutdown();
    m_poller2->shutdown();
    m_tAtuaLabel->stop();
}

void MonitorSection::TAtuaLabelTimer()
{
    // Recolours every row at each tick, whether or not its status changed.
    for (int n = 1; n <= Channels::kCount; ++n)
        m_board->row(n)->colourStatus();
}

void MonitorSection::showTally(int channel)
{
    // Channel 0 means every row, as the tally signals after a rollover or a restore.
    if (channel != 0) {
        m_board->row(channel)->setToolTip(m_tally->text(channel));
        return;
    }
    for (int n = 1; n <= Channels::kCount; ++n)
        m_board->row(n)->setToolTip(m_tally->text(n));
}

void MonitorSection::showChannel(int channel)
{
    // The row is given the monitor's current record for the channel.
    m_board->row(channel)->show(m_monitor->channel(channel));
}
