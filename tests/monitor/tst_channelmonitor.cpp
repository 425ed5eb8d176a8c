#include "monitor/ChannelMonitor.h"
#include "monitor/ChannelTimer.h"
#include "monitor/StatusRecord.h"
#include "monitor/TDM.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {
StatusRecord record(const char *name, const char *recording, const QByteArray &listening = {},
                    const char *activity = "")
{
    return StatusRecord { QByteArray(name), QByteArray(recording), listening,
                          QByteArray(activity) };
}

const QByteArray kNao("N\xC3O", 3);
const QByteArray kNaoUtf8 = QStringLiteral("NÃO").toUtf8();
} // namespace

class TestChannelMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void timerSemantics();
    void applyRecord_data();
    void applyRecord();
    void repeatedCallKeepsCounting();
    void windows1252Name();
    void listeningEnd();
    void replyToChannels();
    void errorSkipsLaterRecords();
    void durationText();
    void durationCapsAtOneDay();
    void idleDelay();
    void idleBlink();
    void maxTimeBlink();
    void blinksTogether();
    void disabledFreezesLamp();
    void durationFromTheClock_data();
    void durationFromTheClock();
    void stallShowsTrueDuration();
    void longIntervalFollowsTheClock();
    void idleSpellAfterStall();

private:
    // count ticks of the duration timer, one second apart on the clock.
    void ticks(int channel, int count);

    qint64 m_now = 0; // the timers' clock, in ms
    TDM *m_dm = nullptr;
    ChannelMonitor *m_monitor = nullptr;
};

void TestChannelMonitor::init()
{
    m_now = 1000000;
    m_dm = new TDM([this] { return m_now; });
    // The handlers are driven by hand; the always-on blink timer would interfere.
    for (int n = 1; n <= Channels::kCount; ++n)
        m_dm->tEstouroC(n)->stop();
    m_monitor = new ChannelMonitor(m_dm);
}

void TestChannelMonitor::cleanup()
{
    delete m_monitor;
    delete m_dm;
}

void TestChannelMonitor::ticks(int channel, int count)
{
    for (int i = 0; i < count; ++i) {
        m_now += 1000;
        m_monitor->tCanalTimer(channel);
    }
}

void TestChannelMonitor::timerSemantics()
{
    // Restarting a running timer must not restart its countdown: a 150 ms
    // timer poked every 40 ms still fires.
    ChannelTimer timer(QStringLiteral("t"), 150);
    QSignalSpy fired(&timer, &ChannelTimer::timeout);
    timer.start();
    QTimer poke;
    connect(&poke, &QTimer::timeout, &timer, &ChannelTimer::start);
    poke.start(40);
    QVERIFY(fired.wait(2000));
    poke.stop();

    // Interval 0: enabled, never fires.
    ChannelTimer idle(QStringLiteral("z"), 1000);
    QSignalSpy idleFired(&idle, &ChannelTimer::timeout);
    idle.setInterval(0);
    idle.start();
    QVERIFY(idle.isActive());
    QTest::qWait(60);
    QCOMPARE(idleFired.count(), 0);
}

void TestChannelMonitor::applyRecord_data()
{
    QTest::addColumn<QByteArray>("recording");
    QTest::addColumn<QByteArray>("activity");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<bool>("counting");
    QTest::addColumn<bool>("idleDelay");

    // From a call that has run 2 s, with the idle delay running.
    const QString running = QStringLiteral("00:00:02");
    const QString zero = QStringLiteral("00:00:00");
    QTest::newRow("call goes on") << QByteArray("-1") << QByteArray("SIM")
                                  << QStringLiteral("Gravando") << running << true << false;
    QTest::newRow("idle, active") << QByteArray("0") << QByteArray("SIM")
                                  << QStringLiteral("Aguardando") << zero << false << true;
    QTest::newRow("idle, disabled") << QByteArray("0") << QByteArray("Desabilitado")
                                    << QStringLiteral("Desabilitado") << zero << false << true;
    QTest::newRow("idle, other activity") << QByteArray("0") << QByteArray("sim")
                                          << QStringLiteral("Aguardando") << zero << false << true;
    QTest::newRow("field 2 is 1") << QByteArray("1") << QByteArray("Desabilitado")
                                  << QStringLiteral("Gravando") << running << true << true;
    QTest::newRow("field 2 empty") << QByteArray() << QByteArray("SIM")
                                   << QStringLiteral("Gravando") << running << true << true;
}

