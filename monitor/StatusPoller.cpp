/*
 * Runs one recorder's status poll as a cycle. The timer's timeout calls tick, which stops the
 * timer and sends STATUS through the UdpExchange to the host and port last given to setEndpoint.
 * The exchange's callback emits any good reply, then calls finish, which restarts the timer unless
 * shutdown has set m_shutDown. Shutdown also cancels an exchange in flight and reports its end.
 */
#include "monitor/StatusPoller.h"

#include "core/UdpExchange.h"

#include <QTimer>

StatusPoller::StatusPoller(const QString &timerName, int interval, QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_exchange(new UdpExchange(this))
{
    m_timer->setObjectName(timerName);
    m_timer->setInterval(interval);
    // Gives the exchange its rules at construction, so the first tick already has a reply wait and
    // a size cap.
    setReplyWait(kReplyWaitMs);
    connect(m_timer, &QTimer::timeout, this, &StatusPoller::tick);
}

void StatusPoller::setEndpoint(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

void StatusPoller::setReplyWait(int milliseconds)
{
    m_exchange->setRules({ .waitMs = milliseconds, .maxReply = kMaxReplyBytes });
}

bool StatusPoller::exchangeRunning() const
{
    return m_exchange->isRunning();
}

HostLookup *StatusPoller::lookup() const
{
    return m_exchange->lookup();
}

void StatusPoller::tick()
{
    // Stopping first makes the next interval count from the end of this exchange, not from this
    // tick.
    m_timer->stop();
    if (exchangeRunning())
        return; // cannot happen with the timer stopped, but never two requests
    m_exchange->request(m_host, m_port, QByteArrayLiteral("STATUS"),
                        [this](const UdpExchange::Result &result) {
                            if (result.ok()) {
                                Q_EMIT replyReceived(result.reply);
                                // Taken after the emit, so the time since the datagram's arrival
                                // includes the work of receivers that run directly from it.
                                m_lastReplyHandlingNs = result.received.nsecsElapsed();
                            }
                            finish(result.ok());
                        });
}

void StatusPoller::finish(bool replied)
{
    // After shutdown a late end must not bring the poll back.
    if (!m_shutDown)
        m_timer->start();
    Q_EMIT exchangeFinished(replied);
}

void StatusPoller::shutdown()
{
    m_shutDown = true;
    m_timer->stop();
    if (!exchangeRunning())
        return;
    m_exchange->cancel();
    // Listeners still see the cancelled exchange end, as not replied.
    finish(false);
}
