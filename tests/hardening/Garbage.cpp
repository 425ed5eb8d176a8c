/*
 * Builds seeded pools of hostile inputs: raw random bytes, blobs longer than a given limit, and
 * malformed shapes of what the program reads (RIFF/WAVE files, '|'-separated replies, line
 * breaks). Each pool function seeds its own QRandomGenerator. The same seed and count therefore
 * always give the same list. Each pool picks its kind of entry by index modulo a fixed cycle, so
 * every kind recurs at a steady rate.
 */
#include "Garbage.h"

#include "tests/support/WaveBuilder.h"

#include <QRandomGenerator>
#include <QtEndian>

namespace Garbage {

namespace {

qsizetype between(QRandomGenerator &rng, qsizetype low, qsizetype high)
{
    // The range includes both ends. For example, between(rng, 0, 60) gives bounded(61), so the
    // result is any value from 0 to 60. The range must not be empty, because high - low + 1 is
    // cast to quint32.
    return low + qsizetype(rng.bounded(quint32(high - low + 1)));
}

QByteArray oversized(QRandomGenerator &rng, qsizetype limit)
{
    // The length runs from one byte past limit up to kLargestDatagram, so kLargestDatagram must be
    // at least limit + 1.
    return randomBytes(rng, between(rng, limit + 1, kLargestDatagram));
}

using WaveBuilder::le16;
using WaveBuilder::le32;

// A RIFF/WAVE file whose sizes, coding, channels, rate and bits are drawn at
// random, and which may end anywhere.
QByteArray wildWave(QRandomGenerator &rng)
{
    // The last tag is a fully random 16-bit value, so unknown codings appear as well as the listed
    // ones.
    const quint16 tags[] = { 1, 3, 6, 7, 0, 0xFFFE, quint16(rng.generate()) };
    const quint16 channels[] = { 0, 1, 2, 8, 9, 0xFFFF };
    const quint32 rates[] = { 0, 1, 999, 8000, 192001, 0xFFFFFFFFu };
    const quint16 bits[] = { 0, 4, 8, 16, 24, 0xFFFF };
    // The body is 16 bytes: tag, channels, rate, byte rate, block align and bits. Byte rate and
    // block align are fully random, so they rarely agree with the other fields.
    const QByteArray fmt = le16(tags[rng.bounded(7)]) + le16(channels[rng.bounded(6)])
        + le32(rates[rng.bounded(6)]) + le32(rng.generate()) + le16(quint16(rng.generate()))
        + le16(bits[rng.bounded(6)]);
    // One time in three the declared data size is 0xFFFFFFFF. Otherwise it is 0 to 49999, which is
    // independent of the real data length of 0 to 40000.
    const quint32 declared = rng.bounded(3) == 0 ? 0xFFFFFFFFu : rng.bounded(50000u);
    const QByteArray data = randomBytes(rng, between(rng, 0, 40000));
    // The fmt chunk's declared size is 0 to 39, so it seldom matches the 16-byte body that follows
    // it.
    QByteArray wave = "RIFF" + le32(rng.generate()) + "WAVE" + "fmt " + le32(rng.bounded(40u)) + fmt
        + "data" + le32(declared) + data;
    // Half the files are cut at a random point, which may fall inside the header or leave nothing
    // at all.
    if (rng.bounded(2))
        wave.truncate(between(rng, 0, wave.size()));
    return wave;
}

QByteArray separators(QRandomGenerator &rng, qsizetype size)
{
    // The array is brace-initialised, so it holds exactly these nine characters, and the NUL is
    // one of them.
    static const char alphabet[] = { '|', '\xA8', '-', '1', '0', 'S', 'I', 'M', '\0' };
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = alphabet[rng.bounded(int(sizeof alphabet))];
    return bytes;
}

QByteArray wildReply(QRandomGenerator &rng)
{
    const QByteArray fields[] = { "-1",           "0", "SIM", QByteArray("N\xC3O", 4),
                                  "Desabilitado", "",  "-1x", "9999999999999999999" };
    QByteArray reply;
    const int records = int(between(rng, 0, 60));
    for (int r = 0; r < records; ++r) {
        if (r)
            reply += '\xA8';
        // Separator bytes in the random part are replaced, so record and field boundaries appear
        // only where the loop places them.
        reply += randomBytes(rng, between(rng, 0, 30)).replace('\xA8', 'x').replace('|', 'y');
        const int count = int(between(rng, 0, 9));
        for (int f = 0; f < count; ++f)
            reply += '|' + fields[rng.bounded(8)];
    }
    // The cap keeps a reply of up to 60 records within 8192 bytes.
    return reply.left(8192);
}

QByteArray lineBreaks(QRandomGenerator &rng, qsizetype size)
{
    static const char *const breaks[] = { "\r\n", "\r", "\n" };
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += breaks[rng.bounded(3)];
    // Cutting to size may split a final "\r\n" and leave a lone '\r'.
    return bytes.left(size);
}

} // namespace

QByteArray randomBytes(QRandomGenerator &rng, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

QList<QByteArray> audioPool(quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    QList<QByteArray> pool;
    for (int i = 0; i < count; ++i) {
        // Indices 0 and 1 give one random blob and one oversized blob; indices 2 and 3 both give
        // wild waves, so half the pool is malformed wave files.
        switch (i % 4) {
        case 0:
            pool.append(randomBytes(rng, between(rng, 0, 47803)));
            break;
        case 1:
            pool.append(oversized(rng, 47803));
            break;
        default:
            pool.append(wildWave(rng));
        }
    }
    return pool;
}

QList<QByteArray> chatPool(quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    QList<QByteArray> pool;
    for (int i = 0; i < count; ++i) {
        // The six-step cycle gives two random blobs, one oversized blob, one well-formed call line
        // with a number from 0 to 99, one run of line breaks and one short blob of at most 64
        // bytes.
        switch (i % 6) {
        case 0:
        case 1:
            pool.append(randomBytes(rng, between(rng, 0, 8192)));
            break;
        case 2:
            pool.append(oversized(rng, 8192));
            break;
        case 3:
            pool.append("CHAMADA DO Canal " + QByteArray::number(rng.bounded(100)));
            break;
        case 4:
            pool.append(lineBreaks(rng, between(rng, 1, 8192)));
            break;
        default:
            pool.append(randomBytes(rng, between(rng, 0, 64)));
        }
    }
    return pool;
}

QList<QByteArray> statusPool(quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    QList<QByteArray> pool;
    for (int i = 0; i < count; ++i) {
        // The cycle gives random bytes, an oversized blob, a separator soup, an empty reply, and
        // then two wild replies at indices 4 and 5.
        switch (i % 6) {
        case 0:
            pool.append(randomBytes(rng, between(rng, 0, 8192)));
            break;
        case 1:
            pool.append(oversized(rng, 8192));
            break;
        case 2:
            pool.append(separators(rng, between(rng, 1, 8192)));
            break;
        case 3:
            pool.append(QByteArray());
            break;
        default:
            pool.append(wildReply(rng));
        }
    }
    return pool;
}

} // namespace Garbage
