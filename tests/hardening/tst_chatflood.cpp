#include "FloodRig.h"
#include "FloodSender.h"
#include "Garbage.h"
#include "LoopProbe.h"
#include "chat/AlertWindow.h"
#include "chat/ChatPanel.h"
#include "chat/ChatSection.h"
#include "chat/ChatServer.h"
#include "chat/ChatTranscript.h"
#include "settings/SettingsStore.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QUdpSocket>
#include <QWidget>
#include <memory>

// The chat listener under a flood of random, oversized and call-shaped
// datagrams: the window keeps answering, clearing the view gives the memory
// back, and the next real line and call are handled as usual.
class TestChatFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void floodThenValidDatagrams_data();
    void floodThenValidDatagrams();
    void newestLineStaysInSight();

private:
    void send(const QByteArray &payload);
    // Runs the loop until the listener has handled every datagram sent.
    void runUntilQuiet();
    // The view holds exactly the transcript's lines, newest in sight.
    void verifyViewShowsTranscript(QPlainTextEdit *view);

    FloodRig m_rig;
    ChatSection *m_section = nullptr;
    quint16 m_port = 0;
    qint64 m_received = 0;
    int m_lastMark = 0;
};

void TestChatFlood::initTestCase()
{
    QVERIFY(m_rig.begin());
}

void TestChatFlood::init()
{
    QWidget *window = m_rig.newWindow();
    m_section = new ChatSection(window, window);
    m_section->alert()->setSlideDuration(10);
    m_section->configure({ .listenPort = 0 });
    QVERIFY(m_section->activateServer());
    m_port = m_section->server()->boundPort();
    m_received = 0;
    m_lastMark = 0;
    connect(m_section->server(), &ChatServer::datagramReceived, this, [this] { ++m_received; });
    connect(m_section, &ChatSection::callMark, this, [this](int channel, const QColor &colour) {
        if (colour == QColor(255, 0, 0))
            m_lastMark = channel;
    });
    QVERIFY(m_rig.show(600, 400));
}

void TestChatFlood::cleanup()
{
    m_rig.end();
}

void TestChatFlood::send(const QByteArray &payload)
{
    QUdpSocket sender;
    QCOMPARE(sender.writeDatagram(payload, QHostAddress(QHostAddress::LocalHost), m_port),
             qint64(payload.size()));
}

void TestChatFlood::runUntilQuiet()
{
    QVERIFY(LoopProbe::runUntilDrained(m_section->server()));
}

void TestChatFlood::verifyViewShowsTranscript(QPlainTextEdit *view)
{
    // Block by block: toPlainText() would turn a no-break space into a space.
    QStringList shown;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        shown.append(block.text());
    QCOMPARE(shown, m_section->chatPanel()->transcript()->lines());
    // The view's cursor stays at the end, so that the view follows the
    // newest line (how far it scrolls depends on lines laid out lazily).
    QVERIFY(view->textCursor().atEnd());
}

void TestChatFlood::floodThenValidDatagrams_data()
{
    QTest::addColumn<int>("perSecond");
    QTest::addColumn<int>("floodMs");
    QTest::newRow("3000 a second for 2 s") << 3000 << 2000;
    QTest::newRow("8000 a second for 1 s") << 8000 << 1000;
}

void TestChatFlood::floodThenValidDatagrams()
{
    QFETCH(int, perSecond);
    QFETCH(int, floodMs);
    const QList<QByteArray> pool = Garbage::chatPool(8192, 600);
    auto *view = m_rig.window->findChild<QPlainTextEdit *>(QStringLiteral("mChat"));
    QVERIFY(view);

    // Warm up, then measure with the view cleared as the supervisor would.
    {
        FloodSender warm(pool);
        warm.flood(m_port, perSecond, 200);
        QTRY_VERIFY(warm.floodOver());
        runUntilQuiet();
    }
    m_section->chatPanel()->btClearClick();
    LoopProbe::run(50);
    const qint64 heapBefore = LoopProbe::heapInUse();
    const qint64 receivedBefore = m_received;

    LoopProbe probe;
    probe.start();
    FloodSender flood(pool);
    flood.flood(m_port, perSecond, floodMs);
    while (!flood.floodOver())
        LoopProbe::run(20);
    const qint64 sent = flood.finish();
    runUntilQuiet();
    probe.stop();
    const qint64 received = m_received - receivedBefore;
    const qint64 lines = m_section->chatPanel()->transcript()->lines().size();
    verifyViewShowsTranscript(view);
    const qint64 heapFull = LoopProbe::heapInUse();
    m_section->chatPanel()->btClearClick();
    LoopProbe::run(50);
    const qint64 growth = LoopProbe::heapInUse() - heapBefore;
    qInfo("sent %lld, handled %lld, %lld lines shown, longest stall %lld ms (%lld ms of it "
          "running), heap with the "
          "lines %lld KiB, after clearing %lld KiB",
          sent, received, lines, probe.longestStallMs(), probe.longestStallCpuMs(),
          (heapFull - heapBefore) / 1024, growth / 1024);

    QVERIFY2(received > sent / 50, "the flood hardly reached the listener");
    QVERIFY2(!FloodRig::stalled(probe), "the event loop stalled under the flood");
    QVERIFY2(growth < FloodRig::kGrowthLimit, "clearing the view did not give the memory back");
    QVERIFY(view->toPlainText().isEmpty());

    // The next real line shows, and the next call raises the alert.
    send(QByteArrayLiteral("BOM DIA, SUPERVISOR"));
    QTRY_COMPARE(view->toPlainText(), QStringLiteral("BOM DIA, SUPERVISOR"));
    m_lastMark = 0;
    send(QByteArrayLiteral("CHAMADA DO Canal 7"));
    QTRY_COMPARE(m_lastMark, 7);
    QCOMPARE(m_section->alert()->text(),
             QStringLiteral("O Usuário do Canal 7 esta <br> chamando."));
    QCOMPARE(view->toPlainText(), QStringLiteral("BOM DIA, SUPERVISOR"));
}

// Datagrams of many short lines, more than the view keeps: the oldest go,
// every line kept is shown in order, and the newest is in sight.
void TestChatFlood::newestLineStaysInSight()
{
    auto *view = m_rig.window->findChild<QPlainTextEdit *>(QStringLiteral("mChat"));
    QVERIFY(view);
    int next = 0;
    for (int d = 0; d < 40; ++d) {
        QByteArray payload;
        const int count = 1 + (d * 97) % 600; // under 8 KB a datagram
        for (int i = 0; i < count; ++i)
            payload += (i ? "\nLINHA " : "LINHA ") + QByteArray::number(next++);
        send(payload);
    }
    send(QByteArrayLiteral("FIM"));
    const QStringList &lines = m_section->chatPanel()->transcript()->lines();
    QTRY_VERIFY(!lines.isEmpty() && lines.constLast() == QStringLiteral("FIM"));
    runUntilQuiet();
    QCOMPARE(view->document()->blockCount(), int(ChatTranscript::kMaxLines));
    QCOMPARE(view->document()->firstBlock().text(),
             QStringLiteral("LINHA %1").arg(next - int(ChatTranscript::kMaxLines) + 1));
    verifyViewShowsTranscript(view);
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    QVERIFY2(view->viewport()->rect().contains(view->cursorRect(end)),
             "the newest line is out of sight");
}

QTEST_MAIN(TestChatFlood)
#include "tst_chatflood.moc"
