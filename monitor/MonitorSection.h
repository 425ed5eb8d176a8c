#pragma once

#include "settings/StartupSettings.h"

#include <QObject>
#include <QString>
#include <functional>

class AlarmPanel;
class BoardSummary;
class ChannelBoard;
class ChannelMonitor;
class DailyTally;
class MyChannels;
class QColor;
class QTimer;
class QWidget;
class StatusPoller;
class TDM;

// The channel monitor as the main window sees it: the board, the alarm
// controls ("Selecione"), the two status polls and the colouring tick.
class MonitorSection final : public QObject
{
    Q_OBJECT

public:
    MonitorSection(TDM *dm, QWidget *parentWidget, QObject *parent = nullptr);

    QWidget *board() const;
    QWidget *alarmPanel() const;
    QString statusText(int channel) const;

    QTimer *timerStatus() const;
    QTimer *timerStatus2() const;
    QTimer *tAtuaLabel() const;

    // Start-up: the status endpoints and the alarm switches that were read
    // (the alarm editors load their texts through alarms()).
    void configure(const MonitorSettings &settings);
    bool idleAlarmChecked() const;
    void setIdleInterval(int channel, int milliseconds);
    void setMaxCallTime(int seconds);
    void startIdleTimers();

    void setCallMark(int channel, const QColor &colour);

    // See ChannelMonitor::setListeningEnd.
    void setListeningEnd(std::function<void(int channel)> end);

    // Deactivates UdpStatus and stops TimerStatus, as the window's destruction does.
    void shutdown();

    // The alarm controls; start-up loads their editors as it reads them.
    AlarmPanel *alarms() const { return m_alarmPanel; }

    // For tests and the benchmark.
    ChannelBoard *channelBoard() const { return m_board; }
    ChannelMonitor *monitor() const { return m_monitor; }
    StatusPoller *poller(int server) const;

    // The summary line's counts and today's figures per channel, kept in
    // step with the rows.
    BoardSummary *summary() const { return m_summary; }
    DailyTally *tally() const { return m_tally; }
    // "Meus canais": the rows it dims and the counts over it.
    MyChannels *myChannels() const { return m_myChannels; }

    void TAtuaLabelTimer();

Q_SIGNALS:
    void logMessage(const QString &message);
    void listeningEnded(int channel);
    void rowDoubleClicked(int channel);

private:
    void showChannel(int channel);
    void showTally(int channel);

    TDM *m_dm;
    ChannelMonitor *m_monitor;
    ChannelBoard *m_board;
    AlarmPanel *m_alarmPanel;
    StatusPoller *m_poller1;
    StatusPoller *m_poller2;
    QTimer *m_tAtuaLabel;
    BoardSummary *m_summary;
    DailyTally *m_tally;
    MyChannels *m_myChannels;
};
