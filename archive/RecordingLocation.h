#pragma once

#include <QString>

// Where a stored recording path is found on this computer: the directory
// level named by the year marks where the recordings directory takes over.
namespace RecordingLocation {

int CountWords(const QString &text, const QString &separators);
QString NthWord(int n, const QString &text, const QString &separators);
bool ContainsWord(const QString &word, const QString &text, const QString &separators);

// The first year a stored path may be filed under.
constexpr int kFirstYear = 2010;
// The last year recognised now: next year, from the clock, so that a
// recorder whose clock runs ahead still finds its files.
int lastYear();

// The location handed to the player, recorder-side separators kept; empty
// when no directory level is a year from kFirstYear to lastYear.
QString map(const QString &storedPath, const QString &recordingsDirectory);
QString map(const QString &storedPath, const QString &recordingsDirectory, int lastYear);

// Where a stored path leads on this computer, kept inside the recordings
// directory: the mapped location when it names a file in that directory,
// nothing otherwise. A location with a "." or ".." level, a drive, a stream
// or an empty level after the year, or one that ends outside the directory,
// is refused (one line in the diagnostic log says why). A stored path that
// starts with its year is taken inside the directory. When the directory is
// a web address the location goes on unchecked, as mapped.
struct Resolved
{
    enum class Kind {
        None, // no year level
        LocalFile, // path: a clean absolute path inside the directory
        WebAddress, // path: the address
        Refused, // reason says why
    };
    Kind kind = Kind::None;
    QString location; // as map() gives it, for the file's name
    QString path; // for this system, "/" separators
    QString reason;
};
Resolved resolve(const QString &storedPath, const QString &recordingsDirectory);
Resolved resolve(const QString &storedPath, const QString &recordingsDirectory, int lastYear);

// Whether path, once "." and ".." are cleaned out, lies below directory.
// Only the names are compared: folders inside may be links to other disks.
bool isInside(const QString &path, const QString &directory);

// Whether a recordings directory is a web address rather than a folder.
bool isWebAddress(const QString &recordingsDirectory);

// The text after the last "\" or ":".
QString fileNamePart(const QString &location);

// A location the player on this system can open: "/" separators.
QString forThisSystem(const QString &location);

} // namespace RecordingLocation
