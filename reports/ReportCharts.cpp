/*
 * Builds two chart views: answered and unanswered calls stacked over the report's time buckets,
 * and a histogram of durations. show stores a copy of the data and rebuilds both charts from
 * scratch. Each rebuild clears the chart's series and axes, creates new bar sets, attaches axes
 * scaled to the highest bar, and connects hovering to a tooltip. Tooltip text comes from dayTip
 * and durationTip, which read the stored m_data rather than the argument. Double-clicking a period
 * bar emits barActivated with that bar's index.
 */
#include "reports/ReportCharts.h"

#include "core/DesignName.h"
#include "reports/ReportText.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

namespace {
QChartView *makeView(QWidget *parent, const char *name, const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // With animation off, a rebuilt chart shows its final bars at once.
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *view = named(new QChartView(chart, parent), name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(160);
    return view;
}

// The bar axes with their titles; the value axis counts whole calls.
void setAxes(QChart *chart, QAbstractBarSeries *series, const QStringList &categories,
             const QString &xTitle, qint64 highest, int labelsAngle)
{
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    x->setTitleText(xTitle);
    // Turned labels are never cut short.
    x->setLabelsAngle(labelsAngle);
    // Category labels are drawn at 85% of the axis font size.
    QFont small = x->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    x->setLabelsFont(small);
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("Ligações"));
    y->setLabelFormat(QStringLiteral("%d"));
    // A floor of 1 keeps the range from being 0 to 0 when every bar is empty. applyNiceNumbers
    // then rounds the top to a tidy tick, so 37 may become 40.
    y->setRange(0, double(std::max<qint64>(highest, 1)));
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

void reset(QChart *chart)
{
    // removeAllSeries deletes the old series along with their connections. The axes are removed
    // and deleted here, so a rebuild does not add a second set beside the old ones.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}
} // namespace

ReportCharts::ReportCharts(QWidget *parentWidget)
    : QObject(parentWidget)
    , m_dayView(makeView(parentWidget, "chRelDia", QStringLiteral("Ligações no período")))
    , m_durationView(makeView(parentWidget, "chRelDuracao", QStringLiteral("Ligações por duração")))
{
}

void ReportCharts::show(const ReportData &data)
{
    m_data = data;
    rebuildDay(data);
    rebuildDuration(data);
}

void ReportCharts::clear()
{
    // After clearing, dayTip has no bars to describe, and durationTip reports zero for each
    // bucket.
    m_data = ReportData {};
    reset(m_dayView->chart());
    reset(m_durationView->chart());
    m_dayView->setToolTip({});
    m_durationView->setToolTip({});
}

namespace {
// The exact figure of the bar under the pointer, shown at once; a tooltip
// reads markup, so the text is escaped.
void showTip(QChartView *view, const QString &text)
{
    const QString tip = text.toHtmlEscaped();
    view->setToolTip(tip);
    // An empty text, which leaving a bar sends, hides any tooltip still shown.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), tip, view);
}
} // namespace

QString ReportCharts::dayTip(int index) const
{
    if (index < 0 || index >= m_data.bars.size())
        return {};
    const TimeBar &b = m_data.bars.at(index);
    QString when = ReportText::date(b.from);
    // A one-day report tags each bar with its hour, so hour 9 appends " 09h" to the date. Week and
    // month bars show their range with " a ", and a day bar, whose from equals to, shows the date
    // alone.
    if (b.hour >= 0)
        when += QStringLiteral(" %1h").arg(b.hour, 2, 10, QLatin1Char('0'));
    else if (b.to != b.from)
        when += QStringLiteral(" a ") + ReportText::date(b.to);
    return QStringLiteral("%1: %2 ligações, %3 atendidas, %4 não atendidas")
        .arg(when, ReportText::count(b.calls), ReportText::count(b.calls - b.unanswered),
             ReportText::count(b.unanswered));
}

QString ReportCharts::durationTip(int index) const
{
    if (index < 0 || index >= ReportData::kDurationBuckets)
        return {};
    return QStringLiteral("%1: %2 ligações")
        .arg(ReportText::durationBucketNames().at(index),
             ReportText::count(m_data.durations[index]));
}

void ReportCharts::rebuildDay(const ReportData &data)
{
    QChart *chart = m_dayView->chart();
    reset(chart);
    auto *answered = new QBarSet(QStringLiteral("Atendidas"));
    auto *unanswered = new QBarSet(QStringLiteral("Não atendidas"));
    answered->setColor(QColor(40, 110, 190));
    unanswered->setColor(QColor(200, 40, 40));
    QStringList categories;
    qint64 highest = 0;
    for (const TimeBar &b : data.bars) {
        *answered << double(b.calls - b.unanswered);
        *unanswered << double(b.unanswered);
        categories << ReportText::barLabel(data.bucket, b);
        highest = std::max(highest, b.calls);
    }
    auto *series = new QStackedBarSeries;
    series->append(answered);
    series->append(unanswered);
    chart->addSeries(series);
    setAxes(chart, series, categories, ReportText::bucketTitle(data.bucket), highest,
            categories.size() > 8 ? -90 : 0);
    // The connections are made on each new series and go away when reset deletes that series.
    connect(series, &QAbstractBarSeries::hovered, this, [this](bool on, int index, QBarSet *) {
        showTip(m_dayView, on ? dayTip(index) : QString());
    });
    connect(series, &QAbstractBarSeries::doubleClicked, this,
            [this](int index, QBarSet *) { Q_EMIT barActivated(index); });
}

void ReportCharts::rebuildDuration(const ReportData &data)
{
    QChart *chart = m_durationView->chart();
    reset(chart);
    auto *calls = new QBarSet(QStringLiteral("Ligações com duração"));
    calls->setColor(QColor(60, 150, 90));
    qint64 highest = 0;
    for (qint64 n : data.durations) {
        *calls << double(n);
        highest = std::max(highest, n);
    }
    auto *series = new QBarSeries;
    series->append(calls);
    // Histogram bars fill 0.9 of each category's width.
    series->setBarWidth(0.9);
    chart->addSeries(series);
    // Duration labels are turned upright whatever their count.
    setAxes(chart, series, ReportText::durationBucketNames(), QStringLiteral("Duração"), highest,
            -90);
    connect(series, &QAbstractBarSeries::hovered, this, [this](bool on, int index, QBarSet *) {
        showTip(m_durationView, on ? durationTip(index) : QString());
    });
}