void TestChannelMonitor::applyRecord()
{
    QFETCH(QByteArray, recording);
    QFETCH(QByteArray, activity);
    const int n = 9;
    m_monitor->applyRecord(n, record("A", "-1"));
    ticks(n, 2);
    m_dm->tTempoOciosoC(n)->start();

    m_monitor->applyRecord(n, StatusRecord { "B", recording, {}, activity });
    const ChannelState &s = m_monitor->channel(n);
    QCOMPARE(s.name, QStringLiteral("B"));
    QTEST(s.status, "status");
    QTEST(s.duration, "duration");
    QTEST(m_dm->tCanal(n)->isActive(), "counting");
    QTEST(m_dm->tTempoOciosoC(n)->isActive(), "idleDelay");
    QFETCH(QString, duration);
    if (duration == QLatin1String("00:00:00")) {
        // The counter was reset too: the next call starts from 00:00:01.
        m_monitor->applyRecord(n, record("B", "-1"));
        ticks(n, 1);
        QCOMPARE(m_monitor->channel(n).duration, QStringLiteral("00:00:01"));
    }
}

void TestChannelMonitor::repeatedCallKeepsCounting()
{
    for (int i = 0; i < 5; ++i) {
        m_monitor->applyRecord(3, record("x", "-1", kNao, "SIM"));
        ticks(3, 1);
    }
    QCOMPARE(m_monitor->channel(3).duration, QStringLiteral("00:00:05"));
    QCOMPARE(m_monitor->channel(3).status, QStringLiteral("Gravando"));
}

void TestChannelMonitor::windows1252Name()
{
    // 0x80 is the euro sign in Windows-1252, a control code in Latin-1.
    m_monitor->applyRecord(1, record("Jo\xE3o \x80", "0"));
    QCOMPARE(m_monitor->channel(1).name, QStringLiteral("João €"));
    m_monitor->applyRecord(1, record("", "0"));
    QCOMPARE(m_monitor->channel(1).name, QString());
}

void TestChannelMonitor::listeningEnd()
{
    QSignalSpy ended(m_monitor, &ChannelMonitor::listeningEnded);
    QSignalSpy log(m_monitor, &ChannelMonitor::logMessage);

    m_monitor->applyRecord(7, record("a", "-1", kNao)); // NÃO before any SIM: nothing
    m_monitor->applyRecord(7, record("a", "-1", "SIM"));
    m_monitor->applyRecord(7, record("a", "-1", "SIM"));
    m_monitor->applyRecord(7, record("a", "-1", kNaoUtf8)); // UTF-8 form: not recognised
    QCOMPARE(ended.count(), 0);
    m_monitor->applyRecord(7, record("a", "-1", kNao));
    m_monitor->applyRecord(7, record("a", "-1", kNao));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toInt(), 7);
    QCOMPARE(log.count(), 1);
    QCOMPARE(log.at(0).at(0).toString(), QStringLiteral("Desconectado do canal 7."));
    QVERIFY(!m_monitor->channel(7).listeningSeen);
}

void TestChannelMonitor::replyToChannels()
{
    QByteArray reply;
    for (int k = 1; k <= 5; ++k)
        reply += "S" + QByteArray::number(k) + "|" + (k == 3 ? "-1" : "0") + "|x|SIM\xA8";
    m_monitor->applyReply(2, reply.chopped(1));
    QCOMPARE(m_monitor->channel(21).name, QStringLiteral("S1"));
    QCOMPARE(m_monitor->channel(23).status, QStringLiteral("Gravando"));
    QVERIFY(m_dm->tCanal(23)->isActive());
    QCOMPARE(m_monitor->channel(26).name, QStringLiteral("S5"));
    QCOMPARE(m_monitor->channel(40).name, QStringLiteral("S5"));
    QCOMPARE(m_monitor->channel(1).name, QString()); // server 1 untouched
    QCOMPARE(m_monitor->channel(20).name, QString());
}

