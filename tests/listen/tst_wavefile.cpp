/*
 * Checks the G.711 A-law and mu-law decoders against fixed code-to-sample pairs and their sign
 * symmetry, then feeds hand-built RIFF/WAVE byte strings to WaveFile::parse and checks which it
 * accepts and what encoding, channel count, rate and data length come back. Each data slot fills a
 * table of rows that QTest runs through the slot of the same name, one row at a time. The
 * WaveBuilder helpers (riff, chunk, fmt, le16, le32) build the byte strings, so each row spells
 * out only the part of the file under test. The last case ties the simulator's A-law encoder and
 * its wave clips to the same decoder and parser.
 */
#include "core/G711.h"
#include "core/WaveFile.h"
#include "tests/support/WaveBuilder.h"
#include "tools/sim/AudioTone.h"

#include <QTest>

using namespace WaveBuilder;

// Runs without a GUI; each private slot is a test, and each _data slot supplies the rows for the
// slot that follows it.
class TestWaveFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void alaw_data();
    void alaw();
    void ulaw_data();
    void ulaw();
    void tablesAreOddSymmetric();
    void playableFiles_data();
    void playableFiles();
    void unplayableFiles_data();
    void unplayableFiles();
    void decodesToPcm16_data();
    void decodesToPcm16();
    void simulatorStreamDecodes();
};

void TestWaveFile::alaw_data()
{
    // Codes travel as int so the columns stay plain ints; the test narrows them to quint8 just
    // before decoding.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("linear");
    // Values of the ITU-T G.711 reference decoder.
    QTest::newRow("0xD5 smallest positive") << 0xD5 << 8;
    QTest::newRow("0x55 smallest negative") << 0x55 << -8;
    // 0x80 and 0x00 differ only in the sign bit, so they decode to the same magnitude with
    // opposite signs.
    QTest::newRow("0x80") << 0x80 << 5504;
    QTest::newRow("0x00") << 0x00 << -5504;
    QTest::newRow("0xAA largest positive") << 0xAA << 32256;
    QTest::newRow("0x2A largest negative") << 0x2A << -32256;
    // The segment rows step through successive ranges of the code's exponent field, where a wrong
    // shift gives a value off by a power of two.
    QTest::newRow("0xD4 segment 0") << 0xD4 << 24;
    QTest::newRow("0xC5 segment 1") << 0xC5 << 264;
    QTest::newRow("0xF5 segment 2") << 0xF5 << 528;
    QTest::newRow("0xFF") << 0xFF << 848;
}

void TestWaveFile::alaw()
{
    QFETCH(int, code);
    QFETCH(int, linear);
    // The decoder returns qint16; widening it to int matches the int column in QCOMPARE.
    QCOMPARE(int(G711::alawToLinear(quint8(code))), linear);
}

void TestWaveFile::ulaw_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("linear");
    QTest::newRow("0xFF zero") << 0xFF << 0;
    // mu-law has two codes for zero, 0xFF and 0x7F, and both must decode to 0.
    QTest::newRow("0x7F negative zero") << 0x7F << 0;
    QTest::newRow("0x80 largest positive") << 0x80 << 32124;
    QTest::newRow("0x00 largest negative") << 0x00 << -32124;
    QTest::newRow("0xFE") << 0xFE << 8;
    QTest::newRow("0x7E") << 0x7E << -8;
    QTest::newRow("0xEF") << 0xEF << 132;
    QTest::newRow("0xF0") << 0xF0 << 120;
}

void TestWaveFile::ulaw()
{
    QFETCH(int, code);
    QFETCH(int, linear);
    QCOMPARE(int(G711::ulawToLinear(quint8(code))), linear);
}

void TestWaveFile::tablesAreOddSymmetric()
{
    // The sign bit alone tells a code from its negative twin.
    for (int code = 0; code < 128; ++code) {
        // Only the 128 codes with the sign bit clear are walked; OR-ing in 0x80 gives each one's
        // partner, so all 256 codes are covered. The negation is cast back to qint16 because unary
        // minus promotes to int, and QCOMPARE needs both sides of one type.
        QCOMPARE(G711::alawToLinear(quint8(code)),
                 qint16(-G711::alawToLinear(quint8(code | 0x80))));
        QCOMPARE(G711::ulawToLinear(quint8(code)),
                 qint16(-G711::ulawToLinear(quint8(code | 0x80))));
    }
}

