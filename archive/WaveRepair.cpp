#include "archive/WaveRepair.h"

#include "archive/HeaderRepair.h"
#include "archive/RecordingLocation.h"
#include "core/VorlanError.h"

#include <QDir>
#include <QFileInfo>

namespace WaveRepair {

namespace {
// A link counts, even a dangling one: the repair refuses it aloud.
bool somethingAt(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

VorlanError outside(const QString &path)
{
    return VorlanError(
        QStringLiteral("O arquivo %1 não está na pasta das gravações. Nada foi alterado.")
            .arg(path));
}
} // namespace

void repairFile(const QString &path)
{
    HeaderRepair(path).writeHeader();
}

Outcome repairRecording(const QString &storedPath, const QString &recordingsDirectory)
{
    using RecordingLocation::Resolved;
    QString target;
    if (RecordingLocation::isInside(storedPath, recordingsDirectory)) {
        // The name checked is the name written: ".." after a folder that is
        // a link would lead the system elsewhere.
        target = QDir::cleanPath(
            QFileInfo(RecordingLocation::forThisSystem(storedPath)).absoluteFilePath());
    } else {
        const Resolved mapped = RecordingLocation::resolve(storedPath, recordingsDirectory);
        if (mapped.kind == Resolved::Kind::LocalFile)
            target = mapped.path;
        else if (mapped.kind == Resolved::Kind::Refused || somethingAt(storedPath))
            throw outside(storedPath);
        else
            return Outcome::NothingThere;
    }
    if (!somethingAt(target))
        return Outcome::NothingThere;
    if (!target.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        throw VorlanError(
            QStringLiteral("O arquivo %1 não é uma gravação (.wav). Nada foi alterado.")
                .arg(target));
    repairFile(target);
    return Outcome::Repaired;
}

} // namespace WaveRepair
