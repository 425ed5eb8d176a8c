// Failures raised inside handlers that Qt calls (signals, a view's own
// event handlers) are shown by the general error report and end there: the
// window goes on. Driven through the widgets, on the archive tests' private
// database server with a database of our own, and on a settings store that
// refuses every write.
#include "app/EventLog.h"
#include "app/MainFormRemoteClient.h"
#include "archive/ArchiveSection.h"
#include "database/RecordingsDb.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "monitor/AlarmPanel.h"
#include "monitor/MonitorSection.h"
#include "monitor/TDM.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/DbFixture.h"
#include "tests/support/DemoStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ErrorReport::Severity)

namespace {
const QString kDatabase = QStringLiteral("vorlan_slotguards");
// Far more than the connection's buffers hold, so that most of the list is
// still on the server when the connection goes.
constexpr int kRecordings = 100000;
} // namespace

class TestSlotGuards final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void gridScrolledAfterConnectionLoss();
    void settingsWritersOnRefusingStore();

private:
    template<typename W> W *child(const char *name)
    {
        return m_section->page()->findChild<W *>(QLatin1String(name));
    }
    void search(int kind, const QString &value = {});
    static QSqlQuery setupQuery();

    QTemporaryDir m_settingsDir;
    std::unique_ptr<QWidget> m_window;
    ArchiveSection *m_section = nullptr;
    QStringList m_messages;
    QList<ErrorReport::Severity> m_severities;
};

QSqlQuery TestSlotGuards::setupQuery()
{
    return QSqlQuery(QSqlDatabase::database(QStringLiteral("setup")));
}

void TestSlotGuards::initTestCase()
{
    QVERIFY2(DbFixture::port() > 0, "the private database server is not running");
    QSqlDatabase db = DbFixture::addConnection(QStringLiteral("setup"));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    const QString n = QString::number(kRecordings);
    const QStringList statements = DbFixture::emptyArchiveStatements(kDatabase)
        + QStringList {
              QStringLiteral("INSERT INTO %1.registro (id, data_ini, hora_ini, path, obs, sentido) "
                             "SELECT seq, '2012-05-13', SEC_TO_TIME(seq MOD 86400), "
                             "CONCAT('/nenhum/', seq, '.wav'), CONCAT('obs ', seq), 'Entrada' "
                             "FROM seq_1_to_%2")
                  .arg(kDatabase, n),
              QStringLiteral(
                  "INSERT INTO %1.integra (id_reg, ramal, duracao, numero, bilhete) "
                  "SELECT seq, CONCAT('R', seq), '00:00:10', '5551234', REPEAT('b', 300) "
                  "FROM seq_1_to_%2")
                  .arg(kDatabase, n),
          };
    QSqlQuery q = setupQuery();
    for (const QString &s : statements)
        QVERIFY2(q.exec(s), qPrintable(s + QLatin1Char(' ') + q.lastError().text()));
}

void TestSlotGuards::cleanupTestCase()
{
    if (QSqlDatabase::contains(QStringLiteral("setup"))) {
        setupQuery().exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(kDatabase));
        QSqlDatabase::database(QStringLiteral("setup")).close();
    }
}

void TestSlotGuards::init()
{
    // A search remembers its inputs in the settings: never the user's own.
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_settingsDir.filePath(QStringLiteral("config.ini")));
    m_messages.clear();
    m_severities.clear();
    ErrorReport::setPresenter([this](const QString &m, ErrorReport::Severity severity) {
        m_messages << m;
        m_severities << severity;
    });
    m_window = std::make_unique<QWidget>();
    m_section = new ArchiveSection(m_window.get(), m_window.get());
    DbFixture::aim(*m_section, kDatabase);
    QVERIFY(m_section->connectDatabase());
}

void TestSlotGuards::cleanup()
{
    m_window.reset();
    ErrorReport::setPresenter({});
    SettingsStore::setLocationOverride(SettingsStore::Key::Main, {});
}

void TestSlotGuards::search(int kind, const QString &value)
{
    child<QComboBox>("cbSelcRelat")->setCurrentIndex(kind);
    child<QLineEdit>("edVariavel")->setText(value);
    QTest::mouseClick(child<QPushButton>("Button1"), Qt::LeftButton);
}

