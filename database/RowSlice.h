#pragma once

#include "database/ResultStream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QSqlRecord>
#include <vector>

// The columns of a result, sent once before its first rows.
struct ResultHeader
{
    QSqlRecord record;
    QList<ResultStream::Kind> kinds;
};

// Rows read off a stream on the database's thread and carried whole to the
// thread that keeps them: plain values, one per cell, row after row, and the
// texts in one buffer. A slice holds its rows only until they are stored.
class RowSlice final
{
public:
    RowSlice() = default;
    explicit RowSlice(int columns);

    int columns() const { return m_columns; }
    int rows() const { return m_columns > 0 ? int(m_values.size() / size_t(m_columns)) : 0; }
    qsizetype textBytes() const { return m_texts.size(); }

    // Appends the stream's current row.
    void appendRow(const ResultStream &stream);

    // Cell index = row * columns() + column.
    bool isNull(qsizetype cell) const { return m_nulls[size_t(cell)]; }
    // Integer, Unsigned (as bits), Date (Julian day), DateTime (ms since
    // the epoch, local time).
    qint64 value(qsizetype cell) const { return m_values[size_t(cell)]; }
    double real(qsizetype cell) const;
    QByteArrayView bytes(qsizetype cell) const; // Text (UTF-8), Bytes

private:
    int m_columns = 0;
    std::vector<qint64> m_values; // a text's start in m_texts
    std::vector<qint64> m_lengths; // a text's length, 0 for other cells
    std::vector<bool> m_nulls;
    QByteArray m_texts;
};

Q_DECLARE_METATYPE(ResultHeader)
Q_DECLARE_METATYPE(RowSlice)
