/*
 * Drives the archive search page through its ArchivePage harness against a fixture recordings
 * database and checks what a supervisor would see: widget names and start values, search results
 * and counts, refusals, the player, comment saving, wave repair, export, message severities and
 * column widths. Before every slot, init() opens settings and builds the page over the
 * "/srv/gravacoes" root; cleanup() ends it, so each slot starts from a fresh page. The harness
 * collects each message box's text in messages and its icon in severities, which the slots
 * compare. Player and save-file dialogs are swapped for lambdas, so no window blocks a run.
 */
#include "archive/ArchiveSection.h"
#include "archive/CommentUpdate.h"
#include "archive/Play2Form.h"
#include "archive/RecordingPlayback.h"
#include "database/RecordingsDb.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "archive/WaveRepair.h"
#include "core/ErrorReport.h"
#include "settings/SettingsStore.h"
#include "tests/support/ArchivePage.h"
#include "tests/support/DbFixture.h"

#include <QAudioOutput>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// Registers the severity enum with the meta-type system so QTest can carry it as a data-table
// column in messageSeverities_data.
Q_DECLARE_METATYPE(ErrorReport::Severity)

class TestArchivePage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test slot; begin() has to come before build(), since the page reads the
    // settings file that begin() points at.
    void init();
    // Runs after each test slot and ends the harness, even when the slot failed.
    void cleanup();
    void namesAndStart();
    void searchFillsGridAndCount();
    void connectionFailureThenSearch();
    void refusalsBeforeAnySearch();
    void playRefusals_data();
    void playRefusals();
    void playOpensPlayer();
    void playOnEmptyList();
    void playerDecodesALaw();
    void commentRoundTrip();
    void commentNeedsARecord();
    void repairButton();
    void exportButton();
    void messageSeverities_data();
    void messageSeverities();
    void gridColumnsShowWholeValues();

private:
    // Shared harness: section is the archive section under test, messages and severities grow with
    // each box shown, and search, selectId and storePath drive the page and its database.
    ArchivePage m_archive;
    // One temporary directory for the whole run; every init reuses the same config.ini path inside
    // it.
    QTemporaryDir m_settingsDir;
};

void TestArchivePage::init()
{
    m_archive.begin(m_settingsDir.filePath(QStringLiteral("config.ini")));
    QVERIFY(m_archive.build(QStringLiteral("/srv/gravacoes")));
}

void TestArchivePage::cleanup()
{
    m_archive.end();
}

// Each design widget must be findable by its name and carry that name as its accessible
// description.
void TestArchivePage::namesAndStart()
{
    const char *names[]
        = { "cbSelcRelat", "Data",        "Data1",   "Hora",    "Hora1",   "edVariavel", "Button1",
            "DBGrid6",     "lbregistros", "MComent", "Button4", "Button6", "Button10" };
    for (const char *name : names) {
        QWidget *w = m_archive.child<QWidget>(name);
        QVERIFY2(w, name);
        QCOMPARE(w->accessibleDescription(), QLatin1String(name));
    }
    // The page starts with no report kind chosen, so a search refuses until one is picked (see
    // searchFillsGridAndCount).
    QCOMPARE(m_archive.child<QComboBox>("cbSelcRelat")->currentIndex(), -1);
    QCOMPARE(m_archive.child<QComboBox>("cbSelcRelat")->count(), 10);
    QCOMPARE(m_archive.child<QComboBox>("cbSelcRelat")->itemText(7),
             QStringLiteral("Todas Gravações"));
    QCOMPARE(m_archive.child<QDateEdit>("Data")->date(), QDate(2012, 5, 13));
    QCOMPARE(m_archive.child<QDateEdit>("Data1")->text(), QStringLiteral("16/05/2012"));
    // The comment save button stays disabled until the memo text is edited (commentRoundTrip shows
    // it turning on).
    QVERIFY(!m_archive.child<QPushButton>("Button4")->isEnabled());
    // An empty time box shows only its separator.
    QCOMPARE(m_archive.child<QLineEdit>("Hora")->text(), QStringLiteral(":"));
    // Typed search text is turned into upper case as it is entered.
    QTest::keyClicks(m_archive.child<QLineEdit>("edVariavel"), QStringLiteral("abc"));
    QCOMPARE(m_archive.child<QLineEdit>("edVariavel")->text(), QStringLiteral("ABC"));
}

