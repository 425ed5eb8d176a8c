// Waveform of a 60-minute recording: the time from opening it in the player
// window to the end of the waveform's first paint with its peaks, and the
// longest stall of the event loop meanwhile (the decoding and the peaks run
// off the user-interface thread). Before each run the file is dropped from
// the page cache, so that it is read from the disk as a recording the
// supervisor has not opened before would be.
//
//   bench_player [runs]
#include "ProcessStats.h"
#include "player/Play2Form.h"
#include "player/RecordingLoader.h"
#include "player/RecordingPlayback.h"
#include "player/WaveformView.h"
#include "tests/hardening/LoopProbe.h"
#include "tests/support/WaveBuilder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The recorder's format: A-law, 8 kHz, mono, 8 bits, behind a 44-byte header.
QByteArray alawRecording(qint64 seconds)
{
    const qint64 n = seconds * 8000;
    QByteArray codes(n, Qt::Uninitialized);
    quint32 x = 12345;
    for (qint64 i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        codes[i] = char(x >> 24); // speech-like noise: every code in use
    }
    return WaveBuilder::alaw(codes);
}
qint64 threadCpuMs()
{
    return ProcessStats::threadCpuNs() / 1000000;
}

// Written back and dropped from the page cache: the next read goes to disk.
bool dropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool dropped = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

// Notes when a paint of the watched widget has ended after armed was set.
class PaintWatch final : public QObject
{
public:
    bool armed = false;
    bool inPaint = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && armed)
            inPaint = true;
        return false;
    }
};
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("60min.wav"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(alawRecording(3600)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("60-minute A-law 8 kHz recording: %.1f MB\n", QFileInfo(path).size() / 1e6);

    QList<qint64> times;
    QList<qint64> stalls;
    for (int run = 0; run < runs; ++run) {
        TPlay2Form form;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        auto *onda = form.findChild<WaveformView *>(QStringLiteral("Onda"));
        QSignalSpy loaded(form.playback(), &RecordingPlayback::loaded);
        PaintWatch watch;
        onda->installEventFilter(&watch);
        // After the window's own handler of the signal has set the peaks.
        QObject::connect(form.playback(), &RecordingPlayback::loaded, &watch,
                         [&watch] { watch.armed = true; });
        if (!dropFromCache(path))
            std::fprintf(stderr, "run %d: the file stays in the page cache\n", run + 1);
        LoopProbe probe;
        probe.start();
        LoopProbe::run(50);
        QElapsedTimer clock;
        clock.start();
        // Not played: only the waveform is measured, not the sound device.
        form.playback()->open(path, onda->width(), false);
        // The clock stops once a paint that began after the peaks arrived
        // has returned to the loop: the waveform is on screen.
        while (!watch.inPaint && clock.elapsed() < 10000)
            LoopProbe::run(1);
        const qint64 ms = clock.elapsed();
        LoopProbe::run(50);
        probe.stop();
        if (loaded.isEmpty() || !watch.inPaint || onda->peaks().size() != onda->width()) {
            std::fprintf(stderr, "run %d: no waveform\n", run + 1);
            return 1;
        }
        times.append(ms);
        stalls.append(probe.longestStallMs());
        std::printf("run %d: waveform painted in %lld ms (cold cache), longest UI stall %lld ms "
                    "(%lld ms of it on CPU)\n",
                    run + 1, ms, probe.longestStallMs(), probe.longestStallCpuMs());
    }
    // The same window doing nothing for as long: what the machine itself costs.
    {
        TPlay2Form form;
        form.show();
        LoopProbe probe;
        probe.start();
        LoopProbe::run(int(times.last()) + 100);
        probe.stop();
        std::printf("idle window for %lld ms: longest stall %lld ms (%lld ms of it on CPU)\n",
                    times.last() + 100, probe.longestStallMs(), probe.longestStallCpuMs());
    }
    // The work itself, on this thread: what the loader costs a free processor.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        const qint64 cpu = threadCpuMs();
        const LoadedRecording loaded = RecordingLoader::load(path, 338);
        std::printf("loader alone, hot cache: %lld ms (%lld ms on CPU), %lld ms of audio\n",
                    clock.elapsed(), threadCpuMs() - cpu, loaded.durationMs());
    }
    std::sort(times.begin(), times.end());
    std::printf("waveform of 60 min: median %lld ms, worst %lld ms (goal < 300 ms)\n",
                times.at(times.size() / 2), times.last());
    std::printf("longest UI stall: worst %lld ms (goal <= 16 ms)\n",
                *std::max_element(stalls.cbegin(), stalls.cend()));
    return 0;
}
