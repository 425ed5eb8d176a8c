// The fixed facts of the design in one table: window sizes and captions,
// the timers' intervals, colours and the names other code looks widgets and
// timers up by. The behaviour behind them is tested where it lives.
#include "HandlerScan.h"
#include "app/EventLog.h"
#include "app/MainFormRemoteClient.h"
#include "chat/AlertWindow.h"
#include "listen/ListeningSection.h"
#include "monitor/AlarmPanel.h"
#include "monitor/ChannelTimer.h"
#include "monitor/DailyTallyFile.h"
#include "monitor/MonitorSection.h"
#include "monitor/TDM.h"
#include "player/Play2Form.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Checks a table of fixed design facts through one comparing slot, checks the handler scan on
// small snippets whose outcome is known, then runs the scan over the program's source folders.
class TestDesignContract final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before facts_data builds any window, so every window here reads its settings from the
    // temporary folder and never from a real user's configuration.
    void initTestCase();
    void facts_data();
    void facts();
    void handlerScanFindsThrowingHandlers_data();
    void handlerScanFindsThrowingHandlers();
    void connectedHandlersCannotThrowIntoQt();

private:
    // Lives as long as the test object, so the settings path set in initTestCase points to an
    // existing folder for every test.
    QTemporaryDir m_dir;
};

void TestDesignContract::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Without a valid folder the settings override would point nowhere, so the run stops here.
    QVERIFY(m_dir.isValid());
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_dir.filePath(QStringLiteral("config.ini")));
}

void TestDesignContract::facts_data()
{
    // Both columns are QVariant, so one row type carries strings, sizes, counts, colours, points
    // and flags alike.
    QTest::addColumn<QVariant>("actual");
    QTest::addColumn<QVariant>("expected");
    // The tag is the row's name in the test output, so a failing fact is reported by what it
    // describes.
    const auto fact = [](const char *tag, const QVariant &actual, const QVariant &expected) {
        QTest::newRow(tag) << actual << expected;
    };

    // The main window and its pages.
    TDM dm;
    // The window is only constructed, without FormCreate, so every fact read from it is what the
    // constructor alone sets.
    TMainFormRemoteClient w(&dm);
    fact("main window title", w.windowTitle(), QStringLiteral("Vorlan Client - Versão 2.0"));
    fact("main window size", w.size(), QSize(961, 795));
    fact("main window name", w.objectName(), QStringLiteral("MainFormRemoteClient"));
    fact("data module name", dm.objectName(), QStringLiteral("DM"));
    fact("pages name", w.pages()->objectName(), QStringLiteral("main"));
    // The count is checked first: for an index past the last page tabText returns an empty string,
    // and the caption rows would fail without saying why.
    fact("page count", w.pages()->count(), 4);
    fact("page 1 caption", w.pages()->tabText(0), QStringLiteral("Principal"));
    fact("page 2 caption", w.pages()->tabText(1), QStringLiteral("Configurações"));
    fact("page 3 caption", w.pages()->tabText(2), QStringLiteral("Player"));
    fact("page 4 caption", w.pages()->tabText(3), QStringLiteral("Relatórios"));

    // The alarm choices on the board.
    AlarmPanel *alarms = w.monitor()->alarms();
    fact("alarm box caption", alarms->title(), QStringLiteral("Selecione"));
    fact("over-time alarm caption", alarms->cbHabTempoMax()->text(),
         QStringLiteral("Habilita tempo máximo"));
    fact("idle alarm caption", alarms->cbHabTempoOcioso()->text(),
         QStringLiteral("Habilita Tempo Ocioso"));

    // Today's figures are saved once a minute.
    fact("tally save interval constant", DailyTallyFile::kSaveIntervalMs, 60000);
    // The constant and the running timer are both held at 60000 ms, so changing one without the
    // other fails a row.
    fact("tally save interval", w.tallyFile()->timer()->interval(), 60000);

    // Listening.
    ListeningSection *listening = w.listening();
    fact("connection clock interval", listening->connectionTimer()->interval(), 1000);
    // findChild searches all of the panel's descendants by object name; when the button is
    // missing, an empty string goes into the row, which then fails with a message instead of
    // crashing.
    auto *disconnect = listening->panel()->findChild<QPushButton *>(QStringLiteral("btDesconecta"));
    fact("disconnect caption", disconnect ? disconnect->text() : QString(),
         QStringLiteral("Desconectar"));

    // The data module's timers: names and defaults.
    TDM fresh;
    // The timers come from a TDM that no window has used, so their names, intervals and active
    // states are the defaults; each name ends with the index passed, so 12 gives tCanal12.
    fact("duration timer name", fresh.tCanal(12)->objectName(), QStringLiteral("tCanal12"));
    fact("idle alarm timer name", fresh.tTempoOciosoC(40)->objectName(),
         QStringLiteral("tTempoOciosoC40"));
    fact("idle blink interval", fresh.tOciosoC(1)->interval(), 750);
    fact("over-time blink interval", fresh.tEstouroC(7)->interval(), 600);
    fact("duration interval", fresh.tCanal(7)->interval(), 1000);
    // The over-time blink runs from construction, while the duration timer stays stopped until
    // started.
    fact("over-time blink runs from the start", fresh.tEstouroC(40)->isActive(), true);
    fact("duration timer waits for a call", fresh.tCanal(1)->isActive(), false);

    // The event log.
    EventLog log;
    // QPalette::Base is the background colour of text-entry widgets, so this is the log's
    // background.
    fact("event log colour", log.palette().color(QPalette::Base), QColor(65, 71, 81));
    fact("event log trim interval", log.trimTimer()->interval(), 5000);

    // The chat's alert window.
    AlertWindow alert;
    fact("alert name", alert.objectName(), QStringLiteral("Alerta"));
    fact("alert caption", alert.windowTitle(), QStringLiteral("Alerta"));
    fact("alert size", alert.size(), QSize(211, 116));
    fact("alert shown for", alert.hideDelay(), 9000);
    auto *alertText = alert.findChild<QLabel *>(QStringLiteral("AlertaTexto"));
    // A missing label gives (-1, -1), which fails the row with a message instead of dereferencing
    // null.
    fact("alert text place", alertText ? alertText->geometry().topLeft() : QPoint(-1, -1),
         QPoint(50, 10));

    // The player window.
    TPlay2Form player;
    fact("player caption", player.windowTitle(), QStringLiteral("VORLAN - Player"));
    fact("player size", player.size(), QSize(350, 380));
}

