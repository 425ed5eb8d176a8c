// bench_playermemory: how much resident memory the player takes on while it
// opens the largest recording it decodes itself (128 MiB of A-law, about
// 4 h 40 min), against the goal of 2.5 times the file's size; and how soon
// a decode that another recording replaces lets its memory go.
//   bench_playermemory [folder for the file, default: a temporary one]
#include "ProcessStats.h"
#include "player/RecordingLoader.h"
#include "player/RecordingPlayback.h"
#include "core/WaveHeader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double kGoalRatio = 2.5;

// A recording of size bytes, header included, written through and dropped
// from the page cache, so that opening it reads the disk as a supervisor's
// first click does.
bool writeRecording(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(WaveHeader::header(size)) != 44)
        return false;
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char(0xD5 ^ (i * 31 / 4096));
    for (qint64 left = size - 44; left > 0;) {
        const qint64 n = qMin<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    file.flush();
    ::fsync(file.handle());
    ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED);
    return true;
}

// The peak resident size is measured from here on (Linux 4.0 and later).
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

bool waitLoaded(RecordingPlayback &playback, QSignalSpy &loaded, int count)
{
    Q_UNUSED(playback);
    QElapsedTimer clock;
    clock.start();
    while (loaded.count() < count && clock.elapsed() < 300000)
        loaded.wait(1000);
    return loaded.count() >= count;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString big = folder + QStringLiteral("/bench-128mib.wav");
    const QString small = folder + QStringLiteral("/bench-1s.wav");
    const qint64 size = RecordingLoader::kMaxFileBytes;
    if (!writeRecording(big, size) || !writeRecording(small, 44 + 8000)) {
        std::fprintf(stderr, "cannot write the recordings in %s\n", qPrintable(folder));
        return 2;
    }

    // The pool thread, the decoder and the media objects exist once the
    // first recording has been opened: that is not the recording's cost.
    {
        RecordingPlayback warm;
        QSignalSpy loaded(&warm, &RecordingPlayback::loaded);
        warm.open(small, 338, false);
        if (!waitLoaded(warm, loaded, 1))
            return 2;
    }
    ProcessStats::spin(200);

    const long before = ProcessStats::residentKiB();
    const bool peakReset = resetPeak();
    RecordingPlayback playback;
    QSignalSpy loaded(&playback, &RecordingPlayback::loaded);
    QElapsedTimer clock;
    clock.start();
    playback.open(big, 338, false);
    if (!waitLoaded(playback, loaded, 1) || !playback.isDecoded()) {
        std::fprintf(stderr, "the recording was not decoded\n");
        return 2;
    }
    const qint64 openMs = clock.elapsed();
    const long peak = ProcessStats::statusKiB("VmHWM:");
    const long after = ProcessStats::residentKiB();
    const double growthMiB = double(peak - before) / 1024.0;
    const double ratio = double(peak - before) * 1024.0 / double(size);

    std::printf("recording: %.0f MiB of A-law, %lld ms of audio\n", double(size) / 1048576.0,
                static_cast<long long>(playback.duration()));
    std::printf("opened and decoded in %lld ms (file not in the page cache)\n",
                static_cast<long long>(openMs));
    std::printf("resident before %.1f MiB, peak %.1f MiB%s, after %.1f MiB\n", before / 1024.0,
                peak / 1024.0, peakReset ? "" : " (peak not reset: since start)", after / 1024.0);
    std::printf("growth to the peak: %.1f MiB = %.2f x the file (goal <= %.1f x): %s\n", growthMiB,
                ratio, kGoalRatio, ratio <= kGoalRatio ? "met" : "MISSED");

    // Another recording opened while the large one decodes: the first
    // decode stops at its next piece.
    // Opening another recording lets the large one's samples go; the
    // window's thread only hands them over.
    QElapsedTimer handOver;
    handOver.start();
    playback.open(small, 338, false);
    const qint64 handOverMs = handOver.elapsed();
    ProcessStats::spin(1000);
    std::printf("another recording opened: %lld ms on the window's thread; resident "
                "%.1f MiB a second later\n",
                static_cast<long long>(handOverMs), ProcessStats::residentKiB() / 1024.0);
    if (!writeRecording(big, size))
        return 2;
    RecordingPlayback replaced;
    QSignalSpy replacedLoaded(&replaced, &RecordingPlayback::loaded);
    replaced.open(big, 338, false);
    ProcessStats::spin(50);
    clock.restart();
    replaced.open(small, 338, false);
    const bool smallLoaded = waitLoaded(replaced, replacedLoaded, 1);
    const qint64 smallMs = clock.elapsed();
    while (QThreadPool::globalInstance()->activeThreadCount() > 0 && clock.elapsed() < 300000)
        ProcessStats::spin(5);
    const qint64 idleMs = clock.elapsed();
    std::printf("replaced while decoding: the new one ready in %lld ms, the old decode gone "
                "after %lld ms%s; %d result(s) taken\n",
                static_cast<long long>(smallMs), static_cast<long long>(idleMs),
                smallLoaded ? "" : " (NEW ONE NOT LOADED)", int(replacedLoaded.count()));
    return ratio <= kGoalRatio && smallLoaded ? 0 : 1;
}
