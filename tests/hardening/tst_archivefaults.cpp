/*
 * Each test puts a recording, a link, a FIFO or an export target into m_dir and points recording
 * kRecording's stored path at it through ArchivePage. It then searches, selects the recording and
 * clicks the page's repair or export button while a FileFault is active. Afterwards it checks the
 * messages gathered in m_archive.messages and the exact contents of the folder. init builds a
 * fresh archive page with its settings in m_settingsDir. cleanup stores the saved path back,
 * clears the faults and permissions, and empties m_dir, so each data row starts from an empty
 * folder.
 */
#include "FileFault.h"
#include "archive/ArchiveSection.h"
#include "database/RecordingsDb.h"
#include "archive/RecordingsModel.h"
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
#include <optional>
#include <sys/stat.h>

namespace {
constexpr int kRecording = 9;
// The owner and others bits are set and the group bits are left out. The folder needs the others
// bits so that the "nobody" user under Unprivileged can enter it and create or remove files there.
const QFile::Permissions kAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
} // namespace

// The buttons "Verifica Arquivo" and "Exporta txt" of the page "Player"
// against files that refuse them, with the private database server: the
// program goes on, the recording stays intact, the repair's error is shown
// and its success message is not, and a failed export writes nothing.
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

private:
    void searchAll() { m_archive.search(7); }
    void selectRecording() { m_archive.selectId(kRecording); }
    void storePath(const QString &path);
    QStringList entries() const;

    // The folder is shared by every test and emptied in cleanup(), not recreated.
    QTemporaryDir m_dir;
    ArchivePage m_archive;
    QTemporaryDir m_settingsDir;
    // This path is written back to the recording in cleanup(); while it is empty, cleanup stores
    // nothing.
    QString m_storedPath;
    QString m_file;
};

void TestArchiveFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Without these bits on the folder, the unprivileged rows could not reach the file at all.
    QVERIFY(QFile::setPermissions(m_dir.path(), kAll));
}

void TestArchiveFaults::init()
{
    m_archive.begin(m_settingsDir.filePath(QStringLiteral("config.ini")));
    QVERIFY(m_archive.build(QStringLiteral("/srv/gravacoes")));
    m_storedPath.clear();
    m_file = m_dir.filePath(QStringLiteral("ramal2001.wav"));
}

void TestArchiveFaults::cleanup()
{
    // This puts back the stored path the test replaced, so the row of kRecording is left as the
    // test found it.
    if (!m_storedPath.isEmpty())
        storePath(m_storedPath);
    // The immutable flag is cleared first, because an immutable file can be neither changed nor
    // removed. The owner bits then let cleanup remove a file left unreadable.
    FileFault::setImmutable(m_file, false);
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(m_dir.path(), kAll);
    // Hidden and system entries are listed too, so nothing a repair might leave beside the file
    // survives into the next row.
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
    // The value saved here is what cleanup() restores. The row is then pointed at the test file.
    m_storedPath = QStringLiteral("D:\\Gravacoes\\2012\\05\\16\\oneil.wav");
    storePath(m_file);
    searchAll();
    selectRecording();
    // No message may exist before the click, so every message counted later comes from the repair.
    QVERIFY(m_archive.messages.isEmpty());

    // These are optional, so each fault can be ended before the checks run, with root and the old
    // file size limit back.
    std::optional<FileFault::Unprivileged> user;
    std::optional<FileFault::FileSizeLimit> limit;
    if (fault == QLatin1String("read-only")) {
        // Only read bits are set, so as "nobody", which falls under "others", the file can be read
        // but not written.
        QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::ReadOther));
        user.emplace();
    } else if (fault == QLatin1String("unreadable")) {
        QVERIFY(QFile::setPermissions(m_file, {}));
        user.emplace();
    } else if (fault == QLatin1String("immutable")) {
        if (!FileFault::setImmutable(m_file, true))
            QSKIP("the immutable flag needs root and a file system that keeps it");
    } else {
        // 30 bytes is above the 20-byte file but below the 44-byte header, so growing the file
        // fails part-way.
        limit.emplace(30);
        QVERIFY(limit->ok());
    }
    QVERIFY(!user || user->ok());
    m_archive.section->searchPage()->Button6Click();
    // Going back to root and lifting the limit here lets the checks and the read-back below run
    // without the fault.
    user.reset();
    limit.reset();

    // There must be exactly one message, the repair's error, and it must name the file's path.
    QCOMPARE(m_archive.messages.size(), 1);
    QVERIFY2(m_archive.messages.constFirst().contains(m_file),
             qPrintable(m_archive.messages.constFirst()));
    QVERIFY(!m_archive.messages.contains(
        QStringLiteral("Arquivo corrigido, tente executa-lo novamente.")));
    // Only the recording may remain, so no temporary or backup file may be left beside it.
    QCOMPARE(entries(), QStringList { QStringLiteral("ramal2001.wav") });
    // The owner read and write bits are restored, so the read-back works in the unreadable row
    // too.
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);

    // The program goes on: with the fault gone the same button repairs.
    FileFault::setImmutable(m_file, false);
    m_archive.messages.clear();
    m_archive.section->searchPage()->Button6Click();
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
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('\n'))));
    // An empty folder shows that the repair did not create a file at the path.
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
    // Only the link row creates the target. The dangling row links to a target that never exists.
    if (kind == QLatin1String("link")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(original), qint64(original.size()));
    }
    // The FIFO row puts a pipe at the recording's path. The other rows put a symbolic link there.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(m_file).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(target, m_file));
    m_storedPath = QStringLiteral("D:\\Gravacoes\\2012\\05\\16\\oneil.wav");
    storePath(m_file);
    searchAll();
    selectRecording();

    m_archive.section->searchPage()->Button6Click();
    QCOMPARE(m_archive.messages.size(), 1);
    QVERIFY2(m_archive.messages.constFirst().contains(m_file),
             qPrintable(m_archive.messages.constFirst()));
    QVERIFY2(m_archive.messages.constFirst().contains(reason),
             qPrintable(m_archive.messages.constFirst()));
    const QFileInfo after(m_file);
    // The path must still be the same kind of entry, so a link or a FIFO is never replaced by a
    // regular file.
    QCOMPARE(after.isSymLink(), kind != QLatin1String("fifo"));
    if (kind == QLatin1String("link")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
    } else {
        // The dangling target must still be absent, so the repair did not write through the link.
        QVERIFY(!QFileInfo::exists(target));
    }
}

