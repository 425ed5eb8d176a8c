// Benchmark of the board's own cost (not a test): the CPU time and resident
// memory of the monitor's window against the simulator, busy (40 channels in
// calls, both alarms on, every lamp blinking, both polls running) and idle
// (no calls, alarms off, both polls running), offscreen. The CPU time is the
// process's own (getrusage), so the load of other processes on the machine
// does not count; only the simulator's work is outside it. Beside it, over
// a second stretch as long, the longest stall of the window's event loop in
// wall time (a 1 ms probe timer's longest gap), which the load does count:
// what the supervisor sees.
// In the busy phase it also checks the call timers against the wall clock:
// at every change of a row's duration, how far the shown time is from the
// time since the poll first reported the call, through a 3 s stall of the
// window (the thread blocked, as a synchronous call would block it).
// Run: bench_board [seconds] [busy|idle|both]
#include "ProcessStats.h"
#include "core/Channels.h"
#include "core/TimeText.h"
#include "monitor/AlarmPanel.h"
#include "monitor/BoardSummary.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/MonitorSection.h"
#include "monitor/StatusPoller.h"
#include "monitor/TDM.h"
#include "tests/hardening/LoopProbe.h"
#include "tests/support/SimPeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
using ProcessStats::cpuSeconds;
using ProcessStats::spin;

double statusMiB(const char *field)
{
    const long kib = ProcessStats::statusKiB(field);
    return kib < 0 ? -1 : double(kib) / 1024.0;
}

struct Phase
{
    double cpuShare = 0; // % of one core
    double cpuPerExchangeUs = 0; // all the process's CPU time over the exchanges
    int exchanges = 0;
    int paints = 0;
    qint64 stallMs = 0; // longest stall of the event loop, wall time
    qint64 stallRunningMs = 0; // the part of it the thread was running
};

// Counts the paint events the board's widgets receive.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

Phase measure(MonitorSection &section, PaintCounter &painter, int seconds)
{
    int exchanges = 0;
    QList<QMetaObject::Connection> connections;
    for (int server : { 1, 2 }) {
        connections.append(QObject::connect(section.poller(server), &StatusPoller::exchangeFinished,
                                            [&exchanges] { ++exchanges; }));
    }
    painter.paints = 0;
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    const double cpu = cpuSeconds() - before;
    // The stall probe's own 1 ms timer would count in the CPU share: it
    // watches a second stretch of the same length, after the first.
    LoopProbe probe;
    probe.start();
    spin(seconds * 1000);
    probe.stop();
    for (const auto &c : connections)
        QObject::disconnect(c);
    Phase phase;
    phase.cpuShare = 100.0 * cpu / (double(wall.elapsed()) / 1000.0);
    phase.exchanges = exchanges;
    phase.cpuPerExchangeUs = exchanges ? cpu * 1e6 / exchanges : 0;
    phase.paints = painter.paints;
    phase.stallMs = probe.longestStallMs();
    phase.stallRunningMs = probe.longestStallCpuMs();
    return phase;
}

// Watches the rows' durations against the wall clock.
class ClockCheck
{
public:
    explicit ClockCheck(ChannelMonitor *monitor)
        : m_monitor(monitor)
    {
        m_wall.start();
        m_seenMs.fill(-1);
        QObject::connect(monitor, &ChannelMonitor::channelChanged, monitor,
                         [this](int n) { changed(n); });
    }

    qint64 worstMs() const { return m_worstMs; }
    int updates() const { return m_updates; }
    void reset()
    {
        m_worstMs = 0;
        m_updates = 0;
    }

private:
    void changed(int n)
    {
        const ChannelState &s = m_monitor->channel(n);
        if (s.status != QLatin1String("Gravando")) {
            m_seenMs.at(n - 1) = -1;
            return;
        }
        if (m_seenMs.at(n - 1) < 0) {
            m_seenMs.at(n - 1) = m_wall.elapsed();
            m_shown.at(n - 1) = s.duration;
            return;
        }
        if (s.duration == m_shown.at(n - 1))
            return;
        m_shown.at(n - 1) = s.duration;
        const auto shown = TimeText::parseTimeOfDay(s.duration);
        if (!shown)
            return;
        const qint64 real = m_wall.elapsed() - m_seenMs.at(n - 1);
        m_worstMs = std::max(m_worstMs, std::abs(qint64(*shown) * 1000 - real));
        ++m_updates;
    }

