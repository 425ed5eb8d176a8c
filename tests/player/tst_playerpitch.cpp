/*
 * Plays a generated A-law tone file through RecordingPlayback at several speeds while SinkCapture
 * records what the sound server really outputs. It then checks that the tone heard keeps its
 * frequency and that its length shrinks by the speed factor. initTestCase must start the sink and
 * its recorder before any row runs, and a failed start skips the whole case. Each row writes or
 * reuses the tone file, waits for playback to stop and for the recording to catch up, then
 * measures the longest stretch of the tone found in the recorded samples.
 */
#include "player/RecordingPlayback.h"
#include "tests/support/SinkCapture.h"
#include "tests/support/ToneTrack.h"
#include "tests/support/WaveBuilder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// What the sound device really plays at each speed: a private PulseAudio
// daemon with a null sink, its monitor recorded, the tone measured. The
// pitch must stay and the duration shrink with the speed. Skipped where no
// PulseAudio is installed.
class TestPlayerPitch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void speedKeepsPitch_data();
    void speedKeepsPitch();

private:
    // Frequency of the generated tone in Hz: it is what the file is written with, what the
    // recording is searched for, and what the measured pitch is compared with.
    static constexpr double kTone = 1000.0;

    SinkCapture m_sink;
    // Shared by all rows, so the tone file is written by the first row and reused by the later
    // ones.
    QTemporaryDir m_dir;
};

void TestPlayerPitch::initTestCase()
{
    // An empty string means the sink is running; any other text is the reason it is not, and
    // becomes the skip message.
    const QString unavailable = m_sink.start();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
    QVERIFY(m_sink.record());
}

void TestPlayerPitch::cleanupTestCase()
{
    m_sink.stop();
}

void TestPlayerPitch::speedKeepsPitch_data()
{
    QTest::addColumn<double>("speed");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("1,5x") << 1.5;
    QTest::newRow("2x") << 2.0;
}

void TestPlayerPitch::speedKeepsPitch()
{
    QFETCH(double, speed);
    constexpr int kToneMs = 4000;
    const QString path = m_dir.filePath(QStringLiteral("tone.wav"));
    if (!QFile::exists(path)) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(WaveBuilder::alawTone(kTone, kToneMs));
    }
    RecordingPlayback playback;
    playback.setSpeed(speed);
    QSignalSpy loaded(&playback, &RecordingPlayback::loaded);
    // Taken before open(), so the recording is searched from a point before any sound of this
    // playback.
    const qint64 from = m_sink.clock.nsecsElapsed();
    playback.open(path, 100);
    QVERIFY(loaded.wait(5000));
    QVERIFY(playback.isDecoded());
    QCOMPARE(playback.state(), RecordingPlayback::State::Playing);
    // Truncates: at 1.5x, 4000 / 1.5 = 2666.67 gives 2666 ms. The wait for Stopped allows that
    // plus 3 s.
    const int expectedMs = int(kToneMs / speed);
    QTRY_COMPARE_WITH_TIMEOUT(playback.state(), RecordingPlayback::State::Stopped,
                              expectedMs + 3000);
    // The stop must come from reaching the end of the file.
    QCOMPARE(playback.position(), playback.duration());
    // Until the recorder has the tail too.
    const qint64 until = m_sink.clock.nsecsElapsed() + 300 * 1000000LL;
    // Passes only once the recorder's last sample is timestamped more than 300 ms after playback
    // stopped, so the end of the tone is in the recording.
    QTRY_VERIFY_WITH_TIMEOUT(m_sink.recorder.playedAtNs(m_sink.recorder.sampleCount()) > until,
                             5000);

    const qint64 first = m_sink.recorder.sampleAtNs(from);
    const auto spans = ToneTrack::spansOf(
        ToneTrack::spansFrom(m_sink.recorder.samples(), first, { kTone }), 0, 8 * 10);
    QVERIFY(!spans.isEmpty());
    const auto heard = *std::max_element(spans.cbegin(), spans.cend(),
                                         [](auto a, auto b) { return a.length() < b.length(); });
    // Dividing by 8 treats the recording as 8 samples per millisecond.
    const double heardMs = heard.length() / 8.0;
    // Pitch from the zero crossings of the middle of the tone.
    const std::vector<qint16> &samples = m_sink.recorder.samples();
    // Leaves out the first and last tenth of the span.
    const qint64 a = heard.first + heard.length() / 10;
    const qint64 b = heard.end - heard.length() / 10;
    qint64 crossings = 0, firstCross = -1, lastCross = -1;
    for (qint64 i = a + 1; i < b; ++i) {
        // Counts only upward crossings, which gives one per period.
        if (samples[size_t(i - 1)] < 0 && samples[size_t(i)] >= 0) {
            if (firstCross < 0)
                firstCross = i;
            lastCross = i;
            ++crossings;
        }
    }
    QVERIFY(crossings > 10);
    // Between the first and last crossing lie crossings - 1 whole periods; for example, 101
    // crossings 800 samples apart at a rate of 8000 give 100 * 8000 / 800 = 1000 Hz.
    const double hz
        = double(crossings - 1) * MonitorRecorder::kRate / double(lastCross - firstCross);
    qInfo("speed %.2fx: tone heard %.0f ms (expected %d ms), %.1f Hz", speed, heardMs, expectedMs,
          hz);
    // The pitch may be off by 3 % (970 to 1030 Hz); the length may be off by 5 % of the expected
    // milliseconds.
    QVERIFY2(std::abs(hz - kTone) <= 0.03 * kTone, qPrintable(QString::number(hz)));
    QVERIFY2(std::abs(heardMs - expectedMs) <= 0.05 * expectedMs,
             qPrintable(QString::number(heardMs)));
}

QTEST_GUILESS_MAIN(TestPlayerPitch)
#include "tst_playerpitch.moc"
