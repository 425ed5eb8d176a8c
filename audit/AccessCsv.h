#pragma once

#include <QString>

class AccessLogIndex;

// The listed entries as a spreadsheet file, with the rules of the search
// grid's CSV: RFC 4180, a header row, UTF-8 with a byte-order mark, no
// formula injection, written beside the target and renamed at the end.
namespace AccessCsv {

// Returns the failure's text, empty on success.
QString write(const AccessLogIndex &index, const QString &fileName);

} // namespace AccessCsv
