// Text that comes from outside (status replies, chat datagrams, settings and
// database rows) reaches the screen as the characters it holds: never read
// as markup, so an <img> in it loads nothing and a tag or entity shows as
// typed. The whole main window is started from its settings against fake
// recorders and a database of the archive tests' private server.
#include "FakeRecorder.h"
#include "app/EventLog.h"
#include "app/MainFormRemoteClient.h"
#include "archive/ArchiveSection.h"
#include "archive/Play2Form.h"
#include "archive/RecordingsModel.h"
#include "archive/SearchPage.h"
#include "chat/AlertWindow.h"
#include "chat/ChatSection.h"
#include "chat/ChatServer.h"
#include "core/ErrorReport.h"
#include "listen/ListeningSection.h"
#include "monitor/MonitorSection.h"
#include "monitor/TDM.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/DbFixture.h"
#include "tests/support/DemoStore.h"
#include "tests/support/Ports.h"
#include "tests/support/TestFiles.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using TestSupport::freePort;

namespace {

const QString kDatabase = QStringLiteral("vorlan_foreigntext");

// Small enough for a status reply, a chat datagram and a call text.
const QString kManyLess = QString(8000, QLatin1Char('<'));

struct Hostile
{
    const char *tag;
    QString text;
};

const QList<Hostile> &hostileTexts()
{
    static const QList<Hostile> texts = {
        { "image of /dev/zero", QStringLiteral("<img src=/dev/zero>") },
        { "bold tag", QStringLiteral("<b>x</b>") },
        { "entity", QStringLiteral("&amp;") },
        { "link", QStringLiteral("<a href=\"#evil\">clique aqui</a>") },
        { "8 KB of <", kManyLess },
    };
    return texts;
}

// What a widget shows, read the way a screen reader reads it. A label that
// takes its text as markup reports the rendered text ("x" for "<b>x</b>"),
// which the markup parser yields without laying anything out, so an image
// is never fetched by the check itself.
QString shown(QWidget *widget)
{
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget))
        return edit->toPlainText();
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
    if (!a)
        return QStringLiteral("<no accessible interface>");
    return qobject_cast<QLineEdit *>(widget) ? a->text(QAccessible::Value)
                                             : a->text(QAccessible::Name);
}

} // namespace

class TestForeignText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void shownAsPlainText_data();
    void shownAsPlainText();

private:
    QSqlQuery setupQuery();
    void writeSettings(const QString &user, quint16 chatPort, quint16 status1, quint16 status2,
                       quint16 listen);

    QTemporaryDir m_dir;
    QStringList m_errors;
};

QSqlQuery TestForeignText::setupQuery()
{
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("setup"));
    return QSqlQuery(db);
}

void TestForeignText::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    const int port = DbFixture::port();
    QVERIFY2(port > 0, "the private database server is not running");

    // A database of our own, so that the other archive tests keep their rows;
    // its columns are wide enough for every hostile text.
    QSqlDatabase db = DbFixture::addConnection(QStringLiteral("setup"));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    const QStringList statements = DbFixture::emptyArchiveStatements(kDatabase);
    QSqlQuery q = setupQuery();
    for (const QString &s : statements)
        QVERIFY2(q.exec(s), qPrintable(q.lastError().text()));
    for (int i = 0; i < hostileTexts().size(); ++i) {
        const QString text = hostileTexts().at(i).text;
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO %1.registro (id, data_ini, hora_ini, path, "
                                         "obs, sentido) VALUES (?, '2012-05-13', '08:00:00', "
                                         "?, ?, ?)")
                              .arg(kDatabase)));
        q.addBindValue(i + 1);
        q.addBindValue(QStringLiteral("D:\\Gravacoes\\2012\\05\\13\\") + text);
        q.addBindValue(text);
        q.addBindValue(text);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO %1.integra (id_reg, ramal, duracao, numero, "
                                         "bilhete) VALUES (?, ?, ?, ?, ?)")
                              .arg(kDatabase)));
        q.addBindValue(i + 1);
        for (int k = 0; k < 4; ++k)
            q.addBindValue(text);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

void TestForeignText::cleanupTestCase()
{
    if (QSqlDatabase::contains(QStringLiteral("setup"))) {
        setupQuery().exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(kDatabase));
        QSqlDatabase::database(QStringLiteral("setup")).close();
    }
}

