#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// A recording file read and decoded for the player, off the user-interface
// thread: its samples as interleaved 16-bit PCM and its waveform peaks.
struct LoadedRecording
{
    enum class Status {
        Decoded,
        Foreign, // a regular file in a format not decoded here, or too large
        Missing,
        Refused, // a symbolic link, a folder, a FIFO or a device: never opened
    };

    Status status = Status::Missing;
    bool decoded = false;
    QByteArray pcm;
    int sampleRate = 0;
    int channels = 0;
    QList<quint16> peaks;

    qint64 frames() const;
    qint64 durationMs() const;
};

namespace RecordingLoader {

// Larger files are left to the media player, which streams them.
constexpr qint64 kMaxFileBytes = 128 * 1024 * 1024;

// Read and decoded this much at a time: the file is never held whole, only
// its samples as PCM (twice the bytes of A-law) and one piece of it.
constexpr qint64 kPieceBytes = 1024 * 1024;

// True once the caller no longer wants the result: asked between pieces.
using Cancelled = std::function<bool()>;

// Reads path (a regular file, not through a symbolic link, at most
// kMaxFileBytes) and decodes it when it is a WAVE the parser knows;
// otherwise only the status is set. Cancelled: an empty result, status
// Missing, as soon as the piece being decoded is done.
LoadedRecording load(const QString &path, int peakColumns, const Cancelled &cancelled = {});

// The same for bytes already in memory.
LoadedRecording decode(const QByteArray &wave, int peakColumns);

} // namespace RecordingLoader
