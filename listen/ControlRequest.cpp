#include "listen/ControlRequest.h"

#include "core/HostLookup.h"

#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

ControlRequest::ControlRequest(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_lookup(new HostLookup(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { finish(false, {}); });
}

void ControlRequest::setTimeout(int milliseconds)
{
    m_timeoutMs = milliseconds;
}

bool ControlRequest::send(const QString &host, quint16 port, const QByteArray &message)
{
    if (m_pending)
        return false;
    m_pending = true;
    m_message = message;
    m_port = port;
    // One wait bounds the lookup and the reply together.
    m_timer->start(m_timeoutMs);
    m_lookup->setWait(m_timeoutMs);
    m_lookup->resolve(host, [this](const QHostAddress &address) { sendTo(address); });
    return true;
}

void ControlRequest::sendTo(const QHostAddress &address)
{
    m_socket = new QUdpSocket(this);
    connect(m_socket, &QUdpSocket::readyRead, this, &ControlRequest::readReply);
    connect(m_socket, &QUdpSocket::errorOccurred, this, [this] { finish(false, {}); });
    const QHostAddress any = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QHostAddress(QHostAddress::AnyIPv6)
        : QHostAddress(QHostAddress::AnyIPv4);
    const bool sent = !address.isNull() && m_port != 0 && m_socket->bind(any, 0)
        && m_socket->writeDatagram(m_message, address, m_port) == m_message.size();
    if (!sent) {
        // Reported from the event loop so that callers always see the same order.
        QTimer::singleShot(0, this, [this, socket = m_socket] {
            if (m_socket == socket)
                finish(false, {});
        });
    }
}

void ControlRequest::readReply()
{
    if (!m_socket || !m_socket->hasPendingDatagrams())
        return;
    QByteArray reply(kMaxReply, Qt::Uninitialized);
    const qint64 read = m_socket->readDatagram(reply.data(), reply.size());
    if (read < 0) {
        finish(false, {});
        return;
    }
    reply.truncate(read);
    finish(true, reply);
}

void ControlRequest::finish(bool ok, const QByteArray &reply)
{
    if (!m_pending)
        return;
    m_pending = false;
    m_timer->stop();
    m_lookup->cancel();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    Q_EMIT finished(ok, reply);
}