void TestChannelMonitor::errorSkipsLaterRecords()
{
    // A failure while record 3 is applied (here in the end of listening)
    // leaves records 4.. of the reply unapplied, silently.
    QList<int> endedChannels;
    m_monitor->setListeningEnd([&endedChannels](int channel) {
        endedChannels << channel;
        if (channel == 3)
            throw std::runtime_error("listening panel failed");
    });
    QSignalSpy endSignals(m_monitor, &ChannelMonitor::listeningEnded);
    QByteArray seen;
    QByteArray ended;
    for (int k = 1; k <= 20; ++k) {
        seen += "A" + QByteArray::number(k) + "|0|SIM|SIM\xA8";
        ended += "B" + QByteArray::number(k) + "|0|N\xC3O|SIM\xA8";
    }
    m_monitor->applyReply(1, seen);
    m_monitor->applyReply(1, ended);
    QCOMPARE(m_monitor->channel(2).name, QStringLiteral("B2"));
    QCOMPARE(m_monitor->channel(3).name, QStringLiteral("B3"));
    QCOMPARE(m_monitor->channel(4).name, QStringLiteral("A4"));
    QCOMPARE(m_monitor->channel(20).name, QStringLiteral("A20"));
    QCOMPARE(endedChannels, QList<int>({ 1, 2, 3 }));
    // The failed end is not announced; the ones before it are.
    QCOMPARE(endSignals.count(), 2);
}

void TestChannelMonitor::durationText()
{
    m_monitor->applyRecord(5, record("x", "-1"));
    ticks(5, 1);
    QCOMPARE(m_monitor->channel(5).duration, QStringLiteral("00:00:01"));
    ticks(5, 58);
    QCOMPARE(m_monitor->channel(5).duration, QStringLiteral("00:00:59"));
    ticks(5, 1);
    QCOMPARE(m_monitor->channel(5).duration, QStringLiteral("00:01:00"));
    ticks(5, 3540);
    QCOMPARE(m_monitor->channel(5).duration, QStringLiteral("01:00:00"));
    m_monitor->applyRecord(5, record("x", "0", {}, "SIM"));
    QCOMPARE(m_monitor->channel(5).duration, QStringLiteral("00:00:00"));
}

void TestChannelMonitor::durationCapsAtOneDay()
{
    m_monitor->applyRecord(6, record("x", "-1"));
    ticks(6, 86399);
    QCOMPARE(m_monitor->channel(6).duration, QStringLiteral("23:59:59"));
    ticks(6, 3700);
    QCOMPARE(m_monitor->channel(6).duration, QStringLiteral("23:59:59"));
    QCOMPARE(m_monitor->channel(6).hours, 25); // the counter itself goes on
}

void TestChannelMonitor::idleDelay()
{
    m_monitor->tTempoOciosoCTimer(4);
    QVERIFY(!m_dm->tOciosoC(4)->isActive());
    m_monitor->setIdleAlarmEnabled(true);
    m_monitor->tTempoOciosoCTimer(4);
    QVERIFY(m_dm->tOciosoC(4)->isActive());
    // Unchecking later does not stop a blink that already runs.
    m_monitor->setIdleAlarmEnabled(false);
    m_monitor->tTempoOciosoCTimer(4);
    QVERIFY(m_dm->tOciosoC(4)->isActive());
}

void TestChannelMonitor::idleBlink()
{
    const int n = 11;
    m_dm->tOciosoC(n)->start();
    m_monitor->tOciosoCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Panel); // panel colour: left alone
    m_monitor->tEstouroCTimer(n); // idle below the maximum: rest colour
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);
    m_monitor->tOciosoCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Yellow);
    m_monitor->tOciosoCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);
    m_monitor->tOciosoCTimer(n);
    m_monitor->applyRecord(n, record("x", "-1"));
    m_monitor->tOciosoCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);
    QVERIFY(!m_dm->tOciosoC(n)->isActive());
}