void TestDesignContract::facts()
{
    QFETCH(QVariant, actual);
    QFETCH(QVariant, expected);
    QString shown;
    // QDebug writing into a QString shows each variant with its type, so the message tells a wrong
    // value apart from a right value of the wrong type.
    QDebug(&shown) << "is" << actual << "designed" << expected;
    QVERIFY2(actual == expected, qPrintable(shown));
}

// The scan itself, on small sources: it must see what it is there to find.
void TestDesignContract::handlerScanFindsThrowingHandlers_data()
{
    QTest::addColumn<QString>("source");
    // The number of handlers the scan must report for the snippet.
    QTest::addColumn<int>("found");
    // The member's body calls SettingsStore().write, which the scan has to count as a call that
    // can throw.
    const QString member
        = QStringLiteral("void Page::save()\n{\n    SettingsStore().write(a, b);\n}\n");
    // Connected directly, the member is reported once.
    QTest::newRow("member writing settings")
        << QStringLiteral("connect(b, &QPushButton::clicked, this, &Page::save);\n") + member << 1;
    // The same member wrapped in guardedSlot is not reported.
    QTest::newRow("member through guardedSlot")
        << QStringLiteral(
               "connect(b, &QPushButton::clicked, this, guardedSlot(this, &Page::save));\n")
            + member
        << 0;
    // A lambda with a throw statement in its own body is reported.
    QTest::newRow("lambda that throws")
        << QStringLiteral("connect(t, &QTimer::timeout, this, [this] {\n    if (x)\n        throw "
                          "VorlanError(QStringLiteral(\"x\"));\n});\n")
        << 1;
    // A lambda whose call that can throw sits inside ErrorReport::guarded is not reported.
    QTest::newRow("lambda in the guard") << QStringLiteral(
        "connect(t, &QTimer::timeout, this, [this] {\n    ErrorReport::guarded([&] "
        "{ Conversions::toInteger(s); });\n});\n")
                                         << 0;
    // A lambda that catches everything itself is not reported.
    QTest::newRow("lambda with its own try")
        << QStringLiteral("QObject::connect(t, &QTimer::timeout, this, [] {\n    try {\n        "
                          "Conversions::toInteger(s);\n    } catch (...) {\n    }\n});\n")
        << 0;
    // The string literal contains a closing parenthesis and a comma; the lambda calls nothing that
    // throws, so reading it must still find nothing.
    QTest::newRow("plain lambda") << QStringLiteral(
        "connect(t, &QTimer::timeout, this, [this] { m_label->setText(\"),\"); });\n")
                                  << 0;
}

void TestDesignContract::handlerScanFindsThrowingHandlers()
{
    QFETCH(QString, source);
    QFETCH(int, found);
    // The row's count must equal the number of entries the scan returns for the snippet.
    QCOMPARE(HandlerScan::unguardedHandlersIn(QStringLiteral("x.cpp"), source, source).size(),
             found);
}

// No handler connected to a signal lets one of our failures escape into Qt's
// event loop: each one that throws, or calls a routine that throws, does it
// inside ErrorReport's guard or a try block of its own.
void TestDesignContract::connectedHandlersCannotThrowIntoQt()
{
    // The build must define VORLAN_SOURCE_DIR as the root of the source tree.
    const QString root = QStringLiteral(VORLAN_SOURCE_DIR);
    QStringList folders;
    // Every top-level folder that has its own CMakeLists.txt is scanned, except tests, bench,
    // tools and packaging.
    for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(root + QLatin1Char('/') + folder + QStringLiteral("/CMakeLists.txt"))
            && !QStringList { QStringLiteral("tests"), QStringLiteral("bench"),
                              QStringLiteral("tools"), QStringLiteral("packaging") }
                    .contains(folder))
            folders << folder;
    }
    // With a wrong root the folder list would be empty and the scan would pass without reading
    // anything; requiring archive and app prevents that, and the message lists the folders that
    // were found.
    QVERIFY2(folders.contains(QStringLiteral("archive")) && folders.contains(QStringLiteral("app")),
             qPrintable(folders.join(QLatin1Char(' '))));
    const QStringList found = HandlerScan::unguardedHandlers(root, folders);
    // Each entry found is one handler; they are joined one per line into the failure message.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestDesignContract)
#include "tst_designcontract.moc"
