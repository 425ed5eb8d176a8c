#include "monitor/DailyTally.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace {
const QString kFormat = QStringLiteral("vorlan-contagem-do-dia");
constexpr int kVersion = 1;
constexpr qint64 kDaySeconds = 24 * 3600;
// More than a call a second all day is no figure we wrote.
constexpr qint64 kMaxCalls = kDaySeconds;
// Every whole number up to here is exact in a double and fits an integer.
constexpr double kLargestFigure = 9007199254740992.0; // 2^53
} // namespace

DailyTally::DailyTally(Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    setDay(now().date());
}

void DailyTally::setDay(QDate day)
{
    m_day = day;
    m_dayStartMs = day.startOfDay().toMSecsSinceEpoch();
    m_dayEndMs = day.addDays(1).startOfDay().toMSecsSinceEpoch();
}

QDateTime DailyTally::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool DailyTally::rollOver()
{
    // Every channel of every poll asks: the instant is compared with the
    // day's two, which spares the system clock the local time's look-up of
    // the time zone (a stat of /etc/localtime each time on Linux).
    const qint64 nowMs
        = m_clock ? m_clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    if (nowMs >= m_dayStartMs && nowMs < m_dayEndMs)
        return false;
    // Outside the day's instants: the day has turned or the clock was set;
    // the instants follow the local day either way.
    const QDate today = now().date();
    const bool turned = today != m_day;
    setDay(today);
    if (!turned)
        return false;
    m_figures.fill({});
    m_dirty = true;
    Q_EMIT changed(0);
    return true;
}

void DailyTally::observe(int channel, bool inCall)
{
    if (channel < 1 || channel > Channels::kCount)
        return;
    rollOver();
    QDateTime &start = m_callStart[channel - 1];
    if (inCall == start.isValid())
        return;
    const QDateTime at = now();
    if (inCall) {
        start = at;
        return;
    }
    const QDateTime midnight = at.date().startOfDay();
    const QDateTime from = start < midnight ? midnight : start;
    // A clock set back mid-call gives no negative call.
    const qint64 seconds = qBound<qint64>(0, from.secsTo(at), kDaySeconds);
    start = QDateTime();
    Figures &f = m_figures[channel - 1];
    ++f.calls;
    f.seconds = qMin(f.seconds + seconds, kDaySeconds);
    f.longest = qMax(f.longest, seconds);
    m_dirty = true;
    Q_EMIT changed(channel);
}

QString DailyTally::formatSeconds(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString DailyTally::text(int channel) const
{
    const Figures &f = m_figures.at(channel - 1);
    return QStringLiteral("Hoje: %1 ligações, tempo em ligação %2, maior ligação %3")
        .arg(f.calls)
        .arg(formatSeconds(f.seconds), formatSeconds(f.longest));
}

QByteArray DailyTally::save() const
{
    QJsonArray channels;
    for (const Figures &f : m_figures)
        channels.append(QJsonArray { f.calls, f.seconds, f.longest });
    const QJsonObject root { { QStringLiteral("formato"), kFormat },
                             { QStringLiteral("versao"), kVersion },
                             { QStringLiteral("dia"), m_day.toString(Qt::ISODate) },
                             { QStringLiteral("canais"), channels } };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool DailyTally::restore(const QByteArray &document, QString *why)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        *why = QStringLiteral("não é JSON");
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("formato")).toString() != kFormat
        || root.value(QStringLiteral("versao")).toInt(-1) != kVersion) {
        *why = QStringLiteral("formato desconhecido");
        return false;
    }
    const QDate day = QDate::fromString(root.value(QStringLiteral("dia")).toString(), Qt::ISODate);
    const QJsonArray channels = root.value(QStringLiteral("canais")).toArray();
    if (!day.isValid() || channels.size() != Channels::kCount) {
        *why = QStringLiteral("conteúdo inválido");
        return false;
    }
    std::array<Figures, Channels::kCount> figures {};
    for (int i = 0; i < Channels::kCount; ++i) {
        const QJsonArray entry = channels.at(i).toArray();
        auto number = [&](int k) {
            const QJsonValue v = entry.at(k);
            const double d = v.toDouble(-1);
            // Only a whole number that an integer holds is converted: 1e300
            // or an infinity would be undefined as one.
            if (!v.isDouble() || !std::isfinite(d) || d < 0 || d > kLargestFigure
                || d != std::floor(d))
                return qint64(-1);
            return qint64(d);
        };
        Figures f { int(qBound<qint64>(-1, number(0), kMaxCalls + 1)), number(1), number(2) };
        if (entry.size() != 3 || f.calls < 0 || f.calls > kMaxCalls || f.seconds < 0
            || f.seconds > kDaySeconds || f.longest < 0 || f.longest > f.seconds
            || (f.calls == 0 && f.seconds > 0)) {
            *why = QStringLiteral("conteúdo inválido");
            return false;
        }
        figures[i] = f;
    }
    rollOver();
    if (day != m_day)
        return true; // yesterday's figures: today starts from zero
    m_figures = figures;
    m_dirty = false;
    Q_EMIT changed(0);
    return true;
}
