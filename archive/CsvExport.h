#pragma once

#include "core/VorlanError.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

class RecordingsModel;

// The result list as a spreadsheet file: RFC 4180 CSV (comma, CR LF,
// quotes doubled inside quoted fields), a header row of titles, dates as
// dd/MM/yyyy, UTF-8 with a byte-order mark so that spreadsheets show the
// accents. Unlike the ".txt" export it replaces the file, and only whole:
// it is written beside the target and renamed at the end.
namespace CsvExport {

// The file could not be written: nothing was, and the text names the file
// and the reason.
class WriteFailure final : public VorlanError
{
public:
    using VorlanError::VorlanError;
};

// A model column and the title written over it.
using Column = QPair<int, QString>;

// One field, by the rules of CsvText::escaped. NULL is the empty field.
QString field(const QVariant &value);
QString escaped(const QString &text);

// Writes every row; progress(done, total) may return false to stop, and
// then nothing is written. Returns whether the file was written. Throws
// VorlanError when there is no result list, WriteFailure when the file
// cannot be written.
bool write(RecordingsModel &model, const QString &fileName, const QList<Column> &columns,
           const std::function<bool(int, int)> &progress = {});

} // namespace CsvExport
