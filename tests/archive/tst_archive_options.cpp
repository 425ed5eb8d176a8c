/*
 * Exercises the archive search page through the ArchivePage helper, mostly by triggering each grid
 * right-click entry next to the button or double-click it stands for and comparing what both leave
 * behind: messages, files, clipboard text, player source. Other tests cover the search fields that
 * are saved by one search and restored on a rebuilt section, and the CSV export, which is read
 * back with Python's csv module. `init` gives every test a settings path under the temporary
 * directory and a freshly built section, and `cleanup` ends it. For the whole run, file URLs
 * handed to QDesktopServices go to `openUrl`, so opening a folder is recorded rather than
 * launched.
 */
#include "archive/ArchiveSection.h"
#include "archive/CsvExport.h"
#include "archive/GridOptionsMenu.h"
#include "archive/Play2Form.h"
#include "database/RecordingsDb.h"
#include "archive/RecordingsModel.h"
#include "archive/ResultExport.h"
#include "archive/SearchPage.h"
#include "core/ErrorReport.h"
#include "settings/SettingsStore.h"
#include "tests/support/ArchivePage.h"
#include "tests/support/DbFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {
// Reads a CSV file with Python's csv module, as a spreadsheet user's tools
// would: the rows as a JSON array of arrays of strings.
const char *const kReader = R"(import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f))))
)";
} // namespace

// The grid's right-click menu against the buttons it stands for, the search
// that comes back at the next start, and the CSV export.
class TestArchiveOptions final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // QDesktopServices calls this slot by name for every file URL once `initTestCase` registers
    // it, so it must stay a public slot taking a QUrl; `openFolderEntry` compares the collected
    // list.
    void openUrl(const QUrl &url) { m_opened.append(url); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void rightClickOnRow();
    void playEntry();
    void copyEntry();
    void verifyEntry();
    void openFolderEntry();
    void exportEntry();
    void rememberedSearch();
    void nothingRemembered();
    void csvExport();
    void csvFailureLeavesNothing();

private:
    // Read through `m_archive.section` on each call, so after `newSection` it follows the section
    // the last build produced.
    SearchPage *page() const { return m_archive.section->searchPage(); }
    QAction *entry(const char *name) const
    {
        // Takes the action's name as the tests use it, such as "CopiarLinha1", which is not the
        // shown text "Copiar linha" that `rightClickOnRow` checks.
        return page()->gridMenu()->action(QLatin1String(name));
    }
    void newSection();
    // Reads a CSV file back with Python; skips when there is no Python.
    QJsonArray readCsv(const QString &file);

    // Directory passed to `build`, used for every settings path and file the tests write, and
    // removed with the test object.
    QTemporaryDir m_dir;
    ArchivePage m_archive;
    QList<QUrl> m_opened;
};

void TestArchiveOptions::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
}

void TestArchiveOptions::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestArchiveOptions::init()
{
    // Each test begins from its own settings path; the first pass of `nothingRemembered` relies on
    // that store holding none of the remembered keys.
    m_archive.begin(TestSupport::perTestPath(m_dir, QStringLiteral(".ini")));
    // The URL handler lives for the whole run, so URLs recorded by an earlier test are dropped
    // here.
    m_opened.clear();
    newSection();
}

void TestArchiveOptions::newSection()
{
    // QVERIFY returns only from this helper, so a failed build fails the test, but the caller's
    // next lines still run.
    QVERIFY(m_archive.build(m_dir.path()));
}

void TestArchiveOptions::cleanup()
{
    m_archive.end();
}

