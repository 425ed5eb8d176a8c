#include "FileFault.h"
#include "app/MainFormRemoteClient.h"
#include "core/ErrorReport.h"
#include "monitor/AlarmPanel.h"
#include "monitor/ChannelMonitor.h"
#include "monitor/MonitorSection.h"
#include "monitor/StatusPoller.h"
#include "monitor/TDM.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "tests/support/DemoStore.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {
const QFile::Permissions kAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
const QFile::Permissions kReadWrite
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther;
} // namespace

// A settings store that refuses writes: every refused write is shown, the
// store and its folder stay as they were, the editor keeps what was typed,
// and the program goes on (start-up included) and stores again once the
// store can be written.
class TestSettingsFaults final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void editorWriteFault_data();
    void editorWriteFault();
    void startUpWithReadOnlyStore();
    void alarmControlWriteFault_data();
    void alarmControlWriteFault();
    void startUpEndsAtAlarmEditor_data();
    void startUpEndsAtAlarmEditor();

private:
    enum class Applied { Yes, Impossible, Failed };
    // Makes the store refuse writes.
    Applied applyFault(const QString &fault);
    QStringList entries() const;

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_store;
    QStringList m_errors;
    std::optional<FileFault::Unprivileged> m_user;
};

void TestSettingsFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::setPermissions(m_dir.path(), kAll));
}

void TestSettingsFaults::init()
{
    m_folder = m_dir.filePath(QStringLiteral("VorlanNH"));
    m_store = m_folder + QStringLiteral("/config.ini");
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(QFile::setPermissions(m_folder, kAll));
    SettingsStore::setLocationOverride(SettingsStore::Key::Main, m_store);
    m_errors.clear();
    ErrorReport::setPresenter([this](const QString &m) { m_errors << m; });
}

void TestSettingsFaults::cleanup()
{
    m_user.reset();
    FileFault::setImmutable(m_store, false);
    FileFault::setImmutable(m_folder, false);
    QFile::setPermissions(m_folder, kAll);
    if (QFileInfo(m_store).isDir())
        QDir(m_store).removeRecursively();
    QFile::setPermissions(m_store, kReadWrite);
    QFile::remove(m_store);
    QDir(m_folder).removeRecursively();
    QFile::remove(m_folder);
    SettingsStore::setLocationOverride(SettingsStore::Key::Main, {});
    ErrorReport::setPresenter({});
}

QStringList TestSettingsFaults::entries() const
{
    return QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                    | QDir::System);
}

TestSettingsFaults::Applied TestSettingsFaults::applyFault(const QString &fault)
{
    const auto done = [](bool ok) {
        return ok ? Applied::Yes : Applied::Failed;
    };
    const auto immutable = [](const QString &path) {
        return FileFault::setImmutable(path, true) ? Applied::Yes : Applied::Impossible;
    };
    if (fault == QLatin1String("read-only store")) {
        if (!QFile::setPermissions(m_store, QFile::ReadOwner | QFile::ReadOther))
            return Applied::Failed;
        m_user.emplace();
        return done(m_user->ok());
    }
    if (fault == QLatin1String("read-only folder")) {
        if (!QFile::setPermissions(m_folder, kAll & ~(QFile::WriteOwner | QFile::WriteOther)))
            return Applied::Failed;
        m_user.emplace();
        return done(m_user->ok());
    }
    if (fault == QLatin1String("immutable store"))
        return immutable(m_store);
    if (fault == QLatin1String("immutable folder"))
        return immutable(m_folder);
    if (fault == QLatin1String("folder in place of the store"))
        return done(QFile::remove(m_store) && QDir().mkpath(m_store));
    if (fault == QLatin1String("store below a file")) {
        QFile blocker(m_folder);
        return done(QDir(m_folder).removeRecursively() && blocker.open(QIODevice::WriteOnly));
    }
    return Applied::Failed;
}

void TestSettingsFaults::editorWriteFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    const QString failedToSet = QStringLiteral("Failed to set data for 'IPServidor'");
    for (const char *fault : { "read-only store", "read-only folder", "immutable store",
                               "immutable folder", "folder in place of the store" })
        QTest::newRow(fault) << QString::fromLatin1(fault) << failedToSet;
    QTest::newRow("store below a file")
        << QStringLiteral("store below a file") << QStringLiteral("Failed to create key %1");
}

