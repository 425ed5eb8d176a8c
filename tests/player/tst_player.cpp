/*
 * Exercises the recording player: the speed table, the pitch-keeping tempo stream, the
 * piece-by-piece WAV loader and the TPlay2Form window with its buttons, keys, waveform and
 * remembered settings. Test WAV files are built in memory with WaveBuilder and the local tone
 * helpers and written into one temporary folder. They are then either decoded directly through
 * RecordingLoader or opened through openForm, which waits for RecordingPlayback::loaded.
 * initTestCase points the main settings store at a config.ini in that folder, init deletes it and
 * captures ErrorReport messages, and cleanup fails any test that produced one. As a result, each
 * slot starts with no stored settings.
 */
#include "core/ErrorReport.h"
#include "player/Play2Form.h"
#include "player/PlaybackSpeed.h"
#include "player/PlayerPreferences.h"
#include "player/RecordingLoader.h"
#include "player/RecordingPlayback.h"
#include "player/TempoStream.h"
#include "player/WaveformView.h"
#include "settings/SettingsStore.h"
#include "tests/support/WaveBuilder.h"

#include <QAudioOutput>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {
// Sample rate of every generated file; one second of 16-bit mono is 2 * kRate = 16000 bytes.
constexpr int kRate = 8000;

// 16-bit PCM mono at 8 kHz.
QByteArray pcm16Wave(const QByteArray &samples)
{
    using namespace WaveBuilder;
    return riff(chunk("fmt ", fmt(1, 1, kRate, 16)) + chunk("data", samples));
}

// Two little-endian bytes per frame, each amplitude * sin truncated to qint16. A 1000 Hz tone at
// 8000 Hz repeats every 8 samples; amplitudes up to 16000 stay inside qint16.
QByteArray pcm16Tone(double hz, qint64 frames, double amplitude = 8000.0)
{
    QByteArray bytes(frames * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < frames; ++i)
        qToLittleEndian(qint16(amplitude * std::sin(2.0 * M_PI * hz * double(i) / kRate)),
                        bytes.data() + 2 * i);
    return bytes;
}

// A recording of seconds: silent in its first half, a loud tone in its second.
QByteArray recording(const QString &encoding, int seconds)
{
    // Frames in half the recording; for example, 30 s gives 120000 frames.
    const qint64 half = qint64(seconds) * kRate / 2;
    if (encoding == QLatin1String("alaw")) {
        QByteArray codes(half, char(0xD5)); // A-law silence
        // Only the bytes after the first 44 of alawTone's output are repeated.
        const QByteArray tone = WaveBuilder::alawTone(1000, 100, 16000).mid(44);
        // A-law has one byte per frame, so the tone is appended until the codes cover both halves,
        // then cut to exactly 2 * half bytes.
        while (codes.size() < 2 * half)
            codes += tone;
        codes.truncate(2 * half);
        return WaveBuilder::alaw(codes);
    }
    // half * 2 zero bytes make half frames of silence, followed by half frames of tone.
    return pcm16Wave(QByteArray(half * 2, '\0') + pcm16Tone(1000, half, 16000));
}

// Returns an empty path if the file cannot be opened or is written short.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// Frequency of a tone from the zero crossings of 16-bit samples.
double frequency(const qint16 *samples, qint64 count, int rate)
{
    qint64 crossings = 0;
    qint64 first = -1;
    qint64 last = -1;
    for (qint64 i = 1; i < count; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? double(crossings - 1) * rate / double(last - first) : 0.0;
}
} // namespace

class TestPlayer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void speedSteps();
    void tempoKeepsPitchAndHalvesDuration_data();
    void tempoKeepsPitchAndHalvesDuration();
    void tempoChangeContinuesInPlace();

    void decodesRealFiles_data();
    void decodesRealFiles();
    void decodesPieceByPiece_data();
    void decodesPieceByPiece();
    void cancelledDecodeStops();
    void clockText_data();
    void clockText();
    void undecodableFiles_data();
    void undecodableFiles();
    void controlsAndDescriptions();
    void skipsClamp_data();
    void skipsClamp();
    void keys();
    void speedKeysStepAndAreRemembered();
    void waveformClickDragAndColours();
    void rememberedValues_data();
    void rememberedValues();
    void volumeIsRemembered();