// Messages pile up across calls, so each check counts the total: one after the refused search,
// still one after kind 7, two after the failed kind 2.
void TestArchivePage::searchFillsGridAndCount()
{
    m_archive.search(-1);
    QCOMPARE(m_archive.messages, QStringList { QStringLiteral("Selecione um tipo de Relatório.") });
    m_archive.search(7);
    QCOMPARE(m_archive.messages.size(), 1);
    auto *grid = m_archive.child<QTableView>("DBGrid6");
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QStringLiteral("11"));
    // A search makes the first row current, which the comment memo and the player rely on.
    QCOMPARE(grid->currentIndex().row(), 0);
    QStringList shown;
    // Walks the header in visual order and maps each position to its logical column, so the list
    // checks the order on screen and skips hidden columns.
    for (int visual = 0; visual < grid->model()->columnCount(); ++visual) {
        const int logical = grid->horizontalHeader()->logicalIndex(visual);
        if (!grid->isColumnHidden(logical))
            shown << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    // Exactly these seven columns show; any other model column is hidden.
    QCOMPARE(shown,
             (QStringList { QStringLiteral("Ramal"), QStringLiteral("Data"), QStringLiteral("Hora"),
                            QStringLiteral("Duração"), QStringLiteral("Número"),
                            QStringLiteral("Sentido"), QStringLiteral("Bilhete") }));
    // The design's widths, in proportion (gridColumnsShowWholeValues).
    QVERIFY(qAbs(grid->columnWidth(1) * 666 - grid->columnWidth(7) * 122) <= 666);

    // Kind 2 with an empty time box: error report, grid empty.
    m_archive.search(2);
    // The failed kind-2 search adds one message and empties both the grid and the count label,
    // rather than keeping the earlier 11 rows.
    QCOMPARE(m_archive.messages.size(), 2);
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QString());
    m_archive.child<QLineEdit>("Hora")->setText(QStringLiteral("08:00"));
    m_archive.child<QLineEdit>("Hora1")->setText(QStringLiteral("08:59"));
    // With the hour range 08:00 to 08:59 filled in, kind 2 finds 5 of the fixture's rows.
    m_archive.search(2);
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QStringLiteral("5"));
}

// A wrong password makes connectDatabase return false; the following search then reports the
// access error and leaves the grid empty.
void TestArchivePage::connectionFailureThenSearch()
{
    m_archive.section->close();
    m_archive.section->configure({ .password = QStringLiteral("errada") });
    QVERIFY(!m_archive.section->connectDatabase());
    m_archive.search(7);
    QCOMPARE(m_archive.messages.size(), 1); // access denied, through the error report
    QCOMPARE(m_archive.child<QTableView>("DBGrid6")->model()->rowCount(), 0);
    // The right password is set back but no connect is called; the kind-0 search still shows the
    // disconnected notice and also fills the count with 8 rows.
    m_archive.section->configure({ .password = QStringLiteral("vorlan") });
    m_archive.messages.clear();
    m_archive.search(0);
    QCOMPARE(m_archive.messages, QStringList { QStringLiteral("Esta Desconectado") });
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QStringLiteral("8"));
}

void TestArchivePage::refusalsBeforeAnySearch()
{
    // Calls the page's slots directly before any search has opened the list.
    SearchPage *page = m_archive.section->searchPage();
    page->DBGrid6DblClick();
    QCOMPARE(m_archive.messages.size(), 1); // reading a closed list fails
    page->Button6Click();
    QCOMPARE(m_archive.messages.last(), QStringLiteral("Por favor selecione um arquivo."));
    // The chooser returns a path without any dialog, so only the export's own refusal can keep the
    // file from being written.
    page->setSaveFileChooser([](QWidget *) { return QStringLiteral("/tmp/never-written.txt"); });
    page->Button10Click();
    // Three messages in total: the failed read, the repair refusal and the export refusal.
    QCOMPARE(m_archive.messages.size(), 3);
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/never-written.txt")));
}

void TestArchivePage::playRefusals_data()
{
    // Each row pairs a fixture record id with the one refusal the player shows for it.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty path") << 11
                                << QStringLiteral("Nenhum arquivo foi selecionado, por favor "
                                                  "selecione um aquivo.");
    QTest::newRow("restricted") << 8
                                << QStringLiteral(
                                       "Não há registro de áudio para ramais restritos.");
    QTest::newRow("not answered") << 10
                                  << QStringLiteral(
                                         "Este registro não refere-se a uma gravação.\r\n"
                                         "E sim a uma ligação não atendida.");
}

