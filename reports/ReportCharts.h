#pragma once

#include "reports/ReportData.h"

#include <QObject>

class QBarSet;
class QChart;
class QChartView;
class QWidget;

// The page's two charts: calls over the period (answered and unanswered,
// stacked) and the histogram of durations. Each has axis titles, a legend
// and a tooltip with the exact figure of the bar under the mouse.
class ReportCharts final : public QObject
{
    Q_OBJECT

public:
    explicit ReportCharts(QWidget *parentWidget);

    QChartView *dayView() const { return m_dayView; } // chRelDia
    QChartView *durationView() const { return m_durationView; } // chRelDuracao

    void show(const ReportData &data);
    void clear();
    // The tooltip text of a bar of chRelDia, and of the histogram.
    QString dayTip(int index) const;
    QString durationTip(int index) const;

Q_SIGNALS:
    // A bar of chRelDia was double-clicked (its index in the report's bars).
    void barActivated(int index);

private:
    void rebuildDay(const ReportData &data);
    void rebuildDuration(const ReportData &data);

    QChartView *m_dayView;
    QChartView *m_durationView;
    ReportData m_data;
};
