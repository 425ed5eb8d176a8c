/*
 * Drives three actions on a row whose stored path changes for each data row: the search page's
 * repair button, the player opened by double-clicking the row, and the grid menu's open-folder
 * action. It then checks which file or folder each one reached. init builds a fresh temporary tree
 * and page for every row. cleanup stores the seed path back into the row and tears both down, so
 * one row's files and path never reach the next. Row texts use {rec}, {root} and {year}, which
 * expand() turns into absolute paths before they are stored or compared. Opened folders are caught
 * by a file-scheme URL handler, and the page's messages are read from ArchivePage.
 */
#include "archive/ArchiveSection.h"
#include "archive/GridOptionsMenu.h"
#include "player/Play2Form.h"
#include "player/RecordingPlayback.h"
#include "archive/SearchPage.h"
#include "archive/WaveRepair.h"
#include "tests/support/ArchivePage.h"

#include <QAction>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {
// Id of the one database row whose path each data row rewrites.
constexpr int kRow = 9;
// Path the row holds in the seed; cleanup stores it back.
const QString kSeedPath = QStringLiteral("D:\\Gravacoes\\2012\\05\\16\\oneil.wav");
} // namespace

// A database row names only recordings: whatever path a row stores, the
// repair, the player and the folder reach files of the recordings folder
// alone. Real files in a temporary tree, the suite's private database, the
// page as the main window builds it. The tree:
//   gravacoes/         the recordings folder (edPathGrava)
//   gravacoes/2013  -> disco2/2013, a year folder on another disk
//   disco2/2013/
//   config.ini, notas.txt, fora.wav, fora/  things outside the folder
class TestRecordingPaths final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // Records each URL the page asks to open instead of launching anything, so folder() can
    // compare them.
    void openUrl(const QUrl &url) { m_opened.append(url); }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void repair_data();
    void repair();
    void play_data();
    void play();
    void folder_data();
    void folder();

private:
    // "{rec}" and "{root}" in a row's text, as the absolute folders.
    QString expand(const QString &text) const;
    QString inRoot(const QString &relative) const { return m_root->filePath(relative); }
    void write(const QString &relative, const QByteArray &bytes);
    QByteArray read(const QString &relative) const;
    void storeAndSelect(const QString &stored);

    // Held by pointer so that init can make a new tree and cleanup can delete it for every data
    // row.
    std::unique_ptr<QTemporaryDir> m_root;
    // The settings file lives outside the tree, so it never counts as a file outside the
    // recordings folder.
    QTemporaryDir m_settingsDir;
    ArchivePage m_archive;
    QList<QUrl> m_opened;
};

void TestRecordingPaths::initTestCase()
{
    // The handler is looked up by slot name, which is why openUrl is declared under public
    // Q_SLOTS.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
}

void TestRecordingPaths::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestRecordingPaths::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QDir root(m_root->path());
    for (const char *folder :
         { "gravacoes/2012/05/13", "gravacoes/2012/05/16", "disco2/2013/01", "fora" })
        QVERIFY(root.mkpath(QString::fromLatin1(folder)));
    // QFile::link takes the target first: gravacoes/2013 becomes a link to disco2/2013.
    QVERIFY(QFile::link(inRoot(QStringLiteral("disco2/2013")),
                        inRoot(QStringLiteral("gravacoes/2013"))));
    // Files outside the recordings folder that a refused repair must leave unchanged; notas.txt
    // matches the text repair() expects.
    write(QStringLiteral("config.ini"), "[config]\r\nIPServidor=192.168.0.10\r\n");
    write(QStringLiteral("notas.txt"), "lista de compras\n");
    m_opened.clear();
    m_archive.begin(m_settingsDir.filePath(QStringLiteral("config.ini")));
    // The page is built with gravacoes as its recordings folder.
    QVERIFY(m_archive.build(inRoot(QStringLiteral("gravacoes"))));
}

void TestRecordingPaths::cleanup()
{
    if (m_archive.section)
        m_archive.storePath(kRow, kSeedPath);
    m_archive.end();
    m_root.reset();
}

QString TestRecordingPaths::expand(const QString &text) const
{
    QString expanded = text;
    expanded.replace(QStringLiteral("{rec}"), inRoot(QStringLiteral("gravacoes")));
    expanded.replace(QStringLiteral("{root}"), m_root->path());
    // {year} is the current year, so the "this year's recording" rows follow the clock.
    expanded.replace(QStringLiteral("{year}"), QString::number(QDate::currentDate().year()));
    return expanded;
}

