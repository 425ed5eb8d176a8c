// The wallboard as the main window holds it: btPainel and F11 open it,
// closing it leaves the main window as it was, it reopens at start-up when
// it was left open, and it ends with the main window without writing.
#include "app/MainFormRemoteClient.h"
#include "core/ErrorReport.h"
#include "monitor/TDM.h"
#include "monitor/wallboard/WallboardWindow.h"
#include "settings/SettingsStore.h"
#include "tests/support/TestFiles.h"

#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

class TestPainel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void buttonAndF11Open();
    void reopensWhenLeftOpen_data();
    void reopensWhenLeftOpen();
    void endsWithTheMainWindow();

private:
    QString stored(const QString &name) const { return SettingsStore().read(name); }
    QTemporaryDir m_dir;
    QStringList m_errors;
};

void TestPainel::init()
{
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       TestSupport::perTestPath(m_dir, QStringLiteral(".ini")));
    m_errors.clear();
    ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
}

void TestPainel::cleanup()
{
    ErrorReport::setPresenter({});
}

void TestPainel::buttonAndF11Open()
{
    TDM dm;
    TMainFormRemoteClient w(&dm);
    w.FormCreate();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    WallboardWindow *painel = w.painel();
    QVERIFY(!painel->isVisible());
    QCOMPARE(painel->parentWidget(), nullptr); // the tray's hiding leaves it up

    auto *button = w.findChild<QPushButton *>(QStringLiteral("btPainel"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Painel"));
    QVERIFY(w.pages()->widget(0)->isAncestorOf(button));
    const QRect mainGeometry = w.geometry();
    button->click();
    QVERIFY(painel->isVisible());
    QCOMPARE(painel->windowTitle(), QStringLiteral("Vorlan - Painel"));
    QCOMPARE(stored(QStringLiteral("PainelAberto")), QStringLiteral("True"));

    // Closing it leaves the main window as it was, and the program running.
    painel->close();
    QVERIFY(!painel->isVisible());
    QCOMPARE(stored(QStringLiteral("PainelAberto")), QStringLiteral("False"));
    QVERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    QCOMPARE(w.geometry(), mainGeometry);
    QVERIFY(!painel->testAttribute(Qt::WA_QuitOnClose));

    // F11 in the main window.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F11);
    QTRY_VERIFY(painel->isVisible());
    QCOMPARE(stored(QStringLiteral("PainelAberto")), QStringLiteral("True"));
    QVERIFY(m_errors.isEmpty());
}

void TestPainel::reopensWhenLeftOpen_data()
{
    QTest::addColumn<QString>("value"); // "-" absent
    QTest::addColumn<bool>("open");
    QTest::newRow("absent") << QStringLiteral("-") << false;
    QTest::newRow("True") << QStringLiteral("True") << true;
    QTest::newRow("False") << QStringLiteral("False") << false;
    QTest::newRow("garbage") << QStringLiteral("talvez") << false;
}

void TestPainel::reopensWhenLeftOpen()
{
    QFETCH(QString, value);
    QFETCH(bool, open);
    if (value != QLatin1String("-"))
        SettingsStore().write(QStringLiteral("PainelAberto"), value);
    TDM dm;
    TMainFormRemoteClient w(&dm);
    w.FormCreate();
    QCOMPARE(w.painel()->isVisible(), open);
    // Opening it at start-up is not the user's: nothing is written.
    QCOMPARE(stored(QStringLiteral("PainelAberto")),
             value == QLatin1String("-") ? QString() : value);
}

void TestPainel::endsWithTheMainWindow()
{
    SettingsStore().write(QStringLiteral("PainelAberto"), QStringLiteral("True"));
    QPointer<WallboardWindow> painel;
    {
        TDM dm;
        TMainFormRemoteClient w(&dm);
        w.FormCreate();
        w.show();
        painel = w.painel();
        QVERIFY(painel->isVisible());
        painel->resize(700, 400);
    }
    QVERIFY(painel.isNull());
    // The next start opens it again: the end of the program wrote nothing.
    QCOMPARE(stored(QStringLiteral("PainelAberto")), QStringLiteral("True"));
    QCOMPARE(stored(QStringLiteral("PainelGeometria")), QString());
}

QTEST_MAIN(TestPainel)
#include "tst_painel.moc"
