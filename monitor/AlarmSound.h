#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

class QSoundEffect;

// The short built-in chime of the alarms. It plays through a sound effect
// of its own, a stream apart from the live audio's, started asynchronously:
// it never waits for, cuts or delays what is being listened to. A burst of
// alarms gives one chime: at most one every kMinGapMs.
class AlarmSound final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmSound)

public:
    static constexpr qint64 kMinGapMs = 2000;
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;

    static QUrl defaultSource();

    explicit AlarmSound(QObject *parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setSource(const QUrl &source);
    // "Som nos alarmes".
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    // Plays unless switched off or a chime began less than kMinGapMs ago.
    // Returns whether it did.
    bool play();

    int playedCount() const { return m_played; }
    QSoundEffect *effect() const { return m_effect; }

Q_SIGNALS:
    void played();

private:
    qint64 now() const;

    QSoundEffect *m_effect;
    Clock m_clock;
    qint64 m_last = 0;
    bool m_playedOnce = false;
    bool m_enabled = true;
    int m_played = 0;
};
