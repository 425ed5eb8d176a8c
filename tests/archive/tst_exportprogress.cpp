// "Exporta txt" on a result list of a few thousand rows, through the page:
// the export reports its progress and the window goes on handling its events
// while it runs, and the file still gets every row, in order; a folder
// removed while it runs is told once at the end, with the lines lost.
#include "archive/ArchiveSection.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "settings/SettingsStore.h"
#include "tests/support/ArchivePage.h"
#include "tests/support/DbFixture.h"
#include "tests/support/ScratchArchive.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {
const QString kDatabase = QStringLiteral("vorlan_export_progress");
constexpr int kRows = 3000;
} // namespace

class TestExportProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void progressAndEventsDuringExport();
    void folderRemovedDuringExport();

private:
    QTemporaryDir m_dir;
    // A database of our own, so that the other archive tests keep their rows.
    ScratchArchive m_archive { kDatabase };
};

void TestExportProgress::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString failure = m_archive.create({
        QStringLiteral("INSERT INTO %1.registro (id, data_ini, hora_ini, path, obs, sentido) "
                       "SELECT seq, '2012-05-13', SEC_TO_TIME(28800 + seq), "
                       "CONCAT('D:\\\\Gravacoes\\\\', seq, '.wav'), "
                       "IF(seq % 10 = 0, CONCAT('ligação ', seq), NULL), 'Entrada' "
                       "FROM seq_1_to_%2")
            .arg(kDatabase)
            .arg(kRows),
        QStringLiteral("INSERT INTO %1.integra (id_reg, ramal, duracao, numero, bilhete) "
                       "SELECT seq, '2001', '00:01:00', CONCAT('1133', seq), CONCAT('B', seq) "
                       "FROM seq_1_to_%2")
            .arg(kDatabase)
            .arg(kRows),
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestExportProgress::progressAndEventsDuringExport()
{
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_dir.filePath(QStringLiteral("config.ini")));
    QStringList messages;
    ErrorReport::setPresenter([&](const QString &m) { messages << m; });
    auto window = std::make_unique<QWidget>();
    auto *section = new ArchiveSection(window.get(), window.get());
    DbFixture::aim(*section, kDatabase);
    QVERIFY(ArchivePage::connect(*section));
    SearchPage *page = section->searchPage();
    window->show();
    page->findChild<QComboBox *>(QStringLiteral("cbSelcRelat"))->setCurrentIndex(7);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([page] { return !page->isSearching(); }, 60000));
    QCOMPARE(page->model()->rowCount(), kRows);

    // A timer of the window, and what the progress dialog says at each tick.
    int ticks = 0;
    QList<int> values;
    int maximum = -1;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, page, [&] {
        ++ticks;
        if (auto *dialog = page->findChild<QProgressDialog *>(QStringLiteral("ExportProgress"))) {
            values << dialog->value();
            maximum = dialog->maximum();
        }
    });
    timer.start();
    const QString file = m_dir.filePath(QStringLiteral("lista.txt"));
    page->setSaveFileChooser([&](QWidget *) { return file; });
    page->Button10Click();
    const int ticksDuring = ticks;
    const QList<int> valuesDuring = values;
    timer.stop();

    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    // The window's events were handled all along the export, not only at its end.
    QVERIFY2(ticksDuring >= kRows / 200 / 2, qPrintable(QString::number(ticksDuring)));
    QCOMPARE(maximum, kRows);
    QVERIFY(valuesDuring.size() >= 2);
    QVERIFY(std::is_sorted(valuesDuring.cbegin(), valuesDuring.cend()));
    QVERIFY(valuesDuring.constFirst() > 0);
    QVERIFY(valuesDuring.constLast() <= kRows);
    QVERIFY(valuesDuring.constFirst() < valuesDuring.constLast());

    QCOMPARE(page->currentRow(), kRows - 1);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.size(), kRows + 1);
    QCOMPARE(lines.at(0), QByteArray("2001;13/05/2012;08:00:01;00:01:00;11331;B1; \r"));
    QCOMPARE(lines.at(9),
             QByteArray("2001;13/05/2012;08:00:10;00:01:00;113310;B10;liga\xe7\xe3o 10\r"));
    QCOMPARE(lines.at(kRows - 1),
             QByteArray("2001;13/05/2012;08:50:00;00:01:00;11333000;B3000;liga\xe7\xe3o 3000\r"));
    window.reset();
    ErrorReport::setPresenter({});
}

// The folder goes at the window's first event during the export: the lines
// already written are read back through a handle kept open on the file, and
// every later line is counted as lost, in one box and one event-log line.
void TestExportProgress::folderRemovedDuringExport()
{
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_dir.filePath(QStringLiteral("config.ini")));
    QStringList messages;
    ErrorReport::setPresenter([&](const QString &m) { messages << m; });
    auto window = std::make_unique<QWidget>();
    auto *section = new ArchiveSection(window.get(), window.get());
    QStringList log;
    connect(section, &ArchiveSection::logMessage, this, [&](const QString &m) { log << m; });
    DbFixture::aim(*section, kDatabase);
    QVERIFY(ArchivePage::connect(*section));
    SearchPage *page = section->searchPage();
    window->show();
    page->findChild<QComboBox *>(QStringLiteral("cbSelcRelat"))->setCurrentIndex(7);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([page] { return !page->isSearching(); }, 60000));
    QCOMPARE(page->model()->rowCount(), kRows);

    const QString folder = m_dir.filePath(QStringLiteral("exportacoes"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/lista.txt");
    QFile written(file);
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, page, [&] {
        timer.stop();
        if (written.open(QIODevice::ReadOnly))
            QDir(folder).removeRecursively();
    });
    timer.start();
    page->setSaveFileChooser([&](QWidget *) { return file; });
    page->Button10Click();

    QVERIFY2(written.isOpen(), "the window handled no event during the export");
    const int kept = int(written.readAll().count("\r\n"));
    QVERIFY2(kept > 0 && kept < kRows, qPrintable(QString::number(kept)));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(page->currentRow(), kRows - 1);
    const QString told
        = QStringLiteral("A exportação para o arquivo %1 ficou incompleta: %2 linhas não foram "
                         "gravadas. Primeiro erro: No such file or directory")
              .arg(file)
              .arg(kRows - kept);
    QCOMPARE(messages, QStringList { told });
    QCOMPARE(log, QStringList { told });
    window.reset();
    ErrorReport::setPresenter({});
}

QTEST_MAIN(TestExportProgress)
#include "tst_exportprogress.moc"