void TestArchiveOptions::rightClickOnRow()
{
    auto *grid = m_archive.child<QTableView>("DBGrid6");
    // With a custom policy the grid gives the click position to the page instead of showing a
    // default menu.
    QCOMPARE(grid->contextMenuPolicy(), Qt::CustomContextMenu);
    QStringList texts;
    // Separators are skipped, so the list holds just the entries in order.
    for (QAction *a : page()->gridMenu()->menu()->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    QCOMPARE(
        texts,
        (QStringList { QStringLiteral("Reproduzir"), QStringLiteral("Copiar linha"),
                       QStringLiteral("Verifica Arquivo"),
                       QStringLiteral("Abrir pasta da gravação"), QStringLiteral("Exporta txt") }));
    // The search must give at least two rows for row 1 to exist; the window is shown so
    // `visualRect` and the popup have real geometry.
    m_archive.search(4, QStringLiteral("2001"));
    m_archive.window->show();
    const QRect second = grid->visualRect(page()->model()->index(1, 1));
    QVERIFY(page()->gridMenu()->openAt(second.center()));
    QCOMPARE(page()->currentRow(), 1); // the row clicked becomes the current one
    QTRY_VERIFY(page()->gridMenu()->menu()->isVisible());
    page()->gridMenu()->menu()->hide();
    // Below the last row: no row, no menu.
    QVERIFY(!page()->gridMenu()->openAt(QPoint(5, grid->viewport()->height() - 2)));
    QCOMPARE(page()->currentRow(), 1);
}

void TestArchiveOptions::playEntry()
{
    QList<QPair<QString, QUrl>> played;
    // The runner receives the form instead of it being shown; it records the file label and the
    // player's source, then closes the form so nothing waits on it.
    page()->setPlayerRunner([&](TPlay2Form *form) {
        played.append({ form->findChild<QLabel *>(QStringLiteral("lbFile"))->text(),
                        form->player()->source() });
        form->close();
    });
    m_archive.search(7);
    m_archive.selectId(2);
    // Double-click first, menu second; both must record the same pair, so the menu plays exactly
    // what the double-click plays.
    page()->DBGrid6DblClick();
    entry("Reproduzir1")->trigger();
    QCOMPARE(played.size(), 2);
    QCOMPARE(played.at(1), played.at(0));
    QCOMPARE(played.at(0).first, QStringLiteral("ramal2001b.wav"));
    // The same refusal too: a row that is no recording.
    m_archive.selectId(10);
    page()->DBGrid6DblClick();
    entry("Reproduzir1")->trigger();
    QCOMPARE(m_archive.messages.size(), 2);
    QCOMPARE(m_archive.messages.at(1), m_archive.messages.at(0));
}

void TestArchiveOptions::copyEntry()
{
    m_archive.search(7);
    m_archive.selectId(3);
    entry("CopiarLinha1")->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    // The clipboard holds the same `ResultExport::line` text for the current row; the literal
    // below pins that line to seven ";"-separated fields.
    QCOMPARE(copied, ResultExport::line(*page()->model(), page()->currentRow()));
    // The line "Exporta txt" writes for that row.
    const QString file = m_dir.filePath(QStringLiteral("copia.txt"));
    page()->setSaveFileChooser([&](QWidget *) { return file; });
    page()->Button10Click();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The export ends lines with CRLF, so splitting on '\n' leaves '\r' on each piece, hence the
    // appended '\r'; the copied line here is plain ASCII.
    QVERIFY(lines.contains(copied.toLatin1() + '\r'));
    QCOMPARE(copied,
             QStringLiteral("2002;14/05/2012;08:30:00;00:00:30;1133335555;B3;O'BRIEN LIGOU"));
}

void TestArchiveOptions::verifyEntry()
{
    // No list yet: the button's own message, word for word.
    page()->Button6Click();
    entry("VerificaArquivo1")->trigger();
    QCOMPARE(m_archive.messages.size(), 2);
    QCOMPARE(m_archive.messages.at(1), m_archive.messages.at(0));
    QCOMPARE(m_archive.messages.at(0), QStringLiteral("Por favor selecione um arquivo."));

    // A broken header is repaired the same way by both.
    const QString path = m_dir.filePath(QStringLiteral("quebrado.wav"));
    // Writes 1000 'a' bytes with no valid header; it is rewritten before each path so button and
    // menu start from the same bytes.
    auto brokenFile = [&] {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(1000, 'a'));
    };
    // Id 9 is pointed at the temporary file so both repairs act on a file the test can read back.
    m_archive.storePath(9, path);
    m_archive.search(7);
    m_archive.selectId(9);
    m_archive.messages.clear();
    brokenFile();
    page()->Button6Click();
    QFile a(path);
    QVERIFY(a.open(QIODevice::ReadOnly));
    const QByteArray byButton = a.readAll();
    a.close();
    brokenFile();
    entry("VerificaArquivo1")->trigger();
    m_archive.storePath(9, QStringLiteral("D:\\Gravacoes\\2012\\05\\16\\oneil.wav"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    // The bytes left by the menu's repair must equal those left by the button's.
    QCOMPARE(a.readAll(), byButton);
    QCOMPARE(m_archive.messages,
             QStringList(2, QStringLiteral("Arquivo corrigido, tente executa-lo novamente.")));
}

void TestArchiveOptions::openFolderEntry()
{
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("2012/05/13")));
    m_archive.search(7);
    m_archive.selectId(2); // D:\Gravacoes\2012\05\13\ramal2001b.wav
    entry("AbrirPasta1")->trigger();
    QCOMPARE(m_opened,
             QList<QUrl> { QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("2012/05/13"))) });
    QVERIFY(m_archive.messages.isEmpty());
    // A folder that is not here, or a row that is no recording: said, nothing opened.
    m_archive.selectId(9);
    entry("AbrirPasta1")->trigger();
    m_archive.selectId(10);
    entry("AbrirPasta1")->trigger();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_archive.messages,
             QStringList(2, QStringLiteral("A pasta da gravação não foi encontrada.")));
}

