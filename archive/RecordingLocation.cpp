#include "archive/RecordingLocation.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcLocation, "vorlan.archive.location")

namespace RecordingLocation {

namespace {
// Calls visit(start, length) on each word in turn until it returns true;
// tells whether one did. One pass over the text, whatever is asked.
template<typename Visit> bool eachWord(const QString &text, const QString &separators, Visit visit)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        while (i < size && separators.contains(text.at(i)))
            ++i;
        if (i >= size)
            break;
        const qsizetype start = i;
        while (i < size && !separators.contains(text.at(i)))
            ++i;
        if (visit(start, i - start))
            return true;
    }
    return false;
}

// Start and length of the n-th word (from 1); start -1 and the number of
// words when there is none.
std::pair<qsizetype, qsizetype> locate(int n, const QString &text, const QString &separators)
{
    int count = 0;
    std::pair<qsizetype, qsizetype> found { -1, 0 };
    eachWord(text, separators, [&](qsizetype start, qsizetype length) {
        if (++count != n)
            return false;
        found = { start, length };
        return true;
    });
    return found.first < 0 ? std::pair<qsizetype, qsizetype> { -1, count } : found;
}
} // namespace

int CountWords(const QString &text, const QString &separators)
{
    return int(locate(-1, text, separators).second);
}

QString NthWord(int n, const QString &text, const QString &separators)
{
    if (n < 1)
        return {};
    const auto [start, length] = locate(n, text, separators);
    return start < 0 ? QString() : text.mid(start, length);
}

bool ContainsWord(const QString &word, const QString &text, const QString &separators)
{
    // Asking NthWord for every word in turn would walk the text again for
    // each one: seconds on a stored path of a few thousand levels.
    return eachWord(text, separators, [&](qsizetype start, qsizetype length) {
        return QStringView(text).sliced(start, length) == word;
    });
}

namespace {
struct Mapped
{
    QString location;
    QString prefix;
};

Mapped mapParts(const QString &storedPath, const QString &recordingsDirectory, int lastYear)
{
    const QString backslash = QStringLiteral("\\");
    Mapped mapped;
    for (int year = kFirstYear; year <= lastYear; ++year) {
        const QString y = QString::number(year);
        if (!ContainsWord(y, storedPath, backslash))
            continue;
        mapped.prefix = storedPath.left(storedPath.indexOf(y));
        mapped.location = storedPath;
        // An empty prefix would insert the directory between every character.
        if (!mapped.prefix.isEmpty())
            mapped.location.replace(mapped.prefix, recordingsDirectory + backslash);
    }
    if (ContainsWord(QStringLiteral("http"), mapped.location, QStringLiteral("/")))
        mapped.location.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return mapped;
}

Qt::CaseSensitivity pathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(forThisSystem(path)).absoluteFilePath());
}

// Why a level after the year makes no file of the directory; empty when
// every level is a plain name.
QString refusedLevel(QStringView tail)
{
    for (const QStringView level : tail.split(QRegularExpression(QStringLiteral("[\\\\/]")))) {
        if (level == u"." || level == u"..")
            return QStringLiteral("a \"%1\" level").arg(level);
        if (level.isEmpty())
            return QStringLiteral("an empty level (an absolute part)");
        if (level.contains(QLatin1Char(':')))
            return QStringLiteral("a drive or stream \"%1\"").arg(level);
    }
    return {};
}

Resolved refuse(Resolved resolved, const QString &storedPath, const QString &reason)
{
    resolved.kind = Resolved::Kind::Refused;
    resolved.path.clear();
    resolved.reason = reason;
    qCWarning(lcLocation) << "recording path refused:" << reason << storedPath;
    return resolved;
}
} // namespace

int lastYear()
{
    return QDate::currentDate().year() + 1;
}

QString map(const QString &storedPath, const QString &recordingsDirectory)
{
    return map(storedPath, recordingsDirectory, lastYear());
}

QString map(const QString &storedPath, const QString &recordingsDirectory, int lastYear)
{
    return mapParts(storedPath, recordingsDirectory, lastYear).location;
}

Resolved resolve(const QString &storedPath, const QString &recordingsDirectory)
{
    return resolve(storedPath, recordingsDirectory, lastYear());
}

Resolved resolve(const QString &storedPath, const QString &recordingsDirectory, int lastYear)
{
    const Mapped mapped = mapParts(storedPath, recordingsDirectory, lastYear);
    Resolved resolved;
    resolved.location = mapped.location;
    if (mapped.location.isEmpty())
        return resolved;
    if (isWebAddress(recordingsDirectory)) {
        resolved.kind = Resolved::Kind::WebAddress;
        resolved.path = forThisSystem(mapped.location);
        return resolved;
    }
    if (recordingsDirectory.trimmed().isEmpty())
        return refuse(resolved, storedPath, QStringLiteral("no recordings directory is set"));
    // What follows the directory in the location opened; a path that starts
    // with its year is all of it.
    const QString tail = mapped.prefix.isEmpty()
        ? mapped.location
        : mapped.location.mid(recordingsDirectory.size() + 1);
    if (const QString why = refusedLevel(tail); !why.isEmpty())
        return refuse(resolved, storedPath, why);
    const QString path = cleanAbsolute(recordingsDirectory + QLatin1Char('/') + tail);
    if (!isInside(path, recordingsDirectory))
        return refuse(resolved, storedPath, QStringLiteral("outside the recordings directory"));
    resolved.kind = Resolved::Kind::LocalFile;
    resolved.path = path;
    return resolved;
}

bool isInside(const QString &path, const QString &directory)
{
    if (directory.trimmed().isEmpty() || path.isEmpty())
        return false;
    QString root = cleanAbsolute(directory);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QString clean = cleanAbsolute(path);
    return clean.size() > root.size() && clean.startsWith(root, pathCase());
}

bool isWebAddress(const QString &recordingsDirectory)
{
    return recordingsDirectory.contains(QStringLiteral("://"));
}

QString fileNamePart(const QString &location)
{
    const qsizetype cut
        = std::max(location.lastIndexOf(QLatin1Char('\\')), location.lastIndexOf(QLatin1Char(':')));
    return location.mid(cut + 1);
}

QString forThisSystem(const QString &location)
{
    // Neither a local path nor a URL here can use "\" as a separator.
    QString path = location;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace RecordingLocation
