/*
 * Wraps a UdpExchange with rules suited to listening control and turns the result of each exchange
 * into the finished() signal.
 */
#include "listen/ControlRequest.h"

#include "core/UdpExchange.h"

ControlRequest::ControlRequest(QObject *parent)
    : QObject(parent)
    , m_exchange(new UdpExchange(this))
{
    // An oversized reply is cut to kMaxReply rather than failing, an empty datagram counts as a
    // reply, and a socket error ends the exchange at once instead of waiting out the timeout.
    m_exchange->setRules({ .waitMs = kDefaultTimeoutMs,
                           .maxReply = kMaxReply,
                           .truncateOversized = true,
                           .acceptEmpty = true,
                           .endOnSocketError = true });
}

void ControlRequest::setTimeout(int milliseconds)
{
    // Only the wait changes; the other rules are copied out and set back unchanged.
    UdpExchange::Rules rules = m_exchange->rules();
    rules.waitMs = milliseconds;
    m_exchange->setRules(rules);
}

int ControlRequest::timeout() const
{
    return m_exchange->rules().waitMs;
}

bool ControlRequest::isPending() const
{
    return m_exchange->isRunning();
}

bool ControlRequest::send(const QString &host, quint16 port, const QByteArray &message)
{
    // The return value only says whether the exchange started; finished is emitted later from the
    // callback.
    return m_exchange->request(host, port, message, [this](const UdpExchange::Result &result) {
        Q_EMIT finished(result.ok(), result.reply);
    });
}
