/*
 * Keeps a table of cells as a compact byte stream appended in row-major order. Each cell is a
 * varint header whose low three bits are a tag and whose upper bits carry a payload, sometimes
 * followed by raw bytes. Bytes go into blocks whose storage is reserved up front and never moves.
 * Every GroupRows rows, the position of the group's first cell is saved, so a lookup decodes
 * forward from a nearby point. Short repeated texts become indices into a per-column list, and
 * "hh:mm:ss" texts become their seconds. cellAt decodes cells and caches where the last row read
 * begins.
 */
#include "archive/CellStore.h"

#include <cstring>

namespace {
// Blocks are 1 MiB unless a single cell needs more.
constexpr qsizetype BlockSize = 1 << 20;
// A stored position packs the block index above bit 32 and the byte offset below it, so an offset
// within a block must stay under 4 GiB.
constexpr int OffsetBits = 32;
// Rows per stored position: a cell is found by reading at most this many
// rows forward.
constexpr qsizetype GroupRows = 16;
// Texts up to this long are candidates for a column's list; the list holds
// at most MaxInterned texts, and a column that keeps missing stops looking.
constexpr qsizetype InternedLength = 24;
// A column's list stops growing at 256 texts; after more than 4096 short texts then miss it, the
// column stops looking.
constexpr quint32 MaxInterned = 256;
constexpr quint32 MaxMisses = 4096;

enum Tag : quint8 {
    Null = 0,
    Integer = 1, // zigzag value
    Inline = 2, // length, then the bytes
    Interned = 3, // index into the column's list
    Real = 4, // then the 8 bytes of the double
    Clock = 5, // seconds of an "hh:mm:ss" text
    Wide = 6, // then the 8 bytes of an integer too large for a header
    NextBlock = 7, // the row goes on at the start of the next block
};
// Three tag bits leave 61 bits for a header's payload.
constexpr int TagBits = 3;

quint64 zigzag(qint64 v)
{
    // Maps signed to unsigned so that small negatives stay small: 0→0, -1→1, 1→2, -2→3.
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

qint64 unzigzag(quint64 z)
{
    return qint64(z >> 1) ^ -qint64(z & 1);
}

int digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// The seconds of a text that is exactly "hh:mm:ss" (minutes and seconds
// below 60), so that clockText() gives the same bytes back; -1 otherwise.
qint64 clockSeconds(QByteArrayView t)
{
    // Example: "12:34:56" gives 12*3600+34*60+56 = 45296, while "1:02:03" fails the length check
    // and stays text. Hours are not limited, so "99:59:59" is accepted.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':')
        return -1;
    int d[6];
    const int at[6] = { 0, 1, 3, 4, 6, 7 };
    for (int i = 0; i < 6; ++i) {
        d[i] = digit(t[at[i]]);
        if (d[i] < 0)
            return -1;
    }
    const int minutes = d[2] * 10 + d[3];
    const int seconds = d[4] * 10 + d[5];
    if (minutes > 59 || seconds > 59)
        return -1;
    return (d[0] * 10 + d[1]) * 3600 + minutes * 60 + seconds;
}

// Decodes seven bits per byte, low bits first, until it reaches a byte without the high bit; it
// expects bytes written by appendHeader.
const char *readVarint(const char *p, quint64 *value)
{
    quint64 v = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = quint8(*p++);
        v |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
    }
    *value = v;
    return p;
}
} // namespace

CellStore::CellStore(int columns)
{
    reset(columns);
}

void CellStore::reset(int columns)
{
    // There is always at least one column, so the index arithmetic never divides by zero.
    m_columns = qMax(1, columns);
    m_count = 0;
    // Swapping with empty containers frees their memory, not only their contents.
    std::vector<QByteArray>().swap(m_blocks);
    std::deque<quint64>().swap(m_groups);
    m_interned.clear();
    m_interned.resize(size_t(m_columns));
    m_cachedRow = -1;
}

