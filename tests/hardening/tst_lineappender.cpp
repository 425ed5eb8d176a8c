// Lines appended to one file by LineAppender, the export's writer, against
// real file faults in the middle of a run: each line is its own write made
// when it is given, in order and byte for byte as Escreve writes it, and a
// line that cannot be written is lost alone while the next ones carry on.
#include "FileFault.h"
#include "core/Escreve.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

struct Line
{
    QString text;
    QByteArray bytes;
};

// Windows-1252 and CR LF: accents, the euro sign (0x80), a character with
// no byte, separators and a line break inside a line, an empty line.
const QList<Line> &lines()
{
    static const QList<Line> all = {
        { QStringLiteral("1005;01/01/2015;08:03:05;00:00:01;11980000001;B1; "),
          "1005;01/01/2015;08:03:05;00:00:01;11980000001;B1; \r\n" },
        { QStringLiteral("ramal;ação;NÃO"), "ramal;a\xe7\xe3o;N\xc3O\r\n" },
        { QStringLiteral("€ 10,00;“aspas”"),
          "\x80 10,00;\x93"
          "aspas\x94\r\n" },
        { QStringLiteral("sem byte: \u4e2d \U0001F600"), "sem byte: ? ??\r\n" },
        { QString(), "\r\n" },
        { QStringLiteral("a;b\r\nc"), "a;b\r\nc\r\n" },
        { QStringLiteral("O'BRIEN;C:\\TEMP"), "O'BRIEN;C:\\TEMP\r\n" },
        { QStringLiteral("última"), "\xfaltima\r\n" },
    };
    return all;
}

QByteArray bytesOf(const QList<int> &indexes, int upTo)
{
    QByteArray bytes;
    for (const int i : indexes) {
        if (i <= upTo)
            bytes += lines().at(i).bytes;
    }
    return bytes;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLineAppender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesInOrderAsEscreveWritesThem();
    void faultMidRun_data();
    void faultMidRun();
    void fullFileSystem_data();
    void fullFileSystem();
    void nothingCreatedWithoutLines();
};

// Each line reaches the file when it is given, after what the file held.
void TestLineAppender::linesInOrderAsEscreveWritesThem()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.txt"));
    const QString byEscreve = dir.filePath(QStringLiteral("escreve.txt"));
    const QByteArray before = "exportado antes\r\n";
    for (const QString &p : { path, byEscreve }) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    LineAppender appender(path);
    QByteArray expected = before;
    for (const Line &line : lines()) {
        appender.append(line.text);
        Escreve(line.text, byEscreve);
        expected += line.bytes;
        QCOMPARE(contentOf(path), expected);
    }
    QCOMPARE(contentOf(byEscreve), expected);
}

// A fault arrives before line 3 and is lifted before line 6. The lines go
// where Escreve, opening the name for each line, would have put them: into
// the file the name means at that moment.
void TestLineAppender::faultMidRun_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("appender"); // false: Escreve per line, the reference
    QTest::addColumn<QList<int>>("inFile");
    QTest::addColumn<QList<int>>("inOldFile"); // the file renamed away, if any

    const QList<int> all = { 0, 1, 2, 3, 4, 5, 6, 7 };
    const QList<int> lostInFault = { 0, 1, 2, 6, 7 };
    const QList<int> fromFault = { 3, 4, 5, 6, 7 };
    const QList<int> beforeFault = { 0, 1, 2 };
    const QList<int> afterFault = { 6, 7 };
    const struct
    {
        const char *fault;
        QList<int> inFile;
        QList<int> inOldFile;
    } rows[] = {
        { "none", all, {} },
        { "file size limit (disk full)", lostInFault, {} },
        { "immutable file", lostInFault, {} },
        { "file deleted", fromFault, {} },
        { "file renamed away", fromFault, beforeFault },
        { "folder in place of the file", afterFault, beforeFault },
    };
    for (const auto &row : rows) {
        for (const bool appender : { false, true }) {
            QTest::addRow("%s, %s", row.fault, appender ? "LineAppender" : "Escreve")
                << QString::fromLatin1(row.fault) << appender << row.inFile << row.inOldFile;
        }
    }
}