// The runner replaces showing the player; counting its calls proves no player opens for a refused
// record.
void TestArchivePage::playRefusals()
{
    QFETCH(int, id);
    QFETCH(QString, message);
    int opened = 0;
    // The lambda captures opened by reference, so each call is counted in the local.
    m_archive.section->searchPage()->setPlayerRunner([&](TPlay2Form *) { ++opened; });
    m_archive.search(7);
    m_archive.selectId(id);
    m_archive.section->searchPage()->DBGrid6DblClick();
    // Only the refusal is shown, with no second message.
    QCOMPARE(m_archive.messages, QStringList { message });
    QCOMPARE(opened, 0);
}

// The runner reads the player's labels while the form is still alive; the QPointer then tracks
// whether the form is destroyed later.
void TestArchivePage::playOpensPlayer()
{
    QPointer<TPlay2Form> seen;
    QString file, operador, data, hora, direcao, telefone;
    // The assertions inside the lambda run at the moment the page hands over the form, before the
    // page does anything more with it.
    m_archive.section->searchPage()->setPlayerRunner([&](TPlay2Form *form) {
        seen = form;
        QCOMPARE(form->windowTitle(), QStringLiteral("VORLAN - Player"));
        QCOMPARE(form->size(), QSize(350, 380));
        // The page stays usable beside the player, for the comment's marks.
        QVERIFY(!form->isModal());
        file = form->findChild<QLabel *>(QStringLiteral("lbFile"))->text();
        operador = form->findChild<QLabel *>(QStringLiteral("lbOperador"))->text();
        data = form->findChild<QLabel *>(QStringLiteral("lbDataGrava"))->text();
        hora = form->findChild<QLabel *>(QStringLiteral("lbHoraGrava"))->text();
        direcao = form->findChild<QLabel *>(QStringLiteral("lbDirecao"))->text();
        telefone = form->findChild<QLabel *>(QStringLiteral("lbTelefone"))->text();
        // The player opens with its audio output at half volume.
        QCOMPARE(form->audioOutput()->volume(), 0.5f);
    });
    m_archive.search(7);
    m_archive.selectId(2);
    auto *grid = m_archive.child<QTableView>("DBGrid6");
    const QRect cell = grid->visualRect(grid->currentIndex());
    // A real double click on the current cell's centre goes through the view's signals, not a
    // direct slot call.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(m_archive.messages.isEmpty());
    QCOMPARE(file, QStringLiteral("ramal2001b.wav"));
    QCOMPARE(operador, QStringLiteral("2001"));
    // Date and time are shown in dd/MM/yyyy and hh:mm:ss form.
    QCOMPARE(data, QStringLiteral("13/05/2012"));
    QCOMPARE(hora, QStringLiteral("08:00:00"));
    QCOMPARE(direcao, QStringLiteral("Saída"));
    QCOMPARE(telefone, QStringLiteral("21999990000"));
    // No such file here: it goes to the media player, which plays nothing.
    QVERIFY(seen);
    // Polls the event loop because the source can be set after the runner returns; the path joins
    // the root, the record's date as year/month/day folders and the file name.
    QTRY_COMPARE(seen->player()->source(),
                 QUrl::fromLocalFile(QStringLiteral("/srv/gravacoes/2012/05/13/ramal2001b.wav")));
    seen->close();
    // Keeps processing events until the QPointer clears, because destruction after close may come
    // from a later event.
    QTRY_VERIFY(seen.isNull()); // destroyed once closed
}

void TestArchivePage::playOnEmptyList()
{
    // The starting values differ from anything the player sets, so the checks prove the runner
    // really ran and overwrote them.
    QString operador = QStringLiteral("unset");
    QUrl source(QStringLiteral("x:y"));
    m_archive.section->searchPage()->setPlayerRunner([&](TPlay2Form *form) {
        operador = form->findChild<QLabel *>(QStringLiteral("lbOperador"))->text();
        source = form->player()->source();
        form->close();
    });
    // The search for "NINGUEM" leaves the list empty.
    m_archive.search(4, QStringLiteral("NINGUEM"));
    // A double click on the viewport's centre, with no row there, still opens the player with no
    // refusal.
    QTest::mouseDClick(m_archive.child<QTableView>("DBGrid6")->viewport(), Qt::LeftButton);
    QVERIFY(m_archive.messages.isEmpty());
    QCOMPARE(operador, QString());
    QVERIFY(source.isEmpty());
}

