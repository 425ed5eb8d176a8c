/*
 * Drives the simulator program as a child process. start() launches it with port 0 for every
 * service, writes commands to its standard input, and reads its standard output until it has
 * printed its ports. All of that output is kept in m_output, which printed() searches later.
 * stop() asks the program to quit before it resorts to killing it, and the destructor calls
 * stop().
 */
#include "tests/support/SimPeer.h"

#include <QDeadlineTimer>

SimPeer::SimPeer(QObject *parent)
    : QObject(parent)
{
}

SimPeer::~SimPeer()
{
    stop();
}

void SimPeer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The program is first asked to quit over standard input and is killed if it has not ended
        // within 3 s. The last wait reaps it either way.
        command(QStringLiteral("quit"));
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool SimPeer::start(const QStringList &extraArguments, const QStringList &commands)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QString::fromUtf8(VORLAN_SIM_PATH),
                    // Free ports for every service, so parallel tests never collide.
                    QStringList { QStringLiteral("--status-port"), QStringLiteral("0"),
                                  QStringLiteral("--status-port2"), QStringLiteral("0"),
                                  QStringLiteral("--listen-port"), QStringLiteral("0"),
                                  QStringLiteral("--listen-port2"), QStringLiteral("0"),
                                  QStringLiteral("--agent-base-port"), QStringLiteral("0") }
                        + extraArguments);
    for (const QString &line : commands)
        command(line);
    // It prints the ports of its status, listen and chat services in that
    // order, once each has them.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(100);
        m_output += m_process.readAllStandardOutput();
        // The whole of the gathered output is scanned again on each pass, so lines already seen
        // are parsed again. The agent-ports line, which is printed last, ends the wait.
        for (const QByteArray &line : m_output.split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() == 3 && words.at(0) == "status-ports") {
                m_status[0] = quint16(words.at(1).toUInt());
                m_status[1] = quint16(words.at(2).toUInt());
            } else if (words.size() == 3 && words.at(0) == "listen-ports") {
                m_listen[0] = quint16(words.at(1).toUInt());
                m_listen[1] = quint16(words.at(2).toUInt());
            } else if (words.size() == 41 && words.at(0) == "agent-ports") {
                m_agents.clear();
                for (int n = 1; n <= 40; ++n)
                    m_agents << quint16(words.at(n).toUInt());
                return m_status[0] && m_status[1] && m_listen[0] && m_listen[1];
            }
        }
    }
    // Reached when 10 s pass, or the process exits, before the agent-ports line arrives.
    return false;
}

void SimPeer::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
}

bool SimPeer::printed(const QByteArray &line)
{
    m_output += m_process.readAllStandardOutput();
    // This matches whole lines exactly, with no trimming, so line must not include its newline.
    return m_output.split('\n').contains(line);
}