void TestArchiveFaults::exportFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("folder does not exist") << QStringLiteral("no folder");
    QTest::newRow("folder in place of the file") << QStringLiteral("folder");
    QTest::newRow("path below a file") << QStringLiteral("below a file");
    QTest::newRow("immutable file") << QStringLiteral("immutable");
}

void TestArchiveFaults::exportFault()
{
    QFETCH(QString, fault);
    // m_file names the export target, so cleanup's call to setImmutable(m_file, false) clears the
    // flag left by the immutable row.
    m_file = m_dir.filePath(QStringLiteral("lista.txt"));
    QString target;
    QByteArray existing;
    if (fault == QLatin1String("no folder")) {
        target = m_dir.filePath(QStringLiteral("nao existe/lista.txt"));
    } else if (fault == QLatin1String("folder")) {
        target = m_dir.filePath(QStringLiteral("lista.txt"));
        // A directory takes the file's name, so opening it as a file must fail.
        QVERIFY(QDir().mkpath(target));
    } else {
        target = m_dir.filePath(QStringLiteral("lista.txt"));
        existing = "exportado antes\r\n";
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existing);
        f.close();
        // The below-a-file row makes the parent of the target a regular file; the immutable row
        // marks the existing list itself.
        if (fault == QLatin1String("below a file"))
            target += QStringLiteral("/lista.txt");
        else if (!FileFault::setImmutable(target, true))
            QSKIP("the immutable flag needs root and a file system that keeps it");
    }
    // This snapshot is compared after the export, which must neither create nor delete any entry.
    const QStringList before = entries();
    SearchPage *page = m_archive.section->searchPage();
    searchAll();
    // The chooser is replaced, so the export gets the faulty path without a dialog.
    page->setSaveFileChooser([&](QWidget *) { return target; });
    page->Button10Click();

    // Each line is lost on its own without a message; the walk still ends
    // on the last row, and nothing was created or changed.
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('\n'))));
    // The export walks every row even when each line fails to write, so it ends on the last row.
    QCOMPARE(page->currentRow(), page->model()->rowCount() - 1);
    QCOMPARE(entries(), before);
    if (!existing.isEmpty()) {
        QFile f(m_dir.filePath(QStringLiteral("lista.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), existing);
    }

    // The program goes on: the next export to a usable file writes the list.
    FileFault::setImmutable(m_file, false);
    const QString usable = m_dir.filePath(QStringLiteral("depois.txt"));
    page->setSaveFileChooser([&](QWidget *) { return usable; });
    page->Button10Click();
    QFile f(usable);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Each row writes one line ending in "\r\n", so the count of line ends must equal the row
    // count.
    QCOMPARE(f.readAll().count("\r\n"), page->model()->rowCount());
}

QTEST_MAIN(TestArchiveFaults)
#include "tst_archivefaults.moc"
