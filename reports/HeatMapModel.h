#pragma once

#include "reports/ReportData.h"

#include <QAbstractTableModel>

// The hour × weekday map as a real table: 7 rows (Sunday first) by 24
// hours, the count as text in every cell ("0" when empty) and a background
// from a colour scale, so that a screen reader reads what the eye sees.
class HeatMapModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Measure { Calls, Unanswered };

    explicit HeatMapModel(QObject *parent = nullptr);

    void setData(const ReportData &data);
    void setMeasure(Measure measure);
    Measure measure() const { return m_measure; }
    qint64 count(int weekday, int hour) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    using Cells = std::array<std::array<qint64, ReportData::kHours>, ReportData::kWeekdays>;
    const Cells &cells() const;

    Cells m_calls {};
    Cells m_unanswered {};
    Measure m_measure = Measure::Calls;
    qint64 m_max = 0;
};
