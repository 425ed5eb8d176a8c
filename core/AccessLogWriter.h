#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The access log's worker: a queue of entries and the thread that chains
// and appends them. Each line goes out in one write() on an O_APPEND file
// and is fdatasync()ed before the next; a write that fails or comes out
// short is cut back off the file and tried again after a pause.
class AccessLogWriter final
{
    Q_DISABLE_COPY_MOVE(AccessLogWriter)

public:
    struct Callbacks
    {
        std::function<void()> appended;
        std::function<void(const QString &message)> failed;
    };

    AccessLogWriter(const QString &folder, Callbacks callbacks);
    // Finishes the queue for up to two seconds, then stops.
    ~AccessLogWriter();

    // entry without "anterior"; fileName is the month's file.
    void enqueue(const QJsonObject &entry, const QString &fileName);
    void setRetryInterval(int milliseconds);
    bool waitUntilWritten(int timeoutMilliseconds);

    // The last complete line of the newest file in folder (without its line
    // break), or an empty array.
    static QByteArray lastLine(const QString &folder);

private:
    struct Item
    {
        QJsonObject entry;
        QString fileName;
    };

    void run();
    // Appends one line; returns the failure's text, empty on success.
    QString write(const Item &item);
    QString openFile(const QString &fileName);
    void closeFile();

    const QString m_folder;
    const Callbacks m_callbacks;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Item> m_queue;
    bool m_stopping = false;
    bool m_busy = false;
    int m_retryMs = 2000;

    // The worker thread's own state.
    QByteArray m_previousHash;
    bool m_chainLoaded = false;
    bool m_failing = false;
    int m_fd = -1;
    QString m_openName;

    std::thread m_thread;
};
