#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <array>

// What a report asks: whole days by Registro.Data_Ini, both included, and
// optionally one extension (compared for equality).
struct ReportFilter
{
    QDate from;
    QDate to;
    QString extension; // empty: every extension
};

// Call counts and durations of one group of calls. Only the calls whose
// duration reads as a time count in the time figures.
struct CallFigures
{
    qint64 calls = 0;
    qint64 unanswered = 0;
    qint64 withDuration = 0;
    qint64 totalSeconds = 0;
    qint64 longestSeconds = 0;

    qint64 withoutDuration() const { return calls - withDuration; }
    // Total seconds over the calls with a duration, rounded down.
    qint64 averageSeconds() const { return withDuration ? totalSeconds / withDuration : 0; }
};

struct ExtensionFigures
{
    QString extension;
    bool isNull = false; // a NULL ramal, shown empty
    CallFigures figures;
};

// How the calls-over-time chart groups the period: by hour for one day, by
// day up to 62 days, by week (from Monday) up to two years, else by month.
enum class ReportBucket { Hour, Day, Week, Month };

struct TimeBar
{
    QDate from; // the bar's first day inside the period
    QDate to; // its last day inside the period
    int hour = -1; // 0..23 for a one-day period
    qint64 calls = 0;
    qint64 unanswered = 0;
};

struct ReportData
{
    static constexpr int kWeekdays = 7; // Sunday first, as DAYOFWEEK counts
    static constexpr int kHours = 24;
    static constexpr int kDurationBuckets = 7;
    // More extensions than this are cut from the table (the figures stay whole).
    static constexpr int kMaxExtensions = 2000;

    ReportFilter filter;
    CallFigures totals;
    QList<ExtensionFigures> extensions; // most calls first, then by extension
    bool extensionsCut = false;
    // [weekday][hour]
    std::array<std::array<qint64, kHours>, kWeekdays> callsMap {};
    std::array<std::array<qint64, kHours>, kWeekdays> unansweredMap {};
    ReportBucket bucket = ReportBucket::Day;
    QList<TimeBar> bars; // every bucket of the period, empty ones included
    std::array<qint64, kDurationBuckets> durations {};
    // Whether the database has at least one of the recommended indexes.
    bool hasRecommendedIndex = true;
};

Q_DECLARE_METATYPE(ReportFilter)
Q_DECLARE_METATYPE(ReportData)
