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
    openBudget();
    do {
        if (!readOne(socket, maxSize, handle))
            break;
    } while (socket->hasPendingDatagrams() && budgetLeft());
}

bool readOne(QUdpSocket *socket, qint64 maxSize, const Handler &handle)
{
    const qint64 size = socket->pendingDatagramSize();
    if (size < 0) {
        socket->readDatagram(nullptr, 0); // nothing there; re-arms the socket
        return false;
    }
    if (size > maxSize) {
        socket->readDatagram(nullptr, 0); // discard it
        handle(Outcome::TooLarge, {});
        return true;
    }
    QByteArray payload(size, Qt::Uninitialized);
    if (socket->readDatagram(payload.data(), size) != size) {
        handle(Outcome::Unreadable, {});
        return true;
    }
    handle(Outcome::Received, payload);
    return true;
}

} // namespace DatagramDrain