char *CellStore::reserve(qsizetype bytes)
{
    // A block is filled only up to its reserved size, less one byte kept for
    // the NextBlock mark, so its bytes never move; a cell larger than a block
    // gets one of its own.
    if (m_blocks.empty() || m_blocks.back().size() + bytes + 1 > m_blocks.back().capacity()) {
        // The mark tells a reader that the row goes on in the next block; the +1 in the test above
        // kept room for it.
        if (!m_blocks.empty())
            m_blocks.back().append(char(NextBlock));
        m_blocks.emplace_back();
        // Example: a 3 MiB cell gets a block of 3 MiB plus one byte.
        m_blocks.back().reserve(qMax(BlockSize, bytes + 1));
    }
    QByteArray &block = m_blocks.back();
    const qsizetype at = block.size();
    block.resize(at + bytes);
    return block.data() + at;
}

void CellStore::appendHeader(int tag, quint64 payload, QByteArrayView tail)
{
    // At the first cell of every GroupRows-th row, the current end of the last block is recorded.
    // If that cell then moves to a new block, the saved position points at the NextBlock mark,
    // which cellAt steps over.
    if (m_count % (m_columns * GroupRows) == 0) {
        if (m_blocks.empty())
            reserve(0);
        m_groups.push_back((quint64(m_blocks.size() - 1) << OffsetBits)
                           | quint64(m_blocks.back().size()));
    }
    char header[10];
    int n = 0;
    // Example: Integer 5 has zigzag 10, so its header is (10<<3)|1 = 81, a single byte; a payload
    // of 16 or more takes two bytes or more, up to ten.
    for (quint64 v = (payload << TagBits) | quint64(tag);; v >>= 7) {
        header[n++] = char((v & 0x7f) | (v >= 0x80 ? 0x80 : 0));
        if (v < 0x80)
            break;
    }
    char *p = reserve(n + tail.size());
    std::memcpy(p, header, size_t(n));
    if (!tail.isEmpty())
        std::memcpy(p + n, tail.data(), size_t(tail.size()));
    ++m_count;
}

void CellStore::appendNull()
{
    appendHeader(Null, 0);
}

void CellStore::appendValue(qint64 value)
{
    const quint64 z = zigzag(value);
    // A value whose zigzag needs more than 61 bits cannot fit beside the tag, so it is stored as 8
    // raw bytes.
    if (z >> (64 - TagBits)) {
        appendHeader(Wide, 0, QByteArrayView(reinterpret_cast<const char *>(&value), 8));
        return;
    }
    appendHeader(Integer, z);
}

void CellStore::appendReal(double value)
{
    appendHeader(Real, 0, QByteArrayView(reinterpret_cast<const char *>(&value), 8));
}

void CellStore::appendText(QByteArrayView text)
{
    // Clock texts are tried first and take no slot in the list.
    const qint64 seconds = clockSeconds(text);
    if (seconds >= 0) {
        appendHeader(Clock, quint64(seconds));
        return;
    }
    // m_count % m_columns is the column of the cell being appended, so each column has its own
    // list.
    Dictionary &list = m_interned[size_t(m_count % m_columns)];
    if (text.size() <= InternedLength && !list.closed) {
        // fromRawData wraps the bytes for the lookup without copying them.
        const auto it = list.index.constFind(QByteArray::fromRawData(text.data(), text.size()));
        if (it != list.index.constEnd()) {
            appendHeader(Interned, *it);
            return;
        }
        if (list.texts.size() < MaxInterned) {
            const auto i = quint32(list.texts.size());
            list.texts.push_back(text.toByteArray());
            list.index.insert(list.texts.back(), i);
            appendHeader(Interned, i);
            return;
        }
        // Misses are counted only once the list is full, and hits never reset the count.
        if (++list.misses > MaxMisses)
            list.closed = true;
    }
    // Long texts, texts in a closed column and misses against a full list are stored in place,
    // with their length as the payload.
    appendHeader(Inline, quint64(text.size()), text);
}

const char *CellStore::address(quint64 position) const
{
    return m_blocks[size_t(position >> OffsetBits)].constData()
        + (position & ((quint64(1) << OffsetBits) - 1));
}

