#include "archive/RecordingsModel.h"

#include "archive/ColumnLookup.h"
#include "core/TimeText.h"
#include "core/VorlanError.h"
#include "database/ResultStream.h"

#include <QDate>
#include <QSqlField>
#include <QTime>

RecordingsModel::RecordingsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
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
    const qsizetype index = qsizetype(row) * m_columns + column;
    if (m_kinds.at(column) == ResultStream::Kind::Text)
        return m_cells.string(index); // null for NULL
    if (m_cells.isNull(index))
        return {};
    switch (m_kinds.at(column)) {
    case ResultStream::Kind::Date: {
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
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns)
        return {};
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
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

void RecordingsModel::store(CellStore &cells, const RowSlice &slice, qsizetype cell,
                            int column) const
{
    if (slice.isNull(cell)) {
        cells.appendNull();
        return;
    }
    switch (m_kinds.at(column)) {
    case ResultStream::Kind::Integer:
    case ResultStream::Kind::Unsigned:
    case ResultStream::Kind::Date:
    case ResultStream::Kind::DateTime:
        cells.appendValue(slice.value(cell));
        return;
    case ResultStream::Kind::Real:
        cells.appendReal(slice.real(cell));
        return;
    case ResultStream::Kind::Bytes:
    case ResultStream::Kind::Text:
        cells.appendText(slice.bytes(cell));
        return;
    }
}

QVariant RecordingsModel::cell(qsizetype index) const
{
    const int column = int(index % m_columns);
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

bool RecordingsModel::isOpen() const
{
    return m_open;
}

bool RecordingsModel::isComplete() const
{
    return m_open && m_complete;
}

void RecordingsModel::closeList()
{
    beginResetModel();
    m_open = false;
    m_complete = false;
    m_replacing = false;
    m_incoming.clear();
    m_record = QSqlRecord();
    m_columnOf.clear();
    clearCells();
    m_columns = 0;
    endResetModel();
}

void RecordingsModel::setColumns(const ResultHeader &header)
{
    m_record = header.record;
    m_columnOf.clear();
    m_columns = m_record.count();
    m_types.clear();
    m_kinds.clear();
    for (int c = 0; c < m_columns; ++c) {
        m_types.append(m_record.field(c).metaType());
        m_kinds.append(header.kinds.value(c, ResultStream::Kind::Text));
    }
}

void RecordingsModel::openList(const ResultHeader &header)
{
    beginResetModel();
    setColumns(header);
    clearCells();
    m_cells.reset(m_columns);
    m_incoming.clear();
    m_replacing = false;
    m_open = true;
    m_complete = false;
    endResetModel();
}

void RecordingsModel::replaceList(const ResultHeader &header)
{
    bool sameColumns = m_open && header.record.count() == m_columns;
    for (int c = 0; sameColumns && c < m_columns; ++c) {
        sameColumns = header.record.fieldName(c) == m_record.fieldName(c)
            && header.kinds.value(c) == m_kinds.at(c);
    }
    if (!sameColumns || m_rows == 0) {
        openList(header);
        return;
    }
    m_incoming.reset(m_columns);
    m_replacing = true;
    m_complete = false;
}

void RecordingsModel::appendRows(const RowSlice &slice)
{
    if (!m_open || slice.columns() != m_columns || slice.rows() == 0)
        return;
    CellStore &cells = m_replacing ? m_incoming : m_cells;
    const qsizetype count = qsizetype(slice.rows()) * m_columns;
    for (qsizetype i = 0; i < count; ++i)
        store(cells, slice, i, int(i % m_columns));
    if (m_replacing) {
        if (m_incoming.size() / m_columns >= m_rows)
            takeReplacement();
        return;
    }
    const int rows = int(m_cells.size() / m_columns) - m_rows;
    // rowCount() grows only between the begin and end of the insertion, as
    // views expect.
    beginInsertRows({}, m_rows, m_rows + rows - 1);
    m_rows += rows;
    endInsertRows();
}

void RecordingsModel::takeReplacement()
{
    m_replacing = false;
    const int shown = m_rows;
    const int arrived = int(m_incoming.size() / qMax(1, m_columns));
    std::swap(m_cells, m_incoming);
    m_incoming.clear();
    // The rows both lists have change in place; the rest come or go.
    if (arrived < shown) {
        beginRemoveRows({}, arrived, shown - 1);
        m_rows = arrived;
        endRemoveRows();
    } else if (arrived > shown) {
        beginInsertRows({}, shown, arrived - 1);
        m_rows = arrived;
        endInsertRows();
    }
    const int common = qMin(shown, arrived);
    if (common > 0)
        Q_EMIT dataChanged(index(0, 0), index(common - 1, m_columns - 1));
}

void RecordingsModel::completeList()
{
    if (!m_open)
        return;
    if (m_replacing)
        takeReplacement();
    m_complete = true;
    Q_EMIT listCompleted();
}

QSqlRecord RecordingsModel::record() const
{
    return m_record;
}

void RecordingsModel::fetchAllRows() const
{
    if (m_open && !m_complete)
        throw VorlanError(QStringLiteral("Pesquisa: a lista ainda está chegando."));
}

int RecordingsModel::columnOf(const QString &name) const
{
    const auto it = m_columnOf.constFind(name);
    if (it != m_columnOf.constEnd())
        return *it;
    const int column = ColumnLookup::indexOf(m_record, name);
    m_columnOf.insert(name, column);
    return column;
}

int RecordingsModel::column(const QString &name) const
{
    if (!m_open)
        throw VorlanError(QStringLiteral("Pesquisa: a lista de resultados está fechada."));
    const int column = columnOf(name);
    if (column < 0)
        throw VorlanError(QStringLiteral("Pesquisa: Campo '%1' não encontrado.").arg(name));
    return column;
}

QVariant RecordingsModel::value(int row, int column) const
{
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