void TestArchivePage::playerDecodesALaw()
{
    // The wave file lives in a temporary directory that is removed when the slot returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("um segundo.wav"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The repaired header goes over the first 44 bytes; the 8000 bytes after it should last
        // about one second, as the 900 to 1100 ms bounds below check.
        f.write(WaveRepair::repaired(QByteArray(44 + 8000, char(0xD5))));
    }
    // The player form is used on its own, without the page or database.
    TPlay2Form form;
    form.play(path);
    // Decoding may take a while, so the duration is polled for up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(form.playback()->duration() > 900, 15000);
    QVERIFY(form.playback()->duration() < 1100);
    QVERIFY(form.playback()->isDecoded());
    // Closing the form has to stop both the decoded playback and the media player.
    form.close();
    QCOMPARE(form.playback()->state(), RecordingPlayback::State::Stopped);
    QCOMPARE(form.player()->playbackState(), QMediaPlayer::StoppedState);
}

// Loads record 3's comment, edits it, saves it, finds it by search and then writes the old text
// back.
void TestArchivePage::commentRoundTrip()
{
    auto *memo = m_archive.child<QPlainTextEdit>("MComent");
    auto *button4 = m_archive.child<QPushButton>("Button4");
    m_archive.search(4, QStringLiteral("2002"));
    m_archive.selectId(3);
    QCOMPARE(memo->toPlainText(), QStringLiteral("O'BRIEN LIGOU"));
    // Selecting a row loads its comment but does not enable saving; only a change to the memo
    // does.
    QVERIFY(!button4->isEnabled());
    const int row = m_archive.section->searchPage()->currentRow();

    // The new text holds an apostrophe, a colon and a backslash, so a save that did not escape
    // them would fail or store something else.
    memo->setPlainText(QStringLiteral("it's 12:30 \\ fim"));
    QVERIFY(button4->isEnabled());
    QTest::mouseClick(button4, Qt::LeftButton);
    QVERIFY2(m_archive.messages.isEmpty(), qPrintable(m_archive.messages.join(QLatin1Char('|'))));
    QVERIFY(!button4->isEnabled());
    // Saving keeps the same row current and leaves the memo text untouched.
    QCOMPARE(m_archive.section->searchPage()->currentRow(), row);
    QCOMPARE(memo->toPlainText(), QStringLiteral("it's 12:30 \\ fim"));

    // A comment search for the saved text finds exactly one record, which shows that the backslash
    // was stored as typed.
    m_archive.search(8, QStringLiteral("12:30 \\"));
    QCOMPARE(m_archive.child<QLabel>("lbregistros")->text(), QStringLiteral("1"));
    // Writes back the fixture's original comment so later checks still find the old text.
    CommentUpdate::save(*m_archive.section->database(), 3, QStringLiteral("O'BRIEN LIGOU"));

    // An empty memo saves nothing; an empty list refuses.
    memo->clear();
    // With an empty memo, the click saves nothing and shows nothing.
    QTest::mouseClick(button4, Qt::LeftButton);
    QVERIFY(m_archive.messages.isEmpty());
    m_archive.search(4, QStringLiteral("NINGUEM"));
    memo->setPlainText(QStringLiteral("x"));
    QTest::mouseClick(button4, Qt::LeftButton);
    // With the list empty, a non-empty memo is refused with this one message.
    QCOMPARE(m_archive.messages, QStringList { QStringLiteral("Nenhum registro foi selecionado") });
}

