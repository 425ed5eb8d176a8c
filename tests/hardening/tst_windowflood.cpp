/*
 * Starts the whole main window from settings written by DemoStore, with two FloodSenders serving
 * status replies on the ports it polls, then floods both audio listeners and the chat listener at
 * the same time. One LoopProbe times the one-time costs of the first clip and call. A second
 * LoopProbe times the event loop across the floods and the drain of the queued datagrams, and the
 * heap is read before and after. The run checks stalls, status polls and heap growth against
 * FloodRig's limits, then feeds one valid status reply, chat line and clip.
 */
#include "FloodRig.h"
#include "FloodSender.h"
#include "Garbage.h"
#include "LoopProbe.h"
#include "app/EventLog.h"
#include "app/MainFormRemoteClient.h"
#include "chat/ChatPanel.h"
#include "chat/ChatSection.h"
#include "chat/ChatServer.h"
#include "core/ErrorReport.h"
#include "listen/AudioReceiver.h"
#include "listen/ListeningSection.h"
#include "listen/WavePlayer.h"
#include "monitor/MonitorSection.h"
#include "monitor/TDM.h"
#include "settings/SettingsStore.h"
#include "tests/support/DemoStore.h"
#include "tests/support/Ports.h"
#include "tests/support/WaveBuilder.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <memory>

using TestSupport::freePort;

// The whole main window, started from its settings, while both audio
// listeners, the chat listener and both status polls are flooded at once:
// the window keeps answering, memory returns to its level, and afterwards
// a valid status reply, chat line and clip are each handled as usual.
class TestWindowFlood final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everythingAtOnce();

private:
    FloodRig m_rig;
};

void TestWindowFlood::initTestCase()
{
    // An error reported by the application fails the current test through QFAIL instead of being
    // presented, so an error raised under the floods cannot pass unseen.
    QVERIFY(m_rig.begin(QStringLiteral("config.ini")));
    ErrorReport::setPresenter([](const QString &m) { QFAIL(qPrintable(m)); });
}

