#include "chat/ChatServer.h"

#include "chat/ChatProtocol.h"
#include "core/DatagramDrain.h"
#include "core/DirectUdpSocket.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChatServer, "vorlan.chat.server")

ChatServer::ChatServer(QObject *parent)
    : QObject(parent)
    , m_socket(newDirectUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &ChatServer::drain);
}

bool ChatServer::activate()
{
    if (isActive())
        return true;
    // Without DontShareAddress a second program could bind the same port
    // and the two would split the agents' calls between them.
    if (!m_socket->bind(QHostAddress::AnyIPv4, m_port, QAbstractSocket::DontShareAddress)) {
        qCWarning(lcChatServer) << "cannot listen on port" << m_port << m_socket->errorString();
        return false;
    }
    return true;
}

void ChatServer::deactivate()
{
    m_socket->close();
}

bool ChatServer::isActive() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

quint16 ChatServer::boundPort() const
{
    return m_socket->localPort();
}

void ChatServer::drain()
{
    // Datagrams too large for chat traffic are dropped unread.
    DatagramDrain::drain(m_socket, ChatProtocol::kMaxDatagram,
                         [this](DatagramDrain::Outcome outcome, const QByteArray &payload) {
                             if (outcome == DatagramDrain::Outcome::Received)
                                 Q_EMIT datagramReceived(payload);
                         });
}
