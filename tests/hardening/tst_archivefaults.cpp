#include "FileFault.h"
#include "archive/ArchiveSection.h"
#include "database/RecordingsDb.h"
#include "archive/RecordingsModel.h"
#include "archive/ResultExport.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "settings/SettingsStore.h"
#include "tests/support/ArchivePage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kRecording = 9;
const QFile::Permissions kAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
} // namespace

// The buttons "Verifica Arquivo" and "Exporta txt" of the page "Player"
// against files that refuse them, with the private database server: the
// program goes on, the recording stays intact, the repair's error is shown
// and its success message is not, and an export that could not write every
// line says so once at the end, in a box and in the event log.
class TestArchiveFaults final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void repairButtonFault_data();
    void repairButtonFault();
    void repairButtonVanishedFile();
    void repairButtonNamesNoRecording_data();
    void repairButtonNamesNoRecording();
    void exportFault_data();
    void exportFault();
    void exportFullFileSystem_data();
    void exportFullFileSystem();

private:
    void searchAll() { m_archive.search(7); }
    void selectRecording() { m_archive.selectId(kRecording); }
    void storePath(const QString &path);
    QStringList entries() const;
    QString exportTo(const QString &target, bool csv = false);

    QTemporaryDir m_dir;
    ArchivePage m_archive;
    QTemporaryDir m_settingsDir;
    QString m_storedPath;
    QString m_file;
    QStringList m_log;
};

void TestArchiveFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::setPermissions(m_dir.path(), kAll));
}

void TestArchiveFaults::init()
{
    m_archive.begin(m_settingsDir.filePath(QStringLiteral("config.ini")));
    // The rows name files in the recordings folder, as a recorder's do.
    QVERIFY(m_archive.build(m_dir.path()));
    m_log.clear();
    connect(m_archive.section, &ArchiveSection::logMessage, this,
            [this](const QString &line) { m_log << line; });
    m_storedPath.clear();
    m_file = m_dir.filePath(QStringLiteral("ramal2001.wav"));
}

void TestArchiveFaults::cleanup()
{
    if (!m_storedPath.isEmpty())
        storePath(m_storedPath);
    FileFault::setImmutable(m_file, false);
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(m_dir.path(), kAll);
    const QStringList left = entries();
    for (const QString &name : left) {
        const QString path = m_dir.filePath(name);
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    m_archive.end();
}

void TestArchiveFaults::storePath(const QString &path)
{
    m_archive.storePath(kRecording, path);
}

QStringList TestArchiveFaults::entries() const
{
    return QDir(m_dir.path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

void TestArchiveFaults::repairButtonFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only file") << QStringLiteral("read-only");
    QTest::newRow("unreadable file") << QStringLiteral("unreadable");
    QTest::newRow("immutable file") << QStringLiteral("immutable");
    QTest::newRow("write fails half-way") << QStringLiteral("half-way");
}

void TestArchiveFaults::repairButtonFault()
{
    QFETCH(QString, fault);
    // Written in place, the header can stop half-way only where the file
    // grows: on a recording shorter than the header.
    const QByteArray original = fault == QLatin1String("half-way")
        ? QByteArray(20, 'h')
        : QByteArray(44, 'h') + QByteArray(32 * 1024, char(0xD5));
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(original), qint64(original.size()));
    }
    m_storedPath = QStringLiteral("D:\\Gravacoes\\2012\\05\\16\\oneil.wav");
    storePath(m_file);
    searchAll();
    selectRecording();
    QVERIFY(m_archive.messages.isEmpty());

    std::optional<FileFault::Unprivileged> user;
    std::optional<FileFault::FileSizeLimit> limit;
    if (fault == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::ReadOther));
        user.emplace();
    } else if (fault == QLatin1String("unreadable")) {
        QVERIFY(QFile::setPermissions(m_file, {}));
        user.emplace();
    } else if (fault == QLatin1String("immutable")) {
        if (!FileFault::setImmutable(m_file, true))
            QSKIP("the immutable flag needs root and a file system that keeps it");
    } else {
        limit.emplace(30);
        QVERIFY(limit->ok());
    }
    QVERIFY(!user || user->ok());
    m_archive.section->searchPage()->Button6Click();
    m_archive.waitForRepair();
    user.reset();
    limit.reset();

    QCOMPARE(m_archive.messages.size(), 1);
    QVERIFY2(m_archive.messages.constFirst().contains(m_file),
             qPrintable(m_archive.messages.constFirst()));
    QVERIFY(!m_archive.messages.contains(
        QStringLiteral("Arquivo corrigido, tente executa-lo novamente.")));
    QCOMPARE(entries(), QStringList { QStringLiteral("ramal2001.wav") });
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);

    // The program goes on: with the fault gone the same button repairs.
    FileFault::setImmutable(m_file, false);
    m_archive.messages.clear();
    m_archive.section->searchPage()->Button6Click();
    m_archive.waitForRepair();
    QCOMPARE(m_archive.messages,
             QStringList { QStringLiteral("Arquivo corrigido, tente executa-lo novamente.") });
}