void TestSettingsFaults::editorWriteFault()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    SettingsStore().write(QStringLiteral("IPServidor"), QStringLiteral("10.0.0.1"));
    QVERIFY(QFile::setPermissions(m_store, kReadWrite));
    QFile stored(m_store);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();
    SettingsPage page;
    QLineEdit *edtURL = page.editor(QStringLiteral("edtURL"));
    const Applied applied = applyFault(fault);
    if (applied == Applied::Impossible)
        QSKIP("the immutable flag needs root and a file system that keeps it");
    QVERIFY(applied == Applied::Yes);
    const QStringList folderBefore = entries();

    QTest::keyClicks(edtURL, QStringLiteral("19"));
    m_user.reset();

    // One box per refused keystroke; the editor keeps the text.
    const QString shown = error.contains(QLatin1String("%1")) ? error.arg(m_store) : error;
    QCOMPARE(m_errors, QStringList({ shown, shown }));
    QCOMPARE(edtURL->text(), QStringLiteral("19"));
    QCOMPARE(entries(), folderBefore); // no half-written file left beside it
    if (QFileInfo(m_store).isFile()) {
        FileFault::setImmutable(m_store, false);
        QVERIFY(QFile::setPermissions(m_store, kReadWrite));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), before);
        stored.close();
    }

    // The program goes on: once the store can be written again (a fresh
    // one), the next change stores the editor's whole text.
    cleanup();
    init();
    QTest::keyClicks(edtURL, QStringLiteral("2"));
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(SettingsStore().read(QStringLiteral("IPServidor")), QStringLiteral("192"));
}

void TestSettingsFaults::startUpWithReadOnlyStore()
{
    // The recorder's and the chat's values, with a free chat port.
    const DemoStore demo;
    QVERIFY(demo.value(QStringLiteral("PortaServidorChat")) != QLatin1String("0"));
    demo.write(7);
    std::optional<FileFault::ReadOnlyBind> readOnly;
    if (!FileFault::setImmutable(m_store, true)) {
        QVERIFY(QFile::setPermissions(m_store, QFile::ReadOwner | QFile::ReadOther));
        // Root writes a file whatever its permissions say; a read-only
        // mount refuses root too.
        if (::geteuid() == 0) {
            readOnly.emplace(m_store);
            QVERIFY2(readOnly->ok(),
                     "as root, a read-only store needs the immutable flag or a bind mount");
        }
    }

    TDM dm;
    TMainFormRemoteClient window(&dm);
    const int endStep = window.FormCreate();
    // The first editor loaded cannot store its value: the sequence ends at
    // the settings step with the refusal shown, and the window runs on.
    QCOMPARE(endStep, 7);
    QCOMPARE(m_errors, QStringList { QStringLiteral("Failed to set data for 'IPServidor'") });
    QCOMPARE(window.settingsPage()->editor(QStringLiteral("edtURL"))->text(),
             QStringLiteral("127.0.0.1"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The status poll started before the settings step goes on.
    QSignalSpy polled(window.monitor()->poller(1), &StatusPoller::exchangeFinished);
    QVERIFY(polled.wait(2000));
    m_errors.clear();
    QTest::keyClicks(window.settingsPage()->editor(QStringLiteral("edusuario")),
                     QStringLiteral("X"));
    QCOMPARE(m_errors, QStringList { QStringLiteral("Failed to set data for 'UsuarioClient'") });
}

void TestSettingsFaults::alarmControlWriteFault_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::newRow("cbHabTempoMax")
        << QStringLiteral("cbHabTempoMax") << QStringLiteral("HabTempoMax");
    QTest::newRow("cbHabTempoOcioso")
        << QStringLiteral("cbHabTempoOcioso") << QStringLiteral("HabTempoOcioso");
    QTest::newRow("edTempoMax") << QStringLiteral("edTempoMax") << QStringLiteral("TempoMax");
    QTest::newRow("edTempoOcioso")
        << QStringLiteral("edTempoOcioso") << QStringLiteral("TempoOcioso");
}

// A refused store ends the alarm control's handler: the refusal is shown,
// and there is no log line and no change of the alarms.
void TestSettingsFaults::alarmControlWriteFault()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QWidget window;
    TDM dm;
    MonitorSection section(&dm, &window, &window);
    AlarmPanel *panel = section.alarms();
    panel->edTempoMax()->setText(QStringLiteral("00:05:00"));
    QCOMPARE(section.monitor()->maxCallTime(), 300);
    const SettingsStore store;
    const QString before = store.read(value);
    QSignalSpy log(&section, &MonitorSection::logMessage);
    QVERIFY(applyFault(QStringLiteral("read-only store")) == Applied::Yes);

    if (auto *box = window.findChild<QCheckBox *>(control)) {
        box->click();
        QVERIFY(!box->isChecked());
    } else {
        auto *edit = window.findChild<QLineEdit *>(control);
        QVERIFY(edit);
        edit->setFocus();
        edit->setCursorPosition(3);
        QTest::keyClick(edit, Qt::Key_1);
    }
    m_user.reset();

    QCOMPARE(m_errors, QStringList { QStringLiteral("Failed to set data for '%1'").arg(value) });
    QCOMPARE(log.count(), 0);
    QVERIFY(!section.monitor()->maxAlarmEnabled());
    QVERIFY(!section.monitor()->idleAlarmEnabled());
    QCOMPARE(section.monitor()->maxCallTime(), 300);
    QCOMPARE(store.read(value), before);
}

