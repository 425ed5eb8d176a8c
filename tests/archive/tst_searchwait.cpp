// A search that waits on the server, as a large archive makes it wait:
// another connection holds LOCK TABLES registro WRITE. Meanwhile the page
// answers, shows the seconds, and its statement can be cancelled (by the
// button or Esc, with KILL QUERY) or replaced by a new search.
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "tests/support/ArchivePage.h"
#include "tests/support/DbFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class TestSearchWait final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void pageWhileStatementWaits();
    void cancel_data();
    void cancel();
    void secondSearchReplacesRunningOne();
    void statementOfItsOwn();

private:
    void lock();
    void unlock();
    // The page's searches on the server, running or waiting for the lock.
    int pageStatements();
    SearchPage *page() const { return m_archive.section->searchPage(); }

    ArchivePage m_archive;
    QTemporaryDir m_settingsDir;
    bool m_locked = false;
};

void TestSearchWait::init()
{
    m_archive.begin(m_settingsDir.filePath(QStringLiteral("config.ini")));
    QVERIFY(m_archive.build(QStringLiteral("/srv/gravacoes")));
    QSqlDatabase locker = DbFixture::addConnection(QStringLiteral("locker"));
    QVERIFY2(locker.open(), qPrintable(locker.lastError().text()));
}

void TestSearchWait::cleanup()
{
    unlock();
    m_archive.end();
    QSqlDatabase::database(QStringLiteral("locker")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
}

void TestSearchWait::lock()
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("locker")));
    QVERIFY2(q.exec(QStringLiteral("LOCK TABLES registro WRITE")),
             qPrintable(q.lastError().text()));
    m_locked = true;
}

void TestSearchWait::unlock()
{
    if (!m_locked)
        return;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("locker")));
    QVERIFY2(q.exec(QStringLiteral("UNLOCK TABLES")), qPrintable(q.lastError().text()));
    m_locked = false;
}

int TestSearchWait::pageStatements()
{
    QSqlQuery q = m_archive.fixtureDb().exec(
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                       "WHERE INFO LIKE 'SELECT integra.id_reg%' AND ID <> CONNECTION_ID()"));
    return q.next() ? q.value(0).toInt() : -1;
}

void TestSearchWait::pageWhileStatementWaits()
{
    auto *button1 = m_archive.child<QPushButton>("Button1");
    auto *cancel = m_archive.child<QPushButton>("btCancelarPesquisa");
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
    QVERIFY(cancel->isHidden());
    lock();
    m_archive.startSearch(7);
    QTRY_VERIFY_WITH_TIMEOUT(pageStatements() >= 1, 20000);

    // The search itself becomes the cancel; what needs the whole list waits
    // for it; the inputs stay editable.
    QVERIFY(page()->isSearching());
    QVERIFY(!button1->isEnabled());
    QVERIFY(!cancel->isHidden());
    for (const char *name : { "Button4", "Button6", "Button10" })
        QVERIFY2(!m_archive.child<QPushButton>(name)->isEnabled(), name);
    for (const char *name : { "cbSelcRelat", "Data", "Data1", "Hora", "Hora1", "edVariavel" })
        QVERIFY2(m_archive.child<QWidget>(name)->isEnabled(), name);
    QVERIFY2(page()->statusText().startsWith(QStringLiteral("Pesquisando… ")),
             qPrintable(page()->statusText()));
    QTRY_COMPARE_WITH_TIMEOUT(page()->statusText(), QStringLiteral("Pesquisando… 2 s"), 20000);
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QString());
    QVERIFY(page()->isSearching());

    unlock();
    QVERIFY(m_archive.waitForSearch());
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QStringLiteral("11"));
    QCOMPARE(page()->currentRow(), 0);
    QVERIFY(button1->isEnabled());
    QVERIFY(cancel->isHidden());
    QVERIFY(m_archive.child<QPushButton>("Button6")->isEnabled());
    QVERIFY(m_archive.child<QPushButton>("Button10")->isEnabled());
    QCOMPARE(page()->statusText(), QString());
    QVERIFY(m_archive.messages.isEmpty());
}

void TestSearchWait::cancel_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("kind 0, button") << 0 << false;
    QTest::newRow("kind 0, Esc") << 0 << true;
    QTest::newRow("kind 7, button") << 7 << false;
    QTest::newRow("kind 8, Esc") << 8 << true;
}