void TestSlotGuards::gridScrolledAfterConnectionLoss()
{
    // The supervisor lists every recording and, while the list still comes
    // in, scrolls to its end; the grid asks the list for more rows from its
    // scroll bar's handler. The connection is lost meanwhile.
    QSqlQuery id = m_section->database()->exec(QStringLiteral("SELECT CONNECTION_ID()"));
    QVERIFY(id.next());
    const qint64 connection = id.value(0).toLongLong();

    auto *grid = child<QTableView>("DBGrid6");
    RecordingsModel *model = m_section->searchPage()->model();
    m_window->resize(900, 600);
    m_window->show();
    search(7); // "Todas Gravações"
    QVERIFY(m_messages.isEmpty());
    QVERIFY(model->canFetchMore());

    QSqlQuery kill = setupQuery();
    QVERIFY2(kill.exec(QStringLiteral("KILL CONNECTION %1").arg(connection)),
             qPrintable(kill.lastError().text()));
    // No event loop in between: only the grid's own requests read the list.
    for (int i = 0; i < 5000 && model->canFetchMore(); ++i)
        grid->scrollToBottom();

    QVERIFY(!model->canFetchMore());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QStringLiteral("connection"), Qt::CaseInsensitive),
             qPrintable(m_messages.first()));
    QCOMPARE(m_severities.first(), ErrorReport::Severity::Error);
    // The rows that came stay, in order, and the count shows them.
    const int rows = model->rowCount();
    QVERIFY(rows > 256 && rows < kRecordings);
    QCOMPARE(model->value(rows - 1, QStringLiteral("id")).toInt(), rows);
    QCOMPARE(child<QLabel>("lbregistros")->text(), QString::number(rows));

    // The window goes on: the next search reconnects and shows its row.
    m_messages.clear();
    search(4, QStringLiteral("R7")); // "Por Ramal"
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(child<QLabel>("lbregistros")->text(), QStringLiteral("1"));
    QCOMPARE(child<QPlainTextEdit>("MComent")->toPlainText(), QStringLiteral("obs 7"));
}

void TestSlotGuards::settingsWritersOnRefusingStore()
{
    m_window.reset(); // this test runs the whole main window instead
    const QString store = m_settingsDir.filePath(QStringLiteral("VorlanNH/config.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
    SettingsStore::setLocationOverride(SettingsStore::Key::Main, store);
    DemoStore().write();
    TDM dm;
    TMainFormRemoteClient window(&dm);
    QCOMPARE(window.FormCreate(), 16);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(m_messages, QStringList());

    // A folder where the store should be: no write can succeed, not even
    // as root.
    QVERIFY(QFile::remove(store) && QDir().mkpath(store));
    SettingsPage *page = window.settingsPage();
    auto *channel = page->findChild<QComboBox *>(QStringLiteral("cbCanal"));
    auto *chatAddress = page->findChild<QLineEdit *>(QStringLiteral("edIPChat"));
    QVERIFY(channel && chatAddress);
    const std::pair<const char *, std::function<void()>> writers[] = {
        { "edtURL",
          [&] {
              QTest::keyClicks(page->editor(QStringLiteral("edtURL")), QStringLiteral("X"));
          } },
        { "cbSomAlarme",
          [&] {
              QTest::mouseClick(page->cbSomAlarme(), Qt::LeftButton);
          } },
        { "cbTLSBD",
          [&] {
              QTest::mouseClick(page->cbTLSBD(), Qt::LeftButton);
          } },
        // Its click area is the box and caption, not the whole stretched row.
        { "cbHabTempoMax",
          [&] {
              window.monitor()->alarms()->cbHabTempoMax()->click();
          } },
        { "cbCanal",
          [&] {
              channel->setCurrentIndex(2);
              Q_EMIT channel->activated(2);
          } },
        { "edIPChat",
          [&] {
              QTest::keyClicks(chatAddress, QStringLiteral("1"));
          } },
    };
    for (const auto &[name, write] : writers) {
        m_messages.clear();
        m_severities.clear();
        write();
        QVERIFY2(m_messages.size() == 1, name);
        QCOMPARE(m_severities.first(), ErrorReport::Severity::Error);
        QVERIFY2(m_messages.first().startsWith(QStringLiteral("Failed to")),
                 qPrintable(m_messages.first()));
    }

    // The window goes on, and stores again once the store can be written.
    m_messages.clear();
    auto *log = window.findChild<EventLog *>(QStringLiteral("Memo1"));
    QVERIFY(log);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btClear")), Qt::LeftButton);
    QCOMPARE(log->messages().constLast(), QStringLiteral("Limpando janela do Chat."));
    QVERIFY(QDir(store).removeRecursively());
    DemoStore().write();
    QTest::keyClicks(page->editor(QStringLiteral("edtURL")), QStringLiteral("Y"));
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(SettingsStore().read(QStringLiteral("IPServidor")), QStringLiteral("127.0.0.1XY"));
}

QTEST_MAIN(TestSlotGuards)
#include "tst_slotguards.moc"