void TestArchiveOptions::exportEntry()
{
    const QString byButton = m_dir.filePath(QStringLiteral("botao.txt"));
    const QString byMenu = m_dir.filePath(QStringLiteral("menu.txt"));
    m_archive.search(4, QStringLiteral("2001"));
    page()->setSaveFileChooser([&](QWidget *) { return byButton; });
    page()->Button10Click();
    // The export moves the current row; the menu is started from row 0 and must end on the same
    // row the button left.
    const int rowAfterButton = page()->currentRow();
    page()->setCurrentRow(0);
    page()->setSaveFileChooser([&](QWidget *) { return byMenu; });
    entry("ExportaTxt1")->trigger();
    QCOMPARE(page()->currentRow(), rowAfterButton);
    QFile a(byButton), b(byMenu);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray content = a.readAll();
    QCOMPARE(b.readAll(), content);
    // Two result rows, each ending in CRLF.
    QCOMPARE(content.count("\r\n"), 2);
}

void TestArchiveOptions::rememberedSearch()
{
    // The values in place when a search runs are the ones `restoreLastSearch` must bring back
    // after the rebuild.
    m_archive.child<QDateEdit>("Data")->setDate(QDate(2012, 5, 14));
    m_archive.child<QDateEdit>("Data1")->setDate(QDate(2012, 5, 15));
    m_archive.child<QLineEdit>("Hora")->setText(QStringLiteral("08:00"));
    m_archive.child<QLineEdit>("Hora1")->setText(QStringLiteral("09:30"));
    m_archive.search(3, QStringLiteral("2002"));
    QVERIFY(page()->model()->rowCount() > 0);

    // The next start: start-up sets its dates, then the last search comes back.
    newSection();
    // Dates are set the way start-up would set them, before the restore, which must override them
    // with the saved May 2012 dates.
    m_archive.section->setSearchDates(QDate(2030, 1, 1), QDate(2030, 1, 2));
    m_archive.section->restoreLastSearch();
    QCOMPARE(m_archive.child<QComboBox>("cbSelcRelat")->currentIndex(), 3);
    QCOMPARE(m_archive.child<QDateEdit>("Data")->date(), QDate(2012, 5, 14));
    QCOMPARE(m_archive.child<QDateEdit>("Data1")->date(), QDate(2012, 5, 15));
    QCOMPARE(m_archive.child<QLineEdit>("Hora")->text(), QStringLiteral("08:00"));
    QCOMPARE(m_archive.child<QLineEdit>("Hora1")->text(), QStringLiteral("09:30"));
    QCOMPARE(m_archive.child<QLineEdit>("edVariavel")->text(), QStringLiteral("2002"));
    // Nothing ran by itself.
    QVERIFY(!page()->model()->isOpen());
    QCOMPARE(page()->model()->rowCount(), 0);
    QVERIFY(m_archive.messages.isEmpty());
}

