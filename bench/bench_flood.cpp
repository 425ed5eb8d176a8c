// bench_flood: the whole main window, started from its settings, under
// floods of garbage from real sockets on 127.0.0.1: both status polls
// (fake recorders answering every request with garbage and flooding the
// poll's port), both audio listeners, the chat listener, each alone and
// all at once. For each it prints the longest stall of the window's event
// loop (wall, and the part the UI thread spent running, which the load of
// other programs does not change) beside the goal of 50 ms, and how long
// the next valid datagram took to be handled once the flood was over.
//
//   bench_flood [--rate N] [--seconds S] [--only status|audio|chat|all]
//
// N datagrams a second at each flooded port (4000 by default), for S
// seconds (2 by default). The goal is the wall stall, what the supervisor
// sees: each flood is marked met or MISSED by it, the running part beside it
// telling the program's share from the machine's. Exits 2 when a wall stall
// reaches the goal or a valid datagram is not handled.
#include "app/MainFormRemoteClient.h"
#include "chat/ChatSection.h"
#include "chat/ChatServer.h"
#include "core/ErrorReport.h"
#include "listen/AudioReceiver.h"
#include "listen/ListeningSection.h"
#include "listen/WavePlayer.h"
#include "monitor/MonitorSection.h"
#include "monitor/TDM.h"
#include "settings/SettingsStore.h"
#include "tests/hardening/FloodSender.h"
#include "tests/hardening/Garbage.h"
#include "tests/hardening/LoopProbe.h"
#include "tests/support/DemoStore.h"
#include "tests/support/Ports.h"
#include "tests/support/WaveBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUdpSocket>
#include <cstdio>
#include <functional>

namespace {

constexpr qint64 kGoalMs = 50;

struct Floods
{
    bool status = false;
    bool audio = false;
    bool chat = false;
};

struct Result
{
    qint64 sent = 0;
    qint64 stallMs = 0;
    qint64 stallCpuMs = 0;
    qint64 nextValidMs = -1; // the slowest of the kinds flooded; -1: not handled
};

QByteArray validReply(int server, const QString &name)
{
    QByteArray reply;
    for (int k = 1; k <= 20; ++k) {
        reply += (k > 1 ? "\xA8" : "") + name.toLatin1() + ' '
            + QByteArray::number((server - 1) * 20 + k)
            + (server == 1 ? "|-1|SIM|SIM" : "|0|SIM|Desabilitado");
    }
    return reply;
}

// Runs the event loop until done() holds; the milliseconds it took, or -1
// after timeoutMs.
qint64 timeUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.hasExpired(timeoutMs))
            return -1;
        LoopProbe::run(1);
    }
    return waited.elapsed();
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

