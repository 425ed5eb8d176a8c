/*
 * Wraps one UdpExchange, owned as a child object, and turns each send's result into the single
 * text that Done expects: empty on success, otherwise a Portuguese message naming the address,
 * port or host. lookup and close pass straight through to the exchange.
 */
#include "chat/ChatClient.h"

#include "core/UdpExchange.h"

ChatClient::ChatClient(QObject *parent)
    : QObject(parent)
    , m_exchange(new UdpExchange(this))
{
}

void ChatClient::send(const QString &host, int port, const QByteArray &payload, Done done)
{
    // host, port and done are captured by value because the callback may run after send has
    // returned, once a host name has been looked up.
    m_exchange->sendOnly(host, port, payload, [host, port, done](const UdpExchange::Result &sent) {
        const QString address = sent.address.toString();
        switch (sent.failure) {
        case UdpExchange::Failure::None:
            done(QString());
            return;
        case UdpExchange::Failure::BadPort:
            done(QStringLiteral("Não foi possível enviar para %1 na porta %2.")
                     .arg(address)
                     .arg(port));
            return;
        case UdpExchange::Failure::NotSent:
            done(QStringLiteral("Não foi possível enviar para %1 na porta %2: %3")
                     .arg(address)
                     .arg(port)
                     .arg(sent.socketError));
            return;
        case UdpExchange::Failure::NoAddress:
        // Any Failure value not listed above lands here too and is reported as a host that could
        // not be found.
        default:
            done(QStringLiteral("Não foi possível encontrar o endereço '%1'.").arg(host));
            return;
        }
    });
}

HostLookup *ChatClient::lookup() const
{
    return m_exchange->lookup();
}

void ChatClient::close()
{
    m_exchange->close();
}
