/*
 * Tests how alarms reach a supervisor: the announcer notifies only when its window is minimised or
 * hidden, and gathers a burst into one later notification. They also cover the main window's
 * wiring of the summary label, the chime, its check box and the own-channels filter. init gives
 * each test its own settings file and routes notifications and error reports into m_notes and
 * m_errors, so nothing appears on screen. cleanup removes the error presenter again.
 */
#include "app/AlarmAnnouncer.h"
#include "app/MainFormRemoteClient.h"
#include "chat/ChatSection.h"
#include "core/ErrorReport.h"
#include "monitor/AlarmSound.h"
#include "monitor/BoardSummary.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/MonitorSection.h"
#include "monitor/MyChannels.h"
#include "monitor/StatusRecord.h"
#include "monitor/TDM.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/TestFiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Alarms that reach a supervisor away from the screen, and the main
// window's wiring of the summary line, the chime and its check box.
class TestAlarms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void notifiesOnlyWhenAway_data();
    void notifiesOnlyWhenAway();
    void burstIsGathered();
    void agentCallWhileHidden();
    void summaryLineFollowsRows();
    void soundCheckBox_data();
    void soundCheckBox();
    void onlyMyChannelsAnnounced();

private:
    using Note = QPair<QString, QString>;
    QTemporaryDir m_dir;
    QList<Note> m_notes;
    QStringList m_errors;
};

void TestAlarms::init()
{
    // A fresh file per test keeps a value written by one test, such as SomAlarme, from reaching
    // the next.
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       TestSupport::perTestPath(m_dir, QStringLiteral(".ini")));
    m_notes.clear();
    m_errors.clear();
    ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
}

void TestAlarms::cleanup()
{
    // Clearing the presenter stops later reports from calling a lambda that captured this test
    // object.
    ErrorReport::setPresenter({});
}

void TestAlarms::notifiesOnlyWhenAway_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("notified");
    QTest::newRow("shown") << QStringLiteral("shown") << false;
    QTest::newRow("minimised") << QStringLiteral("minimised") << true;
    QTest::newRow("hidden") << QStringLiteral("hidden") << true;
}

void TestAlarms::notifiesOnlyWhenAway()
{
    QFETCH(QString, window);
    QFETCH(bool, notified);
    QWidget w;
    // The "hidden" row never shows the widget at all, and a widget that was never shown is
    // expected to count as away.
    if (window == QLatin1String("shown"))
        w.show();
    else if (window == QLatin1String("minimised"))
        w.showMinimized();
    AlarmSound sound;
    AlarmAnnouncer announcer(&w, &sound);
    announcer.setNotifier([this](const QString &t, const QString &m) { m_notes.append({ t, m }); });
    announcer.announce(17, AlarmAnnouncer::Kind::OverTime);
    QCOMPARE(sound.playedCount(), 1); // the chime plays either way
    if (!notified) {
        QVERIFY(m_notes.isEmpty());
        return;
    }
    QCOMPARE(m_notes.size(), 1);
    QCOMPARE(m_notes.at(0).first, QStringLiteral("Vorlan Supervisor"));
    QCOMPARE(m_notes.at(0).second, QStringLiteral("Canal 17: tempo máximo de ligação excedido."));
}

void TestAlarms::burstIsGathered()
{
    QWidget hidden;
    // With a null sound the announcer still notifies; only the notifications are checked here.
    AlarmAnnouncer announcer(&hidden, nullptr);
    announcer.setNotifier([this](const QString &t, const QString &m) { m_notes.append({ t, m }); });
    announcer.announce(1, AlarmAnnouncer::Kind::Idle);
    // The first alarm notifies at once. The eight that follow within the gap are held back, so the
    // count stays at 1.
    for (int n = 2; n <= 9; ++n)
        announcer.announce(n, AlarmAnnouncer::Kind::Idle);
    QCOMPARE(m_notes.size(), 1);
    QCOMPARE(m_notes.at(0).second, QStringLiteral("Canal 1: tempo ocioso excedido."));
    // The rest come together once the gap has passed, in one notification.
    QTRY_COMPARE_WITH_TIMEOUT(m_notes.size(), 2, 4000);
    const QStringList lines = m_notes.at(1).second.split(QLatin1Char('\n'));
    // Eight alarms were held: kMaxLines lines name channels and one more line names the remainder.
    // The last line says 3 more, so these checks pass only when kMaxLines is 5 (8 - 5 = 3).
    QCOMPARE(lines.size(), AlarmAnnouncer::kMaxLines + 1);
    QCOMPARE(lines.first(), QStringLiteral("Canal 2: tempo ocioso excedido."));
    QCOMPARE(lines.last(), QStringLiteral("e mais 3 alarmes."));
}

