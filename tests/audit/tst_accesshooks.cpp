// Every action of the access log driven for real through the main window,
// against the simulator (listening) and the private MariaDB (search, play,
// export, repair, comment, and the log's own copy), with real files; each
// entry is checked field by field, the viewer opened from btAcessos lists
// them, a line edited in the file is flagged, and the database password
// appears nowhere.
#include "app/AccessLogSetup.h"
#include "app/MainFormRemoteClient.h"
#include "archive/ArchiveSection.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "audit/AccessDbCopy.h"
#include "audit/AccessLogModel.h"
#include "audit/AccessLogWindow.h"
#include "chat/ChatPanel.h"
#include "chat/ChatSection.h"
#include "chat/ChatTranscript.h"
#include "core/AccessLog.h"
#include "core/ErrorReport.h"
#include "listen/ListeningSection.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/MonitorSection.h"
#include "monitor/TDM.h"
#include "player/Play2Form.h"
#include "player/PlayerLauncher.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/DbFixture.h"
#include "tests/support/DemoStore.h"
#include "tests/support/SimPeer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaveBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The database this run creates for itself and drops at the end; every table, grant and query of
// the test is built from this name.
const QString kDb = QStringLiteral("vorlan_acessos_h");
const QString kUser = QStringLiteral("auditado");
// The password given to the window as SenhaBD; the end of the run searches every log file and
// every copied row for it, so it must be a text that appears nowhere else.
const QString kSecret = QStringLiteral("Senha#Secreta-93");

// Runs one batch of SQL through the mariadb client over the fixture's socket as the
// operating-system user (root when USER is unset), reading no option files; true only when the
// client ends within 30 seconds with exit code 0, so a client that cannot start counts as a
// failure.
bool asOwner(const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("mariadb"),
            { QStringLiteral("--no-defaults"), QStringLiteral("--protocol=socket"),
              QStringLiteral("--socket=") + DbFixture::dir() + QStringLiteral("/mysqld.sock"),
              QStringLiteral("-u") + qEnvironmentVariable("USER", QStringLiteral("root")),
              QStringLiteral("-e"), sql });
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

} // namespace

// Drives the whole window once and reads the log's files after each action; the fields carry what
// the helpers share from one step to the next.
class TestAccessHooks final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyActionIsLogged();

private:
    // The entries written since the last call.
    QList<QJsonObject> newEntries();
    // Flushes the log, then returns the single new entry if there is exactly one and its acao
    // matches; otherwise it prints what it saw and returns an empty object, so the acao check in
    // checkCommon fails right after that warning.
    QJsonObject onlyNew(const char *acao);
    // Checks what every entry carries whatever its action: usuario comes from UsuarioClient in the
    // settings, the id has the 36 characters of a dashed UUID, and anterior holds 64 characters,
    // the length of a hex SHA-256.
    void checkCommon(const QJsonObject &e, const char *acao);

    // Holds the settings file, the log folder, the recordings and the exports of this run, and is
    // removed with the test object.
    QTemporaryDir m_dir;
    // The log folder as computed from XDG_DATA_HOME, later compared with the folder of the log the
    // window installs.
    QString m_folder;
    // How many non-empty lines, across all log files, newEntries has already handed out; each read
    // skips this many.
    qsizetype m_seen = 0;
    // Started in initTestCase with all calls and a hangup rule; its status and listening ports go
    // into the settings, and cleanupTestCase stops it.
    SimPeer m_sim;
    // Every message the error presenter would have shown; it is cleared before the steps whose
    // message is checked, since the export failure and the end of the repair are read from here.
    QStringList m_messages;
};

