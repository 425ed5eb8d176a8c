/*
 * A 5 ms precise timer drives fire(), which measures each firing's lateness against the previous
 * one on a monotonic clock, keeps the longest and fills the histogram. report() formats those
 * counters as text, and writeReport() replaces the report file whole through QSaveFile.
 * fromEnvironment() ties the report to application exit and, on Unix, to SIGUSR1 through a socket
 * pair whose notifier runs on the event loop.
 */
#include "core/StallProbe.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Kept in nanoseconds so that lateness is computed straight from nsecsElapsed().
constexpr qint64 kIntervalNs = qint64(StallProbe::kIntervalMs) * 1000000;

#ifdef Q_OS_UNIX
// SIGUSR1 reaches the loop through a socket pair: the handler may only write.
int g_signalPipe[2] = { -1, -1 };

// A signal handler may only do async-signal-safe work, so it writes one byte. The notifier on the
// pair's other end wakes the loop; when the non-blocking write fails, bytes already pending still
// wake it.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}
#endif

} // namespace

StallProbe::StallProbe(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(kIntervalMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &StallProbe::fire);
}

// A probe deleted while still running still leaves its report. The aboutToQuit handler stops the
// probe after writing, so the report is not written a second time here.
StallProbe::~StallProbe()
{
    if (m_timer->isActive())
        writeReport();
}

StallProbe *StallProbe::fromEnvironment(QObject *parent)
{
    const QString path = qEnvironmentVariable("VORLAN_STALL_PROBE");
    if (path.isEmpty())
        return nullptr;
    auto *probe = new StallProbe(parent);
    probe->setReportPath(path);
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, probe, [probe] {
            probe->writeReport();
            probe->stop();
        });
    probe->installSignalHandler();
    probe->start();
    return probe;
}

void StallProbe::start()
{
    // The clock restarts before the timer does, so the first firing is measured from the start.
    reset();
    m_timer->start();
}

void StallProbe::stop()
{
    if (!m_timer->isActive())
        return;
    fire(); // a stall running until now counts too
    m_timer->stop();
}

void StallProbe::reset()
{
    m_clock.start();
    m_lastNs = 0;
    m_longestUs = 0;
    m_longestAtNs = 0;
    m_firings = 0;
    m_histogram.fill(0);
}

qint64 StallProbe::longestStallUs() const
{
    if (!m_timer->isActive())
        return m_longestUs;
    // Example: the last firing came 100 ms ago, so the stall now running is 100 - 5 = 95 ms. A
    // negative value right after a firing loses to m_longestUs.
    const qint64 runningUs = (m_clock.nsecsElapsed() - m_lastNs - kIntervalNs) / 1000;
    return qMax(m_longestUs, runningUs);
}

void StallProbe::fire()
{
    const qint64 now = m_clock.nsecsElapsed();
    // Example: a firing 17 ms after the previous one is 12000 µs late. That passes the 1, 5 and 10
    // ms limits and lands in bucket 3 (late_le_16ms). An early firing clamps to 0 and lands in
    // bucket 0.
    const qint64 lateUs = qMax<qint64>(0, now - m_lastNs - kIntervalNs) / 1000;
    if (lateUs > m_longestUs) {
        m_longestUs = lateUs;
        m_longestAtNs = now;
    }
    std::size_t bucket = 0;
    // Past 5000 ms the index reaches 9, the extra last slot of m_histogram.
    while (bucket < kBucketLimitsMs.size() && lateUs > qint64(kBucketLimitsMs[bucket]) * 1000)
        ++bucket;
    ++m_histogram[bucket];
    m_lastNs = now;
    ++m_firings;
}

QString StallProbe::report() const
{
    QString text;
    const auto line = [&text](const QString &key, qint64 value) {
        text += key + QLatin1Char('=') + QString::number(value) + QLatin1Char('\n');
    };
    line(QStringLiteral("longest_stall_ms"), longestStallMs());
    // This is the time since the last reset at which the longest stall ended.
    line(QStringLiteral("longest_stall_at_ms"), m_longestAtNs / 1000000);
    line(QStringLiteral("measured_ms"), m_clock.isValid() ? m_clock.elapsed() : 0);
    line(QStringLiteral("firings"), m_firings);
    for (std::size_t i = 0; i < kBucketLimitsMs.size(); ++i)
        line(QStringLiteral("late_le_%1ms").arg(kBucketLimitsMs[i]), m_histogram[i]);
    line(QStringLiteral("late_gt_%1ms").arg(kBucketLimitsMs.back()), m_histogram.back());
    return text;
}

bool StallProbe::writeReport() const
{
    if (m_reportPath.isEmpty())
        return false;
    QSaveFile file(m_reportPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(report().toUtf8());
    return file.commit();
}

void StallProbe::installSignalHandler()
{
#ifdef Q_OS_UNIX
    if (g_signalPipe[0] >= 0)
        return; // one probe per process answers the signal
    // Non-blocking, so neither the handler's write nor the drain loop below can block. CLOEXEC
    // keeps both ends out of child processes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Draining every pending byte folds signals that arrived together into one report and
        // stops the notifier firing again for old bytes.
        while (::read(g_signalPipe[1], bytes, sizeof bytes) > 0) { }
        fire(); // the stall that delayed the signal counts in this report
        writeReport();
        // Resetting after the write makes the next report cover only the time up to the next
        // signal.
        reset();
    });
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by SIGUSR1 restart instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
#endif
}
