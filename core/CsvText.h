#pragma once

#include <QString>
#include <QStringList>

// The spreadsheet file's rules, shared by every CSV the client writes:
// RFC 4180 (comma, CR LF, quotes doubled inside quoted fields), UTF-8 with a
// byte-order mark so that spreadsheets show the accents.
namespace CsvText {

// One field: quoted when it holds a comma, ";", a quote, a line break or
// blanks at an edge. Text that a spreadsheet would run as a formula (a
// leading "=", "@", "+" or "-" that is no plain number) gets a leading "'".
QString escaped(const QString &text);
// The fields escaped and joined, with the CR LF.
QByteArray line(const QStringList &fields);
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace CsvText