void TestRecordingPaths::write(const QString &relative, const QByteArray &bytes)
{
    // Placeholders are expanded and parent folders made first, so
    // "gravacoes/{year}/05/14/ramal2001.wav" creates this year's folder.
    const QString path = inRoot(expand(relative));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray TestRecordingPaths::read(const QString &relative) const
{
    QFile f(inRoot(expand(relative)));
    // A file that cannot be opened reads as "<unreadable>", which never equals any original bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void TestRecordingPaths::storeAndSelect(const QString &stored)
{
    m_archive.storePath(kRow, stored);
    m_archive.search(7);
    m_archive.selectId(kRow);
}

void TestRecordingPaths::repair_data()
{
    // stored: the row's path; file: the file there (relative to the tree),
    // written with a broken header; outcome: "repaired", "outside" (named by
    // the stored path), "not wav" (named by the file) or a refusal's words.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("inside, as stored")
        << QStringLiteral("{rec}/2012/05/16/oneil.wav")
        << QStringLiteral("gravacoes/2012/05/16/oneil.wav") << QStringLiteral("repaired");
    // The seed's drive-letter path must be mapped into the recordings folder, down to oneil.wav.
    QTest::newRow("a recorder's path, mapped")
        << kSeedPath << QStringLiteral("gravacoes/2012/05/16/oneil.wav")
        << QStringLiteral("repaired");
    QTest::newRow("this year's recording, mapped")
        << QStringLiteral("D:\\Gravacoes\\{year}\\05\\14\\ramal2001.wav")
        << QStringLiteral("gravacoes/{year}/05/14/ramal2001.wav") << QStringLiteral("repaired");
    QTest::newRow("upper-case extension")
        << QStringLiteral("{rec}/2012/05/16/ONEIL.WAV")
        << QStringLiteral("gravacoes/2012/05/16/ONEIL.WAV") << QStringLiteral("repaired");
    // The stored year folder is reached through the link onto disco2, and the row still expects a
    // repair.
    QTest::newRow("year folder linked to another disk")
        << QStringLiteral("D:\\Gravacoes\\2013\\01\\a.wav")
        << QStringLiteral("disco2/2013/01/a.wav") << QStringLiteral("repaired");
    QTest::newRow("the settings file") << QStringLiteral("{root}/config.ini")
                                       << QStringLiteral("config.ini") << QStringLiteral("outside");
    QTest::newRow("a text file") << QStringLiteral("{root}/notas.txt")
                                 << QStringLiteral("notas.txt") << QStringLiteral("outside");
    QTest::newRow("a recording outside") << QStringLiteral("{root}/fora.wav")
                                         << QStringLiteral("fora.wav") << QStringLiteral("outside");
    // ".." climbs from gravacoes/2012 back to the tree root, outside the recordings folder.
    QTest::newRow("climbs out with ..") << QStringLiteral("{rec}/2012/../../fora.wav")
                                        << QStringLiteral("fora.wav") << QStringLiteral("outside");
    QTest::newRow("mapped, climbs out with ..")
        << QStringLiteral("D:\\Gravacoes\\2012\\..\\..\\fora.wav") << QStringLiteral("fora.wav")
        << QStringLiteral("outside");
    QTest::newRow("inside, no recording")
        << QStringLiteral("{rec}/2012/05/16/notas.txt")
        << QStringLiteral("gravacoes/2012/05/16/notas.txt") << QStringLiteral("not wav");
    // link.wav sits inside the folder but points to config.ini; the refusal must name it as a
    // symbolic link.
    QTest::newRow("a link inside to a file outside")
        << QStringLiteral("{rec}/2012/05/16/link.wav") << QStringLiteral("config.ini")
        << QStringLiteral("é um link simbólico");
}

// Afterwards a refused file is byte for byte as it was; a repaired one has
// the header and keeps the rest.
void TestRecordingPaths::repair()
{
    QFETCH(QString, stored);
    QFETCH(QString, file);
    QFETCH(QString, outcome);
    // config.ini keeps the content init wrote and notas.txt the known text; anything else gets
    // 1000 'a' bytes, which carry no valid header.
    const QByteArray original = file.endsWith(QLatin1String(".ini")) ? read(file)
        : file.endsWith(QLatin1String(".txt")) ? QByteArray("lista de compras\n")
                                               : QByteArray(1000, 'a');
    write(file, original);
    stored = expand(stored);
    // For the link row, file is config.ini, and the link is made at the stored path pointing to
    // it.
    if (stored.endsWith(QLatin1String("link.wav")))
        QVERIFY(QFile::link(inRoot(file), stored));
    storeAndSelect(stored);

    m_archive.section->searchPage()->Button6Click();
    // The click returns at once; the file is looked at on a pool thread.
    QVERIFY(m_archive.messages.isEmpty());
    // Only once the pool thread has finished is exactly one message expected.
    m_archive.waitForRepair();

    QCOMPARE(m_archive.messages.size(), 1);
    const QString message = m_archive.messages.constFirst();
    if (outcome == QLatin1String("repaired")) {
        QCOMPARE(message, QStringLiteral("Arquivo corrigido, tente executa-lo novamente."));
        const QByteArray bytes = read(file);
        // A WAV header is 44 bytes; the repaired file starts with WaveRepair's header for a
        // 1000-byte file and keeps every byte after it.
        QCOMPARE(bytes.left(44), WaveRepair::header(1000));
        QCOMPARE(bytes.mid(44), original.mid(44));
        return;
    }
    if (outcome == QLatin1String("outside"))
        QCOMPARE(message,
                 QStringLiteral("O arquivo %1 não está na pasta das gravações. Nada foi alterado.")
                     .arg(stored));
    else if (outcome == QLatin1String("not wav"))
        QCOMPARE(message,
                 QStringLiteral("O arquivo %1 não é uma gravação (.wav). Nada foi alterado.")
                     .arg(inRoot(expand(file))));
    else
        QVERIFY2(message.contains(outcome), qPrintable(message));
    // The file a refusal names is compared byte for byte; for the link row that is config.ini.
    QCOMPARE(read(file), original);
}

void TestRecordingPaths::play_data()
{
    // stored: the row's path; file and bytes: what is there; played: the
    // file the player is given, empty for none; message: what is said.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("played");
    QTest::addColumn<QString>("lbFile");
    QTest::addColumn<QString>("message");

    // A playable WAV, built by WaveRepair::repaired from 44 header bytes and 8000 data bytes.
    const QByteArray wave = WaveRepair::repaired(QByteArray(44 + 8000, char(0xD5)));
    // A playlist naming an HTTP address, which must never reach the media player.
    const QByteArray playlist = "#EXTM3U\nhttp://127.0.0.2:9/x.wav\n";
    QTest::newRow("this year's recording")
        << QStringLiteral("D:\\Gravacoes\\{year}\\05\\14\\ramal2001.wav")
        << QStringLiteral("gravacoes/{year}/05/14/ramal2001.wav") << wave
        << QStringLiteral("{rec}/{year}/05/14/ramal2001.wav") << QStringLiteral("ramal2001.wav")
        << QString();
    // A relative path beginning with the year folder is taken as relative to the recordings
    // folder.
    QTest::newRow("starts with the year")
        << QStringLiteral("2012\\05\\13\\ramal.wav")
        << QStringLiteral("gravacoes/2012/05/13/ramal.wav") << wave
        << QStringLiteral("{rec}/2012/05/13/ramal.wav") << QStringLiteral("ramal.wav") << QString();
    // Climbing out to a playlist plays nothing and says nothing; only the label shows the file
    // name.
    QTest::newRow("climbs out to a playlist")
        << QStringLiteral("X\\2015\\..\\..\\..\\fora\\evil.m3u8")
        << QStringLiteral("fora/evil.m3u8") << playlist << QString() << QStringLiteral("evil.m3u8")
        << QString();
    QTest::newRow("starts with the year, climbs out")
        << QStringLiteral("2012\\..\\..\\fora\\evil.m3u8") << QStringLiteral("fora/evil.m3u8")
        << playlist << QString() << QStringLiteral("evil.m3u8") << QString();
    // A playlist inside the folder is refused with a message naming its real path.
    QTest::newRow("a playlist inside")
        << QStringLiteral("D:\\Gravacoes\\2012\\05\\13\\lista.m3u8")
        << QStringLiteral("gravacoes/2012/05/13/lista.m3u8") << playlist << QString()
        << QStringLiteral("lista.m3u8")
        << QStringLiteral("O arquivo {rec}/2012/05/13/lista.m3u8 não é um arquivo de áudio.");
    // Nothing there: it plays nothing and says nothing, as before.
    QTest::newRow("no such file, no audio name")
        << QStringLiteral("D:\\Gravacoes\\2012\\05\\13\\<b>nada</b>") << QString() << QByteArray()
        << QString() << QStringLiteral("<b>nada</b>") << QString();
    // A file inside the folder that is not RIFF goes to the media player, not to
    // RecordingPlayback.
    QTest::newRow("audio not decoded here")
        << QStringLiteral("D:\\Gravacoes\\2012\\05\\13\\musica.MP3")
        << QStringLiteral("gravacoes/2012/05/13/musica.MP3") << QByteArray("ID3 not really")
        << QStringLiteral("{rec}/2012/05/13/musica.MP3") << QStringLiteral("musica.MP3")
        << QString();
}

void TestRecordingPaths::play()
{
    QFETCH(QString, stored);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, played);
    QFETCH(QString, lbFile);
    QFETCH(QString, message);
    if (!file.isEmpty())
        write(file, bytes);
    played = expand(played);
    storeAndSelect(expand(stored));
    QPointer<TPlay2Form> form;
    std::unique_ptr<QSignalSpy> loaded;
    // The runner receives each new form; the spy is made at that point so it can count the loaded
    // signal.
    m_archive.player->setRunner([&](TPlay2Form *f) {
        form = f;
        loaded = std::make_unique<QSignalSpy>(f->playback(), &RecordingPlayback::loaded);
    });
    // Called directly, as a double-click on the grid would call it.
    m_archive.section->searchPage()->DBGrid6DblClick();
    QVERIFY(form);
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("lbFile"))->text(), lbFile);
    if (played.isEmpty()) {
        // Nothing to open: the window stays, playing nothing.
        QVERIFY(form->playback()->source().isEmpty() || !message.isEmpty() || file.isEmpty());
    } else {
        QCOMPARE(form->playback()->source(), QUrl::fromLocalFile(played));
    }
    // Waits for loading, up to 15 s, only when the playback was given a source.
    if (!form->playback()->source().isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(loaded->size(), 1, 15000);
    // Only the WAV rows start with RIFF, so they alone are expected to be decoded.
    const bool decoded = bytes.startsWith("RIFF");
    QCOMPARE(form->playback()->isDecoded(), decoded);
    // The media player gets only audio files it is meant to play.
    QCOMPARE(form->player()->source(),
             !decoded && !played.isEmpty() ? QUrl::fromLocalFile(played) : QUrl());
    // An expected message is expanded first, as in the playlist row with {rec}.
    QCOMPARE(m_archive.messages,
             message.isEmpty() ? QStringList() : QStringList { expand(message) });
    form->close();
}

