#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QDeadlineTimer;
class QLocalServer;
class QLockFile;

// One client per user. A lock file in the user's private runtime folder
// decides which start is the running instance (a lock left by a crash, whose
// process is gone, is taken over); the running instance listens on a local
// socket beside it, and a later start asks it there to come to the front,
// then ends. Neither is ever in a folder other users can write, and a
// socket there that belongs to someone else is neither removed nor used.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // How long a later start waits for a busy running instance to answer.
    static constexpr int kHandOverMs = 30000;

    enum class Start {
        First, // this process is the running instance (and listens)
        BroughtForward, // another instance runs and was asked to come forward
        Unanswered, // another instance runs but did not answer in time
    };

    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or hands over to the instance holding it, waiting up
    // to handOverMs for it. Only First lets the program go on. Without a
    // private folder (none can be made) the program runs unchecked: First.
    Start claim(int handOverMs = kHandOverMs);

    // The per-user folder of the lock and the socket; empty when none is safe.
    static QString folder();
    static QString defaultKey();

Q_SIGNALS:
    void activationRequested();

private:
    QString endpoint() const;
    bool listen();
    bool handOver(const QDeadlineTimer &deadline) const;

    QString m_key;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
