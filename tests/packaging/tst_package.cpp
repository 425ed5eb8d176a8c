/*
 * Builds Debian packages once from the finished build tree and then inspects them with dpkg-deb.
 * initTestCase runs cpack into the temporary folder m_out and stores the dpkg architecture in
 * m_arch. Every later slot depends on both, so it must succeed first. The helper run executes a
 * tool and collects its merged output. deb derives the path each package is expected at. files and
 * field turn dpkg-deb listings and control fields into sets and strings the slots compare.
 */
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Packs the built program with CPack, as scripts/package.sh does after its
// own build, and reads the packages back with dpkg-deb: the file names,
// what each package installs, and what it depends on.
class TstPackage : public QObject
{
    Q_OBJECT

private:
    // Holds the .deb files cpack writes; every slot reads from here.
    QTemporaryDir m_out;
    // From dpkg --print-architecture; used both in the expected file names and as the expected
    // Architecture field.
    QString m_arch;

    // Waits up to timeoutMs. ok is true only for a normal exit with code zero, so a timeout, crash
    // or failing tool all give false. The output is still returned so callers can print it on
    // failure.
    static QString run(const QString &program, const QStringList &arguments, int timeoutMs,
                       bool *ok)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        const bool finished = p.waitForFinished(timeoutMs);
        if (!finished) {
            // A process that overran is killed and reaped before the QProcess goes out of scope.
            p.kill();
            p.waitForFinished();
        }
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return QString::fromLocal8Bit(p.readAll());
    }

    // Expected path is name_version_arch.deb inside m_out; for example vorlan-client on amd64
    // gives vorlan-client_<VORLAN_VERSION>_amd64.deb.
    QString deb(const QString &package) const
    {
        return m_out.filePath(
            QStringLiteral("%1_%2_%3.deb").arg(package, QStringLiteral(VORLAN_VERSION), m_arch));
    }

    // The files (not the folders) a package installs, as absolute paths.
    QSet<QString> files(const QString &package)
    {
        bool ok = false;
        const QString listing
            = run(QStringLiteral("dpkg-deb"), { QStringLiteral("-c"), deb(package) }, 30000, &ok);
        // QVERIFY2 expands to a bare return, which cannot compile in a function returning QSet, so
        // it runs in a void lambda. A failure is recorded with dpkg-deb's output, and parsing
        // continues on that output.
        [&] {
            QVERIFY2(ok, qPrintable(listing));
        }();
        QSet<QString> paths;
        const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            // -rwxr-xr-x root/root 123 2024-01-01 00:00 ./usr/bin/vorlan-client
            const QString path = line.section(QLatin1Char(' '), -1);
            // Folder entries end with a slash and are left out.
            if (!path.endsWith(QLatin1Char('/')))
                paths.insert(path.mid(1));
        }
        return paths;
    }

    // One control field of a package.
    QString field(const QString &package, const QString &name)
    {
        bool ok = false;
        const QString value = run(QStringLiteral("dpkg-deb"),
                                  { QStringLiteral("-f"), deb(package), name }, 30000, &ok);
        // A failed dpkg-deb gives an empty string, so the comparisons and isEmpty checks below
        // fail instead of matching.
        return ok ? value.trimmed() : QString();
    }

    // Keeps only the first word of each comma-separated item. For example, "libc6 (>= 2.34),
    // libqt6core6" gives libc6 and libqt6core6; version constraints and any alternatives after the
    // first word are dropped.
    static QStringList packageNames(const QString &depends)
    {
        QStringList names;
        const QStringList items = depends.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &item : items)
            names << item.trimmed().section(QLatin1Char(' '), 0, 0);
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every slot, so machines without dpkg-dev pass instead of
        // failing.
        for (const char *tool : { "dpkg-deb", "dpkg-shlibdeps" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (package dpkg-dev)")
                                     .arg(QString::fromLatin1(tool))));
        }
        bool ok = false;
        m_arch = run(QStringLiteral("dpkg"), { QStringLiteral("--print-architecture") }, 10000, &ok)
                     .trimmed();
        QVERIFY(ok);
        // Everything is built when the tests run, so packing is installing,
        // stripping, dpkg-shlibdeps and compressing: well under a minute.
        const QString output = run(
            QStringLiteral(CPACK_PATH),
            { QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
              QStringLiteral(BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), m_out.path() },
            300000, &ok);
        // The cpack output shows up in the failure message; the timeout is five minutes.
        QVERIFY2(ok, qPrintable(output));
    }

    void packageFileNames()
    {
        // Sorted so the comparison does not depend on directory order; any extra or missing
        // package fails.
        QStringList debs = QDir(m_out.path()).entryList({ QStringLiteral("*.deb") });
        debs.sort();
        QCOMPARE(debs,
                 (QStringList { QFileInfo(deb(QStringLiteral("vorlan-client"))).fileName(),
                                QFileInfo(deb(QStringLiteral("vorlan-sim"))).fileName() }));
    }

    void clientFiles()
    {
        // Compared as a set: order is ignored, and any extra file fails just like a missing one.
        const QSet<QString> expected {
            QStringLiteral("/usr/bin/vorlan-client"),
            QStringLiteral("/usr/share/applications/vorlan-client.desktop"),
            QStringLiteral("/usr/share/icons/hicolor/scalable/apps/vorlan-client.svg"),
            QStringLiteral("/usr/share/icons/hicolor/48x48/apps/vorlan-client.png"),
            QStringLiteral("/usr/share/icons/hicolor/256x256/apps/vorlan-client.png"),
            QStringLiteral("/usr/share/metainfo/" METAINFO_NAME),
            QStringLiteral("/usr/share/man/man1/vorlan-client.1.gz"),
            QStringLiteral("/usr/share/doc/vorlan-client/config.ini.example"),
            QStringLiteral("/usr/share/vorlan-client/sql/indices-recomendados.sql"),
            QStringLiteral("/usr/share/vorlan-client/sql/vorlan-acessos.sql"),
        };
        // Nothing else: no simulator, no settings under /etc, nothing of the build.
        QCOMPARE(files(QStringLiteral("vorlan-client")), expected);
    }

    void simulatorFiles()
    {
        // The simulator package must install its binary and nothing else.
        QCOMPARE(files(QStringLiteral("vorlan-sim")),
                 QSet<QString> { QStringLiteral("/usr/bin/vorlan-sim") });
    }

    void clientControl()
    {
        const QString client = QStringLiteral("vorlan-client");
        QCOMPARE(field(client, QStringLiteral("Package")), client);
        QCOMPARE(field(client, QStringLiteral("Version")), QStringLiteral(VORLAN_VERSION));
        QCOMPARE(field(client, QStringLiteral("Architecture")), m_arch);
        // Maintainer and Description only have to be present.
        QVERIFY(!field(client, QStringLiteral("Maintainer")).isEmpty());
        QVERIFY(!field(client, QStringLiteral("Description")).isEmpty());
    }

    void clientDependencies()
    {
        const QStringList depends
            = packageNames(field(QStringLiteral("vorlan-client"), QStringLiteral("Depends")));
        // The libraries linked (from dpkg-shlibdeps), and what is loaded by
        // name: the MySQL driver, the pt_BR translations and the GStreamer
        // elements of the player.
        for (const char *package :
             { "libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6",
               "libqt6sql6", "libqt6multimedia6", "libmariadb3", "libqt6sql6-mysql",
               "qt6-translations-l10n", "gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good" })
            QVERIFY2(depends.contains(QString::fromLatin1(package)),
                     qPrintable(QString::fromLatin1(package) + QStringLiteral(" missing from ")
                                + depends.join(u' ')));
        // Nothing of the build: headers, tools, the test database server.
        static const QRegularExpression buildOnly(QStringLiteral(
            "-dev$|^cmake$|^ninja-build$|^build-essential$|^mariadb-server$|-dev-tools$"));
        // Each dependency name is matched against the anchored patterns, so a name like
        // qt6-base-dev fails while libqt6core6 does not.
        for (const QString &package : depends)
            QVERIFY2(!buildOnly.match(package).hasMatch(), qPrintable(package));
        // The client must not pull in the simulator package.
        QVERIFY(!depends.contains(QStringLiteral("vorlan-sim")));
    }

    void simulatorDependencies()
    {
        const QStringList depends
            = packageNames(field(QStringLiteral("vorlan-sim"), QStringLiteral("Depends")));
        QVERIFY2(depends.contains(QStringLiteral("libqt6network6")),
                 qPrintable(depends.join(u' ')));
        // A console program: no widgets, no player.
        QVERIFY(!depends.contains(QStringLiteral("libqt6widgets6")));
        // Checked by name, so the simulator depends on the Qt network library but on neither the
        // widgets library nor the player's plugins.
        QVERIFY(!depends.contains(QStringLiteral("gstreamer1.0-plugins-good")));
    }
};

// No widgets are created here, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstPackage)
#include "tst_package.moc"
