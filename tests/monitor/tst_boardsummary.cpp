/*
 * Drives a ChannelMonitor over a TDM with a hand-set clock by calling its record and timer
 * handlers directly, and checks BoardSummary: that each of the 40 channels sits in exactly one
 * category, that one alarm is raised per spell, and that the summary text is right. step turns a
 * word into one such event on one channel, so each case is written as a list of words. init stops
 * the maximum-time timers so that only these hand-made ticks move state, and sets the maximum call
 * time to 3 seconds.
 */
#include "monitor/BoardSummary.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/ChannelTimer.h"
#include "monitor/StatusRecord.h"
#include "monitor/TDM.h"

#include <QSignalSpy>
#include <QTest>

using Category = BoardSummary::Category;
// Lets Category serve as a QTest column type and as a QFETCH target.
Q_DECLARE_METATYPE(Category)

namespace {
// Builds a poll record with the recording flag second and the activity fourth; step uses "-1" for
// a call and "SIM" or "Desabilitado" as the activity for idle or disabled.
StatusRecord record(const char *recording, const char *activity = "")
{
    return StatusRecord { QByteArray("AGENTE"), QByteArray(recording), QByteArray(),
                          QByteArray(activity) };
}
} // namespace

// The summary line through every change a channel goes through, driven by
// the monitor's own handlers, as the poll and the data module's ticks do.
class TestBoardSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startsAllFree();
    void stateChanges_data();
    void stateChanges();
    void alarmOncePerSpell();
    void textAndSumOverManyChannels();

private:
    void step(int channel, const QString &what);
    int sum() const;

    // Only the "second" step moves it; the TDM reads it through the lambda given in init.
    qint64 m_now = 0; // the timers' clock, in ms
    TDM *m_dm = nullptr;
    ChannelMonitor *m_monitor = nullptr;
    BoardSummary *m_summary = nullptr;
};

void TestBoardSummary::init()
{
    // The lambda captures this and reads m_now, so the timers see time pass only when a test moves
    // it.
    m_dm = new TDM([this] { return m_now; });
    // Ticks are driven by hand below; the timers' own ticks would race them.
    for (int n = 1; n <= Channels::kCount; ++n)
        m_dm->tEstouroC(n)->stop();
    // Made in this order because each takes the one before; cleanup deletes them in reverse.
    m_monitor = new ChannelMonitor(m_dm);
    m_summary = new BoardSummary(m_monitor);
    // Three "second" steps bring a call to this maximum, and two fall short of it.
    m_monitor->setMaxCallTime(3);
}

void TestBoardSummary::cleanup()
{
    delete m_summary;
    delete m_monitor;
    delete m_dm;
}

// Adds the five category counts; a total of 40 shows that no channel is lost or counted twice.
int TestBoardSummary::sum() const
{
    int total = 0;
    for (Category c : { Category::EmLigacao, Category::Livre, Category::TempoExcedido,
                        Category::Ocioso, Category::Desabilitado })
        total += m_summary->count(c);
    return total;
}

// One event of the poll or of a timer, by name.
void TestBoardSummary::step(int n, const QString &what)
{
    // An unknown word hits QFAIL at once, so a typo in a row cannot pass unnoticed.
    if (what == QLatin1String("call"))
        m_monitor->applyRecord(n, record("-1"));
    else if (what == QLatin1String("idle"))
        m_monitor->applyRecord(n, record("0", "SIM"));
    else if (what == QLatin1String("free"))
        m_monitor->applyRecord(n, record("0"));
    else if (what == QLatin1String("disabled"))
        m_monitor->applyRecord(n, record("0", "Desabilitado"));
    else if (what == QLatin1String("maxTick"))
        m_monitor->tEstouroCTimer(n);
    else if (what == QLatin1String("second")) {
        // The clock moves 1000 ms before the channel's one-second tick, so a call's duration grows
        // by one second per step.
        m_now += 1000;
        m_monitor->tCanalTimer(n);
    } else if (what == QLatin1String("idleDelay"))
        m_monitor->tTempoOciosoCTimer(n);
    else if (what == QLatin1String("blink"))
        m_monitor->tOciosoCTimer(n);
    else if (what == QLatin1String("maxOn"))
        m_monitor->setMaxAlarmEnabled(true);
    else if (what == QLatin1String("maxOff"))
        m_monitor->setMaxAlarmEnabled(false);
    else if (what == QLatin1String("idleOn"))
        m_monitor->setIdleAlarmEnabled(true);
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + what));
}