void TestAccessHooks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The per-user data folder of this run only.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/data")));
    // defaultFolder is read only after XDG_DATA_HOME is set, so the log lands in the temporary
    // folder; the startsWith check confirms it.
    m_folder = AccessLog::defaultFolder();
    QVERIFY(m_folder.startsWith(m_dir.path()));
    // Points the main settings file into the temporary folder, so DemoStore's write and the
    // window's read meet there.
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       m_dir.path() + QStringLiteral("/config.ini"));
    QVERIFY2(DbFixture::port() > 0, "the private database server is not running");
    // The seed archive copied into a database of its own, with the log's
    // table from the shipped script, and an account with a password of its own.
    QFile script(qEnvironmentVariable("VORLAN_TEST_DB_SCRIPTS")
                 + QStringLiteral("/vorlan-acessos.sql"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    // The batch copies both seed tables from vorlan into a new latin1 database, runs the shipped
    // script after USE so its table lands there, then creates the account; the semicolon before
    // DROP USER ends the script's last statement whether or not the script ends it.
    QVERIFY(asOwner(
        QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 CHARACTER SET latin1;"
                       "CREATE TABLE %1.registro LIKE vorlan.registro;"
                       "INSERT INTO %1.registro SELECT * FROM vorlan.registro;"
                       "CREATE TABLE %1.integra LIKE vorlan.integra;"
                       "INSERT INTO %1.integra SELECT * FROM vorlan.integra;"
                       "USE %1;")
            .arg(kDb)
        + QString::fromUtf8(script.readAll())
        + QStringLiteral(";DROP USER IF EXISTS '%2'@'127.0.0.1';"
                         "CREATE USER '%2'@'127.0.0.1' IDENTIFIED BY '%3';"
                         "GRANT ALL ON %1.* TO '%2'@'127.0.0.1';")
              .arg(kDb, kUser, kSecret)));
    // The peer must be running before FormCreate reads its ports from the settings.
    QVERIFY(m_sim.start({ QStringLiteral("--all-calls") }, { QStringLiteral("hangup 1-10") }));
    // Collects messages instead of showing them, so no dialog blocks the run.
    ErrorReport::setPresenter([this](const QString &m) { m_messages << m; });
}

void TestAccessHooks::cleanupTestCase()
{
    m_sim.stop();
    ErrorReport::setPresenter({});
    // The result is ignored; a failed drop fails no test.
    asOwner(QStringLiteral("DROP DATABASE IF EXISTS %1; DROP USER IF EXISTS '%2'@'127.0.0.1';")
                .arg(kDb, kUser));
}

// Reads every acessos-*.jsonl in name order, so months follow one another, counts the non-empty
// lines and keeps only those past m_seen. For example, with 4 lines already seen and files of 3
// and 2 lines, only the fifth line is returned and m_seen becomes 5. The count holds only while
// lines are appended, never removed.
QList<QJsonObject> TestAccessHooks::newEntries()
{
    QList<QJsonObject> out;
    qsizetype n = 0;
    for (const QString &name :
         QDir(m_folder).entryList({ QStringLiteral("acessos-*.jsonl") }, QDir::Files, QDir::Name)) {
        QFile f(m_folder + QLatin1Char('/') + name);
        // A file that cannot be opened adds nothing to the count.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            // A line that is not valid JSON becomes an empty object but still counts as seen.
            if (n++ >= m_seen)
                out << QJsonDocument::fromJson(line).object();
        }
    }
    m_seen = n;
    return out;
}

QJsonObject TestAccessHooks::onlyNew(const char *acao)
{
    // Entries reach disk after the call that made them, so pending ones must be written before the
    // files are read; a missing entry still shows in the count below.
    AccessLog::installed()->flush(10000);
    const QList<QJsonObject> entries = newEntries();
    if (entries.size() != 1
        || entries.first().value(QLatin1String("acao")).toString() != QLatin1String(acao)) {
        QStringList seen;
        for (const QJsonObject &e : entries)
            seen << QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact));
        qWarning("expected one %s, got: %s", acao, qPrintable(seen.join(QLatin1Char('\n'))));
        return {};
    }
    return entries.first();
}

void TestAccessHooks::checkCommon(const QJsonObject &e, const char *acao)
{
    QCOMPARE(e.value(QLatin1String("acao")).toString(), QLatin1String(acao));
    QCOMPARE(e.value(QLatin1String("usuario")).toString(), QStringLiteral("SUPERVISORA"));
    QCOMPARE(e.value(QLatin1String("usuario_so")).toString(), AccessLog::loginName());
    QCOMPARE(e.value(QLatin1String("maquina")).toString(), QSysInfo::machineHostName());
    QCOMPARE(e.value(QLatin1String("id")).toString().size(), 36);
    QVERIFY(QDateTime::fromString(e.value(QLatin1String("quando")).toString(), Qt::ISODateWithMs)
                .isValid());
    // The first entry of all chains on from nothing.
    const qsizetype anterior = e.value(QLatin1String("anterior")).toString().size();
    // m_seen is 1 only right after the run's first entry has been read, the one place an empty
    // anterior is accepted.
    QVERIFY(anterior == 64 || (anterior == 0 && m_seen == 1));
}