void TestArchiveOptions::nothingRemembered()
{
    // A store without the values, and one with values that do not read.
    for (bool garbage : { false, true }) {
        if (garbage) {
            const SettingsStore store;
            store.write(QStringLiteral("UltimaPesquisa"), QStringLiteral("12"));
            store.write(QStringLiteral("UltimaDataInicial"), QStringLiteral("ontem"));
            store.write(QStringLiteral("UltimaHoraInicial"), QStringLiteral("<b>x</b>"));
            store.write(QStringLiteral("UltimoTexto"), QString(5000, QLatin1Char('A')));
        }
        newSection();
        m_archive.section->restoreLastSearch();
        QCOMPARE(m_archive.child<QComboBox>("cbSelcRelat")->currentIndex(), -1);
        // The defaults after a build: 13/05/2012 to 16/05/2012, "Hora" reading ":", no report
        // chosen and no text.
        QCOMPARE(m_archive.child<QDateEdit>("Data")->date(), QDate(2012, 5, 13));
        QCOMPARE(m_archive.child<QDateEdit>("Data1")->date(), QDate(2012, 5, 16));
        QCOMPARE(m_archive.child<QLineEdit>("Hora")->text(), QStringLiteral(":"));
        QCOMPARE(m_archive.child<QLineEdit>("edVariavel")->text(), QString());
    }
}

QJsonArray TestArchiveOptions::readCsv(const QString &file)
{
    // An empty array means no python3; `csvExport` skips before calling this, so there an empty
    // result means the reader failed.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess reader;
    reader.start(python, { QStringLiteral("-c"), QString::fromLatin1(kReader), file });
    // Waits up to 20 seconds; on a timeout or a non-zero exit the script's stderr is logged and an
    // empty array returned, which fails the row count.
    if (!reader.waitForFinished(20000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return {};
    }
    // The script prints one JSON array of rows; output that does not parse gives an empty array.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

void TestArchiveOptions::csvExport()
{
    // Skips before the database is edited, so nothing changes on a machine without python3.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not installed: the CSV is read back with its csv module");
    RecordingsDb &db = *m_archive.section->database();
    // A comment with ";", quotes, a line break and accented letters, every case a CSV field must
    // quote or carry.
    const QString tricky = QStringLiteral("PEDIU; \"URGENTE\"\nLIGAR às 14h, ação");
    db.exec(QStringLiteral("UPDATE registro SET obs=:o WHERE id=2"),
            { { QStringLiteral("o"), tricky } });
    // A number starting with "=" checks that a formula comes back prefixed with "'".
    db.exec(QStringLiteral("UPDATE integra SET numero=:n WHERE id_reg=2"),
            { { QStringLiteral("n"), QStringLiteral("=HYPERLINK(\"x\")") } });
    const QString file = m_dir.filePath(QStringLiteral("lista.csv"));
    QFile::remove(file);
    // The `true` in ExportTarget selects CSV; the ".txt" run below passes `false`.
    page()->setExportChooser([&](QWidget *) { return ExportTarget { file, true }; });
    m_archive.search(1, QStringLiteral("2001"));
    page()->Button10Click();
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('\n'))));

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // UTF-8 byte order mark; the reader opens with utf-8-sig, so the mark is dropped before the
    // first title.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains("\r\n"));
    QVERIFY(bytes.contains(QStringLiteral("Duração").toUtf8()));

    const QJsonArray rows = readCsv(file);
    // The titles plus the two rows that search gives for ramal 2001.
    QCOMPARE(rows.size(), 3); // the titles and two rows
    auto row = [&](int r) {
        QStringList out;
        for (const QJsonValue &v : rows.at(r).toArray())
            out << v.toString();
        return out;
    };
    QCOMPARE(row(0),
             (QStringList { QStringLiteral("Ramal"), QStringLiteral("Data"), QStringLiteral("Hora"),
                            QStringLiteral("Duração"), QStringLiteral("Número"),
                            QStringLiteral("Sentido"), QStringLiteral("Bilhete"),
                            QStringLiteral("Comentário") }));
    // Row 1 has a NULL comment: an empty field.
    QCOMPARE(row(1),
             (QStringList { QStringLiteral("2001"), QStringLiteral("13/05/2012"),
                            QStringLiteral("07:59:59"), QStringLiteral("00:01:10"),
                            QStringLiteral("1133334444"), QStringLiteral("Entrada"),
                            QStringLiteral("B1"), QString() }));
    // ";", quotes, a line break and accents come back as they were; a
    // formula is kept from running.
    QCOMPARE(row(2),
             (QStringList { QStringLiteral("2001"), QStringLiteral("13/05/2012"),
                            QStringLiteral("08:00:00"), QStringLiteral("00:02:00"),
                            QStringLiteral("'=HYPERLINK(\"x\")"), QStringLiteral("Saída"),
                            QStringLiteral("B2"), tricky }));

    // The ".txt" choice of the same dialog stays the designed export.
    const QString txt = m_dir.filePath(QStringLiteral("lista.txt"));
    page()->setExportChooser([&](QWidget *) { return ExportTarget { txt, false }; });
    page()->Button10Click();
    QFile t(txt);
    QVERIFY(t.open(QIODevice::ReadOnly));
    // Id 2's comment and number are set to plain values after the ".txt" file is written, so its
    // contents still carry the edited ones.
    db.exec(QStringLiteral("UPDATE registro SET obs='CLIENTE PEDIU RETORNO' WHERE id=2"));
    db.exec(QStringLiteral("UPDATE integra SET numero='21999990000' WHERE id_reg=2"));
    // The ".txt" lines have seven fields without "Sentido", nothing quoted or prefixed, the line
    // break kept raw, a space for the NULL comment, and text compared as Latin-1 bytes.
    QCOMPARE(t.readAll(),
             QByteArray("2001;13/05/2012;07:59:59;00:01:10;1133334444;B1; \r\n"
                        "2001;13/05/2012;08:00:00;00:02:00;=HYPERLINK(\"x\");B2;")
                 + tricky.toLatin1() + "\r\n");
}