// "Grava Comentários" sends nothing without a current row or when the row's
// id is no number: the statement would name id 0, which a text id column
// compares with every id as a number (an error in strict mode, otherwise
// every id that is no number matches). A database of its own on the same
// server, whose registro ids are text, shows it.
void TestArchivePage::commentNeedsARecord()
{
    // Scratch database name; it is dropped first so that leftovers from an aborted run do not
    // break the setup.
    const QString name = QStringLiteral("vorlan_commentguard");
    RecordingsDb *fixture = m_archive.section->database();
    // registro ids are text here; integra links by an integer id_reg, so the search can still join
    // the rows.
    const QStringList setup = {
        QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name),
        QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(name),
        QStringLiteral("CREATE TABLE %1.integra (id INT AUTO_INCREMENT PRIMARY KEY, id_reg INT, "
                       "ramal VARCHAR(20), duracao VARCHAR(10), numero VARCHAR(30), "
                       "bilhete VARCHAR(255)) CHARACTER SET latin1")
            .arg(name),
        QStringLiteral("CREATE TABLE %1.registro (id VARCHAR(10) PRIMARY KEY, data_ini DATE, "
                       "hora_ini TIME, path VARCHAR(255), obs TEXT, sentido VARCHAR(20), "
                       "busy VARCHAR(5)) CHARACTER SET latin1")
            .arg(name),
        // 'x' joins id_reg 0: the server compares the text as the number 0.
        QStringLiteral("INSERT INTO %1.registro (id, data_ini, hora_ini, path, obs) VALUES "
                       "('7', '2012-05-13', '08:00:00', 'D:\\\\a.wav', 'SETE'), "
                       "('x', '2012-05-13', '09:00:00', 'D:\\\\b.wav', 'XIS')")
            .arg(name),
        QStringLiteral("INSERT INTO %1.integra (id_reg, ramal) VALUES (7, '2001'), (0, '2002')")
            .arg(name),
    };
    // Goes through the fixture's own connection, since the new section is not connected yet.
    for (const QString &statement : setup)
        fixture->exec(statement);
    // Reads every id=obs pair ordered by id, so any write to either record shows up as a
    // difference from before.
    const auto comments = [&] {
        QSqlQuery q = fixture->exec(
            QStringLiteral("SELECT id, obs FROM %1.registro ORDER BY id").arg(name));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return rows;
    };
    const QStringList before { QStringLiteral("7=SETE"), QStringLiteral("x=XIS") };
    QCOMPARE(comments(), before);

    // A separate section inside a local window, aimed at the scratch database, so the shared
    // fixture's rows are left alone.
    QWidget window;
    auto *section = new ArchiveSection(&window, &window);
    DbFixture::aim(*section, name);
    QVERIFY(section->connectDatabase());
    SearchPage *page = section->searchPage();
    // Kind 7 is chosen and Button1Click runs the search directly.
    page->findChild<QComboBox *>(QStringLiteral("cbSelcRelat"))->setCurrentIndex(7);
    page->Button1Click();
    RecordingsModel *model = page->model();
    // Fetches every row so rowCount counts both records rather than only a first batch.
    model->fetchAllRows();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->value(0, QStringLiteral("id")).toString(), QStringLiteral("7"));
    QCOMPARE(model->value(1, QStringLiteral("id")).toString(), QStringLiteral("x"));
    auto *memo = page->findChild<QPlainTextEdit *>(QStringLiteral("MComent"));
    auto *button4 = page->findChild<QPushButton *>(QStringLiteral("Button4"));
    auto *grid = page->findChild<QTableView *>(QStringLiteral("DBGrid6"));
    const QStringList refused { QStringLiteral("Nenhum registro foi selecionado") };

    // No current row.
    grid->setCurrentIndex(QModelIndex());
    // Clearing the view's index leaves the page with no current row at all.
    QCOMPARE(page->currentRow(), -1);
    memo->setPlainText(QStringLiteral("SEM LINHA"));
    QTest::mouseClick(button4, Qt::LeftButton);
    QCOMPARE(m_archive.messages, refused);
    QCOMPARE(comments(), before);

    // A row whose id is no number.
    m_archive.messages.clear();
    // Row 1 is the record whose id is 'x'.
    page->setCurrentRow(1);
    memo->setPlainText(QStringLiteral("ID SEM NUMERO"));
    QTest::mouseClick(button4, Qt::LeftButton);
    QCOMPARE(m_archive.messages, refused);
    QCOMPARE(comments(), before);
    // The refused save leaves the memo text as it was, so the supervisor's typing is kept.
    QCOMPARE(memo->toPlainText(), QStringLiteral("ID SEM NUMERO"));

    // The section is closed before its database is dropped.
    section->close();
    fixture->exec(QStringLiteral("DROP DATABASE %1").arg(name));
}