private:
    // A player window on a real file, paused once loaded.
    std::unique_ptr<TPlay2Form> openForm(const QString &path);
    // Finds a descendant by object name; null if there is none or it has a different type.
    template<typename W> W *child(QWidget *form, const char *name)
    {
        return form->findChild<W *>(QLatin1String(name));
    }

    // Shared by every slot for the whole run; files written to it stay until the test object goes
    // away.
    QTemporaryDir m_dir;
    QString m_settings;
    QStringList m_messages;
};

void TestPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_settings = m_dir.filePath(QStringLiteral("config.ini"));
    // Redirects the main settings to the temporary config.ini for the whole run.
    SettingsStore::setLocationOverride(SettingsStore::Key::Main, m_settings);
}

void TestPlayer::init()
{
    // With no file, each slot sees the default volume and speed unless it writes its own values.
    QFile::remove(m_settings);
    m_messages.clear();
    ErrorReport::setPresenter([this](const QString &m) { m_messages << m; });
}

void TestPlayer::cleanup()
{
    // The presenter is removed first so the check below sees only what the slot itself produced.
    ErrorReport::setPresenter({});
    // Nothing the player does goes through the error report.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
}

std::unique_ptr<TPlay2Form> TestPlayer::openForm(const QString &path)
{
    auto form = std::make_unique<TPlay2Form>();
    QSignalSpy loaded(form->playback(), &RecordingPlayback::loaded);
    form->play(path);
    // Returns null if loaded does not come within 10 s; every caller checks the form with QVERIFY.
    if (!loaded.wait(10000))
        return {};
    // Paused so each test starts from a still, known position; keys relies on this state.
    form->playback()->pause();
    return form;
}

void TestPlayer::speedSteps()
{
    QCOMPARE(
        PlaybackSpeed::texts(),
        QStringList({ QStringLiteral("0,5x"), QStringLiteral("0,75x"), QStringLiteral("1x"),
                      QStringLiteral("1,25x"), QStringLiteral("1,5x"), QStringLiteral("2x") }));
    QCOMPARE(PlaybackSpeed::texts().at(PlaybackSpeed::normalIndex()), QStringLiteral("1x"));
    QCOMPARE(PlaybackSpeed::factor(PlaybackSpeed::indexOf(QStringLiteral("1,5x"))), 1.5);
    // stepped clamps at both ends of the six steps.
    QCOMPARE(PlaybackSpeed::stepped(0, -1), 0);
    QCOMPARE(PlaybackSpeed::stepped(5, 1), 5);
    // Only the comma form is accepted; a dot gives -1.
    QCOMPARE(PlaybackSpeed::indexOf(QStringLiteral("1.5x")), -1);
}

void TestPlayer::tempoKeepsPitchAndHalvesDuration_data()
{
    QTest::addColumn<double>("tempo");
    QTest::newRow("0,5x") << 0.5;
    QTest::newRow("1,5x") << 1.5;
    QTest::newRow("2x") << 2.0;
}

