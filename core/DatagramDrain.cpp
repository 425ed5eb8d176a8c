#include "core/DatagramDrain.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>

namespace {

// The budget of the event loop's current pass. It is opened by the first
// read pass and closed by a queued call, which runs only once the event loop
// has handled every socket that was readable in this pass.
struct PassBudget
{
    QElapsedTimer clock;
    bool open = false;
};

thread_local PassBudget t_budget;

void openBudget()
{
    if (t_budget.open)
        return;
    t_budget.open = true;
    t_budget.clock.start();
    QTimer::singleShot(0, [] { t_budget.open = false; });
}

bool budgetLeft()
{
    return !t_budget.clock.hasExpired(DatagramDrain::kBudgetMs);
}

} // namespace

namespace DatagramDrain {

void drain(QUdpSocket *socket, qint64 maxSize, const Handler &handle)
{
    drain(socket, maxSize,
          [&handle](Outcome outcome, const QByteArray &payload, const QHostAddress &) {
              handle(outcome, payload);
          });
}

void drain(QUdpSocket *socket, qint64 maxSize, const SenderHandler &handle)
{
    openBudget();
    do {
        if (!readOne(socket, maxSize, handle))
            break;
    } while (socket->hasPendingDatagrams() && budgetLeft());
}

bool readOne(QUdpSocket *socket, qint64 maxSize, const Handler &handle)
{
    return readOne(socket, maxSize,
                   [&handle](Outcome outcome, const QByteArray &payload, const QHostAddress &) {
                       handle(outcome, payload);
                   });
}

bool readOne(QUdpSocket *socket, qint64 maxSize, const SenderHandler &handle)
{
    const qint64 size = socket->pendingDatagramSize();
    if (size < 0) {
        socket->readDatagram(nullptr, 0); // nothing there; re-arms the socket
        return false;
    }
    QHostAddress sender;
    if (size > maxSize) {
        socket->readDatagram(nullptr, 0, &sender); // discard it
        handle(Outcome::TooLarge, {}, sender);
        return true;
    }
    QByteArray payload(size, Qt::Uninitialized);
    if (socket->readDatagram(payload.data(), size, &sender) != size) {
        handle(Outcome::Unreadable, {}, sender);
        return true;
    }
    handle(Outcome::Received, payload, sender);
    return true;
}

} // namespace DatagramDrain