void TestLineAppender::faultMidRun()
{
    QFETCH(QString, fault);
    QFETCH(bool, appender);
    QFETCH(QList<int>, inFile);
    QFETCH(QList<int>, inOldFile);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.txt"));
    const QString old = dir.filePath(QStringLiteral("lista.old"));

    std::unique_ptr<FileFault::FileSizeLimit> limit;
    const auto start = [&] {
        if (fault == QLatin1String("file size limit (disk full)")) {
            limit = std::make_unique<FileFault::FileSizeLimit>(QFileInfo(path).size());
            return limit->ok();
        }
        if (fault == QLatin1String("immutable file"))
            return FileFault::setImmutable(path, true);
        if (fault == QLatin1String("file deleted"))
            return QFile::remove(path);
        if (fault == QLatin1String("file renamed away"))
            return QFile::rename(path, old);
        if (fault == QLatin1String("folder in place of the file"))
            return QFile::rename(path, old) && QDir().mkdir(path);
        return true;
    };
    const auto lift = [&] {
        limit.reset();
        if (fault == QLatin1String("immutable file"))
            FileFault::setImmutable(path, false);
        if (fault == QLatin1String("folder in place of the file"))
            QDir().rmdir(path);
    };

    LineAppender lineAppender(path);
    for (int i = 0; i < lines().size(); ++i) {
        if (i == 3 && !start()) {
            lift();
            QSKIP("this fault needs root and a file system that allows it");
        }
        if (i == 6)
            lift();
        if (appender)
            lineAppender.append(lines().at(i).text);
        else
            Escreve(lines().at(i).text, path);
        // On disk at once, never held back for a later write.
        if (QFileInfo(path).isFile())
            QCOMPARE(contentOf(path), i < 3 ? bytesOf({ 0, 1, 2 }, i) : bytesOf(inFile, i));
    }
    lift();
    QCOMPARE(contentOf(path), bytesOf(inFile, int(lines().size())));
    QCOMPARE(QFileInfo::exists(old), !inOldFile.isEmpty());
    QCOMPARE(contentOf(old), bytesOf(inOldFile, int(lines().size())));
}

void TestLineAppender::fullFileSystem_data()
{
    QTest::addColumn<bool>("appender");
    QTest::newRow("Escreve") << false;
    QTest::newRow("LineAppender") << true;
}

// A real full disk: a 64 kB tmpfs in a mount namespace of this process.
// The first line fills the file's first page, so that the next lines need a
// page that the filler has taken: they are lost whole until it goes.
void TestLineAppender::fullFileSystem()
{
    QFETCH(bool, appender);
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    static const bool mounted = [] {
        return ::unshare(CLONE_NEWNS) == 0
            && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    if (!mounted)
        QSKIP("no mount namespace of our own here");
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    if (::mount("vorlan-full", root.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("tmpfs cannot be mounted here");
    const auto unmount = qScopeGuard([&] { ::umount2(root.constData(), MNT_DETACH); });
    const QString path = dir.filePath(QStringLiteral("lista.txt"));
    const QString filler = dir.filePath(QStringLiteral("filler"));

    const QString page(4094, QLatin1Char('x'));
    LineAppender lineAppender(path);
    const auto write = [&](const QString &line) {
        if (appender)
            lineAppender.append(line);
        else
            Escreve(line, path);
    };
    write(page);
    QCOMPARE(QFileInfo(path).size(), 4096);
    {
        QFile fill(filler);
        QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size()) { }
    }
    for (int i = 0; i < 3; ++i)
        write(lines().at(i).text);
    QCOMPARE(QFileInfo(path).size(), 4096);
    QVERIFY(QFile::remove(filler));
    for (int i = 3; i < lines().size(); ++i)
        write(lines().at(i).text);
    QCOMPARE(contentOf(path),
             page.toLatin1() + "\r\n" + bytesOf({ 3, 4, 5, 6, 7 }, int(lines().size())));
}

void TestLineAppender::nothingCreatedWithoutLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.txt"));
    {
        LineAppender appender(path);
    }
    QVERIFY(!QFileInfo::exists(path));
    // A folder that does not exist: every line lost, nothing created, no throw.
    const QString missing = dir.filePath(QStringLiteral("nao existe/lista.txt"));
    LineAppender appender(missing);
    for (const Line &line : lines())
        appender.append(line.text);
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

QTEST_APPLESS_MAIN(TestLineAppender)
#include "tst_lineappender.moc"