void TestWaveFile::playableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("dataBytes");

    // A 16-byte fmt chunk with format tag 6, one channel, 8000 Hz and 8 bits, which the parser
    // reports as A-law; several rows reuse it.
    const QByteArray alawFmt = chunk("fmt ", fmt(6, 1, 8000, 8));
    // WaveBuilder::alaw wraps the bytes into a whole A-law file; 800 mono bytes come back as 800
    // data bytes.
    QTest::newRow("A-law 8 kHz mono") << WaveBuilder::alaw(QByteArray(800, char(0xD5)))
                                      << int(WaveFile::Encoding::Alaw) << 1 << 8000 << 800;
    QTest::newRow("mu-law") << riff(chunk("fmt ", fmt(7, 1, 8000, 8)) + chunk("data", "abcd"))
                            << int(WaveFile::Encoding::Ulaw) << 1 << 8000 << 4;
    QTest::newRow("PCM 8-bit stereo 11025")
        << riff(chunk("fmt ", fmt(1, 2, 11025, 8)) + chunk("data", "abcdef"))
        << int(WaveFile::Encoding::Pcm8) << 2 << 11025 << 6;
    QTest::newRow("PCM 16-bit mono")
        << riff(chunk("fmt ", fmt(1, 1, 16000, 16)) + chunk("data", "abcd"))
        << int(WaveFile::Encoding::Pcm16) << 1 << 16000 << 4;
    // The extra le16(0) makes the fmt chunk 18 bytes, so the parser must step by the declared
    // chunk size instead of assuming 16.
    QTest::newRow("18-byte fmt chunk (cbSize)")
        << riff(chunk("fmt ", fmt(6, 1, 8000, 8) + le16(0)) + chunk("data", "ab"))
        << int(WaveFile::Encoding::Alaw) << 1 << 8000 << 2;
    // The 3-byte LIST chunk is odd-sized, so a pad byte follows it; data is found only if the
    // parser skips that pad.
    QTest::newRow("odd-sized chunk before data is padded")
        << riff(alawFmt + chunk("LIST", "xyz") + chunk("data", "abc"))
        << int(WaveFile::Encoding::Alaw) << 1 << 8000 << 3;
    QTest::newRow("fact chunk between fmt and data")
        << riff(alawFmt + chunk("fact", le32(4)) + chunk("data", "abcd"))
        << int(WaveFile::Encoding::Alaw) << 1 << 8000 << 4;
    // The size field claims 100000 bytes but only 5 follow; the clip is cut to what is present
    // instead of being refused.
    QTest::newRow("data size past the end is cut")
        << riff(alawFmt + "data" + le32(100000) + "abcde") << int(WaveFile::Encoding::Alaw) << 1
        << 8000 << 5;
    // The largest 32-bit size must not wrap the offset arithmetic; the 2 bytes present are kept.
    QTest::newRow("data size 0xFFFFFFFF") << riff(alawFmt + "data" + le32(0xFFFFFFFFu) + "ab")
                                          << int(WaveFile::Encoding::Alaw) << 1 << 8000 << 2;
    // With 16-bit mono a frame is 2 bytes, so 3 data bytes keep 2 and drop the last.
    QTest::newRow("half frame at the end dropped")
        << riff(chunk("fmt ", fmt(1, 1, 8000, 16)) + chunk("data", "abc"))
        << int(WaveFile::Encoding::Pcm16) << 1 << 8000 << 2;
    // The RIFF size field says 7, far less than the real file, and does not limit the chunk walk.
    QTest::newRow("wrong RIFF size ignored")
        << QByteArray("RIFF" + le32(7) + "WAVE" + alawFmt + chunk("data", "ab"))
        << int(WaveFile::Encoding::Alaw) << 1 << 8000 << 2;
}

void TestWaveFile::playableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, dataBytes);

    // parse yields an empty result when it refuses the file, and QVERIFY stops the row before any
    // member is read.
    const auto clip = WaveFile::parse(bytes);
    QVERIFY(clip);
    QCOMPARE(int(clip->encoding), encoding);
    QCOMPARE(clip->channels, channels);
    QCOMPARE(clip->sampleRate, rate);
    QCOMPARE(clip->data.size(), dataBytes);
}

