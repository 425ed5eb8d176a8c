#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class HostLookup;
class UdpExchange;

// Sends datagrams to the agents from one socket kept from the first send to
// shutdown. Host names are resolved without blocking the UI thread, within
// a bounded wait.
class ChatClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatClient)

public:
    // Called once per send with an empty text on success, else the failure.
    using Done = std::function<void(const QString &error)>;

    explicit ChatClient(QObject *parent = nullptr);

    // A literal address is sent to at once and done runs before send
    // returns; a host name is looked up first and done runs afterwards. One
    // send at a time: a new one ends a lookup still waiting as failed.
    void send(const QString &host, int port, const QByteArray &payload, Done done);

    HostLookup *lookup() const;

    void close();

private:
    UdpExchange *m_exchange;
};