    ChannelMonitor *m_monitor;
    QElapsedTimer m_wall;
    std::array<qint64, Channels::kCount> m_seenMs {};
    std::array<QString, Channels::kCount> m_shown {};
    qint64 m_worstMs = 0;
    int m_updates = 0;
};

void print(const char *name, const Phase &phase, int seconds, double goal)
{
    std::printf("%s board, %d s: CPU %.2f %% of one core (goal < %.1f %%), %d exchanges, "
                "%.0f us of CPU per exchange, %.1f paints/s; longest stall %lld ms wall "
                "(%lld ms of it running; goal < 50 ms wall)\n",
                name, seconds, phase.cpuShare, goal, phase.exchanges, phase.cpuPerExchangeUs,
                double(phase.paints) / seconds, phase.stallMs, phase.stallRunningMs);
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray("both");
    const bool idle = mode == "idle" || mode == "both";
    const bool busy = mode == "busy" || mode == "both";

    SimPeer sim;
    if (!sim.start()) {
        std::fprintf(stderr, "vorlan-sim did not start\n");
        return 1;
    }
    // The board as the main window holds it: the rows, the alarm controls
    // and the summary line that follows them.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    TDM dm;
    MonitorSection section(&dm, &window);
    layout->addWidget(section.board());
    layout->addWidget(section.alarmPanel());
    auto *resumo = new QLabel(&window);
    resumo->setObjectName(QStringLiteral("lbResumo"));
    resumo->setTextFormat(Qt::PlainText);
    layout->addWidget(resumo);
    QObject::connect(section.summary(), &BoardSummary::changed, resumo,
                     [&] { resumo->setText(section.summary()->text()); });
    window.resize(960, 520);
    window.show();
    PaintCounter painter;
    ClockCheck clock(section.monitor());
    for (QWidget *w : section.board()->findChildren<QWidget *>())
        w->installEventFilter(&painter);

    section.configure(
        { .status1 = StatusEndpoint { QStringLiteral("127.0.0.1"), sim.statusPort(1) },
          .status2 = StatusEndpoint { QStringLiteral("127.0.0.1"), sim.statusPort(2) } });
    // As a start-up with a one-minute idle time and a one-second maximum.
    section.alarms()->loadTempoMax(QStringLiteral("00:00:01"));
    section.alarms()->loadTempoOcioso(QStringLiteral("1"));
    for (int n = 1; n <= Channels::kCount; ++n)
        section.setIdleInterval(n, 60000);
    section.setMaxCallTime(1);
    section.startIdleTimers();
    section.timerStatus()->start();
    section.timerStatus2()->start();
    section.tAtuaLabel()->start();

    std::printf("load average at start: ");
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("%s", loadavg.readLine().constData());

    if (idle) {
        section.configure({ .maxAlarm = false, .idleAlarm = false });
        sim.command(QStringLiteral("hangup all"));
        spin(2000);
        const Phase phase = measure(section, painter, seconds);
        print("idle", phase, seconds, 0.5);
    }
    if (busy) {
        section.configure({ .maxAlarm = true, .idleAlarm = true });
        sim.command(QStringLiteral("call all"));
        spin(2500); // every call past its maximum, every lamp blinking red
        const Phase phase = measure(section, painter, seconds);
        print("busy", phase, seconds, 1.0);
        int blinking = 0;
        for (int n = 1; n <= Channels::kCount; ++n)
            blinking += section.monitor()->channel(n).lamp != Lamp::Panel;
        std::printf("busy board: %d of 40 lamps blinking; %s\n", blinking,
                    qPrintable(resumo->text()));
        const qint64 steady = clock.worstMs();
        const int steadyUpdates = clock.updates();
        clock.reset();
        QThread::sleep(3); // the window blocked
        spin(3000);
        std::printf("board clock: shown durations off the wall clock by at most %lld ms over %d "
                    "updates, %lld ms over %d updates after a 3 s stall (goal <= 1000 ms)\n",
                    static_cast<long long>(steady), steadyUpdates,
                    static_cast<long long>(clock.worstMs()), clock.updates());
    }
    std::printf("resident memory: %.1f MB now, %.1f MB peak (goal < 60 MB)\n", statusMiB("VmRSS:"),
                statusMiB("VmHWM:"));
    return 0;
}
