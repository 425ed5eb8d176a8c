#include "core/UdpExchange.h"

#include "core/DatagramDrain.h"
#include "core/DirectUdpSocket.h"
#include "core/HostLookup.h"

#include <QTimer>
#include <optional>

namespace {

// The most a UDP datagram carries: a reply to be cut is read whole first.
constexpr qint64 kLargestDatagram = 65535;

bool validPort(int port)
{
    return port >= 1 && port <= 65535;
}

QHostAddress anyOf(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv6Protocol
        ? QHostAddress(QHostAddress::AnyIPv6)
        : QHostAddress(QHostAddress::AnyIPv4);
}

} // namespace

UdpExchange::UdpExchange(QObject *parent)
    : QObject(parent)
    , m_wait(new QTimer(this))
    , m_lookup(new HostLookup(this))
{
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this,
            [this] { fail(m_resolving ? Failure::NoAddress : Failure::NoReply); });
}

void UdpExchange::setRules(const Rules &rules)
{
    m_rules = rules;
}

bool UdpExchange::request(const QString &host, int port, const QByteArray &message, Done done)
{
    if (m_running)
        return false;
    m_running = true;
    ++m_serial;
    m_done = std::move(done);
    m_message = message;
    m_port = port;
    m_address = QHostAddress();
    // One wait bounds the lookup and the reply together.
    m_wait->start(m_rules.waitMs);
    m_lookup->setWait(m_rules.waitMs);
    m_resolving = true;
    m_lookup->resolve(host, [this](const QHostAddress &address) {
        m_resolving = false;
        sendTo(address);
    });
    return true;
}

void UdpExchange::sendTo(const QHostAddress &address)
{
    const quint64 serial = m_serial;
    // A socket error may end the request, and its done start the next one,
    // inside any call on the socket.
    const auto ended = [this, serial] {
        return !m_running || m_serial != serial;
    };
    m_address = address;
    auto *socket = newDirectUdpSocket(this);
    m_socket = socket;
    connect(socket, &QUdpSocket::readyRead, this, &UdpExchange::readReply);
    if (m_rules.endOnSocketError)
        connect(socket, &QUdpSocket::errorOccurred, this,
                [this, socket] { fail(Failure::SocketError, socket->errorString()); });
    Failure failure = Failure::None;
    if (address.isNull())
        failure = Failure::NoAddress;
    else if (!validPort(m_port))
        failure = Failure::BadPort;
    else if (!socket->bind(anyOf(address), 0) || ended()
             || socket->writeDatagram(m_message, address, quint16(m_port)) != m_message.size())
        failure = Failure::NotSent;
    if (failure == Failure::None || ended())
        return;
    const QString error = failure == Failure::NotSent ? socket->errorString() : QString();
    if (!m_rules.endOnSocketError) {
        fail(failure, error);
        return;
    }
    // Reported from the event loop so that callers always see the same order.
    QTimer::singleShot(0, this, [this, ended, failure, error] {
        if (!ended())
            fail(failure, error);
    });
}

void UdpExchange::readReply()
{
    if (!m_socket || !m_socket->hasPendingDatagrams())
        return;
    const quint64 serial = m_serial;
    const qint64 limit = m_rules.truncateOversized ? kLargestDatagram : m_rules.maxReply;
    // The reply is the first datagram from the address asked; anything from
    // elsewhere is passed over, and the wait for the real one goes on.
    std::optional<Result> taken;
    DatagramDrain::drain(
        m_socket, limit,
        [&](DatagramDrain::Outcome outcome, const QByteArray &payload, const QHostAddress &sender) {
            if (taken || !isFromPeer(sender))
                return;
            Result result;
            result.received.start();
            if (outcome == DatagramDrain::Outcome::TooLarge)
                result.failure = Failure::TooLarge;
            else if (outcome == DatagramDrain::Outcome::Unreadable)
                result.failure = Failure::Unreadable;
            result.reply = payload;
            taken = std::move(result);
        });
    if (!m_running || m_serial != serial || !taken)
        return; // a socket error during the read has ended it, or nothing came from the peer
    Result result = std::move(*taken);
    if (result.ok() && result.reply.isEmpty() && !m_rules.acceptEmpty)
        result.failure = Failure::Empty;
    if (!result.ok()) {
        fail(result.failure);
        return;
    }
    if (result.reply.size() > m_rules.maxReply)
        result.reply = result.reply.left(m_rules.maxReply);
    finish(std::move(result));
}

bool UdpExchange::isFromPeer(const QHostAddress &sender) const
{
    return !sender.isNull() && sender.isEqual(m_address, QHostAddress::TolerantConversion);
}

void UdpExchange::fail(Failure failure, const QString &socketError)
{
    Result result;
    result.failure = failure;
    result.socketError = socketError;
    finish(std::move(result));
}

void UdpExchange::finish(Result result)
{
    if (!m_running)
        return;
    m_running = false;
    m_resolving = false;
    m_wait->stop();
    // A lookup still out is left to finish; the next request takes it over.
    m_lookup->cancel();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    result.address = m_address;
    const Done done = std::exchange(m_done, {});
    if (done)
        done(result);
}

void UdpExchange::cancel()
{
    m_done = {};
    finish({});
}

void UdpExchange::sendOnly(const QString &host, int port, const QByteArray &message, Done done)
{
    m_lookup->resolve(host, [this, port, message, done](const QHostAddress &address) {
        Result result;
        result.address = address;
        if (address.isNull()) {
            result.failure = Failure::NoAddress;
        } else if (!validPort(port)) {
            // A port beyond the UDP range would otherwise wrap silently to
            // another port and the message would be reported as sent.
            result.failure = Failure::BadPort;
        } else {
            if (!m_sender)
                m_sender = newDirectUdpSocket(this);
            if (m_sender->writeDatagram(message, address, quint16(port)) != message.size()) {
                result.failure = Failure::NotSent;
                result.socketError = m_sender->errorString();
            }
        }
        done(result);
    });
}

void UdpExchange::close()
{
    if (m_sender)
        m_sender->close();
}
