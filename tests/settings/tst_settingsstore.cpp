/*
 * Tests SettingsStore against real INI files in a temporary folder. Each test function and data
 * row gets its own user-store path through setLocationOverride, plus its own two folders listed in
 * XDG_CONFIG_DIRS for administrator files. Reads fall back from the user's store to each
 * administrator file in folder order, while writes only ever touch the user's store. The tests
 * also cover where the store lives, its owner-only permissions, names that ignore case, exact text
 * round trips and the errors of each failing path.
 */
#include "FileFault.h"
#include "core/VorlanError.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>

class TstSettingsStore : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so every path below stays valid across test functions.
    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_systemFolders; // the administrator's, as XDG_CONFIG_DIRS

    static void writeFile(const QString &path, const QByteArray &content)
    {
        // Parent folders are created first, because the administrator folders do not exist until a
        // test writes into them.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // In a helper, QVERIFY only returns from the helper. A failed open marks the test failed,
        // but the caller keeps running.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    void writeRaw(const QByteArray &content) { writeFile(m_path, content); }

    QString systemFile(int n) const
    {
        // n is 0 or 1, one for each folder that init puts in XDG_CONFIG_DIRS.
        return m_systemFolders.at(n) + QStringLiteral("/VorlanNH/config.ini");
    }

    static QByteArray contentOf(const QString &path)
    {
        QFile f(path);
        // An unreadable or absent file gives an empty array, so a missing file and an empty one
        // compare the same.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        // The function name and data tag make the path unique per row, so rows of one test never
        // share a store.
        m_path = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction())
                                + QString::fromLatin1(QTest::currentDataTag())
                                + QStringLiteral("/config.ini"));
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, m_path);
        // An empty override clears the path of the override key. As defaultLocationFromEnvironment
        // shows for the main key, an empty override means the default location.
        SettingsStore::setLocationOverride(SettingsStore::Key::DbOverride, QString());
        const QString base = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction())
                                            + QString::fromLatin1(QTest::currentDataTag()));
        m_systemFolders = { base + QStringLiteral("/xdg1"), base + QStringLiteral("/xdg2") };
        // The folders are joined with colons, the separator the XDG variable uses.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_systemFolders.join(QLatin1Char(':'))));
    }

    void defaultLocationFromEnvironment()
    {
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, QString());
        // With no override, the environment variable names the store file.
        qputenv("VORLAN_SETTINGS", "/tmp/somewhere/vorlan.ini");
        QCOMPARE(SettingsStore().location(), QStringLiteral("/tmp/somewhere/vorlan.ini"));
        qunsetenv("VORLAN_SETTINGS");
        // Without the variable, the default path ends in the program's folder and file name.
        QVERIFY(SettingsStore().location().endsWith(QStringLiteral("/VorlanNH/config.ini")));
    }

    void createdOwnerOnlyAndAbsentReadsEmpty()
    {
        const SettingsStore store;
        // An absent store reads as empty, with no error.
        QVERIFY(!store.keyExists());
        QCOMPARE(store.read(QStringLiteral("IPServidor")), QString());
        store.createKey();
        QVERIFY(store.keyExists());
        const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QFile::permissions(m_path).testFlag(QFile::ReadOwner));
        // The created file may be read by its owner, and group and others get no permission bits
        // at all.
        QCOMPARE(QFile::permissions(m_path) & others, QFileDevice::Permissions());
        store.write(QStringLiteral("SenhaBD"), QStringLiteral("segredo"));
        // A later write must not widen the permissions for group or others.
        QCOMPARE(QFile::permissions(m_path) & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
    }

    void namesIgnoreCase()
    {
        writeRaw("[General]\nipLocal=10.0.0.5\n");
        const SettingsStore store;
        // The file spells the name ipLocal, and a lookup in any case finds it.
        QCOMPARE(store.read(QStringLiteral("IPLocal")), QStringLiteral("10.0.0.5"));
        store.write(QStringLiteral("IPLOCAL"), QStringLiteral("10.0.0.6"));
        QCOMPARE(store.read(QStringLiteral("iplocal")), QStringLiteral("10.0.0.6"));
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        // The write replaces the value under the name already in the file instead of adding a
        // second entry in the new spelling.
        QVERIFY(content.contains("ipLocal=10.0.0.6")); // the stored spelling is kept
        QVERIFY(!content.contains("IPLOCAL"));
    }

    void textsSurviveExactly()
    {
        const SettingsStore store;
        // Commas, semicolons, quotes, an equals sign, a backslash, an accented letter and trailing
        // spaces must all come back unchanged.
        const QString tricky = QStringLiteral("a,b; \"c\" =d\\e Não  ");
        store.write(QStringLiteral("UsuarioClient"), tricky);
        QCOMPARE(store.read(QStringLiteral("UsuarioClient")), tricky);
        // A value made only of spaces and colons also comes back unchanged.
        store.write(QStringLiteral("TempoMax"), QStringLiteral("  :  :  "));
        QCOMPARE(store.read(QStringLiteral("TempoMax")), QStringLiteral("  :  :  "));
    }

    void nonTextValueIsAnError()
    {
        // @ByteArray(...) is how QSettings writes byte arrays, so the value reads back as
        // something other than text.
        writeRaw("[General]\nPortaBD=@ByteArray(3306)\n");
        try {
            SettingsStore().read(QStringLiteral("PortaBD"));
            // Reached only when read returns normally, which fails the test.
            QFAIL("no error");
        } catch (const VorlanError &e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid data type for 'PortaBD'"));
        }
    }

    void writeWithoutCreatingFailsOnMissingKey()
    {
        try {
            // The third argument false forbids creating the key, so a missing store file is an
            // error.
            SettingsStore().write(QStringLiteral("HostBD"), QStringLiteral("db"), false);
            QFAIL("no error");
        } catch (const VorlanError &e) {
            QCOMPARE(e.message(), QStringLiteral("Failed to set data for 'HostBD'"));
        }
        // The failed write leaves no file behind.
        QVERIFY(!QFile::exists(m_path));
    }

    void unwritableStoreReportsFailure()
    {
        SettingsStore().write(QStringLiteral("IPLocal"), QStringLiteral("x"));
        // The owner may only read, so a write by anyone but root fails.
        QFile::setPermissions(m_path, QFile::ReadOwner);
        // Root writes a file whatever its permissions say; a read-only
        // mount refuses root too.
        std::optional<FileFault::ReadOnlyBind> readOnly;
        if (geteuid() == 0) {
            readOnly.emplace(m_path);
            QVERIFY2(readOnly->ok(), "as root, a read-only store needs a read-only bind mount");
        }
        QVERIFY_THROWS_EXCEPTION(
            VorlanError, SettingsStore().write(QStringLiteral("IPLocal"), QStringLiteral("y")));
        // The bind object is destroyed before the read, so the read sees the file as it was left.
        readOnly.reset();
        // The failed write did not change the stored value.
        QCOMPARE(SettingsStore().read(QStringLiteral("IPLocal")), QStringLiteral("x"));
    }

    void unwritableFolderReportsFailure()
    {
        // A store path below a plain file cannot be created by anybody, root included.
        writeRaw("not a folder");
        SettingsStore::setLocationOverride(SettingsStore::Key::Main,
                                           m_path + QStringLiteral("/x.ini"));
        // The folder for the store cannot be made, so the write throws instead of failing
        // silently.
        QVERIFY_THROWS_EXCEPTION(
            VorlanError, SettingsStore().write(QStringLiteral("IPLocal"), QStringLiteral("y")));
    }

    void numberValue()
    {
        SettingsStore().writeNumber(QStringLiteral("idCanal"), 39);
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The number is stored as its plain digits.
        QVERIFY(f.readAll().contains("idCanal=39"));
    }

    void systemLocationsFollowXdg()
    {
        // One file per XDG folder, in the order the variable lists them.
        QCOMPARE(SettingsStore::systemLocations(), (QStringList { systemFile(0), systemFile(1) }));
        QVERIFY(SettingsStore::existingSystemLocation().isEmpty());
        writeFile(systemFile(1), "[General]\n");
        // Only the second folder's file exists, so it is the one returned.
        QCOMPARE(SettingsStore::existingSystemLocation(), systemFile(1));
        qunsetenv("XDG_CONFIG_DIRS");
        // With the variable unset, the single default folder /etc/xdg is used, as the XDG standard
        // prescribes.
        QCOMPARE(SettingsStore::systemLocations(),
                 QStringList { QStringLiteral("/etc/xdg/VorlanNH/config.ini") });
    }

    // The user's store, then each administrator's file in XDG_CONFIG_DIRS order.
    void systemFallback_data()
    {
        QTest::addColumn<QByteArray>("user"); // empty: no user store at all
        QTest::addColumn<QByteArray>("system1");
        QTest::addColumn<QByteArray>("system2");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QByteArray none;
        QTest::newRow("only the administrator's")
            << none << QByteArray("[General]\nHostBD=db.example\n") << none
            << QStringLiteral("HostBD") << QStringLiteral("db.example");
        QTest::newRow("user store lacks the value")
            << QByteArray("[General]\nIPLocal=10.0.0.5\n")
            << QByteArray("[General]\nHostBD=db.example\n") << none << QStringLiteral("HostBD")
            << QStringLiteral("db.example");
        QTest::newRow("user's value wins") << QByteArray("[General]\nHostBD=mine\n")
                                           << QByteArray("[General]\nHostBD=db.example\n") << none
                                           << QStringLiteral("HostBD") << QStringLiteral("mine");
        // An empty value in the user's store still counts as set and hides the administrator's
        // value.
        QTest::newRow("user's empty value wins")
            << QByteArray("[General]\nHostBD=\n") << QByteArray("[General]\nHostBD=db.example\n")
            << none << QStringLiteral("HostBD") << QString();
        QTest::newRow("case ignored in the administrator's")
            << none << QByteArray("[General]\nHOSTBD=db.example\n") << none
            << QStringLiteral("HostBD") << QStringLiteral("db.example");
        QTest::newRow("user's other spelling wins")
            << QByteArray("[General]\nhostbd=mine\n")
            << QByteArray("[General]\nHostBD=db.example\n") << none << QStringLiteral("HostBD")
            << QStringLiteral("mine");
        // Both folders hold the value, and the first listed wins, whatever the case of the name.
        QTest::newRow("first folder wins") << none << QByteArray("[General]\nhostBD=first\n")
                                           << QByteArray("[General]\nHostBD=second\n")
                                           << QStringLiteral("HostBD") << QStringLiteral("first");
        // The name is looked up in lower case and found only in the second folder.
        QTest::newRow("second folder fills in")
            << none << QByteArray("[General]\nIPLocal=x\n")
            << QByteArray("[General]\nHostBD=second\n") << QStringLiteral("hostbd")
            << QStringLiteral("second");
        QTest::newRow("absent everywhere")
            << QByteArray("[General]\nIPLocal=x\n") << QByteArray("[General]\nIPLocal=y\n") << none
            << QStringLiteral("HostBD") << QString();
    }

    void systemFallback()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system1);
        QFETCH(QByteArray, system2);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // An empty column leaves that file unwritten, so the row tests a store that is absent.
        if (!user.isEmpty())
            writeRaw(user);
        if (!system1.isEmpty())
            writeFile(systemFile(0), system1);
        if (!system2.isEmpty())
            writeFile(systemFile(1), system2);
        const SettingsStore store;
        QCOMPARE(store.read(name), expected);
        // Only the user's file makes the key exist. Administrator files never count.
        QCOMPARE(store.keyExists(), !user.isEmpty());
        // holds looks only at the user's file. In the row "user store lacks the value", HostBD
        // reads db.example from the administrator's file, yet holds is false.
        QCOMPARE(store.holds(name), user.toLower().contains(name.toLower().toLatin1() + '='));
    }

    void writesGoToTheUserStore()
    {
        const QByteArray provided = "[General]\nHostBD=db.example\nIPLocal=10.0.0.1\n";
        writeFile(systemFile(0), provided);
        QFile::setPermissions(systemFile(0),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                  | QFile::ReadOther);
        const SettingsStore store;
        // The user's store lacks the name, so the write adds it in the spelling given.
        store.write(QStringLiteral("iplocal"), QStringLiteral("10.0.0.2"));
        QCOMPARE(store.read(QStringLiteral("IPLocal")), QStringLiteral("10.0.0.2"));
        QCOMPARE(store.read(QStringLiteral("HostBD")), QStringLiteral("db.example"));
        // The administrator's file is left byte for byte as it was.
        QCOMPARE(contentOf(systemFile(0)), provided);
        QVERIFY(contentOf(m_path).contains("iplocal=10.0.0.2"));
        // Only the written value lands in the user's store, and the values read from the
        // administrator's file are not copied in.
        QVERIFY(!contentOf(m_path).contains("HostBD"));
        // The user's store the write created is its owner's alone, whatever
        // the administrator's file allows.
        QCOMPARE(QFile::permissions(m_path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    void administratorsValueIsNotCopied()
    {
        // Start-up stores every loaded value again; the administrator's stay
        // his, so that his later changes still count.
        writeFile(systemFile(0), "[General]\nHostBD=db.example\n");
        const SettingsStore store;
        // Writing the administrator's own value needs no key. Unlike the missing-key write above,
        // this one does not throw and creates nothing.
        store.write(QStringLiteral("hostbd"), QStringLiteral("db.example"), false);
        QVERIFY(!store.keyExists());
        store.createKey();
        // Even with the key present, a value equal to the administrator's is not stored.
        store.write(QStringLiteral("HostBD"), QStringLiteral("db.example"));
        QVERIFY(!store.holds(QStringLiteral("HostBD")));
        writeFile(systemFile(0), "[General]\nHostBD=db2.example\n");
        // The value still comes from the administrator's file, so his later change is seen.
        QCOMPARE(store.read(QStringLiteral("HostBD")), QStringLiteral("db2.example"));
        // A value of the user's own is stored, and from then on every write.
        store.write(QStringLiteral("HostBD"), QStringLiteral("mine"));
        // Once the user's own value is stored, later writes keep being stored even when they equal
        // the administrator's value.
        store.write(QStringLiteral("HostBD"), QStringLiteral("db2.example"));
        QVERIFY(store.holds(QStringLiteral("HostBD")));
        writeFile(systemFile(0), "[General]\nHostBD=db3.example\n");
        // The user's stored value now hides the administrator's change.
        QCOMPARE(store.read(QStringLiteral("HostBD")), QStringLiteral("db2.example"));
    }

    void groupReadableSystemFileIsRead()
    {
        writeFile(systemFile(0), "[General]\nSenhaBD=s3\n");
        // The file is readable by owner and group only, and the store still reads it.
        QVERIFY(QFile::setPermissions(systemFile(0),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QCOMPARE(SettingsStore().read(QStringLiteral("SenhaBD")), QStringLiteral("s3"));
    }

    void systemPathThatIsNoFileIsIgnored()
    {
        // A FIFO would block the read for ever, a folder holds no values.
        QDir().mkpath(QFileInfo(systemFile(0)).absolutePath());
        // mkfifo returns 0 on success. The FIFO stands where the first administrator file would
        // be.
        QCOMPARE(::mkfifo(QFile::encodeName(systemFile(0)).constData(), 0644), 0);
        // A folder takes the path of the second file.
        QDir().mkpath(systemFile(1));
        // Neither path counts as an existing administrator file.
        QVERIFY(SettingsStore::existingSystemLocation().isEmpty());
        QCOMPARE(SettingsStore().read(QStringLiteral("HostBD")), QString());
    }

    void environmentStoreStillFallsBack()
    {
        SettingsStore::setLocationOverride(SettingsStore::Key::Main, QString());
        const QString userFile = m_dir.filePath(QStringLiteral("fromEnv/vorlan.ini"));
        writeFile(userFile, "[General]\nHostBD=mine\n");
        writeFile(systemFile(0), "[General]\nHostBD=db.example\nNomeBanco=vorlan\n");
        qputenv("VORLAN_SETTINGS", QFile::encodeName(userFile));
        const SettingsStore store;
        const QString host = store.read(QStringLiteral("HostBD"));
        const QString database = store.read(QStringLiteral("NomeBanco"));
        // The variable is unset before the comparisons, so a failed QCOMPARE cannot leave it set
        // for later tests.
        qunsetenv("VORLAN_SETTINGS");
        // The store named by the variable answers first, and the administrator's file fills the
        // value it lacks.
        QCOMPARE(host, QStringLiteral("mine"));
        QCOMPARE(database, QStringLiteral("vorlan"));
    }

    void databaseKeyByVersionClass()
    {
        // Version class 5 selects the override key, while classes 4 and 0 select the main key.
        QCOMPARE(SettingsStore::databaseKey(5), SettingsStore::Key::DbOverride);
        QCOMPARE(SettingsStore::databaseKey(4), SettingsStore::Key::Main);
        QCOMPARE(SettingsStore::databaseKey(0), SettingsStore::Key::Main);
    }
};

QTEST_GUILESS_MAIN(TstSettingsStore)
#include "tst_settingsstore.moc"
