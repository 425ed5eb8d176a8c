#include "player/RecordingLoader.h"

#include "core/WaveFile.h"
#include "player/WavePeaks.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

qint64 LoadedRecording::frames() const
{
    return channels > 0 ? pcm.size() / (qint64(sizeof(qint16)) * channels) : 0;
}

qint64 LoadedRecording::durationMs() const
{
    return sampleRate > 0 ? frames() * 1000 / sampleRate : 0;
}

namespace {
using Status = LoadedRecording::Status;

// The file's bytes when the path names a regular file (not through a
// symbolic link) of at most the limit; else why not.
Status readRegularFile(const QString &path, QByteArray *bytes)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Status::Missing;
    if (info.isSymLink() || !info.isFile())
        return Status::Refused;
    if (info.size() > RecordingLoader::kMaxFileBytes)
        return Status::Foreign;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::Missing;
#else
    // O_NONBLOCK: a FIFO put in the recording's place must not hang the loader.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Refused;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::Refused;
    }
    if (st.st_size > RecordingLoader::kMaxFileBytes) {
        ::close(fd);
        return Status::Foreign;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Status::Refused;
    }
#endif
    // Read at most the limit, even should the file grow meanwhile.
    *bytes = file.read(RecordingLoader::kMaxFileBytes);
    return file.error() == QFileDevice::NoError ? Status::Decoded : Status::Foreign;
}
} // namespace

namespace RecordingLoader {

LoadedRecording decode(const QByteArray &wave, int peakColumns)
{
    LoadedRecording result;
    result.status = Status::Foreign;
    const auto clip = WaveFile::parse(wave);
    if (!clip)
        return result;
    result.status = Status::Decoded;
    result.pcm = WaveFile::toPcm16(*clip);
    result.sampleRate = clip->sampleRate;
    result.channels = clip->channels;
    result.decoded = true;
    result.peaks = WavePeaks::compute(reinterpret_cast<const qint16 *>(result.pcm.constData()),
                                      result.frames(), result.channels, peakColumns);
    return result;
}

LoadedRecording load(const QString &path, int peakColumns)
{
    LoadedRecording result;
    try {
        QByteArray bytes;
        result.status = readRegularFile(path, &bytes);
        if (result.status == Status::Decoded)
            result = decode(bytes, peakColumns);
    } catch (const std::exception &) {
        // Too large for the memory left, or otherwise beyond the decoder: the
        // media player may still stream it. This runs on a pool thread, so a
        // failure must end here rather than in the window's result handler.
        result = {};
        result.status = Status::Foreign;
    }
    return result;
}

} // namespace RecordingLoader
