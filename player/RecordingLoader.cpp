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

// Opens path when it names a regular file (not through a symbolic link) of
// at most the limit; else says why not.
Status openRegularFile(const QString &path, QFile *file)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Status::Missing;
    if (info.isSymLink() || !info.isFile())
        return Status::Refused;
    if (info.size() > RecordingLoader::kMaxFileBytes)
        return Status::Foreign;
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly))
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
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Status::Refused;
    }
#endif
    return Status::Decoded;
}

// The recording's samples as PCM, read and decoded a piece at a time.
LoadedRecording decodeFile(QFile &file, int peakColumns,
                           const RecordingLoader::Cancelled &cancelled)
{
    LoadedRecording result;
    result.status = Status::Foreign;
    // Read at most the limit, even should the file grow meanwhile.
    const qint64 size = qMin(file.size(), RecordingLoader::kMaxFileBytes);
    bool failed = false;
    const auto layout = WaveFile::layout(size, [&](qint64 offset, qint64 length) {
        QByteArray bytes;
        if (!file.seek(offset))
            failed = true;
        else
            bytes = file.read(qMin(length, size - offset));
        return bytes;
    });
    if (!layout || failed)
        return result;
    const int sampleBytes = WaveFile::bytesPerSample(layout->encoding);
    const qint64 samples = layout->dataBytes / sampleBytes;
    QByteArray pcm(qsizetype(samples * qint64(sizeof(qint16))), Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    if (!file.seek(layout->dataOffset))
        return result;
    // Whole samples in each piece, so that none is split between two.
    const qint64 piece = RecordingLoader::kPieceBytes - RecordingLoader::kPieceBytes % sampleBytes;
    QByteArray buffer(qsizetype(piece), Qt::Uninitialized);
    qint64 done = 0;
    while (done < layout->dataBytes) {
        if (cancelled && cancelled())
            return {};
        const qint64 want = qMin(piece, layout->dataBytes - done);
        const qint64 got = file.read(buffer.data(), want);
        if (got != want)
            return result; // cut short or unreadable meanwhile: not ours to decode
        WaveFile::decode(layout->encoding, buffer.constData(), qsizetype(got / sampleBytes), out);
        out += got / sampleBytes;
        done += got;
    }
    buffer = {};
    result.status = Status::Decoded;
    result.pcm = std::move(pcm);
    result.sampleRate = layout->sampleRate;
    result.channels = layout->channels;
    result.decoded = true;
    if (cancelled && cancelled())
        return {};
    result.peaks = WavePeaks::compute(reinterpret_cast<const qint16 *>(result.pcm.constData()),
                                      result.frames(), result.channels, peakColumns);
    return result;
}
} // namespace

namespace RecordingLoader {

LoadedRecording decode(const QByteArray &wave, int peakColumns)
{
    LoadedRecording result;
    result.status = Status::Foreign;
    auto clip = WaveFile::parse(wave);
    if (!clip)
        return result;
    result.status = Status::Decoded;
    result.sampleRate = clip->sampleRate;
    result.channels = clip->channels;
    result.pcm = WaveFile::toPcm16(*clip);
    clip.reset(); // its copy of the samples goes before the peaks are made
    result.decoded = true;
    result.peaks = WavePeaks::compute(reinterpret_cast<const qint16 *>(result.pcm.constData()),
                                      result.frames(), result.channels, peakColumns);
    return result;
}

LoadedRecording load(const QString &path, int peakColumns, const Cancelled &cancelled)
{
    LoadedRecording result;
    try {
        QFile file;
        result.status = openRegularFile(path, &file);
        if (result.status == Status::Decoded)
            result = decodeFile(file, peakColumns, cancelled);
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