void TestSettingsFaults::startUpEndsAtAlarmEditor_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("read 20") << QStringLiteral("TempoMax");
    QTest::newRow("read 21") << QStringLiteral("TempoOcioso");
}

// A store refused while start-up loads the alarm editors ends the sequence,
// as any other refused store of the settings step does.
void TestSettingsFaults::startUpEndsAtAlarmEditor()
{
    QFETCH(QString, value);
    // The values read before the alarm editors, through TempoOcioso.
    DemoStore()
        .set(QStringLiteral("PortaServidorChat"), QStringLiteral("9"))
        .set(QStringLiteral("PathGravacoes"), QStringLiteral("/srv"))
        .write(13);
    const SettingsStore store;

    TDM dm;
    TMainFormRemoteClient window(&dm);
    // The editors loaded before already show the stored texts, so that
    // loading them stores nothing; the alarm editor under test does not.
    for (const char *editor : { "edtURL", "edusuario", "edPortaChatLocal", "edPortaStatus",
                                "edPortaStatus2", "edPortaServidor", "edPortaServidor2" })
        window.settingsPage()
            ->editor(QString::fromLatin1(editor))
            ->setText(store.read(SettingsPage::valueNameOf(QString::fromLatin1(editor))));
    AlarmPanel *alarms = window.monitor()->alarms();
    if (value == QLatin1String("TempoOcioso"))
        alarms->edTempoMax()->setText(QStringLiteral("00:05:00"));
    const int maxCallTime = window.monitor()->monitor()->maxCallTime();
    QVERIFY(m_errors.isEmpty());
    QVERIFY(applyFault(QStringLiteral("read-only store")) == Applied::Yes);

    const int endStep = window.FormCreate();
    m_user.reset();

    QCOMPARE(endStep, 7);
    QCOMPARE(m_errors, QStringList { QStringLiteral("Failed to set data for '%1'").arg(value) });
    QVERIFY(alarms->cbHabTempoMax()->isChecked()); // read 18 was done
    QCOMPARE(window.monitor()->monitor()->maxCallTime(), maxCallTime);
    // Nothing after the refused read was loaded.
    if (value == QLatin1String("TempoMax"))
        QVERIFY(alarms->edTempoOcioso()->text().isEmpty());
    else
        QCOMPARE(alarms->edTempoOcioso()->text(), QStringLiteral("2"));
    QVERIFY(window.settingsPage()->editor(QStringLiteral("edPathGrava"))->text().isEmpty());
}

QTEST_MAIN(TestSettingsFaults)
#include "tst_settingsfaults.moc"