void TestChannelMonitor::maxTimeBlink()
{
    const int n = 30;
    m_monitor->setMaxAlarmEnabled(true);
    m_monitor->setMaxCallTime(300);
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);
    m_monitor->applyRecord(n, record("x", "-1"));
    ticks(n, 299);
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);
    ticks(n, 1); // 00:05:00
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Red);
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Red);
    // Switched off mid-blink: the lamp keeps its colour until the call ends.
    m_monitor->setMaxAlarmEnabled(false);
    m_monitor->tEstouroCTimer(n);
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Red);
    m_monitor->applyRecord(n, record("x", "0", {}, "SIM"));
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);

    // A lamp still in its panel colour never blinks red.
    const int m = 31;
    m_monitor->setMaxAlarmEnabled(true);
    m_monitor->applyRecord(m, record("x", "-1"));
    ticks(m, 400);
    m_monitor->tEstouroCTimer(m);
    QCOMPARE(m_monitor->channel(m).lamp, Lamp::Panel);

    // MaxCallTime zero (TempoMax unreadable at start): idle rows blink red too.
    m_monitor->setMaxCallTime(0);
    m_monitor->tEstouroCTimer(1); // panel colour, Aguardando: rest colour
    m_monitor->tEstouroCTimer(1);
    QCOMPARE(m_monitor->channel(1).lamp, Lamp::Red);
}

void TestChannelMonitor::blinksTogether()
{
    // An idle alarm with the maximum-time alarm on: each maximum-time tick
    // puts the rest colour back, each idle tick lights yellow again.
    const int n = 15;
    m_monitor->setMaxAlarmEnabled(true);
    m_monitor->setMaxCallTime(300);
    m_monitor->tEstouroCTimer(n);
    m_monitor->tOciosoCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Yellow);
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);
    m_monitor->tOciosoCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Yellow);
    m_monitor->tOciosoCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);
    // A red lamp is not the idle blink's business.
    m_monitor->applyRecord(n, record("x", "-1"));
    ticks(n, 300);
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Red);
    m_monitor->applyRecord(n, record("x", "1")); // status unchanged "Gravando"
    m_monitor->tOciosoCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest); // a call ends the idle blink
}

void TestChannelMonitor::disabledFreezesLamp()
{
    const int n = 22;
    m_monitor->tEstouroCTimer(n);
    m_monitor->tOciosoCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Yellow);
    m_dm->tOciosoC(n)->start();
    m_monitor->applyRecord(n, record("x", "0", {}, "Desabilitado"));
    for (int i = 0; i < 3; ++i) {
        m_monitor->tOciosoCTimer(n);
        m_monitor->tEstouroCTimer(n);
    }
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Yellow);
    QVERIFY(m_dm->tOciosoC(n)->isActive());
}

// A tick shows the clock's time since the call was first reported, rounded
// to the nearest second, however early or late the tick comes.
void TestChannelMonitor::durationFromTheClock_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("text");
    QTest::newRow("early first tick") << qint64(960) << QStringLiteral("00:00:01");
    QTest::newRow("late first tick") << qint64(1450) << QStringLiteral("00:00:01");
    QTest::newRow("very early first tick") << qint64(400) << QStringLiteral("00:00:00");
    QTest::newRow("half a second rounds up") << qint64(2500) << QStringLiteral("00:00:03");
    QTest::newRow("an hour") << qint64(3600000 - 30) << QStringLiteral("01:00:00");
    QTest::newRow("last second of a day") << qint64(86399000) << QStringLiteral("23:59:59");
    QTest::newRow("a day") << qint64(86400000) << QStringLiteral("23:59:59");
    QTest::newRow("three days") << qint64(3 * 86400000LL + 7000) << QStringLiteral("23:59:59");
}

