#include "monitor/StatusPoller.h"

#include "core/HostLookup.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

StatusPoller::StatusPoller(const QString &timerName, int interval, QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_wait(new QTimer(this))
    , m_lookup(new HostLookup(this))
{
    m_timer->setObjectName(timerName);
    m_timer->setInterval(interval);
    m_wait->setSingleShot(true);
    m_wait->setInterval(kReplyWaitMs);
    m_lookup->setWait(kReplyWaitMs);
    connect(m_timer, &QTimer::timeout, this, &StatusPoller::tick);
    connect(m_wait, &QTimer::timeout, this, [this] { finish(false); });
}

void StatusPoller::setEndpoint(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

void StatusPoller::setReplyWait(int milliseconds)
{
    m_wait->setInterval(milliseconds);
    m_lookup->setWait(milliseconds);
}

void StatusPoller::tick()
{
    m_timer->stop();
    if (exchangeRunning())
        return; // cannot happen with the timer stopped, but never two requests
    m_wait->start(); // bounds the whole exchange, name lookup included
    m_resolving = true;
    m_lookup->resolve(m_host, [this](const QHostAddress &address) {
        m_resolving = false;
        if (address.isNull())
            finish(false);
        else
            send(address);
    });
}

void StatusPoller::send(const QHostAddress &address)
{
    m_socket = new QUdpSocket(this);
    const QHostAddress any = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QHostAddress(QHostAddress::AnyIPv6)
        : QHostAddress(QHostAddress::AnyIPv4);
    if (m_port == 0 || !m_socket->bind(any, 0)) {
        finish(false);
        return;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &StatusPoller::readReply);
    if (m_socket->writeDatagram(QByteArrayLiteral("STATUS"), address, m_port) != 6)
        finish(false);
}

void StatusPoller::readReply()
{
    if (!m_socket || !m_socket->hasPendingDatagrams())
        return;
    // Only the first datagram counts, from whatever sender.
    if (m_socket->pendingDatagramSize() > kMaxReplyBytes) {
        finish(false);
        return;
    }
    QElapsedTimer handling;
    handling.start();
    const QNetworkDatagram datagram = m_socket->receiveDatagram(kMaxReplyBytes);
    if (!datagram.isValid() || datagram.data().isEmpty()) {
        finish(false);
        return;
    }
    m_wait->stop();
    Q_EMIT replyReceived(datagram.data());
    m_lastReplyHandlingNs = handling.nsecsElapsed();
    finish(true);
}

void StatusPoller::finish(bool replied)
{
    m_wait->stop();
    // A lookup still out is left to finish; the next tick takes it over.
    m_lookup->cancel();
    m_resolving = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (!m_shutDown)
        m_timer->start();
    Q_EMIT exchangeFinished(replied);
}

void StatusPoller::shutdown()
{
    m_shutDown = true;
    m_timer->stop();
    if (exchangeRunning())
        finish(false);
}
