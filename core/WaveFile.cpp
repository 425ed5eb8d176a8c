/*
 * Reads RIFF/WAVE bytes that may be damaged or hostile and turns them into 16-bit PCM. layout()
 * walks the chunks through a ReadAt callback, so a caller can read a file piece by piece. parse()
 * runs the same walk over an array in memory and copies out the data chunk. decode() converts a
 * run of coded samples, and toPcm16() applies it to a whole Clip. No step trusts a size field
 * beyond the bytes actually present.
 */
#include "core/WaveFile.h"

#include "core/G711.h"

#include <QtEndian>
#include <cstring>

namespace {

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

// The four fields of the fmt chunk that decide whether a wave can be played; block align and byte
// rate are not read.
struct Format
{
    quint16 tag = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bitsPerSample = 0;
};

// Maps the tag and the sample width to an Encoding. Tag 1 allows 8 or 16 bits, and tags 6 and 7
// allow only 8, so for example 24-bit PCM gives nothing.
std::optional<WaveFile::Encoding> encodingOf(const Format &format)
{
    switch (format.tag) {
    case 1:
        if (format.bitsPerSample == 8)
            return WaveFile::Encoding::Pcm8;
        if (format.bitsPerSample == 16)
            return WaveFile::Encoding::Pcm16;
        return std::nullopt;
    case 6:
        return format.bitsPerSample == 8 ? std::optional(WaveFile::Encoding::Alaw) : std::nullopt;
    case 7:
        return format.bitsPerSample == 8 ? std::optional(WaveFile::Encoding::Ulaw) : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

namespace WaveFile {

int bytesPerSample(Encoding encoding)
{
    return encoding == Encoding::Pcm16 ? 2 : 1;
}

std::optional<Layout> layout(qint64 size, const ReadAt &read)
{
    if (size < 12)
        return std::nullopt;
    const QByteArray riff = read(0, 12);
    if (riff.size() < 12 || std::memcmp(riff.constData(), "RIFF", 4) != 0
        || std::memcmp(riff.constData() + 8, "WAVE", 4) != 0)
        return std::nullopt;

    std::optional<Format> format;
    qint64 dataOffset = -1;
    qint64 dataSize = 0;
    // The RIFF size is not trusted: chunks are walked up to the real end.
    qint64 pos = 12;
    // The loop needs a whole 8-byte chunk header, so a partial header at the end stops the walk as
    // if no chunk followed.
    while (pos + 8 <= size) {
        const QByteArray header = read(pos, 8);
        if (header.size() < 8)
            return std::nullopt;
        const qint64 chunkSize = le32(header.constData() + 4);
        const qint64 body = pos + 8;
        const qint64 available = size - body;
        // Only the first fmt chunk counts; a later one is skipped like any unknown chunk.
        if (std::memcmp(header.constData(), "fmt ", 4) == 0 && !format) {
            if (chunkSize < 16 || available < 16)
                return std::nullopt;
            const QByteArray fmt = read(body, 16);
            if (fmt.size() < 16)
                return std::nullopt;
            Format f;
            f.tag = le16(fmt.constData());
            f.channels = le16(fmt.constData() + 2);
            f.sampleRate = le32(fmt.constData() + 4);
            f.bitsPerSample = le16(fmt.constData() + 14);
            format = f;
        } else if (std::memcmp(header.constData(), "data", 4) == 0) {
            dataOffset = body;
            // A declared size is cut to the bytes present: with 1000 bytes after the header and a
            // declared 4000, dataSize is 1000.
            dataSize = qMin(chunkSize, available);
            break;
        }
        // Chunk bodies are padded to an even length. A 17-byte chunk whose header sits at 12 has
        // its body at 20 and the next header at 38.
        pos = body + chunkSize + (chunkSize & 1);
    }
    if (!format || dataOffset < 0)
        return std::nullopt;

    const auto encoding = encodingOf(*format);
    if (!encoding || format->channels < 1 || format->channels > kMaxChannels
        || format->sampleRate < quint32(kMinSampleRate)
        || format->sampleRate > quint32(kMaxSampleRate))
        return std::nullopt;

    const qint64 frameBytes = qint64(bytesPerSample(*encoding)) * format->channels;
    // Drops a partial last frame. 16-bit stereo has 4-byte frames, so 1003 bytes become 1000, and
    // less than one frame gives nothing.
    const qint64 wholeBytes = dataSize - dataSize % frameBytes;
    if (wholeBytes <= 0)
        return std::nullopt;

    Layout found;
    found.encoding = *encoding;
    found.channels = format->channels;
    found.sampleRate = int(format->sampleRate);
    found.dataOffset = dataOffset;
    found.dataBytes = wholeBytes;
    return found;
}

std::optional<Clip> parse(const QByteArray &bytes)
{
    const auto found = layout(bytes.size(), [&bytes](qint64 offset, qint64 length) {
        // Clamps each read to the bytes present. fromRawData does not copy, which holds because
        // bytes outlives the call to layout.
        const qint64 n = qBound<qint64>(0, length, bytes.size() - offset);
        return QByteArray::fromRawData(bytes.constData() + offset, qsizetype(n));
    });
    if (!found)
        return std::nullopt;
    Clip clip;
    clip.encoding = found->encoding;
    clip.channels = found->channels;
    clip.sampleRate = found->sampleRate;
    clip.data = bytes.mid(found->dataOffset, found->dataBytes);
    return clip;
}

void decode(Encoding encoding, const char *bytes, qsizetype samples, qint16 *out)
{
    const auto *in = reinterpret_cast<const quint8 *>(bytes);
    switch (encoding) {
    case Encoding::Alaw:
        G711::decodeAlaw(in, samples, out);
        break;
    case Encoding::Ulaw:
        G711::decodeUlaw(in, samples, out);
        break;
    case Encoding::Pcm8:
        // Unsigned 8-bit PCM is centred on 128 and widened: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        for (qsizetype i = 0; i < samples; ++i)
            out[i] = qint16((int(in[i]) - 128) << 8);
        break;
    case Encoding::Pcm16:
        for (qsizetype i = 0; i < samples; ++i)
            out[i] = qFromLittleEndian<qint16>(in + 2 * i);
        break;
    }
}

QByteArray toPcm16(const Clip &clip)
{
    const qsizetype samples = clip.data.size() / bytesPerSample(clip.encoding);
    QByteArray pcm(samples * qsizetype(sizeof(qint16)), Qt::Uninitialized);
    decode(clip.encoding, clip.data.constData(), samples, reinterpret_cast<qint16 *>(pcm.data()));
    return pcm;
}

} // namespace WaveFile