// What the stream hands the sink, read as fast as it comes.
void TestPlayer::tempoKeepsPitchAndHalvesDuration()
{
    QFETCH(double, tempo);
    // Four seconds of tone, 32000 frames. The expected output is frames / tempo: 64000 frames at
    // 0.5x and 16000 at 2x, with 5% tolerance.
    const qint64 frames = 4 * kRate;
    TempoStream stream;
    stream.setPcm(pcm16Tone(1000, frames), kRate, 1);
    stream.setTempo(tempo);
    QByteArray out;
    while (!stream.isFinished()) {
        // read takes bytes, so this is 160 frames. An empty piece ends the loop even if isFinished
        // never turns true.
        const QByteArray piece = stream.read(320);
        if (piece.isEmpty())
            break;
        out += piece;
    }
    const auto *samples = reinterpret_cast<const qint16 *>(out.constData());
    const qint64 count = out.size() / 2;
    const double expected = double(frames) / tempo;
    QVERIFY2(std::abs(double(count) - expected) < 0.05 * expected,
             qPrintable(QStringLiteral("%1 frames out, %2 expected").arg(count).arg(expected)));
    // The flush at the end pads with a little silence; the tone itself must
    // fill the rest, in 10 ms windows loud enough to be the tone.
    qint64 loud = 0;
    // Windows of 80 frames, 10 ms at 8 kHz. The threshold of 2000 RMS is a quarter of the 8000
    // amplitude; a full sine's RMS is about 5657, so tone windows pass and silence does not.
    for (qint64 at = 0; at + 80 <= count; at += 80) {
        double energy = 0;
        for (qint64 i = at; i < at + 80; ++i)
            energy += double(samples[i]) * samples[i];
        loud += std::sqrt(energy / 80) > 8000 / 4 ? 80 : 0;
    }
    QVERIFY2(loud > 0.95 * expected,
             qPrintable(QStringLiteral("%1 loud of %2").arg(loud).arg(count)));
    // Measured over the middle half of the output, away from the start and the flushed tail. The
    // pitch has to stay within 30 Hz of 1000 at every tempo.
    const double hz = frequency(samples + count / 4, count / 2, kRate);
    QVERIFY2(std::abs(hz - 1000.0) < 30.0, qPrintable(QString::number(hz)));
}

void TestPlayer::tempoChangeContinuesInPlace()
{
    TempoStream stream;
    stream.setPcm(pcm16Tone(440, 10 * kRate), kRate, 1);
    // 2 * kRate bytes is 8000 frames, one second at 1x, so the source position moves by exactly
    // kRate.
    QCOMPARE(stream.read(2 * kRate).size(), qint64(2 * kRate)); // 1 s at 1x
    QCOMPARE(stream.sourceFrame(), qint64(kRate));
    stream.setTempo(2.0);
    // Changing the tempo must not move the source position.
    QCOMPARE(stream.sourceFrame(), qint64(kRate));
    stream.read(2 * kRate); // 1 s heard at 2x: about 2 s of the recording
    // One heard second at 2x consumes about two source seconds, so 1 + 2 = 3 s, within 800 frames
    // (0.1 s).
    QVERIFY2(std::abs(stream.sourceFrame() - 3 * kRate) < kRate / 10,
             qPrintable(QString::number(stream.sourceFrame())));
    const qint64 at = stream.sourceFrame();
    stream.setTempo(1.0);
    QCOMPARE(stream.sourceFrame(), at);
    // seekFrame clamps to 0 below and to frames() above; at the end the stream is finished.
    stream.seekFrame(-5);
    QCOMPARE(stream.sourceFrame(), qint64(0));
    stream.seekFrame(99 * kRate);
    QCOMPARE(stream.sourceFrame(), stream.frames());
    QVERIFY(stream.isFinished());
}

void TestPlayer::decodesPieceByPiece_data()
{
    QTest::addColumn<QByteArray>("wave");
    using namespace WaveBuilder;
    // Sizes are built from the loader's piece size, so each row crosses piece boundaries whatever
    // that size is.
    const qint64 piece = RecordingLoader::kPieceBytes;
    // Two pieces plus 123 bytes, so A-law data, at one byte per frame, needs a third, short piece.
    // The bytes vary so a misplaced piece would change the samples.
    QByteArray codes(2 * piece + 123, Qt::Uninitialized);
    for (qsizetype i = 0; i < codes.size(); ++i)
        codes[i] = char(i * 7 + i / 1000);
    QTest::newRow("A-law over three pieces") << alaw(codes);
    // About half a piece of frames plus 1000 more, so 16-bit data runs past one piece.
    QTest::newRow("16-bit PCM, an odd piece end")
        << pcm16Wave(pcm16Tone(440, (piece + 3) / 2 + 1000));
    // A 1001-byte chunk comes ahead of fmt, so the loader has to skip it before it finds the
    // format and the samples.
    QTest::newRow("a chunk before the samples")
        << riff(chunk("LIST", QByteArray(1001, 'l')) + chunk("fmt ", fmt(6, 1, kRate, 8))
                + chunk("data", codes.left(piece + 17)));
    // The data chunk declares a whole piece, but half of it is chopped off; both decodes must
    // still succeed on what is there.
    QByteArray cut = alaw(codes.left(piece));
    cut.chop(piece / 2); // the data chunk's size runs past the end
    QTest::newRow("cut short") << cut;
}

