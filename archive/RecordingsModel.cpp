/*
 * Holds the rows of one streamed query result as a read-only table model. openList() takes a
 * ResultStream, records each column's metatype and stream kind, and reads a first chunk of rows
 * inside the model reset. A zero-interval single-shot timer then reads the rest in slices of about
 * 8 ms, so the window keeps answering; views may also pull rows through fetchMore(). Cells sit row
 * by row in m_cells, stored by kind. cell() turns them back into QVariants of the column's type,
 * and displayText() turns them into the texts shown. A read failure keeps the rows read so far and
 * reports through readFailed().
 */
#include "archive/RecordingsModel.h"

#include "archive/ColumnLookup.h"
#include "database/ResultStream.h"
#include "core/ErrorReport.h"
#include "core/TimeText.h"
#include "core/VorlanError.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlField>
#include <QTime>

namespace {
// These are the rows read by openList() and by each fetchMore(). The timer's slices read 64 rows
// between clock checks.
constexpr int ChunkRows = 256;
// A slice on the event loop stops after this long, so the window keeps
// answering while a large result streams in.
constexpr int SliceMs = 8;
} // namespace

RecordingsModel::RecordingsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &RecordingsModel::readSlice);
}

RecordingsModel::~RecordingsModel() = default;

QString RecordingsModel::displayText(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (value.typeId() == QMetaType::QTime)
        return TimeText::formatTimeOfDay(value.toTime().msecsSinceStartOfDay() / 1000);
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    return value.toString();
}

QString RecordingsModel::displayText(int row, int column) const
{
    // With 5 columns, row 2 column 3 is cell 13.
    const qsizetype index = qsizetype(row) * m_columns + column;
    // Text columns skip the QVariant path entirely.
    if (m_kinds.at(column) == ResultStream::Kind::Text)
        return m_cells.string(index); // null for NULL
    if (m_cells.isNull(index))
        return {};
    switch (m_kinds.at(column)) {
    case ResultStream::Kind::Date: {
        // Dates with a four-digit year are written by hand in the same dd/MM/yyyy text the QDate
        // path gives, for example "07/03/2024". Other years fall through to displayText(cell()).
        int y = 0, m = 0, d = 0;
        QDate::fromJulianDay(m_cells.value(index)).getDate(&y, &m, &d);
        if (y < 1000 || y > 9999)
            break; // padding and signs as QDate writes them
        char t[10] = { char('0' + d / 10),   char('0' + d % 10),       '/',
                       char('0' + m / 10),   char('0' + m % 10),       '/',
                       char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                       char('0' + y % 10) };
        return QString::fromLatin1(t, 10);
    }
    default:
        break;
    }
    return displayText(cell(index));
}

int RecordingsModel::rowCount(const QModelIndex &parent) const
{
    // There are no rows while no list is open, whatever m_rows holds.
    if (parent.isValid() || m_columns == 0)
        return 0;
    return m_rows;
}

int RecordingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant RecordingsModel::data(const QModelIndex &index, int role) const
{
    // Rows past rowCount() are not read yet and give an invalid QVariant.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns)
        return {};
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    // EditRole gives the typed value, while DisplayRole gives the formatted text.
    if (role == Qt::EditRole)
        return cell(qsizetype(index.row()) * m_columns + index.column());
    return {};
}

QVariant RecordingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns)
        return m_record.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RecordingsModel::canFetchMore(const QModelIndex &parent) const
{
    // This stays true until the stream ends or fails, or the list is closed.
    return !parent.isValid() && m_open && !m_atEnd;
}

void RecordingsModel::store(int column)
{
    const ResultStream &in = *m_stream;
    // Each branch appends exactly one cell, so every row holds m_columns cells and the row-by-row
    // index arithmetic holds.
    if (in.isNull(column)) {
        m_cells.appendNull();
        return;
    }
    switch (m_kinds.at(column)) {
    case ResultStream::Kind::Integer:
    case ResultStream::Kind::Unsigned:
        // Signed and unsigned integers share one 64-bit slot. cell() reads the slot back as
        // quint64 for Unsigned.
        m_cells.appendValue(in.integer(column));
        return;
    case ResultStream::Kind::Real:
        m_cells.appendReal(in.real(column));
        return;
    case ResultStream::Kind::Date:
        m_cells.appendValue(in.julianDay(column));
        return;
    case ResultStream::Kind::DateTime:
        m_cells.appendValue(in.msecsSinceEpoch(column));
        return;
    case ResultStream::Kind::Bytes:
    case ResultStream::Kind::Text:
        m_cells.appendText(in.bytes(column));
        return;
    }
}

QVariant RecordingsModel::cell(qsizetype index) const
{
    const int column = int(index % m_columns);
    // A NULL cell is a null QVariant that still carries the column's type.
    const QMetaType type = m_types.at(column);
    if (m_cells.isNull(index))
        return QVariant(type);
    QVariant v;
    switch (m_kinds.at(column)) {
    case ResultStream::Kind::Integer:
        v = QVariant(m_cells.value(index));
        break;
    case ResultStream::Kind::Unsigned:
        v = QVariant(quint64(m_cells.value(index)));
        break;
    case ResultStream::Kind::Real:
        return m_cells.real(index);
    case ResultStream::Kind::Date:
        return QDate::fromJulianDay(m_cells.value(index));
    case ResultStream::Kind::DateTime:
        return QDateTime::fromMSecsSinceEpoch(m_cells.value(index));
    case ResultStream::Kind::Bytes:
        return m_cells.text(index);
    case ResultStream::Kind::Text:
        return m_cells.string(index);
    }
    // Integers come as 64 bits; give them the width the column has.
    v.convert(type);
    return v;
}

