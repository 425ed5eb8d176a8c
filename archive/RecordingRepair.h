#pragma once

#include "archive/WaveRepair.h"

#include <QObject>
#include <QString>

template<typename T> class QFutureWatcher;

// "Verifica Arquivo" off the window's thread: finding the file, the checks,
// the write and its flush to disk (tens of milliseconds on a busy disk,
// seconds on a remote one) run on a pool thread; finished() comes back on
// the object's thread. One repair at a time.
class RecordingRepair final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingRepair)

public:
    struct Result
    {
        WaveRepair::Outcome outcome = WaveRepair::Outcome::NothingThere;
        QString error; // why nothing was changed; empty when it went through
    };

    explicit RecordingRepair(QObject *parent = nullptr);
    ~RecordingRepair() override;

    // False, nothing started, while a repair is running.
    bool start(const QString &storedPath, const QString &recordingsDirectory);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void finished(const RecordingRepair::Result &result);

private:
    QFutureWatcher<Result> *m_watcher;
    bool m_running = false;
};
