/*
 * Runs the built client (CLIENT_PATH) as a child process and checks what it prints and its exit
 * code for version, help, Qt options and an unknown option. Each run points VORLAN_SETTINGS at a
 * path under a temporary directory. The absence of that file afterwards shows that the option did
 * not open the settings store.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// The program's own command line: Qt's parser, Qt's options, and nothing
// started (no window, no settings, no single-instance server) for the
// options that only print.
class TstCommandLine : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Without a display, as over ssh, and with a user store that must not
    // come into being.
    Run run(const QStringList &arguments, bool display = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!display) {
            // Removing every display variable means any option that tried to open a window would
            // fail instead of printing.
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        env.insert(QStringLiteral("VORLAN_SETTINGS"), settingsPath());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CLIENT_PATH), arguments);
        Run r;
        // After 30 s the client is killed and the default Run is returned; its exitCode of -1
        // makes the test's comparisons fail.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // A crash also yields -1, so only a normal exit can report a code of 0.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // The test never creates this file itself, so if it exists, the client created it.
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("config.ini")); }

private Q_SLOTS:
    void version_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << QStringLiteral("--version");
        QTest::newRow("short") << QStringLiteral("-v");
    }

    void version()
    {
        QFETCH(QString, option);
        const Run r = run({ option });
        QCOMPARE(r.exitCode, 0);
        // The comparison is exact: the name, the version and one trailing newline, with nothing
        // else on standard output.
        QCOMPARE(r.out, QStringLiteral("vorlan-client " VORLAN_VERSION "\n"));
        QVERIFY(!QFile::exists(settingsPath()));
    }

    void help()
    {
        const Run r = run({ QStringLiteral("--help") });
        QCOMPARE(r.exitCode, 0);
        for (const char *option : { "--help", "--help-all", "--version" })
            QVERIFY2(r.out.contains(QLatin1String(option)), qPrintable(r.out));
        QVERIFY(!QFile::exists(settingsPath()));
    }

    void helpAllListsQtOptions()
    {
        const Run r = run({ QStringLiteral("--help-all") });
        QCOMPARE(r.exitCode, 0);
        for (const char *option : { "--platform", "--qwindowgeometry", "--reverse" })
            QVERIFY2(r.out.contains(QLatin1String(option)), qPrintable(r.out));
    }

    void qtOptionsAreTakenByQt()
    {
        // -platform picks the offscreen display and --version still answers.
        const Run r = run({ QStringLiteral("-platform"), QStringLiteral("offscreen"),
                            QStringLiteral("--version") });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("vorlan-client " VORLAN_VERSION "\n"));
    }

    void unknownOptionIsRefused()
    {
        // The display is kept here, so a refusal cannot come from a missing display. The run must
        // end with a positive code and name the option on standard error.
        const Run r = run({ QStringLiteral("--frobnicate") }, true);
        QVERIFY(r.exitCode > 0);
        QVERIFY2(r.err.contains(QLatin1String("frobnicate")), qPrintable(r.err));
        QVERIFY(!QFile::exists(settingsPath()));
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