void TestChannelMonitor::durationFromTheClock()
{
    QFETCH(qint64, elapsed);
    const int n = 12;
    m_monitor->applyRecord(n, record("x", "-1"));
    m_now += elapsed;
    m_monitor->tCanalTimer(n);
    QTEST(m_monitor->channel(n).duration, "text");
    const qint64 total = (elapsed + 500) / 1000;
    QCOMPARE(m_monitor->channel(n).hours, int(total / 3600));
    QCOMPARE(m_monitor->channel(n).seconds, int(total % 60));
    // A stopped counter does not move: the poll owns its "00:00:00".
    m_monitor->applyRecord(n, record("x", "0"));
    m_now += 5000;
    m_monitor->tCanalTimer(n);
    QCOMPARE(m_monitor->channel(n).duration, QStringLiteral("00:00:00"));
}

// The window held up for 4 s in a call: no tick came meanwhile. The next
// duration tick shows the true time, and the over-time alarm that fell due
// during the stall lights at the next maximum-time tick.
void TestChannelMonitor::stallShowsTrueDuration()
{
    const int n = 25;
    m_monitor->setMaxAlarmEnabled(true);
    m_monitor->setMaxCallTime(5);
    m_monitor->tEstouroCTimer(n); // Aguardando: rest colour
    m_monitor->applyRecord(n, record("x", "-1"));
    ticks(n, 2);
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).duration, QStringLiteral("00:00:02"));
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Rest);

    m_now += 4000; // the stall: 00:00:05 passes unseen
    m_monitor->tCanalTimer(n);
    QCOMPARE(m_monitor->channel(n).duration, QStringLiteral("00:00:06"));
    m_monitor->tEstouroCTimer(n);
    QCOMPARE(m_monitor->channel(n).lamp, Lamp::Red);
    ticks(n, 1);
    QCOMPARE(m_monitor->channel(n).duration, QStringLiteral("00:00:07"));
}

// An interval longer than a step is measured on the clock: it does not tick
// before the clock says so, ticks at the first step after a jump of the
// clock (a stall, a suspend) and once only, and stays on its grid.
void TestChannelMonitor::longIntervalFollowsTheClock()
{
    ChannelTimer timer(QStringLiteral("t"), 3000, [this] { return m_now; });
    QSignalSpy fired(&timer, &ChannelTimer::timeout);
    timer.start();
    m_now += 2900;
    QTest::qWait(ChannelTimer::kStepMs + 300);
    QCOMPARE(fired.count(), 0);
    QCOMPARE(timer.elapsedMs(), qint64(2900));

    m_now += 7000; // 9.9 s: three intervals swallowed
    QVERIFY(fired.wait(20000));
    QTest::qWait(ChannelTimer::kStepMs + 300);
    QCOMPARE(fired.count(), 1);
    m_now += 2200; // 12.1 s: the grid's next point (12 s) has passed
    QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 2, 20000);

    timer.stop();
    QCOMPARE(timer.elapsedMs(), qint64(0));
    m_now += 10000;
    QTest::qWait(ChannelTimer::kStepMs + 300);
    QCOMPARE(fired.count(), 2);
}

// The idle delay counts the idle spell on the clock from the poll's first
// report of the idle channel: a stall past the idle time starts the yellow
// blink at once, not one idle time after the window woke.
void TestChannelMonitor::idleSpellAfterStall()
{
    const int n = 18;
    m_monitor->setIdleAlarmEnabled(true);
    m_dm->tTempoOciosoC(n)->setInterval(2 * 60000);
    m_monitor->applyRecord(n, record("x", "0", {}, "SIM"));
    QVERIFY(m_dm->tTempoOciosoC(n)->isActive());
    m_now += 60000;
    m_monitor->applyRecord(n, record("x", "0", {}, "SIM")); // no fresh spell
    QVERIFY(!m_dm->tOciosoC(n)->isActive());

    m_now += 64000; // the stall
    QTRY_VERIFY_WITH_TIMEOUT(m_dm->tOciosoC(n)->isActive(), 20000);
    QCOMPARE(m_dm->tTempoOciosoC(n)->elapsedMs(), qint64(124000));
}

QTEST_GUILESS_MAIN(TestChannelMonitor)
#include "tst_channelmonitor.moc"
