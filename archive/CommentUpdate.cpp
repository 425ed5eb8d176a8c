/*
 * Saves a recording's comment after checking that every character fits Windows-1252, throwing
 * VorlanError before touching the database otherwise.
 */
#include "archive/CommentUpdate.h"

#include "database/RecordingsDb.h"
#include "core/VorlanError.h"
#include "core/Win1252.h"

namespace CommentUpdate {

void save(RecordingsDb &db, qint64 id, const QString &text)
{
    bool ok = true;
    // Only the ok flag matters here; the encoded bytes are dropped and the QString itself is
    // bound.
    Win1252::encode(text, &ok);
    if (!ok)
        throw VorlanError(QStringLiteral(
            "O comentário contém caracteres que o banco de dados não aceita (por exemplo, "
            "emojis). Remova-os e grave novamente."));
    db.exec(QStringLiteral("UPDATE registro SET obs=:obs WHERE id=:id"),
            { { QStringLiteral("obs"), text }, { QStringLiteral("id"), id } });
}

} // namespace CommentUpdate
