#pragma once

#include <QString>

class QSaveFile;

// Ends a QSaveFile: the last buffered bytes written, the file put on the
// disk, then renamed over the old one. Qt's own commit sees neither a failed
// last write nor a failed flush to disk (a full disk, delayed allocation),
// and would put a short file in the old one's place.
namespace SaveFileCommit {

// The reason it failed, or an empty text; on failure the old file stays.
QString commit(QSaveFile &file);

} // namespace SaveFileCommit
