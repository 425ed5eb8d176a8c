/*
 * Copies rows out of a ResultStream into flat per-cell storage so they can be carried to another
 * thread and outlive the stream's buffers. Each cell gets one 64-bit value, one length and a null
 * flag, pushed in the same order into three vectors. Text and byte cells are appended to one
 * shared buffer, and their value holds the offset into it. Readers find a cell at row * columns +
 * column.
 */
#include "database/RowSlice.h"

#include <cstring>

RowSlice::RowSlice(int columns)
    : m_columns(columns)
{
}

void RowSlice::appendRow(const ResultStream &stream)
{
    // Every cell adds one entry to each vector, null or not, so a cell index means the same cell
    // in all three; a null cell keeps value 0 and length 0.
    for (int c = 0; c < m_columns; ++c) {
        const bool null = stream.isNull(c);
        qint64 v = 0;
        qint64 length = 0;
        if (!null) {
            switch (stream.kind(c)) {
            case ResultStream::Kind::Integer:
            case ResultStream::Kind::Unsigned:
                v = stream.integer(c);
                break;
            case ResultStream::Kind::Real: {
                const double r = stream.real(c);
                // The double's bit pattern is copied into the 64-bit slot and real() copies it
                // back the same way, so the value is kept exactly, not converted.
                std::memcpy(&v, &r, sizeof v);
                break;
            }
            case ResultStream::Kind::Date:
                v = stream.julianDay(c);
                break;
            case ResultStream::Kind::DateTime:
                v = stream.msecsSinceEpoch(c);
                break;
            case ResultStream::Kind::Text:
            case ResultStream::Kind::Bytes: {
                const QByteArrayView text = stream.bytes(c);
                // The offset is taken before the append, so it is this text's first byte: earlier
                // texts of 5 and 3 bytes put a 4-byte text at offset 8 with length 4.
                v = m_texts.size();
                length = text.size();
                m_texts.append(text);
                break;
            }
            }
        }
        m_nulls.push_back(null);
        m_values.push_back(v);
        m_lengths.push_back(length);
    }
}

double RowSlice::real(qsizetype cell) const
{
    double r = 0;
    const qint64 v = m_values[size_t(cell)];
    std::memcpy(&r, &v, sizeof r);
    return r;
}

QByteArrayView RowSlice::bytes(qsizetype cell) const
{
    return QByteArrayView(m_texts.constData() + m_values[size_t(cell)], m_lengths[size_t(cell)]);
}