Result runPhase(const QString &dir, const Floods &floods, int rate, int floodMs)
{
    Result result;
    const int statusRate = floods.status ? rate : 0;
    const int burst = floods.status ? 20 : 0;
    FloodSender recorders[2]
        = { FloodSender(Garbage::statusPool(1, 300)), FloodSender(Garbage::statusPool(2, 300)) };
    // Without a status flood the recorders answer as real ones do, so that
    // the polls run as in daily use.
    if (!floods.status) {
        recorders[0].answerWith(validReply(1, QStringLiteral("Mesa")));
        recorders[1].answerWith(validReply(2, QStringLiteral("Mesa")));
    }
    const quint16 status1 = recorders[0].serveStatus(statusRate, floodMs + 400, burst);
    const quint16 status2 = recorders[1].serveStatus(statusRate, floodMs + 400, burst);
    const quint16 chatPort = TestSupport::freePort();
    const quint16 audio[2] = { TestSupport::freePort(), TestSupport::freePort() };
    if (!status1 || !status2 || !chatPort || !audio[0] || !audio[1]) {
        std::fprintf(stderr, "no free port\n");
        return result;
    }
    DemoStore()
        .set(QStringLiteral("PortaServidorChat"), QString::number(chatPort))
        .set(QStringLiteral("PortaStatus"), QString::number(status1))
        .set(QStringLiteral("PortaStatus2"), QString::number(status2))
        .set(QStringLiteral("HabTempoOcioso"), QStringLiteral("-1"))
        .set(QStringLiteral("PathGravacoes"), dir)
        .write();

    TDM dm;
    TMainFormRemoteClient window(&dm);
    window.listening()->setAudioPorts(audio[0], audio[1]);
    window.FormCreate();
    window.listening()->setProgramDirectory(dir + QLatin1Char('/'));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not shown\n");
    auto *mChat = window.findChild<QPlainTextEdit *>(QStringLiteral("mChat"));

    qint64 clips = 0;
    qint64 chatDatagrams = 0;
    QObject::connect(window.listening()->player(), &WavePlayer::clipStarted, &window,
                     [&] { ++clips; });
    QObject::connect(window.chat()->server(), &ChatServer::datagramReceived, &window,
                     [&] { ++chatDatagrams; });
    FloodSender audioFloods[2]
        = { FloodSender(Garbage::audioPool(3, 300)), FloodSender(Garbage::audioPool(4, 300)) };
    FloodSender chatFlood(Garbage::chatPool(5, 300));
    timeUntil([&] { return recorders[0].requests() >= 2 && recorders[1].requests() >= 2; });

    // The first clip looks up the audio output and the first call builds the
    // alert window: one-time costs, left out of the figures.
    QUdpSocket sender;
    const QHostAddress local(QHostAddress::LocalHost);
    sender.writeDatagram(WaveBuilder::alawOfSize(400), local, audio[0]);
    sender.writeDatagram("CHAMADA DO Canal 3", local, chatPort);
    timeUntil([&] { return clips == 1 && chatDatagrams == 1; });
    LoopProbe::run(100);

    LoopProbe probe;
    probe.start();
    if (floods.audio) {
        audioFloods[0].flood(audio[0], rate, floodMs);
        audioFloods[1].flood(audio[1], rate, floodMs);
    }
    if (floods.chat)
        chatFlood.flood(chatPort, rate, floodMs);
    while ((floods.chat && !chatFlood.floodOver())
           || (floods.audio && (!audioFloods[0].floodOver() || !audioFloods[1].floodOver()))
           || (floods.status && (!recorders[0].floodOver() || !recorders[1].floodOver())))
        LoopProbe::run(20);
    LoopProbe::runUntilDrained(window.listening()->audioReceiver());
    LoopProbe::runUntilDrained(window.chat()->server());
    probe.stop();
    result.stallMs = probe.longestStallMs();
    result.stallCpuMs = probe.longestStallCpuMs();
    result.sent = (floods.audio ? audioFloods[0].finish() + audioFloods[1].finish() : 0)
        + (floods.chat ? chatFlood.finish() : 0)
        + (floods.status ? recorders[0].sent() + recorders[1].sent() : 0);

    // The next valid input of each kind flooded, timed from its sending to
    // its effect on screen (or, for a clip, to its playing).
    qint64 slowest = 0;
    const auto note = [&](qint64 ms) {
        slowest = (ms < 0 || slowest < 0) ? -1 : qMax(slowest, ms);
    };
    if (floods.status) {
        recorders[0].answerWith(validReply(1, QStringLiteral("Posto")));
        recorders[1].answerWith(validReply(2, QStringLiteral("Posto")));
        auto *first = window.findChild<QLabel *>(QStringLiteral("lbCanal1"));
        auto *last = window.findChild<QLabel *>(QStringLiteral("lbCanal40"));
        note(timeUntil([&] {
            return first && last && first->text() == QStringLiteral("Posto 1")
                && last->text() == QStringLiteral("Posto 40");
        }));
    }
    if (floods.chat) {
        sender.writeDatagram("BOA TARDE", local, chatPort);
        note(timeUntil([&] {
            return mChat && mChat->document()->lastBlock().text() == QStringLiteral("BOA TARDE");
        }));
    }
    if (floods.audio) {
        const qint64 before = clips;
        sender.writeDatagram(WaveBuilder::alawOfSize(800, char(0x55)), local, audio[1]);
        note(timeUntil([&] { return clips > before; }));
    }
    result.nextValidMs = slowest;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform and the missing database and sound server say
    // so at every window; the table is what this prints.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&args](const QString &name, const QString &fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const int rate
        = qBound(1, option(QStringLiteral("--rate"), QStringLiteral("4000")).toInt(), 100000);
    const int floodMs
        = qBound(1, option(QStringLiteral("--seconds"), QStringLiteral("2")).toInt(), 60) * 1000;
    const QString only = option(QStringLiteral("--only"), QString());

    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       dir.filePath(QStringLiteral("config.ini")));
    ErrorReport::setPresenter(
        [](const QString &m) { std::fprintf(stderr, "error box: %s\n", qPrintable(m)); });

    const struct
    {
        const char *name;
        Floods floods;
    } phases[] = {
        { "status", { .status = true } },
        { "audio", { .audio = true } },
        { "chat", { .chat = true } },
        { "all", { .status = true, .audio = true, .chat = true } },
    };
    std::printf("%d datagrams a second at each flooded port for %d s; load average %s\n", rate,
                floodMs / 1000, qPrintable(loadAverage()));
    std::printf("%-7s %9s %27s %14s %18s\n", "flood", "sent", "longest stall wall/running",
                "goal (wall)", "next valid handled");
    bool met = true;
    for (const auto &phase : phases) {
        if (!only.isEmpty() && only != QLatin1String(phase.name))
            continue;
        const Result r = runPhase(dir.path(), phase.floods, rate, floodMs);
        const bool phaseMet = r.stallMs < kGoalMs;
        met = met && phaseMet && r.nextValidMs >= 0;
        const QByteArray next = r.nextValidMs < 0 ? QByteArray("NOT HANDLED")
                                                  : QByteArray::number(r.nextValidMs) + " ms";
        std::printf("%-7s %9lld %15lld ms / %3lld ms %4s %lld ms %-6s %18s\n", phase.name, r.sent,
                    r.stallMs, r.stallCpuMs, "<", kGoalMs, phaseMet ? "met" : "MISSED",
                    next.constData());
        std::fflush(stdout);
    }
    return met ? 0 : 2;
}