void TestArchiveFaults::repairButtonVanishedFile()
{
    {
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'v'));
    }
    m_storedPath = QStringLiteral("D:\\Gravacoes\\2012\\05\\16\\oneil.wav");
    storePath(m_file);
    searchAll();
    selectRecording();
    // Gone between the search and the click: the button finds no file and
    // stops without a word; above all it must not create one.
    QVERIFY(QFile::remove(m_file));
    m_archive.section->searchPage()->Button6Click();
    m_archive.waitForRepair();
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('\n'))));
    QVERIFY(entries().isEmpty());
}

void TestArchiveFaults::repairButtonNamesNoRecording_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("link to a recording")
        << QStringLiteral("link") << QStringLiteral("é um link simbólico");
    QTest::newRow("dangling link")
        << QStringLiteral("dangling") << QStringLiteral("é um link simbólico");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("é um pipe (FIFO)");
}

// A row whose path is not the recording itself: one clear message, no
// success message, the window keeps answering and nothing on disk changes.
void TestArchiveFaults::repairButtonNamesNoRecording()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString target = m_dir.filePath(QStringLiteral("alvo.wav"));
    const QByteArray original = QByteArray(44, 'h') + QByteArray(1000, char(0xD5));
    if (kind == QLatin1String("link")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(original), qint64(original.size()));
    }
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(m_file).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(target, m_file));
    m_storedPath = QStringLiteral("D:\\Gravacoes\\2012\\05\\16\\oneil.wav");
    storePath(m_file);
    searchAll();
    selectRecording();

    m_archive.section->searchPage()->Button6Click();
    m_archive.waitForRepair();
    QCOMPARE(m_archive.messages.size(), 1);
    QVERIFY2(m_archive.messages.constFirst().contains(m_file),
             qPrintable(m_archive.messages.constFirst()));
    QVERIFY2(m_archive.messages.constFirst().contains(reason),
             qPrintable(m_archive.messages.constFirst()));
    const QFileInfo after(m_file);
    QCOMPARE(after.isSymLink(), kind != QLatin1String("fifo"));
    if (kind == QLatin1String("link")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
}

// Exports the list of every recording to target and returns the one
// report, checked to be the same in the box and in the event log.
QString TestArchiveFaults::exportTo(const QString &target, bool csv)
{
    SearchPage *page = m_archive.section->searchPage();
    page->setExportChooser([&](QWidget *) { return ExportTarget { target, csv }; });
    page->Button10Click();
    if (m_archive.messages.size() != 1 || m_log != m_archive.messages)
        return QStringLiteral("box: [%1]; event log: [%2]")
            .arg(m_archive.messages.join(QLatin1String("|")), m_log.join(QLatin1String("|")));
    if (m_archive.severities.constFirst() != ErrorReport::Severity::Error)
        return QStringLiteral("not shown as an error");
    return m_archive.messages.constFirst();
}

void TestArchiveFaults::exportFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("reason"); // errno
    QTest::newRow("folder does not exist") << QStringLiteral("no folder") << ENOENT;
    QTest::newRow("folder in place of the file") << QStringLiteral("folder") << EISDIR;
    QTest::newRow("path below a file") << QStringLiteral("below a file") << ENOTDIR;
    QTest::newRow("immutable file") << QStringLiteral("immutable") << EPERM;
    QTest::newRow("read-only bind mount") << QStringLiteral("read-only mount") << EROFS;
}