void TestForeignText::init()
{
    SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                       TestSupport::perTestPath(m_dir, QStringLiteral(".ini")));
    m_errors.clear();
    ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
}

void TestForeignText::cleanup()
{
    ErrorReport::setPresenter({});
}

void TestForeignText::writeSettings(const QString &user, quint16 chatPort, quint16 status1,
                                    quint16 status2, quint16 listen)
{
    DemoStore()
        .set(QStringLiteral("UsuarioClient"), user)
        .set(QStringLiteral("PortaServidorChat"), QString::number(chatPort))
        .set(QStringLiteral("PortaStatus"), QString::number(status1))
        .set(QStringLiteral("PortaStatus2"), QString::number(status2))
        .set(QStringLiteral("PortaServidor"), QString::number(listen))
        .set(QStringLiteral("PortaServidor2"), QString::number(listen))
        .set(QStringLiteral("HabTempoMax"), QStringLiteral("0"))
        .set(QStringLiteral("PathGravacoes"), m_dir.path())
        .set(QStringLiteral("PortaBD"), QString::number(DbFixture::port()))
        .set(QStringLiteral("UserBD"), DbFixture::kUser)
        .set(QStringLiteral("SenhaBD"), DbFixture::kPassword)
        .set(QStringLiteral("NomeBanco"), kDatabase)
        .write();
}

void TestForeignText::shownAsPlainText_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < hostileTexts().size(); ++i)
        QTest::newRow(hostileTexts().at(i).tag) << i;
}