// Repairs a headerless 1000-byte file that record 9 points to, then checks the header it wrote.
void TestArchivePage::repairButton()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rec.wav"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'a'));
    }
    // Points record 9 at the temporary file; the old Windows-style path is written back right
    // after the repair.
    m_archive.storePath(9, path);
    m_archive.search(7);
    m_archive.selectId(9);
    m_archive.section->searchPage()->Button6Click();
    m_archive.storePath(9, QStringLiteral("D:\\Gravacoes\\2012\\05\\16\\oneil.wav"));
    QCOMPARE(m_archive.messages,
             QStringList { QStringLiteral("Arquivo corrigido, tente executa-lo novamente.") });
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The RIFF size at offset 4 is the file length minus 8: 1000 - 8 = 992, so the repair kept the
    // file at 1000 bytes.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), 992u);
    // The 44-byte header overwrote the start, and the other 1000 - 44 = 956 bytes are the original
    // data.
    QCOMPARE(bytes.mid(44), QByteArray(956, 'a'));

    // A stored path that does not exist here: nothing happens, no message.
    m_archive.messages.clear();
    // Record 2's stored path does not exist here, so repair does nothing, without a message.
    m_archive.selectId(2);
    m_archive.section->searchPage()->Button6Click();
    QVERIFY(m_archive.messages.isEmpty());
}

void TestArchivePage::exportButton()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lista.txt"));
    SearchPage *page = m_archive.section->searchPage();
    m_archive.search(4, QStringLiteral("2002"));
    // A chooser returning an empty string acts as a cancel: nothing is written and the current row
    // stays at 0.
    page->setSaveFileChooser([](QWidget *) { return QString(); });
    page->Button10Click();
    QVERIFY(!QFile::exists(file));
    QCOMPARE(page->currentRow(), 0);
    page->setSaveFileChooser([&](QWidget *) { return file; });
    // With a path chosen, the list is written and the current row ends at 1.
    page->Button10Click();
    QVERIFY(m_archive.messages.isEmpty());
    QCOMPARE(page->currentRow(), 1);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The exported text holds two lines, each ending in CRLF.
    QCOMPARE(f.readAll().count("\r\n"), 2);
}

// Each action is a small script, steps split by ", " and words by spaces, which messageSeverities
// runs in order.
void TestArchivePage::messageSeverities_data()
{
    // An action on the page, the text it shows, and the box's severity.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<ErrorReport::Severity>("severity");
    using S = ErrorReport::Severity;
    QTest::newRow("no kind chosen")
        << QStringLiteral("search -1") << QStringLiteral("Selecione um tipo de Relatório.")
        << S::Warning;
    QTest::newRow("repair before a search")
        << QStringLiteral("repair") << QStringLiteral("Por favor selecione um arquivo.")
        << S::Warning;
    QTest::newRow("repaired") << QStringLiteral("wave 9, search 7, select 9, repair")
                              << QStringLiteral("Arquivo corrigido, tente executa-lo novamente.")
                              << S::Information;
    QTest::newRow("comment on an empty list")
        << QStringLiteral("search 4 NINGUEM, comment")
        << QStringLiteral("Nenhum registro foi selecionado") << S::Warning;
    QTest::newRow("play without a file")
        << QStringLiteral("search 7, select 11, play")
        << QStringLiteral("Nenhum arquivo foi selecionado, por favor selecione um aquivo.")
        << S::Warning;
    QTest::newRow("play a restricted extension")
        << QStringLiteral("search 7, select 8, play")
        << QStringLiteral("Não há registro de áudio para ramais restritos.") << S::Information;
    QTest::newRow("play an unanswered call")
        << QStringLiteral("search 7, select 10, play")
        << QStringLiteral("Este registro não refere-se a uma gravação.\r\n"
                          "E sim a uma ligação não atendida.")
        << S::Information;
    QTest::newRow("connection closed") << QStringLiteral("disconnect, search 0")
                                       << QStringLiteral("Esta Desconectado") << S::Warning;
}

