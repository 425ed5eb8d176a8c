/*
 * Builds the two 256-entry G.711 expansion tables at compile time from the formula expanders, so
 * decoding a code is a single table lookup. Compression goes the other way by formula. The A-law
 * encoder searches segment bounds. The µ-law encoder finds its segment from the highest set bit of
 * the biased magnitude.
 */
#include "core/G711.h"

#include <array>
#include <bit>

namespace {

// Worked example: code 0xD5 gives value 0x80, segment 0 and magnitude 0 + 8, and the set top bit
// keeps it positive, so the result is 8.
constexpr qint16 expandAlaw(quint8 code)
{
    const int value = code ^ 0x55;
    const int segment = (value & 0x70) >> 4;
    int magnitude = (value & 0x0f) << 4;
    if (segment == 0)
        magnitude += 8;
    else
        magnitude = (magnitude + 0x108) << (segment - 1);
    return qint16((value & 0x80) ? magnitude : -magnitude);
}

// Worked example: code 0xFF gives value 0 and magnitude 0x84 << 0. With the top bit clear the
// result is 0x84 - 0x84 = 0.
constexpr qint16 expandUlaw(quint8 code)
{
    const int value = quint8(~code);
    const int magnitude = (((value & 0x0f) << 3) + 0x84) << ((value & 0x70) >> 4);
    return qint16((value & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

template<qint16 (*Expand)(quint8)> constexpr std::array<qint16, 256> makeTable()
{
    std::array<qint16, 256> table {};
    for (int code = 0; code < 256; ++code)
        table[code] = Expand(quint8(code));
    return table;
}

// The variables are constexpr, so both tables are filled before the program runs and no lookup can
// see them half built.
constexpr auto kAlaw = makeTable<expandAlaw>();
constexpr auto kUlaw = makeTable<expandUlaw>();

} // namespace

namespace G711 {

qint16 alawToLinear(quint8 code)
{
    return kAlaw[code];
}

qint16 ulawToLinear(quint8 code)
{
    return kUlaw[code];
}

// codes and out must each hold count elements; a count of zero or less writes nothing.
void decodeAlaw(const quint8 *codes, qsizetype count, qint16 *out)
{
    for (qsizetype i = 0; i < count; ++i)
        out[i] = kAlaw[codes[i]];
}

void decodeUlaw(const quint8 *codes, qsizetype count, qint16 *out)
{
    for (qsizetype i = 0; i < count; ++i)
        out[i] = kUlaw[codes[i]];
}

quint8 linearToAlaw(qint16 sample)
{
    // The arithmetic shift makes a negative sample stay negative, and -value - 1 maps -1 to 0. So
    // a sample of 0 encodes as 0 ^ 0xD5 = 0xD5, which expands back to 8.
    int value = sample >> 3; // 13-bit magnitude
    int mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        value = -value - 1;
    }
    static constexpr int kSegmentEnds[8] = { 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF };
    int segment = 0;
    while (segment < 8 && value > kSegmentEnds[segment])
        ++segment;
    if (segment >= 8)
        return quint8(0x7F ^ mask);
    int code = segment << 4;
    // Segments 0 and 1 share one step size, so both take bits 1 to 4. Worked example: value 48
    // passes 0x1F but not 0x3F, giving segment 1 and code 0x10 | (24 & 0x0F) = 0x18.
    code |= segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
    return quint8(code ^ mask);
}

quint8 linearToMulaw(qint16 sample)
{
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635; // kClip + kBias still fits in 15 bits
    int magnitude = sample;
    int sign = 0;
    if (magnitude < 0) {
        sign = 0x80;
        magnitude = -magnitude;
    }
    magnitude = qMin(magnitude, kClip) + kBias;
    // The segment is the highest set bit above the seven that the bias
    // guarantees; the four bits below it are the step within the segment.
    const int segment = int(std::bit_width(unsigned(magnitude) >> 7)) - 1;
    const int step = (magnitude >> (segment + 3)) & 0x0F;
    return quint8(~(sign | (segment << 4) | step));
}

} // namespace G711
