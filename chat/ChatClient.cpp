#include "chat/ChatClient.h"

#include "core/HostLookup.h"

#include <QHostAddress>
#include <QUdpSocket>

ChatClient::ChatClient(QObject *parent)
    : QObject(parent)
    , m_lookup(new HostLookup(this))
{
}

void ChatClient::send(const QString &host, int port, const QByteArray &payload, Done done)
{
    m_lookup->resolve(host, [this, host, port, payload, done](const QHostAddress &address) {
        if (address.isNull()) {
            done(QStringLiteral("Não foi possível encontrar o endereço '%1'.").arg(host));
            return;
        }
        done(sendTo(address, port, payload));
    });
}

QString ChatClient::sendTo(const QHostAddress &address, int port, const QByteArray &payload)
{
    // A stored port beyond the UDP range would otherwise wrap silently to
    // another port and the message would be reported as sent.
    if (port < 1 || port > 65535)
        return QStringLiteral("Não foi possível enviar para %1 na porta %2.")
            .arg(address.toString())
            .arg(port);
    if (!m_socket)
        m_socket = new QUdpSocket(this);
    const qint64 written = m_socket->writeDatagram(payload, address, quint16(port));
    if (written != payload.size())
        return QStringLiteral("Não foi possível enviar para %1 na porta %2: %3")
            .arg(address.toString())
            .arg(port)
            .arg(m_socket->errorString());
    return QString();
}

void ChatClient::close()
{
    if (m_socket)
        m_socket->close();
}