// Read and decoded a piece at a time, a file gives the very samples and
// peaks of the same bytes decoded whole.
void TestPlayer::decodesPieceByPiece()
{
    QFETCH(QByteArray, wave);
    const QString path = writeFile(m_dir, QStringLiteral("pecas.wav"), wave);
    // 300 is the number of peak columns asked for, the same for both paths.
    const LoadedRecording whole = RecordingLoader::decode(wave, 300);
    QVERIFY(whole.decoded);
    const LoadedRecording pieces = RecordingLoader::load(path, 300);
    QVERIFY(pieces.decoded);
    QCOMPARE(pieces.sampleRate, whole.sampleRate);
    QCOMPARE(pieces.channels, whole.channels);
    QVERIFY(pieces.pcm == whole.pcm);
    QCOMPARE(pieces.peaks, whole.peaks);
}

// The decode asks between pieces whether it is still wanted, and stops.
void TestPlayer::cancelledDecodeStops()
{
    const QString path
        = writeFile(m_dir, QStringLiteral("longa.wav"),
                    WaveBuilder::alaw(QByteArray(4 * RecordingLoader::kPieceBytes, char(0xD5))));
    // The callback asks to stop on its second call, so load must stop there and return nothing
    // decoded, with no pcm and no peaks.
    int asked = 0;
    const LoadedRecording loaded
        = RecordingLoader::load(path, 300, [&asked] { return ++asked == 2; });
    QCOMPARE(asked, 2);
    QVERIFY(!loaded.decoded);
    QVERIFY(loaded.pcm.isEmpty());
    QVERIFY(loaded.peaks.isEmpty());
    int never = 0;
    // A callback that never stops lets a four-piece file decode fully, and it is asked at least
    // once per piece.
    QVERIFY(RecordingLoader::load(path, 300, [&never] { return ++never < 0; }).decoded);
    QVERIFY(never >= 4);
}

void TestPlayer::clockText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << QStringLiteral("00:00:00");
    QTest::newRow("under a second") << qint64(999) << QStringLiteral("00:00:00");
    // Hours are not wrapped at 24: 90061000 ms is 90000000 + 60000 + 1000, which reads as
    // 25:01:01.
    QTest::newRow("last second of a day") << qint64(86399999) << QStringLiteral("23:59:59");
    QTest::newRow("a day") << qint64(86400000) << QStringLiteral("24:00:00");
    QTest::newRow("25 h 1 min 1 s") << qint64(90061000) << QStringLiteral("25:01:01");
    QTest::newRow("100 h") << qint64(360000000) << QStringLiteral("100:00:00");
    // An unknown (negative) time shows as zero.
    QTest::newRow("unknown") << qint64(-1) << QStringLiteral("00:00:00");
}

// lbTempo goes on past a day instead of stopping at 23:59:59.
void TestPlayer::clockText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(TPlay2Form::clockText(ms), text);
}

void TestPlayer::decodesRealFiles_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("A-law 8 kHz 8-bit, as the recorder writes") << QStringLiteral("alaw");
    QTest::newRow("16-bit PCM") << QStringLiteral("pcm16");
}