void TestBoardSummary::startsAllFree()
{
    // A fresh monitor counts every channel as free.
    QCOMPARE(m_summary->count(Category::Livre), 40);
    QCOMPARE(m_summary->text(),
             QStringLiteral("Em ligação: 0 · Livres: 40 · Tempo excedido: 0 · "
                            "Ociosos: 0 · Desabilitados: 0"));
}

void TestBoardSummary::stateChanges_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Category>("expected");

    // Splits a space-separated script into step names; SkipEmptyParts absorbs the trailing space
    // of rested.
    const auto s = [](const char *text) {
        return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // The lamp leaves its panel colour at a maximum-time tick on a waiting row.
    const QString rested = QStringLiteral("free maxTick ");
    QTest::newRow("call") << s("call") << Category::EmLigacao;
    QTest::newRow("call ends") << s("call free") << Category::Livre;
    QTest::newRow("disabled") << s("disabled") << Category::Desabilitado;
    QTest::newRow("disabled then call") << s("disabled call") << Category::EmLigacao;
    // Three seconds reach the 3 s maximum, and the maxTick that follows turns the row red, since
    // the alarm is on and the lamp was rested first.
    QTest::newRow("call past the maximum")
        << s(qPrintable(rested + QStringLiteral("maxOn call second second second maxTick")))
        << Category::TempoExcedido;
    QTest::newRow("below the maximum")
        << s(qPrintable(rested + QStringLiteral("maxOn call second second maxTick")))
        << Category::EmLigacao;
    // With no maxOn, the same duration stays an ordinary call.
    QTest::newRow("past the maximum with the alarm off")
        << s(qPrintable(rested + QStringLiteral("call second second second maxTick")))
        << Category::EmLigacao;
    // Switching the alarm off during the blink, followed by the next second, returns the row to an
    // ordinary call.
    QTest::newRow("alarm switched off during the blink") << s(qPrintable(
        rested + QStringLiteral("maxOn call second second second maxTick maxOff second")))
                                                         << Category::EmLigacao;
    // A lamp still in its panel colour never blinks red: the row shows no alarm.
    QTest::newRow("past the maximum, lamp never rested")
        << s("maxOn call second second second maxTick") << Category::EmLigacao;
    QTest::newRow("over time call ends")
        << s(qPrintable(rested + QStringLiteral("maxOn call second second second maxTick free")))
        << Category::Livre;
    // idleOn comes first; without it, as the next row shows, the same delay leaves the row free.
    QTest::newRow("idle blink") << s("idleOn idle maxTick idleDelay blink") << Category::Ocioso;
    QTest::newRow("idle delay with the alarm off")
        << s("idle maxTick idleDelay maxTick") << Category::Livre;
    QTest::newRow("idle blink then call")
        << s("idleOn idle maxTick idleDelay blink call") << Category::EmLigacao;
    QTest::newRow("idle blink then call then blink tick")
        << s("idleOn idle maxTick idleDelay blink call blink") << Category::EmLigacao;
    QTest::newRow("idle blink then disabled")
        << s("idleOn idle maxTick idleDelay blink disabled") << Category::Desabilitado;
    // Leaving Desabilitado for free returns to Ocioso without a new idle delay.
    QTest::newRow("idle blink, disabled, waiting again")
        << s("idleOn idle maxTick idleDelay blink disabled free") << Category::Ocioso;
    QTest::newRow("disabled over time call") << s(
        qPrintable(rested + QStringLiteral("maxOn call second second second maxTick disabled")))
                                             << Category::Desabilitado;
}