void TestAlarms::agentCallWhileHidden()
{
    TDM dm;
    TMainFormRemoteClient w(&dm);
    w.FormCreate();
    w.alarms()->setNotifier([this](const QString &t, const QString &m) {
        m_notes.append({ t, m });
    });
    w.show();
    // With the window shown, a call chimes but gives no notification.
    w.chat()->ChatServerUDPRead("CHAMADA DO Canal 7");
    QVERIFY(m_notes.isEmpty());
    const int chimes = w.alarms()->sound()->playedCount();
    QCOMPARE(chimes, 1);
    w.hide();
    // The wait passes the announcer's gap so that the next call is notified on its own instead of
    // being gathered.
    QTest::qWait(AlarmAnnouncer::kMinGapMs + 50);
    w.chat()->ChatServerUDPRead("CHAMADA DO Canal 23");
    QCOMPARE(m_notes.size(), 1);
    QCOMPARE(m_notes.at(0).second, QStringLiteral("Canal 23: o usuário está chamando."));
    QCOMPARE(w.alarms()->sound()->playedCount(), 2);
    // A chat line is no call.
    w.chat()->ChatServerUDPRead("CHAMADA DO Canal 41");
    QCOMPARE(m_notes.size(), 1);
}

void TestAlarms::summaryLineFollowsRows()
{
    TDM dm;
    TMainFormRemoteClient w(&dm);
    // The label is looked up by object name and must be the same widget the accessor returns.
    QLabel *line = w.findChild<QLabel *>(QStringLiteral("lbResumo"));
    QVERIFY(line);
    QCOMPARE(line, w.lbResumo());
    // Before any record arrives, all 40 channels count as free.
    QCOMPARE(line->text(),
             QStringLiteral("Em ligação: 0 · Livres: 40 · Tempo excedido: 0 · "
                            "Ociosos: 0 · Desabilitados: 0"));
    ChannelMonitor *monitor = w.monitor()->monitor();
    // In the very event that changes the row.
    monitor->applyRecord(5, StatusRecord { "A", "-1", "", "" });
    QCOMPARE(line->text(),
             QStringLiteral("Em ligação: 1 · Livres: 39 · Tempo excedido: 0 · "
                            "Ociosos: 0 · Desabilitados: 0"));
    // Channel 6 becomes disabled and channel 5 ends its call. Free drops to 39 only because
    // channel 6 moved: 40 - 1 disabled = 39.
    monitor->applyRecord(6, StatusRecord { "B", "0", "", "Desabilitado" });
    monitor->applyRecord(5, StatusRecord { "A", "0", "", "SIM" });
    QCOMPARE(line->text(),
             QStringLiteral("Em ligação: 0 · Livres: 39 · Tempo excedido: 0 · "
                            "Ociosos: 0 · Desabilitados: 1"));
    // Plain text keeps the label from interpreting the counts as markup.
    QCOMPARE(line->textFormat(), Qt::PlainText);
}

void TestAlarms::soundCheckBox_data()
{
    QTest::addColumn<QString>("stored"); // "-" absent
    QTest::addColumn<bool>("checked");
    // With no stored value the chime defaults to on.
    QTest::newRow("absent") << QStringLiteral("-") << true;
    QTest::newRow("True") << QStringLiteral("True") << true;
    QTest::newRow("False") << QStringLiteral("False") << false;
    QTest::newRow("false") << QStringLiteral("false") << false;
}

