/*
 * Builds the fixed 44-byte A-law header of a recording and fills in its two size fields.
 * MontaWave() writes both sizes as placeholders. header() renders that header into a buffer for 8
 * kHz mono 8-bit audio, then overwrites the RIFF size at offset 4 and the data size at offset 40.
 */
#include "core/WaveHeader.h"

#include <QBuffer>
#include <QtEndian>

namespace WaveHeader {

namespace {
void put32(QIODevice &d, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    d.write(b, 4);
}
void put16(QIODevice &d, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    d.write(b, 2);
}
} // namespace

void MontaWave(QIODevice &d, int channels, int bitsPerSample, int samplesPerSecond)
{
    const int bytesPerSample = bitsPerSample / 8;
    d.write("RIFF", 4);
    put32(d, 36);
    d.write("WAVE", 4);
    d.write("fmt ", 4);
    put32(d, 16);
    put16(d, 6); // A-law
    put16(d, quint16(channels));
    put32(d, quint32(samplesPerSecond));
    put32(d, quint32(samplesPerSecond * channels * bytesPerSample));
    put16(d, quint16(channels * bytesPerSample));
    put16(d, quint16(bitsPerSample));
    d.write("data", 4);
    put32(d, 0);
}

QByteArray header(qint64 length)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    MontaWave(buffer, 1, 8, 8000);
    buffer.close();
    // For a length of 1044, the RIFF size becomes 1036 and the data size becomes 1000.
    qToLittleEndian(quint32(length - 8), bytes.data() + 4);
    qToLittleEndian(quint32(length - 44), bytes.data() + 40);
    return bytes;
}

QByteArray repaired(QByteArray content)
{
    // Content shorter than 44 bytes is grown to 44, and replace then overwrites all of those
    // bytes, so the result declares a data size of 0.
    if (content.size() < kSize)
        content.resize(kSize);
    content.replace(0, kSize, header(content.size()));
    return content;
}

} // namespace WaveHeader