void TestArchiveOptions::csvFailureLeavesNothing()
{
    m_archive.search(7);
    // A folder where the file cannot be created.
    const QString missing = m_dir.filePath(QStringLiteral("nao-existe/lista.csv"));
    page()->setExportChooser([&](QWidget *) { return ExportTarget { missing, true }; });
    page()->Button10Click();
    QCOMPARE(m_archive.messages.size(), 1);
    QVERIFY(m_archive.messages.at(0).contains(QStringLiteral("Nenhum arquivo foi gravado.")));
    QVERIFY(!QFile::exists(missing));

    // A file that exists is replaced whole, or not at all.
    m_archive.messages.clear();
    const QString existing = m_dir.filePath(QStringLiteral("antigo.csv"));
    {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("antigo\r\n");
    }
    // The folder is made read-only so no replacement can be created beside the old file; write
    // access is given back before any check, so a failing check does not leave the folder for
    // QTemporaryDir to remove unwritable.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    page()->setExportChooser([&](QWidget *) { return ExportTarget { existing, true }; });
    page()->Button10Click();
    QVERIFY(QFile::setPermissions(m_dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Root ignores the folder's permissions, so the unchanged-file checks are skipped when running
    // as root.
    if (::geteuid() != 0) {
        QCOMPARE(m_archive.messages.size(), 1);
        QFile f(existing);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("antigo\r\n"));
    }
    // And the columns written are a CSV field each, quoted where needed.
    QCOMPARE(CsvExport::escaped(QStringLiteral("a;b")), QStringLiteral("\"a;b\""));
    QCOMPARE(CsvExport::escaped(QStringLiteral("+55 11 3333-4444")),
             QStringLiteral("+55 11 3333-4444"));
    QCOMPARE(CsvExport::field(QVariant(QMetaType(QMetaType::QString))), QString());
}

// QTEST_MAIN creates the application object the clipboard, widgets and media player need; the moc
// include follows because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestArchiveOptions)
#include "tst_archive_options.moc"
