#pragma once

#include <QString>

// The CSV rules every spreadsheet export shares: RFC 4180 quoting (comma,
// CR LF, quotes doubled inside quoted fields) and no formula injection.
namespace CsvText {

// One field: quoted when it holds a comma, ";", a quote, a line break or
// blanks at an edge. Text that a spreadsheet would run as a formula (a
// leading "=", "@", "+" or "-" that is no plain number) gets a leading "'".
QString escaped(const QString &text);

} // namespace CsvText
