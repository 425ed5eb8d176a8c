/*
 * Starts the main window over settings stores laid out in a folder of each test's own: no store at
 * all, only the administrator's file found through XDG_CONFIG_DIRS, or that file plus a value in
 * the user's store. Each test builds a TDM and the window, calls FormCreate and checks the number
 * it returns, the page it shows, the event log and which files were written. init has to run
 * before every test: it points the user store and XDG_CONFIG_DIRS at the test's folder, collects
 * error reports in m_errors and answers every confirmation with yes.
 */
#include "app/EventLog.h"
#include "app/MainFormRemoteClient.h"
#include "core/ErrorReport.h"
#include "core/widgets/Confirmation.h"
#include "listen/ListeningSection.h"
#include "monitor/TDM.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/DemoStore.h"
#include "tests/support/Ports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using TestSupport::freePort;

namespace {

// A file that cannot be opened gives an empty array, so a missing file and an empty one compare
// the same here.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Start-up on a machine where the user has no store: nothing at all (a
// first run), or only the administrator's file.
class TstFirstRun : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The path SettingsStore is redirected to in init; the settings page writes the user's edits
    // there.
    QString m_userStore;
    // The administrator's file, under the etc/xdg folder that init names in XDG_CONFIG_DIRS, so
    // start-up finds it as the system-wide store.
    QString m_systemStore;
    // Every message ErrorReport would have shown; the tests compare it with an empty list to prove
    // no conversion error was reported.
    QStringList m_errors;

    // Every value start-up converts, as an administrator provides them.
    QByteArray completeStore() const { return DemoStore().ini(); }

    // Creates the folders as needed and truncates any earlier content, so the file holds exactly
    // what is given.
    void provide(const QByteArray &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(m_systemStore).absolutePath()));
        QFile f(m_systemStore);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private Q_SLOTS:
    void init()
    {
        // Named after the running test, so no test sees a store that another one wrote.
        const QString base = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        m_userStore = base + QStringLiteral("/home/VorlanNH/config.ini");
        m_systemStore = base + QStringLiteral("/etc/xdg/VorlanNH/config.ini");
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, m_userStore);
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(base + QStringLiteral("/etc/xdg")));
        m_errors.clear();
        // Reports are captured instead of shown, so a failing start-up cannot block on a dialog.
        ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
        Confirmation::setAsker([](const QString &) { return true; });
    }

    void noStoreShowsTheSettingsPage()
    {
        TDM dm;
        TMainFormRemoteClient w(&dm);
        // With no store FormCreate returns 7; with a complete store the tests below expect 16.
        QCOMPARE(w.FormCreate(), 7);
        QCOMPARE(m_errors, QStringList()); // no chain of conversion errors
        QCOMPARE(w.pages()->currentWidget(), static_cast<QWidget *>(w.settingsPage()));
        // The single message names both places a store can come from, the user's path first and
        // the administrator's second.
        QCOMPARE(w.eventLog()->messages(),
                 QStringList {
                     QStringLiteral("Nenhuma configuração encontrada: preencha a página "
                                    "\"Configurações\" (gravada em %1) e reinicie o programa, ou "
                                    "peça ao administrador o arquivo %2.")
                         .arg(m_userStore, m_systemStore) });
        w.show();

        // The page fills the user's store, the database editors included.
        QTest::keyClicks(w.settingsPage()->editor(QStringLiteral("edHostBD")),
                         QStringLiteral("db"));
        QTest::keyClicks(w.settingsPage()->editor(QStringLiteral("edtURL")),
                         QStringLiteral("10.0.0.1"));
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(SettingsStore().read(QStringLiteral("HostBD")), QStringLiteral("db"));
        QCOMPARE(SettingsStore().read(QStringLiteral("IPServidor")), QStringLiteral("10.0.0.1"));
        // ReadUser and WriteUser are masked off because they repeat the owner bits for the file's
        // own user; what remains must be exactly owner read and write, with no group or other bit.
        QCOMPARE(QFile::permissions(m_userStore) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    void administratorsStoreAloneStartsCompletely()
    {
        const QByteArray provided = completeStore();
        provide(provided);
        TDM dm;
        TMainFormRemoteClient w(&dm);
        // Free ports are set before FormCreate, so start-up binds its audio sockets there and not
        // on ports that may be taken.
        w.listening()->setAudioPorts(freePort(), freePort());
        QCOMPARE(w.FormCreate(), 16);
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(w.pages()->currentIndex(), 0);
        QCOMPARE(w.settingsPage()->editor(QStringLiteral("edtURL"))->text(),
                 QStringLiteral("127.0.0.1"));
        QCOMPARE(w.settingsPage()->editor(QStringLiteral("edSenhaBD"))->text(),
                 QStringLiteral("p"));
        // The log stays held while start-up runs, for up to 30 seconds; the first message is
        // skipped and the two after it must be the communication ones.
        QTRY_VERIFY_WITH_TIMEOUT(!w.eventLog()->isHeld(), 30000);
        QCOMPARE(
            w.eventLog()->messages().mid(1),
            (QStringList { QStringLiteral("Inicializando sistema de comunicação."),
                           QStringLiteral("Sistemas de comunicação inicializados com sucesso.") }));

        // Loading copied nothing into the user's store, so the administrator's
        // later changes still count; the user's own edits go there alone.
        QVERIFY(QFileInfo::exists(m_userStore));
        // Start-up created the user's store but left it empty, so values are still read from the
        // administrator's file.
        QCOMPARE(contentOf(m_userStore).trimmed(), QByteArray());
        QTest::keyClicks(w.settingsPage()->editor(QStringLiteral("edusuario")),
                         QStringLiteral("x"));
        QCOMPARE(m_errors, QStringList());
        // The edit lands in the user's store, and the administrator's file stays byte for byte as
        // it was provided.
        QCOMPARE(SettingsStore().read(QStringLiteral("UsuarioClient")), QStringLiteral("SUPX"));
        QCOMPARE(contentOf(m_systemStore), provided);
    }

    void userValueWinsAtStartUp()
    {
        provide(completeStore());
        QDir().mkpath(QFileInfo(m_userStore).absolutePath());
        // The key is written in lower case and the editor still shows its value, so the lookup by
        // key does not depend on case, and the user's value wins over the administrator's.
        SettingsStore().write(QStringLiteral("usuarioclient"), QStringLiteral("ANA"));
        TDM dm;
        TMainFormRemoteClient w(&dm);
        w.listening()->setAudioPorts(freePort(), freePort());
        QCOMPARE(w.FormCreate(), 16);
        QCOMPARE(w.settingsPage()->editor(QStringLiteral("edusuario"))->text(),
                 QStringLiteral("ANA"));
        QCOMPARE(w.settingsPage()->editor(QStringLiteral("edtURL"))->text(),
                 QStringLiteral("127.0.0.1"));
    }

    void windowShowsTheProgramsIcon()
    {
        TDM dm;
        TMainFormRemoteClient w(&dm);
        // The window icon must offer both a 48 and a 256 pixel image.
        const QList<QSize> sizes = w.windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(48, 48)));
        QVERIFY(sizes.contains(QSize(256, 256)));
    }
};

QTEST_MAIN(TstFirstRun)
#include "tst_firstrun.moc"