void TestForeignText::shownAsPlainText()
{
    QFETCH(int, index);
    const QString text = hostileTexts().at(index).text;
    const QByteArray bytes = text.toLatin1();

    FakeRecorder status1;
    FakeRecorder status2;
    FakeRecorder listen;
    // Channel 1 carries the text and the rest of server 1 is left empty, so
    // that the longest text still fits one reply; server 2 is idle.
    const QByteArray idle("|0|N\xC3O|SIM");
    status1.answer = bytes + idle + QByteArray(19, '\xA8');
    status2.answer = QByteArrayLiteral("Mesa 21") + idle;
    for (int k = 22; k <= 40; ++k)
        status2.answer += "\xA8Mesa " + QByteArray::number(k) + idle;
    listen.answer = QByteArrayLiteral("OK");
    const quint16 chatPort = freePort();
    QVERIFY(chatPort && status1.port() && status2.port() && listen.port());
    writeSettings(text, chatPort, status1.port(), status2.port(), listen.port());

    // The window stays hidden while the texts are checked: a label that took
    // its text as markup would only fetch an image when laid out or painted.
    TDM dm;
    TMainFormRemoteClient window(&dm);
    QCOMPARE(window.FormCreate(), 16);
    QTRY_VERIFY_WITH_TIMEOUT(!window.eventLog()->isHeld(), 30000);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('|'))));
    // Every path is checked before any fails the test, so that one run names
    // all the widgets that read their text as markup.
    QList<QWidget *> checked;
    QStringList misread;
    const auto expectShown = [&](QWidget *widget, const QString &expected) {
        QVERIFY2(widget, "widget not found");
        const QString got = shown(widget);
        if (got != expected)
            misread << QStringLiteral("%1 shows \"%2\"").arg(widget->objectName(), got.left(80));
        checked << widget;
    };

    // Settings: the stored user name in its editor.
    QLineEdit *edusuario = window.settingsPage()->editor(QStringLiteral("edusuario"));
    // Typed letters become capitals there, tags and entities included.
    const QString user = text.toUpper();
    QCOMPARE(edusuario->text(), user);
    expectShown(edusuario, user);

    // Status reply: the channel name on the board.
    auto *lbCanal1 = window.findChild<QLabel *>(QStringLiteral("lbCanal1"));
    QVERIFY(lbCanal1);
    QTRY_COMPARE(lbCanal1->text(), text);
    expectShown(lbCanal1, text);

    // Connection panel: the user and the server address typed on the
    // settings page (read as they stand when the connection is made).
    window.settingsPage()->editor(QStringLiteral("edtURL"))->setText(text);
    window.listening()->requestListen(1, window.monitor()->statusText(1));
    QTRY_VERIFY(window.listening()->isConnected());
    expectShown(window.findChild<QLabel *>(QStringLiteral("lbUser")), user);
    expectShown(window.findChild<QLabel *>(QStringLiteral("lbIP")), text);
    expectShown(window.findChild<QLabel *>(QStringLiteral("lbCanalConect")), QStringLiteral("1"));

    // Event log: a second double-click on row 1 quotes the user's name.
    window.listening()->requestListen(1, window.monitor()->statusText(1));
    QCOMPARE(window.eventLog()->messages().constLast(),
             user + QStringLiteral(" você já esta conectado ao 1"));
    checked << window.eventLog();

    // Chat: an agent's line, and a call-shaped text that is no call.
    QUdpSocket agent;
    const auto sendChat = [&](const QByteArray &payload) {
        QCOMPARE(agent.writeDatagram(payload, QHostAddress(QHostAddress::LocalHost), chatPort),
                 qint64(payload.size()));
    };
    auto *mChat = window.findChild<QPlainTextEdit *>(QStringLiteral("mChat"));
    QVERIFY(mChat);
    sendChat(bytes);
    sendChat(QByteArrayLiteral("CHAMADA DO Canal ") + bytes);
    const QString expectedChat = text + QStringLiteral("\nCHAMADA DO Canal ") + text;
    QTRY_COMPARE(mChat->toPlainText(), expectedChat);
    expectShown(mChat, expectedChat);
    QVERIFY(!window.chat()->alert()->isVisible());
    QVERIFY(!window.chat()->alert()->text().contains(text));

    // Database: the grid's cells and the player window's details.
    auto *page = window.archive()->searchPage();
    page->findChild<QComboBox *>(QStringLiteral("cbSelcRelat"))->setCurrentIndex(7);
    page->Button1Click();
    QVERIFY(QTest::qWaitFor([page] { return !page->isSearching(); }, 60000));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('|'))));
    RecordingsModel *model = page->model();
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->value(r, QStringLiteral("id")).toInt() == index + 1)
            row = r;
    }
    QVERIFY(row >= 0);
    page->setCurrentRow(row);
    auto *grid = page->findChild<QTableView *>(QStringLiteral("DBGrid6"));
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table && table->tableInterface());
    for (const char *column : { "Ramal", "Duração", "Número", "Bilhete", "Sentido" }) {
        int c = 0;
        while (c < model->columnCount()
               && model->headerData(c, Qt::Horizontal).toString() != QString::fromUtf8(column))
            ++c;
        QVERIFY2(c < model->columnCount(), column);
        QCOMPARE(model->data(model->index(row, c)).toString(), text);
        QAccessibleInterface *cell = table->tableInterface()->cellAt(row, c);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), text);
    }

    int players = 0;
    page->setPlayerRunner([&](TPlay2Form *form) {
        ++players;
        for (const char *name : { "lbFile", "lbOperador", "lbDuracao", "lbDirecao", "lbTelefone" })
            expectShown(form->findChild<QLabel *>(QLatin1String(name)), text);
        if (misread.isEmpty()) {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form));
            QVERIFY(!form->grab().isNull());
        }
        form->close();
    });
    const qsizetype inWindow = checked.size();
    page->DBGrid6DblClick();
    checked.resize(inWindow); // the player window is gone once closed
    QCOMPARE(players, 1);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('|'))));
    QVERIFY2(misread.isEmpty(), qPrintable(misread.join(QStringLiteral("; "))));

    // Now on screen: laid out and painted, every text still loads nothing,
    // and the window goes on polling and receiving.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int tab = 0; tab < window.pages()->count(); ++tab) {
        window.pages()->setCurrentIndex(tab);
        QVERIFY(!window.grab().isNull());
    }
    for (QWidget *widget : checked)
        QVERIFY(!widget->grab().isNull());
    const qsizetype requests = status1.received.size();
    QTRY_VERIFY(status1.received.size() > requests + 2);
    QCOMPARE(lbCanal1->text(), text);
    QCOMPARE(shown(lbCanal1), text);
}

QTEST_MAIN(TestForeignText)
#include "tst_foreigntext.moc"
