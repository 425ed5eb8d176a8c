#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <array>

class QTimer;

// Measures how long the event loop of its thread is kept from running: a
// 5 ms timer notes how late each firing comes, in wall time, whether the
// thread was busy (blocked in a call) or waiting for a processor (starved).
// The longest lateness is the longest stall a user could have felt.
//
// Off unless VORLAN_STALL_PROBE names a file (see fromEnvironment()); the
// report goes to that file at exit and, on Unix, whenever the process gets
// SIGUSR1, which also starts a fresh measurement, so that a script can
// bracket one action between two signals.
class StallProbe final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StallProbe)

public:
    static constexpr int kIntervalMs = 5;
    // Upper bounds (ms, inclusive) of the lateness histogram's buckets; a
    // last bucket holds everything longer.
    static constexpr std::array<int, 9> kBucketLimitsMs { 1, 5, 10, 16, 50, 100, 250, 1000, 5000 };

    explicit StallProbe(QObject *parent = nullptr);
    ~StallProbe() override;

    // A running probe writing to $VORLAN_STALL_PROBE at exit, or nullptr
    // when the variable is unset or empty.
    static StallProbe *fromEnvironment(QObject *parent);

    void start();
    void stop();
    // Forgets what was measured and measures afresh from now.
    void reset();

    // File the report goes to at exit and on SIGUSR1; empty writes nothing.
    void setReportPath(const QString &path) { m_reportPath = path; }
    QString reportPath() const { return m_reportPath; }

    // The latest any firing came, including a stall still running now.
    qint64 longestStallUs() const;
    qint64 longestStallMs() const { return longestStallUs() / 1000; }
    qint64 firings() const { return m_firings; }
    // One count per bucket of kBucketLimitsMs, plus the last one.
    std::array<qint64, kBucketLimitsMs.size() + 1> histogram() const { return m_histogram; }

    // "key=value" lines: longest_stall_ms, longest_stall_at_ms, measured_ms,
    // firings and one late_le_<n>ms (and late_gt_<n>ms) line per bucket.
    QString report() const;
    // Writes report() to reportPath() (replacing it whole); false on failure
    // or without a path.
    bool writeReport() const;

private:
    void fire();
    void installSignalHandler();

    QTimer *m_timer;
    QElapsedTimer m_clock;
    QString m_reportPath;
    qint64 m_lastNs = 0;
    qint64 m_longestUs = 0;
    qint64 m_longestAtNs = 0;
    qint64 m_firings = 0;
    std::array<qint64, kBucketLimitsMs.size() + 1> m_histogram {};
};