void TestPlayer::decodesRealFiles()
{
    QFETCH(QString, encoding);
    // A 30-second file, silent for 15 s and then a 16000-amplitude tone.
    const QString path
        = writeFile(m_dir, encoding + QStringLiteral(".wav"), recording(encoding, 30));
    const LoadedRecording loaded = RecordingLoader::load(path, 300);
    QVERIFY(loaded.decoded);
    // With 300 columns over 30000 ms each column is 100 ms. Column 149 ends at 15 s, still
    // silence, and column 151 is in the tone, so the thresholds of 100 and 12000 split the halves
    // cleanly.
    QCOMPARE(loaded.durationMs(), qint64(30000));
    QCOMPARE(loaded.peaks.size(), 300);
    // Silent first half, loud second half, one column per pixel.
    QVERIFY2(loaded.peaks.at(10) < 100, qPrintable(QString::number(loaded.peaks.at(10))));
    QVERIFY(loaded.peaks.at(149) < 100);
    QVERIFY(loaded.peaks.at(151) > 12000);
    QVERIFY(loaded.peaks.at(299) > 12000);

    auto form = openForm(path);
    QVERIFY(form);
    QVERIFY(form->playback()->isDecoded());
    QCOMPARE(form->playback()->duration(), qint64(30000));
    // The label shows position / duration, starting paused at zero.
    QCOMPARE(child<QLabel>(form.get(), "lbTempo")->text(), QStringLiteral("00:00:00 / 00:00:30"));
    auto *onda = child<WaveformView>(form.get(), "Onda");
    // The window's waveform has one peak per pixel of its own width, not the 300 asked for above.
    QCOMPARE(onda->peaks().size(), onda->width());
    // The media player is left alone for what is decoded here.
    QVERIFY(form->player()->source().isEmpty());
    form->close();
    // Closing the window stops playback.
    QCOMPARE(form->playback()->state(), RecordingPlayback::State::Stopped);
}

void TestPlayer::undecodableFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("handedOn");
    // handedOn says whether the path reaches the media player: only regular files do, while a
    // directory, symbolic link or FIFO is never handed on.
    QTest::newRow("garbage") << QStringLiteral("garbage") << true;
    QTest::newRow("header cut short") << QStringLiteral("short") << true;
    QTest::newRow("unknown coding (IMA ADPCM)") << QStringLiteral("adpcm") << true;
    QTest::newRow("missing") << QStringLiteral("missing") << true;
    QTest::newRow("directory") << QStringLiteral("directory") << false;
#ifndef Q_OS_WIN
    QTest::newRow("symbolic link to a good file") << QStringLiteral("symlink") << false;
    QTest::newRow("FIFO") << QStringLiteral("fifo") << false;
#endif
}

// A file that cannot be decoded shows an empty waveform and goes to the
// media player as it is; nothing hangs and nothing is reported.
void TestPlayer::undecodableFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // A non-ASCII file name checks that the path survives the conversion between QString and the
    // file system.
    const QString path = dir.filePath(QStringLiteral("gravação.wav"));
    if (kind == QLatin1String("garbage")) {
        QByteArray noise(20000, Qt::Uninitialized);
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919) >> 3);
        QVERIFY(!writeFile(dir, QStringLiteral("gravação.wav"), noise).isEmpty());
    } else if (kind == QLatin1String("short")) {
        // The first 30 bytes of a good file, so the header stops partway.
        QVERIFY(!writeFile(dir, QStringLiteral("gravação.wav"),
                           recording(QStringLiteral("alaw"), 2).left(30))
                     .isEmpty());
    } else if (kind == QLatin1String("adpcm")) {
        using namespace WaveBuilder;
        QVERIFY(!writeFile(dir, QStringLiteral("gravação.wav"),
                           riff(chunk("fmt ", fmt(0x11, 1, 8000, 4))
                                + chunk("data", QByteArray(4000, 'x'))))
                     .isEmpty());
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("gravação.wav")));
    } else if (kind == QLatin1String("symlink")) {
        const QString good
            = writeFile(dir, QStringLiteral("good.wav"), recording(QStringLiteral("alaw"), 2));
        QVERIFY(QFile::link(good, path));
    } else if (kind == QLatin1String("fifo")) {
#ifndef Q_OS_WIN
        // Opening a FIFO for reading blocks until a writer appears, so the waits below show that
        // it is never opened.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }
    TPlay2Form form;
    QSignalSpy loaded(form.playback(), &RecordingPlayback::loaded);
    form.play(path);
    // A five-second wait; loaded must still arrive, carrying false.
    QVERIFY(loaded.wait(5000));
    QCOMPARE(loaded.first().first().toBool(), false);
    QVERIFY(!form.playback()->isDecoded());
    QVERIFY(child<WaveformView>(&form, "Onda")->peaks().isEmpty());
    // A plain file goes to the media player; what is no plain file is never
    // opened, by us or by it.
    QFETCH(bool, handedOn);
    QCOMPARE(form.player()->source(), handedOn ? QUrl::fromLocalFile(path) : QUrl());
    form.close();
}

