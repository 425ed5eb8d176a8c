#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class UdpExchange;

// One listening-control exchange with a recorder server: the server's host
// is looked up, then a socket on a port chosen by the system sends one
// datagram and takes the first datagram that comes back as the reply. It
// runs on the event loop and ends with finished() after the reply, a socket
// error or the bounded wait (lookup included), whichever is first.
class ControlRequest final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlRequest)

public:
    explicit ControlRequest(QObject *parent = nullptr);

    // A listen reply over the LAN takes a few milliseconds; the status poll
    // waits 100 ms. 500 ms leaves room for a busy server while a silent one is
    // still reported quickly.
    static constexpr int kDefaultTimeoutMs = 500;
    // A longer reply is cut to this; an empty one is a reply too.
    static constexpr int kMaxReply = 8192;

    void setTimeout(int milliseconds);
    int timeout() const;

    bool isPending() const;

    // Starts an exchange; one at a time (false, nothing sent, while one is pending).
    bool send(const QString &host, quint16 port, const QByteArray &message);

Q_SIGNALS:
    // ok is false on any failure (unknown host, send error, socket error,
    // no reply in time); reply is empty then.
    void finished(bool ok, const QByteArray &reply);

private:
    UdpExchange *m_exchange;
};
