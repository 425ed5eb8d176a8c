#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>
#include <functional>

class QUdpSocket;

// The read pass of a UDP listener, run on readyRead. A flood arrives faster
// than datagrams can be handled: a pass takes what fits in the time budget
// and leaves the rest to the next readyRead (the socket stays readable), so
// the window keeps answering. The passes of every listener run in the same
// pass of the event loop share one budget, so floods on every port at once
// stall the window no longer than one flood does.
//
// Every pass reads at least once: the socket turns its read notification
// off before readyRead and only a read turns it on again, so a pass that
// read nothing would leave the listener deaf for good.
namespace DatagramDrain {

// The budget one pass of the event loop gives all read passes together.
// Under a flood the timers run only every other pass (once they have fired
// they wait for posted events to be handled), so two budgets fall between
// two timer events: 5 ms keeps that gap near 10 ms.
inline constexpr int kBudgetMs = 5;

enum class Outcome {
    Received, // payload holds the whole datagram
    TooLarge, // over maxSize: discarded unread, payload empty
    Unreadable, // the read failed, payload empty
};

using Handler = std::function<void(Outcome outcome, const QByteArray &payload)>;
// The same with the address the datagram came from (null when the system
// did not say), for the listeners that accept only some senders.
using SenderHandler
    = std::function<void(Outcome outcome, const QByteArray &payload, const QHostAddress &sender)>;

// Reads the socket's pending datagrams, each up to maxSize bytes, until none
// is left or the shared budget is spent; at least one read is always made.
void drain(QUdpSocket *socket, qint64 maxSize, const Handler &handle);
void drain(QUdpSocket *socket, qint64 maxSize, const SenderHandler &handle);

// One read of the pass: the first pending datagram, up to maxSize bytes, for
// an exchange that takes one reply and closes its socket. False when nothing
// was pending (the socket is re-armed all the same).
bool readOne(QUdpSocket *socket, qint64 maxSize, const Handler &handle);
bool readOne(QUdpSocket *socket, qint64 maxSize, const SenderHandler &handle);

} // namespace DatagramDrain
