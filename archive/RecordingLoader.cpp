#include "archive/RecordingLoader.h"

#include "archive/WavePeaks.h"
#include "core/WaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <new>

#ifndef Q_OS_WIN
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
// The file's bytes, or nothing when the path names no regular file, a
// symbolic link, or a file too large for memory.
std::optional<QByteArray> readRegularFile(const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > RecordingLoader::kMaxFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
#else
    // O_NONBLOCK: a FIFO put in the recording's place must not hang the loader.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || st.st_size > RecordingLoader::kMaxFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#endif
    // Read at most the limit, even should the file grow meanwhile.
    QByteArray bytes = file.read(RecordingLoader::kMaxFileBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}
} // namespace

namespace RecordingLoader {

LoadedRecording decode(const QByteArray &wave, int peakColumns)
{
    LoadedRecording result;
    const auto clip = WaveFile::parse(wave);
    if (!clip)
        return result;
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
    try {
        const auto bytes = readRegularFile(path);
        return bytes ? decode(*bytes, peakColumns) : LoadedRecording {};
    } catch (const std::bad_alloc &) {
        // Too large for the memory left: the media player may still stream it.
        return {};
    }
}

} // namespace RecordingLoader