CellStore::Cell CellStore::cellAt(qsizetype index) const
{
    const qsizetype row = index / m_columns;
    const int column = int(index % m_columns);
    quint64 block;
    const char *p;
    auto skipCells = [&](qsizetype count, Cell *last) {
        for (qsizetype i = 0; i < count; ++i) {
            quint64 header;
            p = readVarint(p, &header);
            // A NextBlock tag stands alone; reading resumes at the first byte of the next block.
            while ((header & 7) == NextBlock) {
                p = m_blocks[size_t(++block)].constData();
                p = readVarint(p, &header);
            }
            Cell c;
            c.tag = int(header & 7);
            c.payload = header >> TagBits;
            c.data = p;
            if (c.tag == Inline)
                p += c.payload;
            else if (c.tag == Real || c.tag == Wide)
                p += 8;
            if (last)
                *last = c;
        }
    };
    // Only a new row needs its group's start and a skip over the earlier rows, e.g. row 35 starts
    // at group 2 and skips 3 rows. Later cells of the same row start from the cached position.
    if (row != m_cachedRow) {
        const quint64 start = m_groups[size_t(row / GroupRows)];
        block = start >> OffsetBits;
        p = address(start);
        skipCells((row % GroupRows) * m_columns, nullptr);
        m_cachedRow = row;
        // The cached position may sit on a NextBlock mark; skipCells steps over it later.
        m_cachedPosition = (block << OffsetBits) | quint64(p - m_blocks[size_t(block)].constData());
    }
    block = m_cachedPosition >> OffsetBits;
    p = address(m_cachedPosition);
    skipCells(column, nullptr);
    Cell cell;
    skipCells(1, &cell);
    return cell;
}

bool CellStore::isNull(qsizetype index) const
{
    return cellAt(index).tag == Null;
}

qint64 CellStore::value(qsizetype index) const
{
    const Cell c = cellAt(index);
    if (c.tag == Wide || c.tag == Real) {
        qint64 v;
        std::memcpy(&v, c.data, sizeof v);
        return v;
    }
    // Text, clock and NULL cells give 0.
    return c.tag == Integer ? unzigzag(c.payload) : 0;
}

double CellStore::real(qsizetype index) const
{
    const Cell c = cellAt(index);
    // Only Real cells hold a double; integers are not converted.
    if (c.tag != Real)
        return 0;
    double v;
    std::memcpy(&v, c.data, sizeof v);
    return v;
}

// The inverse of clockSeconds: 45296 gives "12:34:56".
QByteArray CellStore::clockText(quint64 seconds)
{
    const auto two = [](quint64 n, char *out) {
        out[0] = char('0' + n / 10);
        out[1] = char('0' + n % 10);
    };
    char t[8] = { 0, 0, ':', 0, 0, ':', 0, 0 };
    two(seconds / 3600, t);
    two(seconds / 60 % 60, t + 3);
    two(seconds % 60, t + 6);
    return QByteArray(t, 8);
}

QByteArray CellStore::text(qsizetype index) const
{
    const Cell c = cellAt(index);
    switch (c.tag) {
    case Inline:
        return QByteArray(c.data, qsizetype(c.payload));
    case Interned:
        // An Interned payload indexes the list of the cell's own column.
        return m_interned[size_t(index % m_columns)].texts[size_t(c.payload)];
    case Clock:
        return clockText(c.payload);
    default:
        return {};
    }
}

QString CellStore::string(qsizetype index) const
{
    const Cell c = cellAt(index);
    switch (c.tag) {
    case Inline:
        return QString::fromUtf8(c.data, qsizetype(c.payload));
    case Interned:
        return QString::fromUtf8(m_interned[size_t(index % m_columns)].texts[size_t(c.payload)]);
    case Clock: {
        const QByteArray t = clockText(c.payload);
        // Clock texts are ASCII digits and colons only, so Latin-1 decoding is exact.
        return QString::fromLatin1(t.constData(), t.size());
    }
    default:
        return {}; // NULL, or a cell that holds no text
    }
}

qint64 CellStore::bytesUsed() const
{
    // An estimate made of the group positions, the bytes used in the blocks (not their reserved
    // capacity), and each interned text with 32 bytes counted for its overhead.
    qint64 bytes = qint64(m_groups.size()) * qint64(sizeof(quint64));
    for (const QByteArray &b : m_blocks)
        bytes += b.size();
    for (const Dictionary &list : m_interned) {
        for (const QByteArray &t : list.texts)
            bytes += t.size() + 32;
    }
    return bytes;
}
