#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>

class HostLookup;
class QTimer;
class QUdpSocket;

// One datagram to a UDP peer named by a host setting (a name or an address),
// on the event loop. A request resolves the host, sends from a fresh socket
// on a port the system chooses and takes the first datagram that comes back
// from the address it was sent to as the reply (a datagram from any other
// address is passed over); one wait bounds the lookup and the
// reply together. A send-only exchange resolves and writes from one socket
// kept until close(), and expects nothing back. Either way done runs once,
// with the reply or the reason there is none. An object serves one kind of
// exchange: both share the host lookup.
class UdpExchange final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UdpExchange)

public:
    enum class Failure {
        None,
        NoAddress, // the host did not resolve within the wait
        BadPort, // outside 1..65535, nothing sent
        NotSent, // the bind or the write failed
        SocketError, // the socket reported an error during the request
        NoReply, // the wait ended first
        TooLarge, // a reply over maxReply, discarded
        Empty, // a reply of no bytes
        Unreadable, // the reply could not be read
    };
    Q_ENUM(Failure)

    struct Result
    {
        Failure failure = Failure::None;
        QHostAddress address; // the host's address, null when it did not resolve
        QByteArray reply;
        QString socketError; // the socket's own text, for NotSent and SocketError
        QElapsedTimer received; // started as the reply was read
        bool ok() const { return failure == Failure::None; }
    };
    using Done = std::function<void(const Result &result)>;

    // How each user takes a reply and hears of a failure.
    struct Rules
    {
        int waitMs = 100;
        qint64 maxReply = 8192;
        // A longer reply is cut to maxReply bytes instead of failing.
        bool truncateOversized = false;
        bool acceptEmpty = false;
        // A socket error ends a request at once; a send that fails without
        // one is reported from the event loop, never before request returns.
        bool endOnSocketError = false;
    };

    explicit UdpExchange(QObject *parent = nullptr);

    void setRules(const Rules &rules);
    const Rules &rules() const { return m_rules; }

    // One request at a time: false, nothing sent and done dropped, while one
    // is running. A failed send to an address literal may run done before
    // request returns: any such failure, or with endOnSocketError only one
    // the socket reported.
    bool request(const QString &host, int port, const QByteArray &message, Done done);
    bool isRunning() const { return m_running; }

    // Ends the running request; its done never runs.
    void cancel();

    // Writes message without waiting for a reply. A literal address is sent
    // to at once and done runs before sendOnly returns; a name is looked up
    // within the lookup's own wait. A new call ends a lookup still waiting
    // as failed.
    void sendOnly(const QString &host, int port, const QByteArray &message, Done done);
    HostLookup *lookup() const { return m_lookup; }
    // Closes the send-only socket; a later send opens it again.
    void close();

private:
    void sendTo(const QHostAddress &address);
    void readReply();
    bool isFromPeer(const QHostAddress &sender) const;
    void fail(Failure failure, const QString &socketError = {});
    void finish(Result result);

    Rules m_rules;
    QTimer *m_wait;
    HostLookup *m_lookup;
    QUdpSocket *m_socket = nullptr; // the running request's
    QUdpSocket *m_sender = nullptr; // send-only, kept
    Done m_done;
    QByteArray m_message;
    QHostAddress m_address;
    int m_port = 0;
    bool m_running = false;
    bool m_resolving = false;
    quint64 m_serial = 0;
};