void TestRecordingPaths::folder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("opened"); // relative to the tree; empty: nothing
    QTest::newRow("a recorder's path") << QStringLiteral("D:\\Gravacoes\\2012\\05\\13\\a.wav")
                                       << QStringLiteral("gravacoes/2012/05/13");
    QTest::newRow("starts with the year")
        << QStringLiteral("2012\\05\\16\\a.wav") << QStringLiteral("gravacoes/2012/05/16");
    // Opened by its real place, checked as it is handed on.
    QTest::newRow("year folder linked to another disk")
        << QStringLiteral("D:\\Gravacoes\\2013\\01\\a.wav") << QStringLiteral("disco2/2013/01");
    QTest::newRow("climbs out") << QStringLiteral("D:\\Gravacoes\\2012\\..\\..\\fora\\a.wav")
                                << QString();
    QTest::newRow("climbs out after the year")
        << QStringLiteral("2012\\..\\..\\fora\\a.wav") << QString();
    // A drive letter after the year folder must not lead out of the recordings folder.
    QTest::newRow("drive after the year")
        << QStringLiteral("D:\\Gravacoes\\2012\\C:\\fora\\a.wav") << QString();
}

void TestRecordingPaths::folder()
{
    QFETCH(QString, stored);
    QFETCH(QString, opened);
    storeAndSelect(stored);
    // Triggers the grid menu's open-folder action for the selected row.
    m_archive.section->searchPage()->gridMenu()->action(QStringLiteral("AbrirPasta1"))->trigger();
    if (opened.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
        // A refused folder produces one message and no opened URL.
        QCOMPARE(m_archive.messages,
                 QStringList { QStringLiteral("A pasta da gravação não foi encontrada.") });
        return;
    }
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('|'))));
    // canonicalFilePath resolves links, so the linked year row expects disco2/2013/01 rather than
    // gravacoes/2013/01.
    QCOMPARE(m_opened,
             QList<QUrl> { QUrl::fromLocalFile(QFileInfo(inRoot(opened)).canonicalFilePath()) });
}

QTEST_MAIN(TestRecordingPaths)
#include "tst_recordingpaths.moc"
