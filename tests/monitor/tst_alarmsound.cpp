#include "listen/WavePlayer.h"
#include "monitor/AlarmSound.h"
#include "tests/support/SinkCapture.h"
#include "tests/support/ToneTrack.h"
#include "tests/support/WaveBuilder.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTest>

// The alarms' chime: its rate limit, and that it plays beside the live audio
// without cutting or delaying it, heard on a private PulseAudio daemon's
// null sink (that part is skipped where PulseAudio is not installed).
class TestAlarmSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void rateLimit();
    void switchedOff();
    void liveAudioUntouched();

private:
    static constexpr double kLiveTone = 500.0;
    static constexpr double kChimeTone = 880.0;
    static constexpr qint64 kMs = 1000000;
    static constexpr int kWindow = 160; // 20 ms at 8 kHz: 50 Hz apart
    static constexpr int kHop = 80;

    // Per 10 ms step from sample from on: whether the tone is present.
    std::vector<bool> presence(qint64 from, qint64 to, double hz, double amplitude) const;

    QString m_noServer;
    SinkCapture m_sink;
};

void TestAlarmSound::initTestCase()
{
    // Qt Multimedia connects to the sound server once per process: the
    // private one must be up before the first sound effect exists.
    m_noServer = m_sink.start();
    if (!m_noServer.isEmpty())
        return;
    QVERIFY(m_sink.record());
}

void TestAlarmSound::cleanupTestCase()
{
    m_sink.stop();
}

void TestAlarmSound::rateLimit()
{
    AlarmSound sound;
    qint64 now = 100000;
    sound.setClock([&now] { return now; });
    QSignalSpy played(&sound, &AlarmSound::played);
    QVERIFY(sound.play());
    for (qint64 at : { 1, 500, 1999 }) {
        now = 100000 + at;
        QVERIFY2(!sound.play(), qPrintable(QStringLiteral("played again after %1 ms").arg(at)));
    }
    now = 102000;
    QVERIFY(sound.play());
    // A refused chime does not push the next one back.
    now = 103000;
    QVERIFY(!sound.play());
    now = 104000;
    QVERIFY(sound.play());
    QCOMPARE(played.size(), 3);
    QCOMPARE(sound.playedCount(), 3);
}

void TestAlarmSound::switchedOff()
{
    AlarmSound sound;
    sound.setEnabled(false);
    QVERIFY(!sound.play());
    sound.setEnabled(true);
    QVERIFY(sound.play());
}

std::vector<bool> TestAlarmSound::presence(qint64 from, qint64 to, double hz,
                                           double amplitude) const
{
    const std::vector<qint16> &samples = m_sink.recorder.samples();
    std::vector<bool> out;
    for (qint64 at = qMax<qint64>(0, from);
         at + kWindow <= qMin<qint64>(to, qint64(samples.size())); at += kHop) {
        out.push_back(ToneTrack::tonePower(samples.data() + at, kWindow, hz, MonitorRecorder::kRate)
                      >= amplitude * amplitude);
    }
    return out;
}

void TestAlarmSound::liveAudioUntouched()
{
    if (!m_noServer.isEmpty())
        QSKIP(qPrintable(m_noServer));
    AlarmSound chime;
    QTRY_COMPARE_WITH_TIMEOUT(chime.effect()->status(), QSoundEffect::Ready, 5000);
    WavePlayer live;
    QVERIFY(live.hasOutput());
    QSignalSpy replaced(&live, &WavePlayer::streamReplaced);

    constexpr int kLiveMs = 1500;
    const qint64 at = m_sink.clock.nsecsElapsed();
    QVERIFY(live.playWave(WaveBuilder::alawTone(kLiveTone, kLiveMs)));
    QTest::qWait(400);
    QElapsedTimer call;
    call.start();
    QVERIFY(chime.play());
    // Asynchronous: the call returns at once, the live clip goes on feeding.
    QVERIFY2(call.elapsed() < 50,
             qPrintable(QStringLiteral("play() took %1 ms").arg(call.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(m_sink.recorder.playedAtNs(m_sink.recorder.sampleCount())
                                 > at + (kLiveMs + 800) * kMs,
                             6000);

    const qint64 from = m_sink.recorder.sampleAtNs(at);
    const qint64 to = m_sink.recorder.sampleAtNs(at + (kLiveMs + 800) * kMs);
    const std::vector<bool> liveSteps = presence(from, to, kLiveTone, 3000);
    const auto first = std::find(liveSteps.begin(), liveSteps.end(), true);
    QVERIFY2(first != liveSteps.end(), "the live clip was never heard");
    const auto last = std::find(liveSteps.rbegin(), liveSteps.rend(), true).base();
    // Heard whole: one unbroken stretch as long as the clip.
    const auto holes = std::count(first, last, false);
    const double heardMs = double(last - first) * kHop * 1000.0 / MonitorRecorder::kRate;
    QVERIFY2(holes == 0, qPrintable(QStringLiteral("%1 silent steps in the live clip").arg(holes)));
    QVERIFY2(qAbs(heardMs - kLiveMs) <= 40,
             qPrintable(QStringLiteral("live clip heard for %1 ms").arg(heardMs)));

    // The chime sounded during the clip, mixed with it, not after it.
    const std::vector<bool> chimeSteps = presence(from, to, kChimeTone, 3000);
    const auto chimeAt = std::find(chimeSteps.begin(), chimeSteps.end(), true);
    QVERIFY2(chimeAt != chimeSteps.end(), "the chime was never heard");
    QVERIFY(chimeAt - chimeSteps.begin() > first - liveSteps.begin());
    QVERIFY(chimeAt - chimeSteps.begin() < last - liveSteps.begin());
    QCOMPARE(replaced.size(), 0);
    QCOMPARE(live.clipBytesLeft(), 0);
}

QTEST_MAIN(TestAlarmSound)
#include "tst_alarmsound.moc"