void TestAccessHooks::everyActionIsLogged()
{
    // The recordings folder given as PathGravacoes; the repair step writes its file here.
    const QString recordings = m_dir.path() + QStringLiteral("/rec");
    QVERIFY(QDir().mkpath(recordings));
    // Everything the window reads at start-up: the user name that checkCommon expects, the peer's
    // status and listening ports for both servers, the recordings path, and the private database
    // with the account and password made in initTestCase.
    DemoStore()
        .set(QStringLiteral("UsuarioClient"), QStringLiteral("SUPERVISORA"))
        .set(QStringLiteral("PortaStatus"), QString::number(m_sim.statusPort(1)))
        .set(QStringLiteral("PortaStatus2"), QString::number(m_sim.statusPort(2)))
        .set(QStringLiteral("PortaServidor"), QString::number(m_sim.listenPort(1)))
        .set(QStringLiteral("PortaServidor2"), QString::number(m_sim.listenPort(2)))
        .set(QStringLiteral("HabTempoMax"), QStringLiteral("0"))
        .set(QStringLiteral("PathGravacoes"), recordings)
        .set(QStringLiteral("PortaBD"), QString::number(DbFixture::port()))
        .set(QStringLiteral("UserBD"), kUser)
        .set(QStringLiteral("SenhaBD"), kSecret)
        .set(QStringLiteral("NomeBanco"), kDb)
        .write();

    TDM dm;
    TMainFormRemoteClient window(&dm);
    QCOMPARE(window.FormCreate(), 16);
    // FormCreate installs the log, which must use the folder computed from XDG_DATA_HOME.
    AccessLog *log = AccessLog::installed();
    QVERIFY(log);
    QCOMPARE(log->folder(), m_folder);
    QVERIFY(log->flush(10000));
    QCOMPARE(newEntries().size(), 0); // start-up loads settings: no entry

    // Listening: a call, its end, and a channel without a call.
    ListeningSection *listening = window.listening();
    // The request is made only once channel 23 shows a call being recorded, and it passes that
    // status text on.
    QTRY_COMPARE_WITH_TIMEOUT(window.monitor()->statusText(23), QStringLiteral("Gravando"), 10000);
    listening->requestListen(23, window.monitor()->statusText(23));
    QTRY_VERIFY_WITH_TIMEOUT(listening->isConnected(), 10000);
    // Channel 23 is served from the peer's second server here, so the entry names server 2 and
    // that server's listening port.
    QJsonObject e = onlyNew("escuta_inicio");
    checkCommon(e, "escuta_inicio");
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), QStringLiteral("Canal 23"));
    QJsonObject d = e.value(QLatin1String("detalhe")).toObject();
    QCOMPARE(d.value(QLatin1String("canal")).toInt(), 23);
    QCOMPARE(d.value(QLatin1String("servidor")).toInt(), 2);
    QCOMPARE(d.value(QLatin1String("endereco")).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(d.value(QLatin1String("porta")).toInt(), int(m_sim.listenPort(2)));
    QCOMPARE(e.value(QLatin1String("resultado")).toString(), QStringLiteral("ok"));

    // The stop, once the status poll has seen the listening start.
    QTRY_VERIFY_WITH_TIMEOUT(window.monitor()->monitor()->channel(23).listeningSeen, 10000);
    // The connection time set before the click is what escuta_fim reports, so its seconds come to
    // at least the 64 checked below.
    listening->setConnectionTime(0, 1, 4);
    listening->btDesconectaClick();
    // The status poll ends the listening once the server has stopped it.
    QTRY_VERIFY_WITH_TIMEOUT(!listening->isConnected(), 15000);
    e = onlyNew("escuta_fim");
    checkCommon(e, "escuta_fim");
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), QStringLiteral("Canal 23"));
    QVERIFY(e.value(QLatin1String("detalhe")).toObject().value(QLatin1String("segundos")).toInt()
            >= 64);

    // Channel 5 has no call; the spy is made before the request so requestFinished is not missed.
    QTRY_COMPARE_WITH_TIMEOUT(window.monitor()->statusText(5), QStringLiteral("Aguardando"), 10000);
    QSignalSpy finished(listening, &ListeningSection::requestFinished);
    listening->requestListen(5, window.monitor()->statusText(5));
    QVERIFY(finished.wait(10000));
    // A refused listen is still logged as escuta_inicio, with its reason after "erro: ".
    e = onlyNew("escuta_inicio");
    QCOMPARE(e.value(QLatin1String("resultado")).toString(),
             QStringLiteral("erro: Não há nenhuma ligação corrente no Canal 5"));

    // Search: "Todas Gravações" over the seed's days.
    SearchPage *page = window.archive()->searchPage();
    // The dates span the seed's days, so the search must return rows; the combo and the button are
    // reached by object name, as a user would click them.
    page->setSearchDates(QDate(2012, 5, 13), QDate(2012, 5, 16));
    page->findChild<QComboBox *>(QStringLiteral("cbSelcRelat"))->setCurrentIndex(7);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([page] { return !page->isBusy(); }, 60000));
    e = onlyNew("pesquisa");
    checkCommon(e, "pesquisa");
    d = e.value(QLatin1String("detalhe")).toObject();
    // The search type is both the entry's target and its detalhe tipo.
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), d.value(QLatin1String("tipo")).toString());
    QVERIFY(!d.value(QLatin1String("tipo")).toString().isEmpty());
    QCOMPARE(d.value(QLatin1String("data_inicial")).toString(), QStringLiteral("2012-05-13"));
    QCOMPARE(d.value(QLatin1String("data_final")).toString(), QStringLiteral("2012-05-16"));
    // registros counts the rows the model holds after the search.
    QCOMPARE(d.value(QLatin1String("registros")).toInt(), page->model()->rowCount());
    QVERIFY(page->model()->rowCount() > 0);
    QCOMPARE(e.value(QLatin1String("resultado")).toString(), QStringLiteral("ok"));

    // Play: the current row in the player (kept hidden).
    window.player()->setRunner([](TPlay2Form *) {});
    // Row 0 is made current and its id kept before the double-click, because the entry is compared
    // with that row's fields.
    page->setCurrentRow(0);
    const QString id = RecordingsModel::displayText(page->model()->value(0, QStringLiteral("id")));
    page->DBGrid6DblClick();
    e = onlyNew("reproducao");
    checkCommon(e, "reproducao");
    d = e.value(QLatin1String("detalhe")).toObject();
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), id);
    QCOMPARE(d.value(QLatin1String("id")).toString(), id);
    QCOMPARE(d.value(QLatin1String("ramal")).toString(),
             RecordingsModel::displayText(page->model()->value(0, QStringLiteral("ramal"))));
    QCOMPARE(d.value(QLatin1String("data")).toString(),
             RecordingsModel::displayText(page->model()->value(0, QStringLiteral("data"))));
    QCOMPARE(d.value(QLatin1String("hora")).toString(),
             RecordingsModel::displayText(page->model()->value(0, QStringLiteral("hora"))));
    QVERIFY(!d.value(QLatin1String("arquivo")).toString().isEmpty());
    QCOMPARE(e.value(QLatin1String("resultado")).toString(), QStringLiteral("ok"));

    // Export, TXT then CSV.
    const QString txt = m_dir.path() + QStringLiteral("/lista.txt");
    // The chooser takes the place of the file dialog; the entries' formato follows its second
    // member, false giving txt here and true giving csv below.
    page->setExportChooser([&](QWidget *) { return ExportTarget { txt, false }; });
    page->Button10Click();
    e = onlyNew("exportacao");
    checkCommon(e, "exportacao");
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), txt);
    d = e.value(QLatin1String("detalhe")).toObject();
    QCOMPARE(d.value(QLatin1String("formato")).toString(), QStringLiteral("txt"));
    QCOMPARE(d.value(QLatin1String("arquivo")).toString(), txt);
    QCOMPARE(d.value(QLatin1String("registros")).toInt(), page->model()->rowCount());
    QVERIFY(QFile::exists(txt));
    // A folder that does not exist makes the CSV write fail; exactly one message must appear, and
    // the entry's result is that message after "erro: ".
    const QString csv = m_dir.path() + QStringLiteral("/no-such-folder/lista.csv");
    page->setExportChooser([&](QWidget *) { return ExportTarget { csv, true }; });
    m_messages.clear();
    page->Button10Click();
    e = onlyNew("exportacao");
    QCOMPARE(
        e.value(QLatin1String("detalhe")).toObject().value(QLatin1String("formato")).toString(),
        QStringLiteral("csv"));
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(e.value(QLatin1String("resultado")).toString(),
             QStringLiteral("erro: ") + m_messages.first());

    // Repair: a recording file whose header lies about its size.
    const QString wave = recordings + QStringLiteral("/r.wav");
    {
        // The file is closed at the end of this block, before any row points at it.
        QFile f(wave);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(WaveBuilder::riff(WaveBuilder::chunk("fmt ", WaveBuilder::fmt(6, 1, 8000, 8))
                                  + WaveBuilder::chunk("data", WaveBuilder::alawOfSize(800), 10)));
    }
    QSqlDatabase check = DbFixture::addConnection(QStringLiteral("check"), kDb);
    QVERIFY2(check.open(), qPrintable(check.lastError().text()));
    QSqlQuery q(check);
    // Points the row at the new file; the search that follows reloads the model, so the repair
    // sees the new path.
    QVERIFY(q.exec(QStringLiteral("UPDATE registro SET path='%1' WHERE id=%2").arg(wave, id)));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([page] { return !page->isBusy(); }, 60000));
    AccessLog::installed()->flush(10000);
    // That search writes a pesquisa entry of its own, consumed here so that the next onlyNew sees
    // only the repair.
    QVERIFY(newEntries().size() == 1); // that search
    page->setCurrentRow(0);
    m_messages.clear();
    page->Button6Click();
    // The repair runs off the window's thread; its message tells it is over.
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.isEmpty(), 20000);
    e = onlyNew("reparo");
    checkCommon(e, "reparo");
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), wave);
    QCOMPARE(e.value(QLatin1String("detalhe")).toObject().value(QLatin1String("id")).toString(),
             id);
    // Exactly one message, the repair's success text, which is also what ends the wait above.
    QCOMPARE(m_messages,
             QStringList { QStringLiteral("Arquivo corrigido, tente executa-lo novamente.") });
    QCOMPARE(e.value(QLatin1String("resultado")).toString(), QStringLiteral("ok"));

    // Comment.
    const QString before = page->model()->value(0, QStringLiteral("obs")).toString();
    const QString comment = QStringLiteral("Cliente pediu retorno às 15h");
    page->findChild<QPlainTextEdit *>(QStringLiteral("MComent"))->setPlainText(comment);
    page->Button2Click();
    QVERIFY(QTest::qWaitFor([page] { return !page->isBusy(); }, 60000));
    e = onlyNew("comentario");
    checkCommon(e, "comentario");
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), id);
    d = e.value(QLatin1String("detalhe")).toObject();
    QCOMPARE(d.value(QLatin1String("tamanho_antes")).toInt(), int(before.size()));
    QCOMPARE(d.value(QLatin1String("tamanho_depois")).toInt(), int(comment.size()));
    // The entry keeps only the lengths and the SHA-256 of the UTF-8 text, in hex.
    QCOMPARE(d.value(QLatin1String("sha256")).toString().toLatin1(),
             QCryptographicHash::hash(comment.toUtf8(), QCryptographicHash::Sha256).toHex());
    // The comment's own words must not appear anywhere in the serialized entry.
    QVERIFY(!QJsonDocument(e).toJson().contains(comment.toUtf8()));
    QCOMPARE(e.value(QLatin1String("resultado")).toString(), QStringLiteral("ok"));

    // The chat's "Salvar".
    ChatPanel *chat = window.chat()->chatPanel();
    // The transcript needs a line, so there is something to save.
    chat->transcript()->append({ QStringLiteral("Agente: olá") });
    const QString saved = m_dir.path() + QStringLiteral("/conversa");
    // The asker returns a name without an extension; both the saved file and the entry's target
    // get .txt added.
    chat->setSaveAsker([&](QWidget *) { return saved; });
    chat->btSaveClick();
    e = onlyNew("conversa_salva");
    checkCommon(e, "conversa_salva");
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), saved + QStringLiteral(".txt"));
    QCOMPARE(e.value(QLatin1String("resultado")).toString(), QStringLiteral("ok"));
    QVERIFY(QFile::exists(saved + QStringLiteral(".txt")));

    // A settings editor: its value name when the editing ends; nothing of
    // the password's editor.
    QLineEdit *edtURL = window.settingsPage()->editor(QStringLiteral("edtURL"));
    // Two changes, the second putting back the earlier address; typing makes no entry, only
    // editingFinished does.
    edtURL->setText(QStringLiteral("127.0.0.9"));
    edtURL->setText(QStringLiteral("127.0.0.1"));
    QVERIFY(log->flush(10000));
    QCOMPARE(newEntries().size(), 0); // still editing
    Q_EMIT edtURL->editingFinished();
    e = onlyNew("configuracao");
    checkCommon(e, "configuracao");
    // The target is the settings value name the editor stands for, and no part of the address may
    // appear in the entry.
    QCOMPARE(e.value(QLatin1String("alvo")).toString(), QStringLiteral("IPServidor"));
    QVERIFY(!QJsonDocument(e).toJson().contains("127.0.0"));
    QLineEdit *edSenhaBD = window.settingsPage()->editor(QStringLiteral("edSenhaBD"));
    // The password editor makes no entry at all, even on editingFinished, so the secret cannot
    // reach the log this way.
    edSenhaBD->setText(kSecret + QStringLiteral("x"));
    edSenhaBD->setText(kSecret);
    Q_EMIT edSenhaBD->editingFinished();
    QVERIFY(log->flush(10000));
    QCOMPARE(newEntries().size(), 0);

    // The viewer from btAcessos: newest first, the chain intact.
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("btAcessos")), Qt::LeftButton);
    AccessLogWindow *viewer = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmAcessos"))
            viewer = qobject_cast<AccessLogWindow *>(w);
    }
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Registro de acessos"));
    auto *chain = viewer->findChild<QLabel *>(QStringLiteral("lbAcessosCadeia"));
    // The chain check ends after the window opens, hence the wait on the label's text.
    QTRY_COMPARE_WITH_TIMEOUT(chain->text(), QStringLiteral("Registro íntegro"), 10000);
    QStringList listed;
    for (int r = 0; r < viewer->model()->rowCount(); ++r)
        listed << viewer->model()->entry(r).acao;
    // Newest first puts the settings entry, the last one written, at the top.
    QCOMPARE(listed.first(), QStringLiteral("configuracao"));
    for (const char *a : { "escuta_inicio", "escuta_fim", "pesquisa", "reproducao", "exportacao",
                           "reparo", "comentario", "conversa_salva" })
        QVERIFY2(listed.contains(QLatin1String(a)), a);

    // The database copy: every local entry, once, and the table agrees.
    QSqlQuery count(check);
    // The copy into vorlan_acessos runs in the background; the wait ends when the table holds
    // exactly m_seen rows with m_seen distinct ids, that is, each local entry once.
    QTRY_VERIFY_WITH_TIMEOUT(count.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT id) "
                                                       "FROM vorlan_acessos"))
                                 && count.next() && count.value(0).toInt() == int(m_seen)
                                 && count.value(1).toInt() == int(m_seen),
                             30000);
    QCOMPARE(window.accessLog()->copy()->state(), AccessDbCopy::State::On);
    // The spy is made before refresh so the comparison's signal is not missed; the database label
    // must then report agreement.
    QSignalSpy compared(viewer, &AccessLogWindow::compared);
    viewer->refresh();
    QVERIFY(compared.wait(30000));
    auto *database = viewer->findChild<QLabel *>(QStringLiteral("lbAcessosBanco"));
    QVERIFY2(database->text().contains(QStringLiteral("confere")), qPrintable(database->text()));

    // The password: in no file of the folder, in no row of the table.
    for (const QString &name : QDir(m_folder).entryList(QDir::Files)) {
        QFile f(m_folder + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains(kSecret.toUtf8()), qPrintable(name));
    }
    QSqlQuery rows(check);
    QVERIFY(rows.exec(QStringLiteral("SELECT * FROM vorlan_acessos")));
    while (rows.next()) {
        // The first ten columns of each copied row are read as text.
        for (int c = 0; c < 10; ++c)
            QVERIFY(!rows.value(c).toString().contains(kSecret));
    }

    // One line changed with an editor: the viewer flags it.
    const QString month
        = m_folder + QLatin1Char('/') + AccessLog::fileNameFor(QDate::currentDate());
    QFile f(month);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray content = f.readAll();
    f.close();
    QVERIFY(content.contains("\"alvo\":\"Canal 23\""));
    // replace changes every occurrence, both listening entries, and leaves the line count as it
    // was, so only the chain's hashes can show the edit.
    content.replace("\"alvo\":\"Canal 23\"", "\"alvo\":\"Canal 24\"");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    // The spy is made before refresh; the label must then name the edited month's file.
    QSignalSpy scanned(viewer, &AccessLogWindow::scanned);
    viewer->refresh();
    QVERIFY(scanned.wait(10000));
    QVERIFY2(
        chain->text().startsWith(QStringLiteral("Registro alterado ou incompleto a partir de ")),
        qPrintable(chain->text()));
    QVERIFY(chain->text().contains(AccessLog::fileNameFor(QDate::currentDate())));
    viewer->close();
    check.close();
}

// QTEST_MAIN creates a QApplication, which the window and its widgets need.
QTEST_MAIN(TestAccessHooks)
#include "tst_accesshooks.moc"
