#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Single instance per user with real processes: each probe is a separate
// client start, with its own runtime folder standing in for the user's.
class TstSingleInstance : public QObject
{
    Q_OBJECT

private:
    QString m_key = QStringLiteral("vorlan-test-") + QUuid::createUuid().toString(QUuid::Id128);
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::vector<std::unique_ptr<QProcess>> m_probes;

    static QString probe() { return QStringLiteral(PROBE_PATH); }
    QString endpoint() const { return m_runtime->filePath(m_key); }
    QString lockFile() const { return endpoint() + QStringLiteral(".lock"); }

    QProcess &start(const QStringList &extra = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        p->setProcessEnvironment(env);
        p->start(probe(), QStringList { m_key } + extra);
        m_probes.push_back(std::move(p));
        return *m_probes.back();
    }

    static QByteArray firstLine(QProcess &p)
    {
        while (!p.canReadLine()) {
            if (!p.waitForReadyRead(10000))
                return "<nothing>";
        }
        return p.readLine().trimmed();
    }

    static bool says(QProcess &p, const QByteArray &word, int timeoutMs = 10000)
    {
        QByteArray said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains(word) && !clock.hasExpired(timeoutMs)) {
            p.waitForReadyRead(100);
            said += p.readAllStandardOutput();
        }
        return said.contains(word);
    }

    // An exited probe's whole output, trimmed.
    static QByteArray ended(QProcess &p, int timeoutMs)
    {
        if (!p.waitForFinished(timeoutMs))
            return "<still running>";
        return p.readAllStandardOutput().trimmed();
    }

    static uid_t ownerOf(const QString &path)
    {
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
    }

private Q_SLOTS:
    void init()
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
    }

    void cleanup()
    {
        for (auto &p : m_probes) {
            p->kill();
            p->waitForFinished();
        }
        m_probes.clear();
    }

    void secondStartHandsOverAndEnds()
    {
        QProcess &first = start();
        QCOMPARE(firstLine(first), QByteArray("first"));

        QProcess &second = start();
        QCOMPARE(ended(second, 10000), QByteArray("second"));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(says(first, "activated"));
    }

    // The lock and the socket live in the user's runtime folder, never in
    // the shared temporary folder where another user could take the name.
    void endpointIsInTheUsersRuntimeFolder()
    {
        QProcess &first = start();
        QCOMPARE(firstLine(first), QByteArray("first"));
        struct stat info;
        QCOMPARE(::lstat(QFile::encodeName(endpoint()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_uid, ::geteuid());
        QCOMPARE(info.st_mode & 077, mode_t(0));
        QVERIFY(QFileInfo(lockFile()).isFile());
        QVERIFY(!QFileInfo::exists(QDir::temp().filePath(m_key)));
    }

    // Busy well past the old one-second patience: the later start waits
    // for it and only brings it forward; it never runs as a second client.
    void busyFirstInstanceIsOnlyBroughtForward()
    {
        QProcess &first = start({ QString::number(30000), QStringLiteral("3000") });
        QCOMPARE(firstLine(first), QByteArray("first"));
        QElapsedTimer clock;
        clock.start();
        QProcess &second = start();
        QCOMPARE(ended(second, 20000), QByteArray("second"));
        QVERIFY2(clock.elapsed() >= 1500, "answered although the first one was busy");
        QVERIFY(says(first, "activated"));
        QCOMPARE(first.state(), QProcess::Running);
    }

    // A crash leaves the lock (with its dead process id) and the socket
    // behind; the next start takes both over and serves later starts.
    void staleLockOfADeadProcessIsTakenOver()
    {
        QProcess &crashed = start();
        QCOMPARE(firstLine(crashed), QByteArray("first"));
        const qint64 deadPid = crashed.processId();
        crashed.kill();
        crashed.waitForFinished();
        {
            QFile lock(lockFile());
            QVERIFY(lock.open(QIODevice::ReadOnly));
            QCOMPARE(lock.readLine().trimmed().toLongLong(), deadPid);
        }
        QVERIFY(QFileInfo::exists(endpoint()));

        QProcess &next = start();
        QCOMPARE(firstLine(next), QByteArray("first"));
        QProcess &third = start();
        QCOMPARE(ended(third, 10000), QByteArray("second"));
        QVERIFY(says(next, "activated"));
    }

    void foreignEndpoint_data()
    {
        QTest::addColumn<bool>("lockHeld");
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("another user's socket, lock free") << false << true;
        QTest::newRow("another user's socket, lock held") << true << true;
        QTest::newRow("a plain file at the name, lock free") << false << false;
        QTest::newRow("a plain file at the name, lock held") << true << false;
    }

    // What sits at the socket's name and is not this user's socket is not
    // removed, and a start never talks to it: with the lock free the start
    // runs (without being reachable); with the lock held it gives up.
    void foreignEndpoint()
    {
        QFETCH(bool, lockHeld);
        QFETCH(bool, otherUser);
        QLocalServer planted;
        if (otherUser) {
            if (::geteuid() != 0)
                QSKIP("a socket of another user needs root to make");
            QVERIFY(planted.listen(endpoint()));
            QCOMPARE(::chown(QFile::encodeName(endpoint()).constData(), 65534, 65534), 0);
        } else {
            QFile plain(endpoint());
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("not a socket");
        }
        const uid_t owner = ownerOf(endpoint());
        QSignalSpy connections(&planted, &QLocalServer::newConnection);
        // This test process stands for a running instance: its process is alive.
        QLockFile held(lockFile());
        if (lockHeld)
            QVERIFY(held.tryLock(0));

        QProcess &p = start({ QStringLiteral("1500") });
        if (lockHeld) {
            QCOMPARE(ended(p, 10000), QByteArray("unanswered"));
        } else {
            QCOMPARE(firstLine(p), QByteArray("first"));
        }
        QTest::qWait(100);
        QCOMPARE(connections.count(), 0);
        QVERIFY(!planted.hasPendingConnections());
        QCOMPARE(ownerOf(endpoint()), owner);
        if (!otherUser) {
            QFile plain(endpoint());
            QVERIFY(plain.open(QIODevice::ReadOnly));
            QCOMPARE(plain.readAll(), QByteArray("not a socket"));
        }
    }
};

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
