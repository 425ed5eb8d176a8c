/*
 * Simulates the 40 agents' chat programs. Each channel gets its own UDP socket on 127.0.0.1.
 * Whatever the client sends to a socket is printed on standard output as a "canal N:" line, and is
 * also appended to a log file when one is given. Lines from commands or from a random timer are
 * sent from that agent's socket to the client's chat address. start must run before handleCommand
 * or chatTick, since it fills the sockets and the client address they use.
 */
#include "tools/sim/AgentChat.h"

#include "core/Win1252.h"
#include "tools/sim/SimState.h"

#include <QCommandLineParser>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>

namespace {
const QString kBasePort = QStringLiteral("agent-base-port");
const QString kClientPort = QStringLiteral("client-chat-port");
const QString kClientHost = QStringLiteral("client-host");
const QString kLog = QStringLiteral("agent-log");
const QString kChatEvery = QStringLiteral("chat-every");

// The fixed payload an agent sends to call the client to its channel, used by the chamada command
// and by one tick in four of the random chat; for channel 7 it ends in "Canal 7".
QByteArray callOf(int channel)
{
    return QByteArrayLiteral("CHAMADA DO Canal ") + QByteArray::number(channel);
}

// Zero means no valid channel, so callers test the result directly in an if; "0", "41" or "x" all
// give 0.
int channelArgument(const QString &word)
{
    bool ok = false;
    const int n = word.toInt(&ok);
    return ok && n >= 1 && n <= 40 ? n : 0;
}
} // namespace

AgentChat::AgentChat(QObject *parent)
    : QObject(parent)
{
}

void AgentChat::addOptions(QCommandLineParser &parser)
{
    parser.addOption({ kBasePort,
                       QStringLiteral("Chat agents listen on 127.0.0.1 at <port> + channel "
                                      "(0: any free ports, printed as agent-ports)."),
                       QStringLiteral("port"), QStringLiteral("9800") });
    parser.addOption({ kClientPort, QStringLiteral("The client's chat port (PortaServidorChat)."),
                       QStringLiteral("port"), QStringLiteral("9700") });
    parser.addOption({ kClientHost, QStringLiteral("The client's address."), QStringLiteral("host"),
                       QStringLiteral("127.0.0.1") });
    parser.addOption({ kLog, QStringLiteral("Also append what the agents receive to <file>."),
                       QStringLiteral("file") });
    parser.addOption({ kChatEvery,
                       QStringLiteral("Send a random chat line or call every <seconds> (0: off)."),
                       QStringLiteral("seconds"), QStringLiteral("0") });
}

bool AgentChat::start(const QCommandLineParser &parser, SimState *)
{
    bool ok = false;
    const int base = parser.value(kBasePort).toInt(&ok);
    // base + 40 must fit in 65535 because channel n listens at base + n: with the default 9800,
    // channel 7 is on 9807. Base 0 binds each socket to port 0, so the system picks a free one.
    if (!ok || base < 0 || base + 40 > 65535) {
        std::fprintf(stderr, "vorlan-sim: bad --%s %s\n", qPrintable(kBasePort),
                     qPrintable(parser.value(kBasePort)));
        return false;
    }
    const int clientPort = parser.value(kClientPort).toInt(&ok);
    if (!ok || clientPort < 1 || clientPort > 65535
        || !m_clientHost.setAddress(parser.value(kClientHost))) {
        std::fprintf(stderr, "vorlan-sim: bad client chat address %s:%s\n",
                     qPrintable(parser.value(kClientHost)), qPrintable(parser.value(kClientPort)));
        return false;
    }
    m_clientPort = quint16(clientPort);
    m_logPath = parser.value(kLog);

    QByteArray ports = "agent-ports";
    for (int n = 1; n <= 40; ++n) {
        auto *socket = new QUdpSocket(this);
        const quint16 port = base == 0 ? 0 : quint16(base + n);
        // A failed bind on a port chosen on the command line aborts the start. With the default
        // base, the socket is deleted, 0 is printed for that agent and its slot is not assigned,
        // which say checks before sending.
        if (!socket->bind(QHostAddress::LocalHost, port)) {
            std::fprintf(stderr, "vorlan-sim: cannot open chat port %u of agent %d\n", port, n);
            // Runs that only want the recorder servers need not fail for a
            // busy default port; a chosen one must be there.
            if (parser.isSet(kBasePort))
                return false;
            socket->deleteLater();
            ports += " 0";
            continue;
        }
        m_agents.at(n - 1) = socket;
        connect(socket, &QUdpSocket::readyRead, this, [this, n] { receive(n); });
        // The line lists 40 ports in channel order, such as "agent-ports 9801 9802 …", with 0 for
        // any agent left without a socket.
        ports += ' ' + QByteArray::number(socket->localPort());
    }
    // Tests that ask for free ports learn them here.
    std::printf("%s\n", ports.constData());
    std::fflush(stdout);

    // A value that is not a number reads as 0 and starts no timer.
    const int every = parser.value(kChatEvery).toInt();
    if (every > 0) {
        m_chatTimer = new QTimer(this);
        connect(m_chatTimer, &QTimer::timeout, this, &AgentChat::chatTick);
        m_chatTimer->start(every * 1000);
    }
    return true;
}

