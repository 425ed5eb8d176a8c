/*
 * Serves a report's weekday-by-hour counts as a 7 by 24 table and switches between the calls map
 * and the unanswered map. setData copies both maps, and cells picks the one the current measure
 * names. m_max holds the largest cell of that map, so data can colour each cell by its share of
 * it. Changing either the data or the measure recomputes m_max inside a model reset, so views
 * repaint every cell and colour.
 */
#include "reports/HeatMapModel.h"

#include "reports/ReportText.h"

#include <QColor>

HeatMapModel::HeatMapModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void HeatMapModel::setData(const ReportData &data)
{
    beginResetModel();
    m_calls = data.callsMap;
    m_unanswered = data.unansweredMap;
    m_max = 0;
    // data divides by m_max, so it is computed after the copy, and cells then returns the new
    // values.
    for (const auto &row : cells())
        for (qint64 n : row)
            m_max = std::max(m_max, n);
    endResetModel();
}

void HeatMapModel::setMeasure(Measure measure)
{
    if (measure == m_measure)
        return;
    beginResetModel();
    m_measure = measure;
    // Recomputed for the newly chosen map. For example, if the busiest call cell is 40 and the
    // busiest unanswered cell is 5, every colour level changes.
    m_max = 0;
    for (const auto &row : cells())
        for (qint64 n : row)
            m_max = std::max(m_max, n);
    endResetModel();
}

const HeatMapModel::Cells &HeatMapModel::cells() const
{
    return m_measure == Measure::Calls ? m_calls : m_unanswered;
}

qint64 HeatMapModel::count(int weekday, int hour) const
{
    // Out-of-range coordinates give 0 instead of reading past the arrays.
    if (weekday < 0 || weekday >= ReportData::kWeekdays || hour < 0 || hour >= ReportData::kHours)
        return 0;
    return cells()[weekday][hour];
}

int HeatMapModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ReportData::kWeekdays;
}

int HeatMapModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ReportData::kHours;
}

QVariant HeatMapModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const qint64 n = count(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return ReportText::count(n);
    case Qt::ToolTipRole: {
        // Both figures of the cell, whichever the map shows.
        const int d = index.row();
        const int h = index.column();
        return QStringLiteral("%1 %2h: %3 ligações, %4 não atendidas")
            .arg(ReportText::weekdayNames().at(d), ReportText::hourNames().at(h),
                 ReportText::count(m_calls[d][h]), ReportText::count(m_unanswered[d][h]));
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole: {
        // White to a deep orange (red for the unanswered), by the share of the busiest cell.
        const double level = m_max > 0 ? double(n) / double(m_max) : 0.0;
        const QColor hot = m_measure == Measure::Calls ? QColor(230, 110, 20) : QColor(200, 30, 30);
        return QColor::fromRgbF(1.0 + (hot.redF() - 1.0) * level,
                                1.0 + (hot.greenF() - 1.0) * level,
                                1.0 + (hot.blueF() - 1.0) * level);
    }
    case Qt::ForegroundRole: {
        const double level = m_max > 0 ? double(n) / double(m_max) : 0.0;
        // Above 60% of the busiest cell the background is dark, so the text turns white.
        return level > 0.6 ? QColor(Qt::white) : QColor(Qt::black);
    }
    default:
        return {};
    }
}

QVariant HeatMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are weekdays and columns are hours, so the vertical header takes the weekday names.
    // value gives an empty string past the end.
    const QStringList names
        = orientation == Qt::Vertical ? ReportText::weekdayNames() : ReportText::hourNames();
    return names.value(section);
}
