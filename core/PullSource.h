#pragma once

#include <QIODevice>

// What an audio sink pulls its samples from: a read-only, sequential device
// whose subclass hands the bytes out in readData() and says in pendingBytes()
// how many a read would still get.
class PullSource : public QIODevice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PullSource)

public:
    explicit PullSource(QObject *parent = nullptr)
        : QIODevice(parent)
    {
        // Unbuffered: what a read gets is decided at the read (a new clip, a
        // seek), never found in a read-ahead buffer.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const final { return true; }
    qint64 bytesAvailable() const final { return pendingBytes() + QIODevice::bytesAvailable(); }

protected:
    virtual qint64 pendingBytes() const = 0;
    qint64 writeData(const char *, qint64) final { return -1; }
};