void TestWindowFlood::everythingAtOnce()
{
    // The status servers below are given 400 ms more than the audio and chat floods.
    constexpr int kFloodMs = 2000;
    constexpr int kPerSecond = 2000;
    FloodSender recorders[2]
        = { FloodSender(Garbage::statusPool(1, 300)), FloodSender(Garbage::statusPool(2, 300)) };
    // serveStatus returns the port it serves on. A zero port from it or from freePort fails the
    // check below before any window exists.
    const quint16 status1 = recorders[0].serveStatus(kPerSecond, kFloodMs + 400, 20);
    const quint16 status2 = recorders[1].serveStatus(kPerSecond, kFloodMs + 400, 20);
    const quint16 chatPort = freePort();
    const quint16 audio[2] = { freePort(), freePort() };
    QVERIFY(status1 && status2 && chatPort && audio[0] && audio[1]);

    // The settings are written before the window is built, so FormCreate reads the test's chat and
    // status ports and the rig's directory.
    DemoStore()
        .set(QStringLiteral("PortaServidorChat"), QString::number(chatPort))
        .set(QStringLiteral("PortaStatus"), QString::number(status1))
        .set(QStringLiteral("PortaStatus2"), QString::number(status2))
        .set(QStringLiteral("HabTempoOcioso"), QStringLiteral("-1"))
        .set(QStringLiteral("PathGravacoes"), m_rig.dir.path())
        .write();

    TDM dm;
    TMainFormRemoteClient window(&dm);
    // The audio ports are handed to the section directly, before FormCreate runs.
    window.listening()->setAudioPorts(audio[0], audio[1]);
    QCOMPARE(window.FormCreate(), 16);
    // Waits up to 30 s for the event log to stop holding, so start-up work is over before anything
    // is measured.
    QTRY_VERIFY_WITH_TIMEOUT(!window.eventLog()->isHeld(), 30000);
    window.listening()->setProgramDirectory(m_rig.dir.path() + QLatin1Char('/'));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    qint64 clips = 0;
    qint64 chatLines = 0;
    connect(window.listening()->player(), &WavePlayer::clipStarted, this, [&] { ++clips; });
    connect(window.chat()->server(), &ChatServer::datagramReceived, this, [&] { ++chatLines; });
    // The pools exist before the baseline: they are the test's, not the window's.
    FloodSender audioFloods[2]
        = { FloodSender(Garbage::audioPool(3, 300)), FloodSender(Garbage::audioPool(4, 300)) };
    FloodSender chatFlood(Garbage::chatPool(5, 300));
    // At least two requests on each status server show that both polls are running before the
    // baseline is taken.
    QTRY_VERIFY(recorders[0].requests() >= 2 && recorders[1].requests() >= 2);

    // The first clip looks up the audio output and the first call builds the
    // alert window: one-time costs, measured apart from the floods.
    LoopProbe firstUse;
    firstUse.start();
    QUdpSocket sender;
    sender.writeDatagram(WaveBuilder::alawOfSize(400), QHostAddress(QHostAddress::LocalHost),
                         audio[0]);
    sender.writeDatagram("CHAMADA DO Canal 3", QHostAddress(QHostAddress::LocalHost), chatPort);
    QTRY_VERIFY(clips == 1 && chatLines == 1);
    LoopProbe::run(100);
    firstUse.stop();
    // The baseline is taken after the first clip and call, so their one-time allocations are not
    // counted as growth.
    const qint64 heapBefore = LoopProbe::heapInUse();

    LoopProbe probe;
    probe.start();
    audioFloods[0].flood(audio[0], kPerSecond, kFloodMs);
    audioFloods[1].flood(audio[1], kPerSecond, kFloodMs);
    chatFlood.flood(chatPort, kPerSecond, kFloodMs);
    // Counted after the floods start, so only polls made while they run are held against the
    // minimum of 5 below.
    const qint64 requestsBefore = recorders[0].requests() + recorders[1].requests();
    // The event loop runs in 20 ms slices while the senders work, so the window handles datagrams
    // as they arrive. The loop ends only when all five senders report their floods over.
    while (!chatFlood.floodOver() || !audioFloods[0].floodOver() || !audioFloods[1].floodOver()
           || !recorders[0].floodOver() || !recorders[1].floodOver())
        LoopProbe::run(20);
    // Datagrams still queued in the audio receiver and the chat server are handled before the
    // probe stops, so the backlog counts in the stall.
    QVERIFY(LoopProbe::runUntilDrained(window.listening()->audioReceiver()));
    QVERIFY(LoopProbe::runUntilDrained(window.chat()->server()));
    probe.stop();
    const qint64 requests = recorders[0].requests() + recorders[1].requests() - requestsBefore;
    auto *chatPanel = window.findChild<ChatPanel *>();
    QVERIFY(chatPanel);
    // Read before the chat panel is cleared.
    const int logLines = window.eventLog()->messages().size();
    // Clearing the panel drops the flood's chat lines, so the heap comparison measures what the
    // window still keeps. It also leaves mChat empty for the exact BOA TARDE check below.
    chatPanel->btClearClick();
    LoopProbe::run(50);
    const qint64 growth = LoopProbe::heapInUse() - heapBefore;
    qInfo("sent %lld audio, %lld chat, %lld status datagrams; %lld status requests meanwhile; "
          "%d event log lines; longest stall %lld ms (%lld ms of it running), first clip and "
          "call %lld ms; heap growth %lld KiB",
          audioFloods[0].finish() + audioFloods[1].finish(), chatFlood.finish(),
          recorders[0].sent() + recorders[1].sent(), requests, logLines, probe.longestStallMs(),
          probe.longestStallCpuMs(), firstUse.longestStallMs(), growth / 1024);

    QVERIFY2(!FloodRig::stalled(probe), "the window stalled under the floods");
    QVERIFY2(requests >= 5, "the status polls stopped under the floods");
    QVERIFY2(growth < FloodRig::kGrowthLimit, "memory did not return to its level");

    // Every input is handled as usual once the floods are over.
    for (int server : { 1, 2 }) {
        // Each server's reply holds 20 entries joined by the separator byte. For k = 1 on server 2
        // the entry is Mesa 21|0|SIM|Desabilitado. Server 1's entries are expected to show
        // Gravando and server 2's Desabilitado.
        QByteArray reply;
        for (int k = 1; k <= 20; ++k)
            reply += (k > 1 ? "\xA8Mesa " : "Mesa ") + QByteArray::number((server - 1) * 20 + k)
                + (server == 1 ? "|-1|SIM|SIM" : "|0|SIM|Desabilitado");
        recorders[server - 1].answerWith(reply);
    }
    QTRY_COMPARE(window.findChild<QLabel *>(QStringLiteral("lbCanal1"))->text(),
                 QStringLiteral("Mesa 1"));
    QTRY_COMPARE(window.monitor()->statusText(1), QStringLiteral("Gravando"));
    QTRY_COMPARE(window.monitor()->statusText(21), QStringLiteral("Desabilitado"));

    sender.writeDatagram("BOA TARDE", QHostAddress(QHostAddress::LocalHost), chatPort);
    auto *mChat = window.findChild<QPlainTextEdit *>(QStringLiteral("mChat"));
    QTRY_COMPARE(mChat->toPlainText(), QStringLiteral("BOA TARDE"));

    // The clip is a new size and fill byte and is compared byte for byte with the temporary audio
    // file. clipsBefore is taken here so that any clip started by the flood is absorbed.
    const QByteArray clip = WaveBuilder::alawOfSize(800, char(0x55));
    const qint64 clipsBefore = clips;
    sender.writeDatagram(clip, QHostAddress(QHostAddress::LocalHost), audio[1]);
    QTRY_COMPARE(clips, clipsBefore + 1);
    QFile temp(window.listening()->tempAudioFile());
    QVERIFY(temp.open(QIODevice::ReadOnly));
    QCOMPARE(temp.readAll(), clip);
}

QTEST_MAIN(TestWindowFlood)
#include "tst_windowflood.moc"
