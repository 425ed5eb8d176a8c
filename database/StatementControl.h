#pragma once

#include <QMutex>
#include <QPointer>
#include <QSemaphore>

class ResultFeed;

// What the window's thread and a database thread share about one running
// statement: whether it was cancelled, whether it is on the server now and
// under which connection number (for KILL QUERY), and how many slices of
// rows may be on their way before the reader waits.
struct StatementControl
{
    // Slices sent and not yet stored: the memory a fast server can make us
    // hold beyond the list itself.
    static constexpr int kSlicesAhead = 4;

    QMutex mutex;
    bool cancelled = false; // under mutex
    bool running = false; // under mutex: from the first send to the last row
    quint64 serverId = 0; // under mutex
    bool killSent = false; // under mutex
    QSemaphore killDone;
    QSemaphore credits { kSlicesAhead };
    // The window's side; read and written on its thread only.
    QPointer<ResultFeed> feed;

    bool isCancelled()
    {
        QMutexLocker lock(&mutex);
        return cancelled;
    }
};