void TestPlayer::controlsAndDescriptions()
{
    TPlay2Form form;
    // The player window is not modal.
    QVERIFY(!form.isModal());
    const std::pair<const char *, QString> texts[] = {
        { "btVoltar", QStringLiteral("\u221210 s") },
        { "btAvancar", QStringLiteral("+10 s") },
        { "btMarcar", QStringLiteral("Marcar") },
    };
    for (const auto &[name, text] : texts) {
        auto *b = child<QPushButton>(&form, name);
        QVERIFY2(b, name);
        QCOMPARE(b->text(), text);
        // Every control's accessible description is its object name.
        QCOMPARE(b->accessibleDescription(), QLatin1String(name));
    }
    auto *speed = child<QComboBox>(&form, "cbVelocidade");
    QCOMPARE(speed->accessibleDescription(), QStringLiteral("cbVelocidade"));
    // Six speeds, starting at 1x when no setting is stored.
    QCOMPARE(speed->count(), 6);
    QCOMPARE(speed->currentText(), QStringLiteral("1x"));
    QCOMPARE(child<QWidget>(&form, "Onda")->accessibleDescription(), QStringLiteral("Onda"));
    // Each key is named on its control.
    const std::pair<const char *, QStringList> tips[] = {
        { "btPlayPause", { QStringLiteral("Espaço") } },
        { "btVoltar", { QStringLiteral("esquerda") } },
        { "btAvancar", { QStringLiteral("direita") } },
        { "cbVelocidade", { QStringLiteral("["), QStringLiteral("]") } },
        { "sbPosicao", { QStringLiteral("Home") } },
        { "Onda", { QStringLiteral("Home") } },
    };
    // Each tooltip must name every key listed for its control.
    for (const auto &[name, words] : tips) {
        for (const QString &word : words)
            QVERIFY2(child<QWidget>(&form, name)->toolTip().contains(word), name);
    }
    // The design's details strip is where it was.
    QCOMPARE(child<QWidget>(&form, "WindowsMediaPlayer1")->height(), 257);
}

void TestPlayer::skipsClamp_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("A-law") << QStringLiteral("alaw");
    QTest::newRow("16-bit PCM") << QStringLiteral("pcm16");
}

void TestPlayer::skipsClamp()
{
    QFETCH(QString, encoding);
    auto form = openForm(
        writeFile(m_dir, encoding + QStringLiteral("-skip.wav"), recording(encoding, 25)));
    QVERIFY(form);
    RecordingPlayback *playback = form->playback();
    auto *back = child<QPushButton>(form.get(), "btVoltar");
    auto *ahead = child<QPushButton>(form.get(), "btAvancar");

    // Back 10 s from 4 s clamps to 0. Two skips ahead reach 20 s, and a third clamps at the 25 s
    // end. Back from there gives 15 s, so skips count from the clamped position.
    form->seek(4000);
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(playback->position(), qint64(0));
    QTest::mouseClick(ahead, Qt::LeftButton);
    QTest::mouseClick(ahead, Qt::LeftButton);
    QCOMPARE(playback->position(), qint64(20000));
    QCOMPARE(child<QSlider>(form.get(), "sbPosicao")->value(), 20000);
    QCOMPARE(child<QLabel>(form.get(), "lbTempo")->text(), QStringLiteral("00:00:20 / 00:00:25"));
    // Past the end stops at the end.
    QTest::mouseClick(ahead, Qt::LeftButton);
    QCOMPARE(playback->position(), qint64(25000));
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(playback->position(), qint64(15000));
}

