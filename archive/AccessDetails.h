#pragma once

#include <QJsonObject>
#include <QString>

class RecordingsModel;
struct SearchInputs;

// What the access log keeps of the archive's actions: the search's inputs,
// the recording a row names, a comment's change (its lengths and the hash
// of the new text, never the text).
namespace AccessDetails {

QString searchTarget(const SearchInputs &inputs);
QJsonObject search(const SearchInputs &inputs);

// The recording in row of the list (its id, extension, date, time and
// file); empty for a row that is not there.
QString recordingTarget(const RecordingsModel &model, int row);
QJsonObject recording(const RecordingsModel &model, int row);

QJsonObject comment(const QString &before, const QString &after);

} // namespace AccessDetails