void TestWaveFile::unplayableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray alawFmt = chunk("fmt ", fmt(6, 1, 8000, 8));
    const QByteArray data = chunk("data", "abcd");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a few bytes") << QByteArray("hello");
    QTest::newRow("RIFF only") << QByteArray("RIFF");
    QTest::newRow("not WAVE") << QByteArray("RIFF" + le32(16) + "AVI " + alawFmt + data);
    QTest::newRow("no fmt") << riff(data);
    QTest::newRow("no data") << riff(alawFmt);
    // Chunk order matters: data seen before any fmt is refused, even though fmt follows it.
    QTest::newRow("data before fmt") << riff(data + alawFmt);
    QTest::newRow("empty data") << riff(alawFmt + chunk("data", {}));
    // A 4-byte fmt body is too short to hold the rate and bit depth.
    QTest::newRow("fmt chunk too short") << riff(chunk("fmt ", le16(6) + le16(1)) + data);
    // The header declares 16 bytes of fmt, but the file ends after 4.
    QTest::newRow("fmt cut by the end") << riff("fmt " + le32(16) + le16(6) + le16(1));
    QTest::newRow("IEEE float") << riff(chunk("fmt ", fmt(3, 1, 8000, 32)) + data);
    QTest::newRow("MP3") << riff(chunk("fmt ", fmt(0x55, 1, 8000, 0)) + data);
    // Format tag and bit depth are checked together: the shown rows accept A-law only at 8 bits
    // and PCM only at 8 or 16.
    QTest::newRow("A-law 16-bit") << riff(chunk("fmt ", fmt(6, 1, 8000, 16)) + data);
    QTest::newRow("PCM 24-bit") << riff(chunk("fmt ", fmt(1, 1, 8000, 24)) + data);
    // Zero and nine channels are both refused, while the playable rows accept one and two.
    QTest::newRow("no channels") << riff(chunk("fmt ", fmt(6, 0, 8000, 8)) + data);
    QTest::newRow("too many channels") << riff(chunk("fmt ", fmt(6, 9, 8000, 8)) + data);
    QTest::newRow("rate zero") << riff(chunk("fmt ", fmt(6, 1, 0, 8)) + data);
    // A rate of zero and a rate of 0xFFFFFFFF are both out of range.
    QTest::newRow("rate huge") << riff(chunk("fmt ", fmt(6, 1, 0xFFFFFFFFu, 8)) + data);
    // A chunk size near the 32-bit limit would carry the walk past the end; the file is refused
    // instead of searched further for data.
    QTest::newRow("chunk size runs off the end")
        << riff(alawFmt + "LIST" + le32(0xFFFFFFF0u) + "xx" + data);
    // Stereo 16-bit needs 4 bytes a frame, so 3 bytes round down to zero frames, unlike the mono
    // row that keeps 2.
    QTest::newRow("less than one stereo frame")
        << riff(chunk("fmt ", fmt(1, 2, 8000, 16)) + chunk("data", "abc"));
}

void TestWaveFile::unplayableFiles()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!WaveFile::parse(bytes));
}

void TestWaveFile::decodesToPcm16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("samples");
    // The same codes as in alaw_data, so decoding through toPcm16 must agree with the direct
    // lookups.
    QTest::newRow("A-law") << WaveBuilder::alaw(QByteArray("\xD5\x55\xAA\x2A", 4))
                           << QList<int> { 8, -8, 32256, -32256 };
    QTest::newRow("mu-law") << riff(chunk("fmt ", fmt(7, 1, 8000, 8))
                                    + chunk("data", QByteArray("\xFF\x80\x00\xFE", 4)))
                            << QList<int> { 0, 32124, -32124, 8 };
    // 8-bit PCM is unsigned with 0x80 as silence: 0x80 is subtracted and the result shifted up 8
    // bits, so 0x00 gives -32768 and 0xFF gives 127 * 256 = 32512.
    QTest::newRow("PCM 8-bit is unsigned")
        << riff(chunk("fmt ", fmt(1, 1, 8000, 8)) + chunk("data", QByteArray("\x80\x00\xFF", 3)))
        << QList<int> { 0, -32768, 32512 };
    // Bytes are read little-endian, so le16(0xFFFF) decodes to -1 and le16(0x8000) to the most
    // negative value.
    QTest::newRow("PCM 16-bit little-endian")
        << riff(chunk("fmt ", fmt(1, 1, 8000, 16))
                + chunk("data", le16(0x1234) + le16(0xFFFF) + le16(0x8000)))
        << QList<int> { 0x1234, -1, -32768 };
}

void TestWaveFile::decodesToPcm16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, samples);
    const auto clip = WaveFile::parse(bytes);
    QVERIFY(clip);
    const QByteArray pcm = WaveFile::toPcm16(*clip);
    // toPcm16 widens every encoding to two output bytes per sample.
    QCOMPARE(pcm.size(), samples.size() * 2);
    const auto *values = reinterpret_cast<const qint16 *>(pcm.constData());
    for (qsizetype i = 0; i < samples.size(); ++i)
        QCOMPARE(int(values[i]), samples.at(i));
}

// Round trip over all 256 codes: decoding and then re-encoding must give back the code, which also
// means no two codes decode to one value.
void TestWaveFile::simulatorStreamDecodes()
{
    // The simulator's encoder is the inverse of our decoder on every code...
    for (int code = 0; code < 256; ++code)
        QCOMPARE(int(G711::linearToAlaw(G711::alawToLinear(quint8(code)))), code);
    // ...and its clips are the wave files the recorder sends.
    const auto clip = WaveFile::parse(AudioTone::waveClip(23, 0, 1600));
    // The clip must parse as 8 kHz mono A-law, and its 1600 bytes must come back whole as data.
    QVERIFY(clip);
    QCOMPARE(int(clip->encoding), int(WaveFile::Encoding::Alaw));
    QCOMPARE(clip->sampleRate, 8000);
    QCOMPARE(clip->channels, 1);
    QCOMPARE(clip->data.size(), 1600);
}

// QTEST_GUILESS_MAIN creates only a core application; the moc include supplies the Q_OBJECT code
// for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestWaveFile)
#include "tst_wavefile.moc"
