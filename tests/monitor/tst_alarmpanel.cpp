/*
 * Builds a real MonitorSection under a parent window, with a fresh settings file for each test,
 * and checks its alarm controls. The checks cover the controls' object names, what each checkbox
 * click stores and logs, how the time edits feed the channel monitor, the idle timers at start-up,
 * the colours painted on a channel row, and that a double click on any of a row's labels reports
 * that row. Every message that reaches ErrorReport is collected, and cleanup fails the test if any
 * arrived. The stored values are read back through a new SettingsStore each time.
 */
#include "core/ErrorReport.h"
#include "monitor/AlarmPanel.h"
#include "monitor/ChannelBoard.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/ChannelRow.h"
#include "monitor/ChannelTimer.h"
#include "monitor/MonitorSection.h"
#include "monitor/TDM.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The alarm controls, their stored values and log lines, and the board's
// start-up hooks, on a real settings file.
class TestAlarmPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // initTestCase installs the error presenter once for the run; init clears what it collects and
    // cleanup checks it.
    void initTestCase();
    void init();
    void cleanup();

    void controls();
    void checkBoxClicks_data();
    void checkBoxClicks();
    void loadingRunsNoClickHandler();
    void tempoMax();
    void tempoOcioso();
    void idleTimersAtStartUp();
    void lampAndCallMarkOnTheRow();
    void doubleClickOnAnyLabel();

private:
    // Reads the named value from the settings file that init pointed the main key at for the
    // current test.
    QString stored(const QString &name) const { return SettingsStore().read(name); }

    QTemporaryDir m_dir;
    // Parent of the objects made in init; the raw pointers below are never deleted directly, so
    // they go stale once cleanup resets this.
    std::unique_ptr<QWidget> m_window;
    TDM *m_dm = nullptr;
    MonitorSection *m_section = nullptr;
    AlarmPanel *m_panel = nullptr;
    QStringList m_errors;
};

void TestAlarmPanel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The presenter captures this, which is valid for the whole run because the test object
    // outlives every test.
    ErrorReport::setPresenter([this](const QString &message) { m_errors << message; });
}

void TestAlarmPanel::init()
{
    // The counter gives each test its own file (c1.ini, c2.ini, ...), so no value stored by one
    // test is read by the next.
    static int round = 0;
    // Set before the section is built, so whatever the section stores goes to this test's file.
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_dir.filePath(QStringLiteral("c%1.ini").arg(++round)));
    m_window = std::make_unique<QWidget>();
    m_dm = new TDM(m_window.get());
    m_section = new MonitorSection(m_dm, m_window.get(), m_window.get());
    // The panel comes from the section instead of being made here, so the tests use the panel the
    // section wired up.
    m_panel = m_section->alarms();
    // Cleared after the section is built, so only messages raised during the test body count.
    m_errors.clear();
}

void TestAlarmPanel::cleanup()
{
    // The window goes first, so errors raised while the section is torn down are caught by the
    // check below.
    m_window.reset();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

void TestAlarmPanel::controls()
{
    // Each control is looked up by object name and must carry that same name as its accessible
    // description.
    for (const char *name :
         { "cbHabTempoMax", "edTempoMax", "cbHabTempoOcioso", "edTempoOcioso" }) {
        auto *widget = m_window->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(widget, name);
        QCOMPARE(widget->accessibleDescription(), QString::fromLatin1(name));
    }
    // With nothing stored, the maximum-time text is spaces between two colons.
    QCOMPARE(m_panel->tempoMaxText(), QStringLiteral("  :  :  "));
}

void TestAlarmPanel::checkBoxClicks_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    // Each row names a checkbox, the settings key it writes, and its log lines for switching on
    // and off.
    QTest::newRow("maximum time") << QStringLiteral("cbHabTempoMax")
                                  << QStringLiteral("HabTempoMax")
                                  << QStringLiteral("Tempo máximo habilitado.")
                                  << QStringLiteral("Tempo máximo desabilitado.");
    QTest::newRow("idle time") << QStringLiteral("cbHabTempoOcioso")
                               << QStringLiteral("HabTempoOcioso")
                               << QStringLiteral("Tempo ocioso habilitado.")
                               << QStringLiteral("Tempo ocioso desabilitado.");
}

void TestAlarmPanel::checkBoxClicks()
{
    QFETCH(QString, box);
    QFETCH(QString, value);
    QSignalSpy log(m_section, &MonitorSection::logMessage);
    auto *check = m_window->findChild<QCheckBox *>(box);
    QVERIFY(check);
    // The first click checks the box and stores -1, the second unchecks it and stores 0, so true
    // is saved as -1.
    check->click();
    QCOMPARE(stored(value), QStringLiteral("-1"));
    check->click();
    QCOMPARE(stored(value), QStringLiteral("0"));
    // One log line per click, in click order.
    QCOMPARE(log.count(), 2);
    QTEST(log.at(0).at(0).toString(), "on");
    QTEST(log.at(1).at(0).toString(), "off");
    const bool maxBox = box == QLatin1String("cbHabTempoMax");
    // A third click turns the box back on, and the monitor's matching flag must follow the click
    // as well as the stored value.
    check->click();
    QCOMPARE(maxBox ? m_section->monitor()->maxAlarmEnabled()
                    : m_section->monitor()->idleAlarmEnabled(),
             true);
}

void TestAlarmPanel::loadingRunsNoClickHandler()
{
    QSignalSpy log(m_section, &MonitorSection::logMessage);
    // configure sets both alarms as loading would; unlike a click it logs nothing and stores
    // nothing, as the empty HabTempoMax shows.
    m_section->configure({ .maxAlarm = true, .idleAlarm = true });
    QCOMPARE(log.count(), 0);
    QCOMPARE(stored(QStringLiteral("HabTempoMax")), QString());
    QVERIFY(m_section->idleAlarmChecked());
    QVERIFY(m_section->monitor()->maxAlarmEnabled());
    QVERIFY(m_section->monitor()->idleAlarmEnabled());
}

