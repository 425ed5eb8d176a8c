#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>

class QHostInfo;
class QTimer;

// Turns the host of a UDP peer (a setting such as IPServidor: a host name or
// an address) into an address without blocking the UI thread. An address
// literal is answered at once; a name goes to the system resolver and is
// answered by the first of the resolver's reply and a bounded wait. One
// request at a time: a new one replaces a request still waiting, which is
// then answered as failed.
class HostLookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostLookup)

public:
    // A null address is a failure (no such host, no address, wait over).
    using Done = std::function<void(const QHostAddress &address)>;

    static constexpr int kDefaultWaitMs = 2000;

    explicit HostLookup(QObject *parent = nullptr);

    void setWait(int milliseconds);
    int wait() const;

    // done runs exactly once: before resolve returns for an address literal,
    // from the event loop for a name. An IPv4 address is preferred.
    void resolve(const QString &host, Done done);

    // Forgets the waiting request; its done never runs.
    void cancel();
    bool isWaiting() const { return bool(m_done); }

    // The address a literal stands for, or a null address for a name.
    static QHostAddress literal(const QString &host);

Q_SIGNALS:
    // Every address the host stands for, each time a request is answered
    // with one: those its datagrams may come from.
    void addressesFound(const QList<QHostAddress> &addresses);

private:
    void lookedUp(const QHostInfo &info);
    void answer(const QHostAddress &address);

    QTimer *m_wait;
    Done m_done;
    QString m_host;
    // The resolver's lookup still out, which may outlive the request that
    // started it: a later request of the same host waits for it.
    int m_lookupId = -1;
    QString m_lookupHost;
};
