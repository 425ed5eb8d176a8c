#pragma once

#include <QString>
#include <optional>

// A moment of a recording written into its comment as plain text:
// "[mm:ss] ", or "[h:mm:ss] " from the first hour on. Being text, a mark is
// stored, saved and searched like the rest of the comment.
namespace TimeMark {

// The mark of a position in milliseconds (seconds rounded down), with the
// blank that follows it.
QString text(qint64 milliseconds);

// The time in milliseconds of the mark that covers character position
// (brackets included) in text, or nothing when no mark lies there.
std::optional<qint64> at(const QString &text, int position);

} // namespace TimeMark
