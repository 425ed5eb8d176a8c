#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <deque>
#include <vector>

// The cells of a result list in compact form, row after row, in large blocks
// that never move, so a list of ten million rows grows without the
// copy-and-double peaks of one contiguous buffer. Each cell is a varint
// header (kind in the low bits) and, for texts, its bytes:
// - numbers, days and milliseconds as zigzag varints;
// - texts shaped "hh:mm:ss" as their seconds, written back byte for byte;
// - short texts that repeat in a column (extension, direction) as an index
//   into that column's own list;
// - any other text inline, behind its length.
// Cells are found through one position per group of rows and read forward
// from there, so showing any row costs the same.
class CellStore final
{
public:
    // Cells are appended row after row, columns cells a row (1 by default).
    explicit CellStore(int columns = 1);

    qsizetype size() const { return m_count; }
    // Drops every cell; later rows have columns cells.
    void reset(int columns);
    void clear() { reset(m_columns); }

    void appendNull();
    void appendValue(qint64 value);
    void appendReal(double value);
    void appendText(QByteArrayView text);

    bool isNull(qsizetype index) const;
    // A cell stored with appendValue() or appendReal().
    qint64 value(qsizetype index) const;
    double real(qsizetype index) const;
    // A cell stored with appendText(), as bytes or as UTF-8 text; string()
    // of a NULL cell is a null QString.
    QByteArray text(qsizetype index) const;
    QString string(qsizetype index) const;

    // Bytes taken by the cells, the interned texts and the row positions.
    qint64 bytesUsed() const;

private:
    struct Cell
    {
        int tag = 0;
        quint64 payload = 0;
        const char *data = nullptr; // inline text, or the raw bytes of a wide value
    };
    struct Dictionary
    {
        QHash<QByteArray, quint32> index;
        std::vector<QByteArray> texts;
        quint32 misses = 0;
        bool closed = false; // the column repeats too little to be worth a look-up
    };

    char *reserve(qsizetype bytes);
    void appendHeader(int tag, quint64 payload, QByteArrayView tail = {});
    void endCell();
    Cell cellAt(qsizetype index) const;
    const char *address(quint64 position) const;
    static QByteArray clockText(quint64 seconds);

    int m_columns = 1;
    qsizetype m_count = 0;
    std::vector<QByteArray> m_blocks;
    // Where each group of rows begins: block index << 32 | offset.
    std::deque<quint64> m_groups;
    std::vector<Dictionary> m_interned;
    // The row read last, for reading its other columns without a new walk.
    mutable qsizetype m_cachedRow = -1;
    mutable quint64 m_cachedPosition = 0;
};