void TestArchiveFaults::exportFault()
{
    QFETCH(QString, fault);
    QFETCH(int, reason);
    std::optional<FileFault::ReadOnlyBind> readOnly;
    m_file = m_dir.filePath(QStringLiteral("lista.txt"));
    QString target;
    QByteArray existing;
    if (fault == QLatin1String("no folder")) {
        target = m_dir.filePath(QStringLiteral("nao existe/lista.txt"));
    } else if (fault == QLatin1String("folder")) {
        target = m_dir.filePath(QStringLiteral("lista.txt"));
        QVERIFY(QDir().mkpath(target));
    } else {
        target = m_dir.filePath(QStringLiteral("lista.txt"));
        existing = "exportado antes\r\n";
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existing);
        f.close();
        if (fault == QLatin1String("below a file")) {
            target += QStringLiteral("/lista.txt");
        } else if (fault == QLatin1String("read-only mount")) {
            readOnly.emplace(m_dir.path());
            if (!readOnly->ok())
                QSKIP("a bind mount needs root and a mount namespace of our own");
        } else if (!FileFault::setImmutable(target, true)) {
            QSKIP("the immutable flag needs root and a file system that keeps it");
        }
    }
    const QStringList before = entries();
    SearchPage *page = m_archive.section->searchPage();
    searchAll();
    const int rows = page->model()->rowCount();
    QVERIFY(rows > 1);
    const QString told = exportTo(target);
    readOnly.reset();

    // Each line was lost on its own and the walk still ended on the last
    // row; nothing was created or changed. Then one report: the file, how
    // many lines were lost (all) and why the first was.
    QCOMPARE(page->currentRow(), rows - 1);
    QCOMPARE(entries(), before);
    QCOMPARE(
        told,
        QStringLiteral("A exportação para o arquivo %1 ficou incompleta: %2 linhas não "
                       "foram gravadas. Primeiro erro: %3")
            .arg(target, QString::number(rows), QString::fromLocal8Bit(std::strerror(reason))));
    if (!existing.isEmpty()) {
        QFile f(m_dir.filePath(QStringLiteral("lista.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), existing);
    }

    // The program goes on: the next export to a usable file writes the
    // list, in silence as ever.
    FileFault::setImmutable(m_file, false);
    m_archive.messages.clear();
    m_log.clear();
    const QString usable = m_dir.filePath(QStringLiteral("depois.txt"));
    page->setSaveFileChooser([&](QWidget *) { return usable; });
    page->Button10Click();
    QFile f(usable);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().count("\r\n"), rows);
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('\n'))));
    QVERIFY(m_log.isEmpty());
}

void TestArchiveFaults::exportFullFileSystem_data()
{
    QTest::addColumn<bool>("csv");
    QTest::newRow("txt, line by line") << false;
    QTest::newRow("csv, replaced whole") << true;
}

// A real full disk: a 64 kB tmpfs of this test's own. The file already
// holds an earlier export, with room left in its last page for one more line
// and a half; the rest of the file system is taken. The ".txt" export keeps
// the one line that fits, none of the next (not even a part), and says how
// many it lost; the CSV leaves the old file as it was and says so (its
// bytes wait in a buffer until the end, where a failure must still count).
void TestArchiveFaults::exportFullFileSystem()
{
    QFETCH(bool, csv);
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    QTemporaryDir dir;
    FileFault::SmallFileSystem disk(dir.path(), 64);
    if (!disk.ok())
        QSKIP("no tmpfs in a mount namespace of our own here");
    const QString target
        = dir.filePath(csv ? QStringLiteral("lista.csv") : QStringLiteral("lista.txt"));
    searchAll();
    SearchPage *page = m_archive.section->searchPage();
    const int rows = page->model()->rowCount();
    QVERIFY(rows > 2);
    const QByteArray firstLine = ResultExport::line(*page->model(), 0).toLatin1() + "\r\n";
    const QByteArray earlier
        = QByteArray(4096 - firstLine.size() - firstLine.size() / 2 - 2, 'x') + "\r\n";
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(earlier), qint64(earlier.size()));
    }
    QVERIFY(disk.fill());

    const QString told = exportTo(target, csv);
    const QString noRoom = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    if (csv) {
        QCOMPARE(told,
                 QStringLiteral("Não foi possível gravar o arquivo %1: %2\r\nNenhum arquivo foi "
                                "gravado.")
                     .arg(target, noRoom));
        QCOMPARE(f.readAll(), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList { QStringLiteral("enchimento"), QStringLiteral("lista.csv") }));
    } else {
        QCOMPARE(told,
                 QStringLiteral("A exportação para o arquivo %1 ficou incompleta: %2 linhas "
                                "não foram gravadas. Primeiro erro: %3")
                     .arg(target, QString::number(rows - 1), noRoom));
        QCOMPARE(f.readAll(), earlier + firstLine);
        QCOMPARE(page->currentRow(), rows - 1);
    }
}

QTEST_MAIN(TestArchiveFaults)
#include "tst_archivefaults.moc"