void TestPlayer::keys()
{
    auto form = openForm(
        writeFile(m_dir, QStringLiteral("keys.wav"), recording(QStringLiteral("alaw"), 40)));
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    RecordingPlayback *playback = form->playback();
    QCOMPARE(playback->state(), RecordingPlayback::State::Paused);

    // Whatever control has the focus, the keys drive the player.
    for (const char *focus : { "Onda", "sbVolume", "btPlayPause", "cbVelocidade" }) {
        child<QWidget>(form.get(), focus)->setFocus();
        playback->pause();
        form->seek(20000);
        QTest::keyClick(form.get(), Qt::Key_Right);
        QCOMPARE(playback->position(), qint64(30000));
        QTest::keyClick(form.get(), Qt::Key_Left);
        QTest::keyClick(form.get(), Qt::Key_Left);
        QCOMPARE(playback->position(), qint64(10000));
        QTest::keyClick(form.get(), Qt::Key_Home);
        QCOMPARE(playback->position(), qint64(0));
        QTest::keyClick(form.get(), Qt::Key_Space);
        QCOMPARE(playback->state(), RecordingPlayback::State::Playing);
        QCOMPARE(child<QPushButton>(form.get(), "btPlayPause")->text(), QStringLiteral("Pausar"));
        QTest::keyClick(form.get(), Qt::Key_Space);
        QCOMPARE(playback->state(), RecordingPlayback::State::Paused);
        QCOMPARE(child<QPushButton>(form.get(), "btPlayPause")->text(), QStringLiteral("Tocar"));
        // The volume slider keeps 50 even with focus, so the arrow keys do not move it.
        QCOMPARE(child<QSlider>(form.get(), "sbVolume")->value(), 50);
    }
}

void TestPlayer::speedKeysStepAndAreRemembered()
{
    auto form = openForm(
        writeFile(m_dir, QStringLiteral("speed.wav"), recording(QStringLiteral("pcm16"), 5)));
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *combo = child<QComboBox>(form.get(), "cbVelocidade");
    // Three ']' presses from 1x reach 2x, and a fourth stays there.
    const QStringList up = { QStringLiteral("1,25x"), QStringLiteral("1,5x"), QStringLiteral("2x"),
                             QStringLiteral("2x") };
    for (const QString &expected : up) {
        QTest::keyClick(form.get(), Qt::Key_BracketRight);
        QCOMPARE(combo->currentText(), expected);
    }
    QCOMPARE(form->playback()->speed(), 2.0);
    // Six '[' presses from 2x pass the lowest step and stay at 0,5x.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(form.get(), Qt::Key_BracketLeft);
    QCOMPARE(combo->currentText(), QStringLiteral("0,5x"));
    QCOMPARE(form->playback()->speed(), 0.5);
    // The speed is already stored while the window is open.
    QCOMPARE(SettingsStore().read(QStringLiteral("VelocidadePlayer")), QStringLiteral("0,5x"));
    // A change made on the combo itself, not by key, is remembered as well, as the next window
    // shows.
    combo->setCurrentIndex(PlaybackSpeed::indexOf(QStringLiteral("1,5x")));
    form.reset();
    // The next player starts at the remembered speed.
    TPlay2Form next;
    QCOMPARE(child<QComboBox>(&next, "cbVelocidade")->currentText(), QStringLiteral("1,5x"));
    QCOMPARE(next.playback()->speed(), 1.5);
}