// Errors get the error icon, a success the information icon, and a notice
// that asks the supervisor to act the warning icon.
void TestArchivePage::messageSeverities()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(ErrorReport::Severity, severity);
    QTemporaryDir dir;
    const QString wave = dir.filePath(QStringLiteral("rec.wav"));
    QFile file(wave);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'a'));
    file.close();
    RecordingsDb &db = *m_archive.section->database();
    QSqlQuery kept = db.exec(QStringLiteral("SELECT path FROM registro WHERE id=9"));
    QVERIFY(kept.next());
    const QString keptPath = kept.value(0).toString();
    SearchPage *page = m_archive.section->searchPage();
    // Any player that opens is closed at once, so a play step that is not refused adds no message.
    page->setPlayerRunner([](TPlay2Form *form) { form->close(); });
    for (const QString &step : action.split(QStringLiteral(", "))) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString verb = words.at(0);
        if (verb == QLatin1String("search")) {
            // words.value(2) yields an empty string when the step has no search text.
            m_archive.search(words.at(1).toInt(), words.value(2));
        } else if (verb == QLatin1String("select")) {
            m_archive.selectId(words.at(1).toInt());
        } else if (verb == QLatin1String("wave")) {
            m_archive.storePath(9, wave);
        } else if (verb == QLatin1String("repair")) {
            page->Button6Click();
        } else if (verb == QLatin1String("comment")) {
            m_archive.child<QPlainTextEdit>("MComent")->setPlainText(QStringLiteral("x"));
            // This step presses the save through Button2Click, with "x" in the memo so the
            // empty-memo rule does not skip it.
            page->Button2Click();
        } else if (verb == QLatin1String("play")) {
            page->DBGrid6DblClick();
        } else if (verb == QLatin1String("disconnect")) {
            m_archive.section->close();
        }
    }
    // Puts record 9's path back before comparing, so a failed check does not leave the temporary
    // path behind.
    m_archive.storePath(9, keptPath);
    QCOMPARE(m_archive.messages, QStringList { message });
    // Each action must show exactly one box, with exactly one severity.
    QCOMPARE(m_archive.severities, QList<ErrorReport::Severity> { severity });
}

// The time columns show "hh:mm:ss" whole in our font, every title shows
// whole, and the design's proportions stay.
void TestArchivePage::gridColumnsShowWholeValues()
{
    // Lays out a real window so the column widths come from a shown grid, not from default sizes.
    m_archive.search(7);
    auto *grid = m_archive.child<QTableView>("DBGrid6");
    grid->window()->resize(1000, 600);
    grid->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid->window()));
    RecordingsModel *model = m_archive.section->searchPage()->model();
    // Fetches all rows so every value is measured, not only the first batch.
    model->fetchAllRows();
    QHeaderView *header = grid->horizontalHeader();
    QStringList cut;
    int shown = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        ++shown;
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        // A header whose size hint exceeds its column width would show a cut title.
        if (header->sectionSizeHint(column) > grid->columnWidth(column))
            cut << title;
        if (title == QLatin1String("Ramal") || title == QLatin1String("Número")
            || title == QLatin1String("Sentido") || title == QLatin1String("Bilhete"))
            continue; // free text, as wide as the design makes it
        // The option copies the viewport's state and the grid's font, so the delegate measures
        // each value as it would draw it.
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.font = grid->font();
        option.fontMetrics = grid->fontMetrics();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            if (grid->itemDelegate()->sizeHint(option, index).width() > grid->columnWidth(column))
                cut << title + QLatin1Char(' ') + index.data().toString();
        }
    }
    // Seven columns show, the same seven as in searchFillsGridAndCount.
    QCOMPARE(shown, 7);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    // Hora and Duração were drawn equally wide, Ramal and Número 122 and
    // 106 pixels wide: their widths keep those proportions.
    const auto width = [&](const char *title) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() == QString::fromUtf8(title))
                return grid->columnWidth(column);
        }
        return -1;
    };
    QCOMPARE(width("Hora"), width("Duração"));
    // Hora has to end wider than the 52 pixels used in the ratio below.
    QVERIFY(width("Hora") > 52);
    // The tolerance allows one pixel of rounding in each width, scaled by the other's proportion:
    // 122 + 106.
    QVERIFY(qAbs(width("Ramal") * 106 - width("Número") * 122) <= 122 + 106);
    // Ramal and Hora keep the 122 : 52 proportion, within the same kind of rounding tolerance.
    QVERIFY(qAbs(width("Ramal") * 52 - width("Hora") * 122) <= 122 + 52);
}

// Creates the application and runs each private slot, with init and cleanup around every one.
QTEST_MAIN(TestArchivePage)
#include "tst_archive_page.moc"
