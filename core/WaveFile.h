#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

// A RIFF/WAVE file as it arrives from the recorder: its format and the bytes
// of its data chunk. Pure functions on untrusted bytes, no widgets, no audio.
namespace WaveFile {

enum class Encoding { Pcm8, Pcm16, Alaw, Ulaw };

struct Clip
{
    Encoding encoding = Encoding::Alaw;
    int channels = 1;
    int sampleRate = 8000;
    QByteArray data; // whole frames only
};

// Limits of what we are willing to play.
constexpr int kMaxChannels = 8;
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 192000;

// Where a wave's samples lie and how they are coded, found by walking its
// chunks: what parse() finds, for a file read piece by piece.
struct Layout
{
    Encoding encoding = Encoding::Alaw;
    int channels = 1;
    int sampleRate = 8000;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0; // whole frames only
};

// Gives up to length bytes at offset of a wave of the size given to layout;
// fewer only at the end.
using ReadAt = std::function<QByteArray(qint64 offset, qint64 length)>;

// The layout of a wave of size bytes, or nothing, by the rules of parse().
std::optional<Layout> layout(qint64 size, const ReadAt &read);

// The clip of a wave file, or nothing when the bytes are no playable wave
// (no RIFF/WAVE header, no "fmt " or "data" chunk, an unsupported coding, no
// whole frame). A data chunk whose size runs past the end of the file is cut
// to the bytes present: streamed and repaired files often carry a wrong size.
std::optional<Clip> parse(const QByteArray &bytes);

// The clip's samples as interleaved signed 16-bit native-endian PCM.
QByteArray toPcm16(const Clip &clip);

// samples coded samples at in, as signed 16-bit native-endian PCM at out.
void decode(Encoding encoding, const char *in, qsizetype samples, qint16 *out);

int bytesPerSample(Encoding encoding);

} // namespace WaveFile
