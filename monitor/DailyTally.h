#pragma once

#include "core/Channels.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <array>
#include <functional>

// Today's figures per channel, from the call starts and ends the client
// sees: a call is counted when its end is seen, on the local day of its
// end, with the time since its start (or since midnight, for a call that
// began the day before). A call already running when the client starts
// counts from the first poll that shows it. Everything goes back to zero at
// local midnight. The clock is injectable, so the day's turn can be tested.
class DailyTally final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DailyTally)

public:
    using Clock = std::function<QDateTime()>;

    struct Figures
    {
        int calls = 0;
        qint64 seconds = 0; // time in calls
        qint64 longest = 0; // the longest call
        bool operator==(const Figures &) const = default;
    };

    explicit DailyTally(Clock clock = {}, QObject *parent = nullptr);

    // The channel's state as the poll leaves it: a change from not in a call
    // to in a call is a start, the reverse an end.
    void observe(int channel, bool inCall);

    // Zeroes the figures when the local day has turned since they began.
    // Returns true when it did.
    bool rollOver();

    QDate day() const { return m_day; }
    Figures figures(int channel) const { return m_figures.at(channel - 1); }
    // "Hoje: N ligações, tempo em ligação hh:mm:ss, maior ligação hh:mm:ss"
    QString text(int channel) const;

    // Whether something changed since the last save or restore.
    bool isDirty() const { return m_dirty; }
    void markSaved() { m_dirty = false; }

    // A small JSON document of the day and its 40 figures.
    QByteArray save() const;
    // Takes the figures of a document written today; a document of another
    // day is dropped silently. False, with the reason, when the document is
    // damaged or not ours.
    bool restore(const QByteArray &document, QString *why);

    static QString formatSeconds(qint64 seconds);

Q_SIGNALS:
    // The tooltip of a channel (or of all, channel 0) needs writing again.
    void changed(int channel);

private:
    QDateTime now() const;
    void setDay(QDate day);

    Clock m_clock;
    QDate m_day;
    // The local day as instants of the system clock (ms since the epoch).
    qint64 m_dayStartMs = 0;
    qint64 m_dayEndMs = 0;
    std::array<Figures, Channels::kCount> m_figures {};
    std::array<QDateTime, Channels::kCount> m_callStart {};
    bool m_dirty = false;
};