void TestAlarms::soundCheckBox()
{
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    // Only this value: start-up ends at its first read, and the box is read
    // all the same.
    if (stored != QLatin1String("-"))
        SettingsStore().write(QStringLiteral("SomAlarme"), stored);
    TDM dm;
    TMainFormRemoteClient w(&dm);
    // The store holds no start-up values, so FormCreate's result must only show that it stopped
    // before read 16.
    QVERIFY(w.FormCreate() < 16);
    QCheckBox *box = w.settingsPage()->cbSomAlarme();
    QCOMPARE(box->objectName(), QStringLiteral("cbSomAlarme"));
    QCOMPARE(box->text(), QStringLiteral("Som nos alarmes"));
    QCOMPARE(box->isChecked(), checked);
    QCOMPARE(w.alarms()->sound()->isEnabled(), checked);
    // Reading wrote nothing.
    QCOMPARE(SettingsStore().read(QStringLiteral("SomAlarme")),
             stored == QLatin1String("-") ? QString() : stored);

    // Each click stores the opposite state as "True" or "False" and switches the sound at once. In
    // the "false" row, two clicks leave "False", not the original lower-case text.
    box->click();
    QCOMPARE(SettingsStore().read(QStringLiteral("SomAlarme")),
             checked ? QStringLiteral("False") : QStringLiteral("True"));
    QCOMPARE(w.alarms()->sound()->isEnabled(), !checked);
    box->click();
    QCOMPARE(SettingsStore().read(QStringLiteral("SomAlarme")),
             checked ? QStringLiteral("True") : QStringLiteral("False"));
}

void TestAlarms::onlyMyChannelsAnnounced()
{
    TDM dm;
    TMainFormRemoteClient w(&dm);
    w.FormCreate();
    w.alarms()->setNotifier([this](const QString &t, const QString &m) {
        m_notes.append({ t, m });
    });
    qint64 now = 0;
    AlarmSound *sound = w.alarms()->sound();
    // A fake clock lets the test step past AlarmSound's own gap without waiting. The announcer's
    // gap still needs the real qWait below.
    sound->setClock([&now] { return now; });
    QLineEdit *ed = w.findChild<QLineEdit *>(QStringLiteral("edMeusCanais"));
    QVERIFY(ed);
    // The range "1-8" selects eight channels, and editingFinished applies it just as leaving the
    // field would.
    ed->setText(QStringLiteral("1-8"));
    Q_EMIT ed->editingFinished();
    QCOMPARE(w.monitor()->myChannels()->subset().count(), 8);
    w.hide();

    // The board raises every alarm; only the supervisor's are heard and shown.
    BoardSummary *summary = w.monitor()->summary();
    QSignalSpy raised(summary, &BoardSummary::alarmRaised);
    summary->update(12, BoardSummary::Category::TempoExcedido);
    summary->update(33, BoardSummary::Category::Ocioso);
    w.chat()->ChatServerUDPRead("CHAMADA DO Canal 20");
    // Channels 12 and 33 lie outside the subset, yet the summary still raises both. The call from
    // channel 20 is not a summary alarm, so the spy sees two.
    QCOMPARE(raised.size(), 2);
    QCOMPARE(sound->playedCount(), 0);
    QVERIFY(m_notes.isEmpty());

    summary->update(8, BoardSummary::Category::TempoExcedido);
    QCOMPARE(sound->playedCount(), 1);
    QCOMPARE(m_notes.size(), 1);
    QCOMPARE(m_notes.at(0).second, QStringLiteral("Canal 8: tempo máximo de ligação excedido."));

    // Advances the fake clock past AlarmSound's gap so that the next chime is not suppressed.
    now += AlarmSound::kMinGapMs + 1;
    QTest::qWait(AlarmAnnouncer::kMinGapMs + 50);
    w.chat()->ChatServerUDPRead("CHAMADA DO Canal 3");
    QCOMPARE(sound->playedCount(), 2);
    QCOMPARE(m_notes.size(), 2);
    QCOMPARE(m_notes.at(1).second, QStringLiteral("Canal 3: o usuário está chamando."));

    // Back to all 40: every channel is heard again.
    ed->clear();
    Q_EMIT ed->editingFinished();
    now += AlarmSound::kMinGapMs + 1;
    // Channel 12 is first set back to free so that the next update is a new alarm for it.
    summary->update(12, BoardSummary::Category::Livre);
    summary->update(12, BoardSummary::Category::TempoExcedido);
    QCOMPARE(sound->playedCount(), 3);
}

QTEST_MAIN(TestAlarms)
#include "tst_alarms.moc"