bool AgentChat::handleCommand(const QStringList &words)
{
    const QString &command = words.first();
    // say takes every word after the channel, joined by single spaces and coded as Windows-1252. A
    // bad channel or an unknown verb returns false, leaving the line unclaimed.
    if (command == QLatin1String("say") && words.size() >= 2) {
        if (const int n = channelArgument(words.at(1))) {
            say(n, Win1252::encode(words.mid(2).join(QLatin1Char(' '))));
            return true;
        }
    } else if (command == QLatin1String("chamada") && words.size() == 2) {
        if (const int n = channelArgument(words.at(1))) {
            say(n, callOf(n));
            return true;
        }
    }
    return false;
}

// Drains every pending datagram, since one readyRead can stand for several. Each becomes one line,
// decoded from Windows-1252 to UTF-8 and flushed at once so a test reading the output sees it
// without waiting.
void AgentChat::receive(int channel)
{
    QUdpSocket *socket = m_agents.at(channel - 1);
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        const QByteArray line = QByteArrayLiteral("canal ") + QByteArray::number(channel) + ": "
            + Win1252::decode(datagram.data()).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
        if (!m_logPath.isEmpty()) {
            // The log is reopened in append mode for each line, so nothing stays open between
            // datagrams. When it cannot be opened, the line reaches standard output only.
            QFile log(m_logPath);
            if (log.open(QIODevice::WriteOnly | QIODevice::Append))
                log.write(line);
        }
    }
}

void AgentChat::say(int channel, const QByteArray &payload)
{
    // From the agent's own socket, as the agent's chat program would.
    QUdpSocket *agent = m_agents.at(channel - 1);
    if (!agent) {
        std::fprintf(stderr, "vorlan-sim: agent %d has no chat port\n", channel);
        return;
    }
    agent->writeDatagram(payload, m_clientHost, m_clientPort);
}

void AgentChat::chatTick()
{
    static const char *const lines[] = {
        "BOM DIA, SUPERVISOR.",
        "Preciso de ajuda com um cliente.",
        "O cliente pediu retorno às 15h.",
        "Ligação encerrada, obrigado.",
        "Pode ouvir o canal? Situação delicada.",
    };
    QRandomGenerator *random = QRandomGenerator::global();
    // bounded's upper end is exclusive, so the channel is 1 to 40; one tick in four sends a call,
    // the rest a random stock line.
    const int channel = random->bounded(1, 41);
    if (random->bounded(4) == 0)
        say(channel, callOf(channel));
    else
        say(channel,
            Win1252::encode(QString::fromUtf8(lines[random->bounded(int(std::size(lines)))])));
}