int RecordingsModel::readChunk(int rows)
{
    // Reads up to rows rows, storing their cells without announcing them, and returns how many it
    // read. At the end of the stream or on failure, it sets m_atEnd and frees the stream, so
    // canFetchMore() turns false. The failure is rethrown.
    for (int n = 0; n < rows; ++n) {
        bool more = false;
        try {
            more = m_stream->next();
        } catch (...) {
            m_atEnd = true;
            m_stream.reset();
            throw;
        }
        if (!more) {
            m_atEnd = true;
            // Frees the statement and lets the connection serve others.
            m_stream.reset();
            return n;
        }
        for (int c = 0; c < m_columns; ++c)
            store(c);
    }
    return rows;
}

void RecordingsModel::announceNewRows()
{
    // These are the rows stored but not yet counted. For example, 1,500 cells over 5 columns with
    // m_rows 44 announce 256 new rows.
    const int rows = int(m_cells.size() / qMax(1, m_columns)) - m_rows;
    if (rows <= 0)
        return;
    // The rows are read first; rowCount() grows only between the begin and
    // end of the insertion, as views expect.
    beginInsertRows({}, m_rows, m_rows + rows - 1);
    m_rows += rows;
    endInsertRows();
}

void RecordingsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    try {
        readMore();
    } catch (const std::exception &e) {
        // Views call fetchMore(), so an error becomes readFailed() rather than escaping into Qt.
        Q_EMIT readFailed(ErrorReport::textOf(e));
    }
}

void RecordingsModel::readMore()
{
    if (!canFetchMore())
        return;
    try {
        readChunk(ChunkRows);
    } catch (...) {
        announceNewRows(); // the rows that came before the failure stay
        throw;
    }
    announceNewRows();
}

void RecordingsModel::readSlice()
{
    if (!canFetchMore())
        return;
    QElapsedTimer clock;
    clock.start();
    try {
        // Reads 64-row chunks until about 8 ms have passed. One chunk may run past that.
        while (!m_atEnd && clock.elapsed() < SliceMs)
            readChunk(64);
    } catch (const std::exception &e) {
        announceNewRows();
        Q_EMIT readFailed(ErrorReport::textOf(e));
        return;
    }
    announceNewRows();
    // The timer restarts only while rows remain, giving the event loop a turn between slices.
    if (!m_atEnd)
        m_slices.start();
}

bool RecordingsModel::isOpen() const
{
    return m_open;
}

void RecordingsModel::closeList()
{
    // Runs inside a model reset so views drop every index. m_atEnd stops both fetchMore() and the
    // slices.
    beginResetModel();
    m_open = false;
    m_atEnd = true;
    m_slices.stop();
    m_stream.reset();
    m_record = QSqlRecord();
    m_columnOf.clear();
    clearCells();
    m_columns = 0;
    endResetModel();
}

void RecordingsModel::openList(std::unique_ptr<ResultStream> stream)
{
    beginResetModel();
    m_slices.stop();
    m_stream = std::move(stream);
    // The stream is dereferenced at once, so it must not be null.
    m_record = m_stream->record();
    m_columnOf.clear();
    m_columns = m_record.count();
    clearCells();
    m_cells.reset(m_columns);
    m_types.clear();
    m_kinds.clear();
    for (int c = 0; c < m_columns; ++c) {
        m_types.append(m_record.field(c).metaType());
        m_kinds.append(m_stream->kind(c));
    }
    m_open = true;
    m_atEnd = false;
    try {
        // The first chunk is read inside the reset, so views get up to 256 rows with no insert
        // signals.
        m_rows = readChunk(ChunkRows);
    } catch (...) {
        // On failure the list ends closed and empty, and the reset is completed before rethrowing;
        // readChunk has already freed the stream.
        m_rows = 0;
        clearCells();
        m_open = false;
        endResetModel();
        throw;
    }
    endResetModel();
    // Rows beyond the first chunk arrive through the timer's slices.
    if (!m_atEnd)
        m_slices.start();
}

QSqlRecord RecordingsModel::record() const
{
    return m_record;
}

void RecordingsModel::fetchAllRows()
{
    // Reads chunk after chunk until the stream ends. A read error goes to the caller.
    while (canFetchMore())
        readMore();
}

void RecordingsModel::finishReading()
{
    // Drains the pending rows so the connection can serve another statement. A failure is reported
    // through readFailed() instead of stopping that statement.
    try {
        fetchAllRows();
    } catch (const std::exception &e) {
        Q_EMIT readFailed(ErrorReport::textOf(e));
    }
}

int RecordingsModel::columnOf(const QString &name) const
{
    // Lookups are cached per name, including names not found. closeList() and openList() clear the
    // cache.
    const auto it = m_columnOf.constFind(name);
    if (it != m_columnOf.constEnd())
        return *it;
    const int column = ColumnLookup::indexOf(m_record, name);
    m_columnOf.insert(name, column);
    return column;
}

int RecordingsModel::column(const QString &name) const
{
    // Throws instead of returning a negative column, so a missing field stops the caller with its
    // name in the message.
    if (!m_open)
        throw VorlanError(QStringLiteral("Pesquisa: a lista de resultados está fechada."));
    const int column = columnOf(name);
    if (column < 0)
        throw VorlanError(QStringLiteral("Pesquisa: Campo '%1' não encontrado.").arg(name));
    return column;
}

QVariant RecordingsModel::value(int row, int column) const
{
    // Rows not read yet give a null QVariant of the column's type.
    if (row < 0 || row >= rowCount())
        return QVariant(m_record.field(column).metaType());
    return cell(qsizetype(row) * m_columns + column);
}

QVariant RecordingsModel::value(int row, const QString &name) const
{
    return value(row, column(name));
}

void RecordingsModel::clearCells()
{
    m_rows = 0;
    m_cells.clear();
}