void TestAlarmPanel::tempoMax()
{
    // loadStored both stores the text and hands it to the monitor: 00:05:00 becomes 300 seconds.
    QVERIFY(m_panel->loadStored(QStringLiteral("TempoMax"), QStringLiteral("00:05:00")));
    QCOMPARE(stored(QStringLiteral("TempoMax")), QStringLiteral("00:05:00"));
    QCOMPARE(m_section->monitor()->maxCallTime(), 300);

    // Overtyping digit by digit: every intermediate time of day counts.
    QLineEdit *edit = m_panel->edTempoMax();
    edit->setFocus();
    // Position 3 is the tens digit of the minutes and typing overwrites, so 1 turns 00:05:00 into
    // 00:15:00 (900 s), then 0 turns it into 00:10:00 (600 s).
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_1);
    QCOMPARE(edit->text(), QStringLiteral("00:15:00"));
    QCOMPARE(m_section->monitor()->maxCallTime(), 900);
    QTest::keyClick(edit, Qt::Key_0);
    QCOMPARE(m_section->monitor()->maxCallTime(), 600);
    // Each keystroke is saved, not only the last one.
    QCOMPARE(stored(QStringLiteral("TempoMax")), QStringLiteral("00:10:00"));

    // A text that is no time of day is stored, and the maximum stays.
    QVERIFY(m_panel->loadStored(QStringLiteral("TempoMax"), QStringLiteral("99:00:00")));
    QCOMPARE(stored(QStringLiteral("TempoMax")), QStringLiteral("99:00:00"));
    QCOMPARE(m_section->monitor()->maxCallTime(), 600);
    edit->clear();
    QCOMPARE(stored(QStringLiteral("TempoMax")), QStringLiteral("  :  :  "));
    QCOMPARE(m_section->monitor()->maxCallTime(), 600);
}

void TestAlarmPanel::tempoOcioso()
{
    // Channel 3's idle timer gets 120000 ms first; the text typed afterwards is stored, but that
    // timer's interval stays as it was.
    m_section->setIdleInterval(3, 120000);
    QTest::keyClicks(m_panel->edTempoOcioso(), QStringLiteral("15"));
    QCOMPARE(stored(QStringLiteral("TempoOcioso")), QStringLiteral("15"));
    QCOMPARE(m_dm->tTempoOciosoC(3)->interval(), 120000); // next start only
}

void TestAlarmPanel::idleTimersAtStartUp()
{
    // All 40 idle timers must be running after startIdleTimers, whatever their interval.
    for (int n = 1; n <= 40; ++n)
        m_section->setIdleInterval(n, 0);
    m_section->startIdleTimers();
    for (int n = 1; n <= 40; ++n)
        QVERIFY(m_dm->tTempoOciosoC(n)->isActive());
    // Interval 0: the idle alarm never comes.
    m_section->configure({ .idleAlarm = true });
    // The wait gives a zero-interval timer time to fire; channel 1's blink timer must still be
    // off.
    QTest::qWait(50);
    QVERIFY(!m_dm->tOciosoC(1)->isActive());

    // A short idle time: the yellow blink starts on its own.
    m_section->setIdleInterval(8, 30);
    // The 30 ms interval must expire and start channel 8's blink timer with no further call;
    // QTRY_VERIFY polls until its default timeout.
    QTRY_VERIFY(m_dm->tOciosoC(8)->isActive());
}

void TestAlarmPanel::lampAndCallMarkOnTheRow()
{
    ChannelRow *row = m_section->channelBoard()->row(17);
    QLabel *lamp = m_window->findChild<QLabel *>(QStringLiteral("lbTempoDuracaoC17"));
    QVERIFY(!lamp->autoFillBackground()); // shows the panel until painted
    // The call mark colours the window role of the whole row, not the lamp.
    m_section->setCallMark(17, QColor(0, 0, 255));
    QCOMPARE(row->palette().color(QPalette::Window), QColor(0, 0, 255));
    // Calling the timer handlers directly paints the lamp without real ticks: the maximum-time
    // tick turns on auto-fill in (244,244,244), and the idle blink tick paints it yellow.
    m_section->monitor()->tEstouroCTimer(17);
    QVERIFY(lamp->autoFillBackground());
    QCOMPARE(lamp->palette().color(QPalette::Window), QColor(244, 244, 244));
    m_section->monitor()->tOciosoCTimer(17);
    QCOMPARE(lamp->palette().color(QPalette::Window), QColor(255, 255, 0));
}

void TestAlarmPanel::doubleClickOnAnyLabel()
{
    // The window must be shown and exposed so that mouse events reach the labels at their real
    // geometry.
    m_window->resize(1000, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSignalSpy clicked(m_section, &MonitorSection::rowDoubleClicked);
    for (const char *name : { "lbCanal33", "lbStatusC33", "lbTempoDuracaoC33" }) {
        auto *label = m_window->findChild<QLabel *>(QString::fromLatin1(name));
        QWidget *target = label->parentWidget();
        // The click goes to the label's parent at the label's centre, so the row sees it whichever
        // of its labels lies there.
        QTest::mouseDClick(target, Qt::LeftButton, {}, label->geometry().center());
    }
    QCOMPARE(clicked.count(), 3);
    QCOMPARE(clicked.at(0).at(0).toInt(), 33);
}

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TestAlarmPanel)
#include "tst_alarmpanel.moc"
