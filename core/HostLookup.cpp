#include "core/HostLookup.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QPointer>
#include <QTimer>

HostLookup::HostLookup(QObject *parent)
    : QObject(parent)
    , m_wait(new QTimer(this))
{
    m_wait->setSingleShot(true);
    m_wait->setInterval(kDefaultWaitMs);
    connect(m_wait, &QTimer::timeout, this, [this] { answer(QHostAddress()); });
}

void HostLookup::setWait(int milliseconds)
{
    m_wait->setInterval(milliseconds);
}

int HostLookup::wait() const
{
    return m_wait->interval();
}

QHostAddress HostLookup::literal(const QString &host)
{
    QHostAddress address;
    if (!address.setAddress(host.trimmed()))
        return QHostAddress();
    return address;
}

void HostLookup::resolve(const QString &host, Done done)
{
    if (m_done)
        answer(QHostAddress());
    if (const QHostAddress address = literal(host); !address.isNull()) {
        Q_EMIT addressesFound({ address });
        done(address);
        return;
    }
    m_done = std::move(done);
    m_host = host.trimmed();
    m_wait->start();
    if (m_lookupId >= 0 && m_lookupHost == m_host)
        return;
    m_lookupHost = m_host;
    // Never aborted, and tied to the application rather than to this object:
    // Qt 6.4 never frees the callback of a lookup that is aborted or whose
    // context object is gone when it ends. A lookup whose request has gone
    // finds nobody waiting and is dropped.
    m_lookupId = QHostInfo::lookupHost(m_host, QCoreApplication::instance(),
                                       [self = QPointer<HostLookup>(this)](const QHostInfo &info) {
                                           if (self)
                                               self->lookedUp(info);
                                       });
}

void HostLookup::lookedUp(const QHostInfo &info)
{
    if (info.lookupId() != m_lookupId)
        return;
    m_lookupId = -1;
    if (!m_done || m_host != m_lookupHost)
        return; // the request it was started for has ended
    QHostAddress chosen;
    const QList<QHostAddress> addresses = info.addresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            chosen = address;
            break;
        }
    }
    if (chosen.isNull() && !addresses.isEmpty())
        chosen = addresses.constFirst();
    const bool found = info.error() == QHostInfo::NoError && !chosen.isNull();
    if (found)
        Q_EMIT addressesFound(addresses);
    answer(found ? chosen : QHostAddress());
}

void HostLookup::answer(const QHostAddress &address)
{
    m_wait->stop();
    const Done done = std::exchange(m_done, {});
    if (done)
        done(address);
}

void HostLookup::cancel()
{
    m_wait->stop();
    m_done = {};
}