void TestBoardSummary::stateChanges()
{
    QFETCH(QStringList, steps);
    QFETCH(Category, expected);
    QSignalSpy changed(m_summary, &BoardSummary::changed);
    for (const QString &what : steps) {
        step(7, what);
        // Every event leaves a partition of the 40 channels.
        QCOMPARE(sum(), 40);
    }
    QCOMPARE(m_summary->category(7), expected);
    // The expected category holds channel 7 alone, except Livre, which it shares with the 39
    // untouched channels.
    QCOMPARE(m_summary->count(expected), expected == Category::Livre ? 40 : 1);
    // changed stays silent only when channel 7 ends free and never saw a call or a disabled
    // record.
    QCOMPARE(changed.isEmpty(),
             expected == Category::Livre && !steps.contains(QStringLiteral("call"))
                 && !steps.contains(QStringLiteral("disabled")));
    // Channel 8 is never touched, so it stays free whatever happens on channel 7.
    QCOMPARE(m_summary->category(8), Category::Livre);
}

void TestBoardSummary::alarmOncePerSpell()
{
    QSignalSpy alarms(m_summary, &BoardSummary::alarmRaised);
    for (const char *s :
         { "free", "maxTick", "maxOn", "call", "second", "second", "second", "maxTick", "maxTick",
           "maxTick", "maxOff", "second", "maxOn", "maxTick" })
        step(3, QString::fromLatin1(s));
    // Red once in this call, however often it blinks or the alarm is toggled.
    QCOMPARE(alarms.size(), 1);
    // The signal's first argument is the channel, and the second is the kind of alarm.
    QCOMPARE(alarms.at(0).at(0).toInt(), 3);
    QCOMPARE(alarms.at(0).at(1).value<BoardSummary::Alarm>(), BoardSummary::Alarm::OverTime);

    // The next call turns red again: a new spell.
    for (const char *s : { "free", "maxTick", "call", "second", "second", "second", "maxTick" })
        step(3, QString::fromLatin1(s));
    // The free record ended the first spell, so the next over-time call alarms again even without
    // maxOn in this list, because the alarm was left on.
    QCOMPARE(alarms.size(), 2);

    // Idle: one alarm for the spell, also across a spell of "Desabilitado".
    alarms.clear();
    // This idle spell runs through a disabled record and back to free; the blink after that must
    // not raise a second alarm.
    for (const char *s : { "free", "maxTick", "idleOn", "idleDelay", "blink", "blink", "maxTick",
                           "disabled", "free", "blink" })
        step(3, QString::fromLatin1(s));
    QCOMPARE(alarms.size(), 1);
    QCOMPARE(alarms.at(0).at(1).value<BoardSummary::Alarm>(), BoardSummary::Alarm::Idle);
    // A call ends the idle spell; the next one alarms again.
    for (const char *s : { "call", "blink", "idle", "maxTick", "idleDelay", "blink" })
        step(3, QString::fromLatin1(s));
    // After the call, a new idle record, delay and blink form a second spell, hence a second
    // alarm.
    QCOMPARE(alarms.size(), 2);
}

void TestBoardSummary::textAndSumOverManyChannels()
{
    // Channels 1 to 12 in a call, channel 40 disabled, 20 to 23 idle and 30 to 32 over time leave
    // 40 - 12 - 1 - 4 - 3 = 20 free, the figure the text must show.
    for (int n = 1; n <= 12; ++n)
        step(n, QStringLiteral("call"));
    step(40, QStringLiteral("disabled"));
    m_monitor->setIdleAlarmEnabled(true);
    for (int n = 20; n < 24; ++n) {
        for (const char *s : { "idle", "maxTick", "idleDelay", "blink" })
            step(n, QString::fromLatin1(s));
    }
    m_monitor->setMaxAlarmEnabled(true);
    for (int n = 30; n < 33; ++n) {
        for (const char *s : { "free", "maxTick", "call", "second", "second", "second", "maxTick" })
            step(n, QString::fromLatin1(s));
    }
    QCOMPARE(m_summary->text(),
             QStringLiteral("Em ligação: 12 · Livres: 20 · Tempo excedido: 3 · "
                            "Ociosos: 4 · Desabilitados: 1"));
}

// No widgets are needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestBoardSummary)
#include "tst_boardsummary.moc"
