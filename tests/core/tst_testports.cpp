// The tests' own port picker: a port it gives stays this process's until the
// process ends, so that a test running beside it, or the kernel choosing a
// port for some socket, never takes it between the pick and the listener's
// bind.
#include "tests/support/Ports.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QUdpSocket>
#include <cstdio>

namespace {
constexpr int kPicks = 150;

QSet<quint16> pick(int count)
{
    QSet<quint16> ports;
    for (int i = 0; i < count; ++i)
        ports.insert(TestSupport::freePort());
    return ports;
}
} // namespace

class TestTestPorts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void portsAreTheirsAlone()
    {
        const QSet<quint16> mine = pick(kPicks);
        QCOMPARE(mine.size(), kPicks);
        QVERIFY(!mine.contains(0));

        // The kernel's own choices for port 0 never meet them.
        QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
        QVERIFY(range.open(QIODevice::ReadOnly));
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        QCOMPARE(bounds.size(), 2);
        for (const quint16 port : mine)
            QVERIFY(port < bounds.at(0).toInt() || port > bounds.at(1).toInt());
        QList<QUdpSocket *> any;
        for (int i = 0; i < kPicks; ++i) {
            auto *socket = new QUdpSocket(this);
            QVERIFY(socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0));
            QVERIFY(!mine.contains(socket->localPort()));
            any << socket;
        }
        qDeleteAll(any);

        // Another test process picking at the same time gets none of them.
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VORLAN_PORTS_CHILD"), QStringLiteral("1"));
        other.setProcessEnvironment(environment);
        other.start(QCoreApplication::applicationFilePath(), {}, QIODevice::ReadOnly);
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);
        const QList<QByteArray> words = other.readAllStandardOutput().split(' ');
        QSet<quint16> theirs;
        for (const QByteArray &w : words) {
            if (!w.trimmed().isEmpty())
                theirs.insert(quint16(w.trimmed().toUInt()));
        }
        QCOMPARE(theirs.size(), kPicks);
        QVERIFY((mine & theirs).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // The other process: picks and prints its ports.
    if (qEnvironmentVariableIsSet("VORLAN_PORTS_CHILD")) {
        QCoreApplication app(argc, argv);
        for (const quint16 port : pick(kPicks))
            std::printf("%u ", unsigned(port));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestTestPorts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testports.moc"