void TestSearchWait::cancel()
{
    QFETCH(int, kind);
    QFETCH(bool, byEscape);
    // A list shown before: the cancel leaves an empty one, not the old.
    m_archive.search(4, QStringLiteral("2002"));
    QCOMPARE(page()->model()->rowCount(), 2);
    auto *grid = m_archive.child<QTableView>("DBGrid6");
    if (byEscape) {
        m_archive.window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_archive.window.get()));
        grid->setFocus();
    }
    lock();
    m_archive.startSearch(kind, QStringLiteral("X"));
    QTRY_VERIFY_WITH_TIMEOUT(pageStatements() >= 1, 20000);
    if (byEscape)
        QTest::keyClick(grid, Qt::Key_Escape);
    else
        QTest::mouseClick(m_archive.child<QPushButton>("btCancelarPesquisa"), Qt::LeftButton);

    QVERIFY(!page()->isSearching());
    QCOMPARE(page()->model()->rowCount(), 0);
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QString());
    QCOMPARE(page()->statusText(), QStringLiteral("Pesquisa cancelada."));
    QVERIFY(m_archive.child<QPushButton>("Button1")->isEnabled());
    QVERIFY(m_archive.child<QPushButton>("btCancelarPesquisa")->isHidden());
    // KILL QUERY ended it on the server while the lock still holds.
    QTRY_COMPARE_WITH_TIMEOUT(pageStatements(), 0, 30000);
    // A cancelled kind 0 runs no fallback: nothing more reaches the server
    // or the grid, before or after the lock goes.
    QTest::qWait(500);
    QCOMPARE(pageStatements(), 0);
    unlock();
    QTest::qWait(500);
    QCOMPARE(page()->model()->rowCount(), 0);
    QVERIFY(!page()->model()->isOpen());
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('|'))));

    // The page goes on as before.
    m_archive.search(4, QStringLiteral("2002"));
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QStringLiteral("2"));
    QCOMPARE(page()->statusText(), QString());
}

void TestSearchWait::secondSearchReplacesRunningOne()
{
    lock();
    m_archive.startSearch(7);
    QTRY_VERIFY_WITH_TIMEOUT(pageStatements() >= 1, 20000);
    // The button is the cancel meanwhile; the handler itself, as another
    // way in would call it, replaces the running search.
    m_archive.child<QComboBox>("cbSelcRelat")->setCurrentIndex(4);
    m_archive.child<QLineEdit>("edVariavel")->setText(QStringLiteral("2002"));
    page()->Button1Click();
    QVERIFY(page()->isSearching());
    // The first one is killed; the second waits for the lock alone.
    QTRY_COMPARE_WITH_TIMEOUT(pageStatements(), 1, 30000);
    unlock();
    QVERIFY(m_archive.waitForSearch());
    QCOMPARE(page()->model()->rowCount(), 2);
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QStringLiteral("2"));
    QCOMPARE(page()->currentRow(), 0);
    QCOMPARE(page()->statusText(), QString());
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('|'))));
}

void TestSearchWait::statementOfItsOwn()
{
    // What a report's click-through runs: the search's columns with a WHERE
    // of its own, shown like a search; it too replaces a running one.
    lock();
    m_archive.startSearch(7);
    QTRY_VERIFY_WITH_TIMEOUT(pageStatements() >= 1, 20000);
    page()->openStatement(QStringLiteral("SELECT integra.id_reg,integra.ramal'Ramal',Registro.id,"
                                         "Registro.data_ini'Data',Registro.hora_ini'Hora',"
                                         "integra.duracao'Duração',integra.numero'Número',"
                                         "Integra.bilhete'Bilhete',registro.path,registro.obs,"
                                         "registro.sentido'Sentido' from (integra inner join "
                                         "registro on integra.id_reg=registro.id) where "
                                         "integra.ramal=:ramal and Registro.Data_Ini>=:dia"),
                          { { QStringLiteral("ramal"), QStringLiteral("2002") },
                            { QStringLiteral("dia"), QDate(2012, 5, 14) } });
    QVERIFY(page()->isSearching());
    unlock();
    QVERIFY(m_archive.waitForSearch());
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QStringLiteral("2"));
    QCOMPARE(page()->currentRow(), 0);
    QCOMPARE(page()->model()->value(0, QStringLiteral("ramal")).toString(), QStringLiteral("2002"));
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestSearchWait)
#include "tst_searchwait.moc"