void TestPlayer::waveformClickDragAndColours()
{
    auto form = openForm(
        writeFile(m_dir, QStringLiteral("wave.wav"), recording(QStringLiteral("alaw"), 60)));
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *onda = child<WaveformView>(form.get(), "Onda");
    // For a 60 s file, a click at a quarter of the width seeks to about 15 s, within one pixel's
    // worth of time, 60000 / w ms.
    const int w = onda->width();
    const int y = onda->height() / 2;

    QTest::mouseClick(onda, Qt::LeftButton, {}, QPoint(w / 4, y));
    QCOMPARE(form->playback()->position(), onda->timeAt(w / 4));
    QVERIFY(std::abs(form->playback()->position() - 15000) < 60000 / w + 1);
    QVERIFY(std::abs(onda->positionX() - w / 4) <= 1);

    // A drag seeks as it goes.
    QTest::mousePress(onda, Qt::LeftButton, {}, QPoint(w / 4, y));
    // Built by hand so the move carries LeftButton as held, as a real drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF((w * 3) / 4, y),
                     onda->mapToGlobal(QPointF((w * 3) / 4, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(onda, &move);
    QTest::mouseRelease(onda, Qt::LeftButton, {}, QPoint((w * 3) / 4, y));
    QCOMPARE(form->playback()->position(), onda->timeAt((w * 3) / 4));

    // Played in one colour, the rest in another, the position a line; the
    // loud second half reaches higher than the silent first.
    const QImage image = onda->grab().toImage();
    const int line = onda->positionX();
    QCOMPARE(image.pixelColor(line, 1), WaveformView::lineColour());
    QCOMPARE(image.pixelColor(line - 3, y), WaveformView::playedColour());
    QCOMPARE(image.pixelColor(line + 3, y), WaveformView::unplayedColour());
    // A quarter height above centre: on the right the loud half still draws wave there, while at w
    // / 8 the silent half leaves the background black.
    QCOMPARE(image.pixelColor(line + 3, y - onda->height() / 4), WaveformView::unplayedColour());
    QCOMPARE(image.pixelColor(w / 8, y - onda->height() / 4), QColor(Qt::black));
}

void TestPlayer::rememberedValues_data()
{
    QTest::addColumn<QString>("volume"); // empty: absent
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("expectedVolume");
    QTest::addColumn<QString>("expectedSpeed");
    // Unusable values fall back to 50 and 1x. The volume must be a whole number from 0 to 100, and
    // the speed one of the six comma texts.
    QTest::newRow("absent") << QString() << QString() << 50 << QStringLiteral("1x");
    QTest::newRow("stored") << QStringLiteral("80") << QStringLiteral("1,25x") << 80
                            << QStringLiteral("1,25x");
    QTest::newRow("edges") << QStringLiteral("0") << QStringLiteral("2x") << 0
                           << QStringLiteral("2x");
    QTest::newRow("not numbers") << QStringLiteral("alto") << QStringLiteral("rápido") << 50
                                 << QStringLiteral("1x");
    QTest::newRow("out of range") << QStringLiteral("101") << QStringLiteral("3x") << 50
                                  << QStringLiteral("1x");
    QTest::newRow("negative, dot")
        << QStringLiteral("-1") << QStringLiteral("1.5x") << 50 << QStringLiteral("1x");
}

void TestPlayer::rememberedValues()
{
    QFETCH(QString, volume);
    QFETCH(QString, speed);
    QFETCH(int, expectedVolume);
    QFETCH(QString, expectedSpeed);
    // An empty column means the key is left out of the store.
    if (!volume.isEmpty())
        SettingsStore().write(QStringLiteral("VolumePlayer"), volume);
    if (!speed.isEmpty())
        SettingsStore().write(QStringLiteral("VelocidadePlayer"), speed);
    TPlay2Form form;
    QCOMPARE(child<QSlider>(&form, "sbVolume")->value(), expectedVolume);
    // The audio output gets the slider value divided by 100.
    QCOMPARE(form.audioOutput()->volume(), float(expectedVolume / 100.0f));
    QCOMPARE(child<QComboBox>(&form, "cbVelocidade")->currentText(), expectedSpeed);
    QCOMPARE(form.playback()->speed(),
             PlaybackSpeed::factor(PlaybackSpeed::indexOf(expectedSpeed)));
}

void TestPlayer::volumeIsRemembered()
{
    {
        TPlay2Form form;
        child<QSlider>(&form, "sbVolume")->setValue(73);
        QCOMPARE(form.audioOutput()->volume(), 0.73f);
    }
    QCOMPARE(PlayerPreferences::volume(), 73);
    // A store that cannot be read (a folder in its place) gives the defaults
    // and no message.
    QFile::remove(m_settings);
    // A folder where config.ini should be makes the store unreadable; cleanup checks that this
    // raises no message.
    QVERIFY(QDir().mkpath(m_settings));
    TPlay2Form form;
    QCOMPARE(child<QSlider>(&form, "sbVolume")->value(), 50);
    QCOMPARE(child<QComboBox>(&form, "cbVelocidade")->currentText(), QStringLiteral("1x"));
    child<QSlider>(&form, "sbVolume")->setValue(20);
    // rmdir succeeds only on an empty folder, so the change to 20 wrote nothing into it and did
    // not replace it.
    QVERIFY(QDir().rmdir(m_settings));
}

// Widgets need a full QApplication.
QTEST_MAIN(TestPlayer)
#include "tst_player.moc"
