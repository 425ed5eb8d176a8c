#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <functional>

class AlarmSound;
class QTimer;
class QWidget;

// Makes an alarm reach a supervisor who is not looking: the chime, and when
// the main window is minimised or hidden a desktop notification naming the
// channel. Notifications that come in a burst (every idle row of a silent
// server at once) are gathered into one, at most one every kMinGapMs.
class AlarmAnnouncer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmAnnouncer)

public:
    enum class Kind { OverTime, Idle, AgentCall };
    static constexpr int kMinGapMs = 2000;
    static constexpr int kMaxLines = 5;
    using Notifier = std::function<void(const QString &title, const QString &message)>;

    AlarmAnnouncer(QWidget *window, AlarmSound *sound, QObject *parent = nullptr);

    void setNotifier(Notifier notifier) { m_notifier = std::move(notifier); }
    // Which channels are announced at all (the supervisor's own); every
    // channel when unset.
    void setChannelFilter(std::function<bool(int channel)> accepts)
    {
        m_accepts = std::move(accepts);
    }
    AlarmSound *sound() const { return m_sound; }

    void announce(int channel, AlarmAnnouncer::Kind kind);

    static QString lineFor(int channel, Kind kind);
    static QString title();

private:
    bool windowAway() const;
    void flush();

    QWidget *m_window;
    AlarmSound *m_sound;
    Notifier m_notifier;
    std::function<bool(int channel)> m_accepts;
    QStringList m_pending;
    QTimer *m_flush;
    QElapsedTimer m_lastShown;
};
