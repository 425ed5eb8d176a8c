/*
 * Chooses where received clips are stored, testing each place by doing what storing does. resolve
 * tries the file beside the program first, then the per-user cache file. isWritable creates
 * missing folders for the owner only and rejects folders that another user owns or may write to.
 * It then renames an empty temporary file over the target through replace, a single rename that
 * overwrites whatever holds the name.
 */
#include "listen/AudioFileLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace AudioFileLocation {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Creates the missing levels of folder; those made here are for this user
// alone.
bool makeFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    const QString parent = info.absolutePath();
    // A root's absolute path equals its own parent path, which ends the recursion there.
    if (parent != info.absoluteFilePath() && !makeFolder(parent))
        return false;
    return QDir().mkdir(folder, kOwnerOnly) || QFileInfo(folder).isDir();
}

} // namespace

QString programFile(const QString &programDirectory)
{
    return QDir(programDirectory).filePath(QStringLiteral("audio/temp.wav"));
}

QString cacheFile()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // With no cache location the result is empty, and isWritable rejects an empty path.
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/vorlan/audio/temp.wav");
}

bool isPrivateFolder(const QString &folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return true;
#else
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // The folder must be owned by the effective user, and neither group nor others may write to
    // it. A 0755 folder of this user passes; a 0775 folder fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
#endif
}

bool isWritable(const QString &filePath)
{
    if (filePath.isEmpty())
        return false;
    const QFileInfo info(filePath);
    const QString folder = info.absolutePath();
    if (!makeFolder(folder) || !isPrivateFolder(folder))
        return false;
    // Doing it is the only sure test: permission bits say nothing to root,
    // nor about read-only mounts or a file locked against replacement.
    QTemporaryFile probe(folder + QStringLiteral("/.temp.wav-XXXXXX"));
    if (!probe.open())
        return false;
    probe.close();
    if (!replace(probe.fileName(), filePath))
        return false;
    // The empty file now stands at filePath as the current clip and is not removed.
    probe.setAutoRemove(false);
    return true;
}

bool replace(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING)
        != 0;
#else
    // A POSIX rename replaces an existing target in one step and acts on a link itself, never on
    // what it points to.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

QString resolve(const QString &programDirectory)
{
    const QString local = programFile(programDirectory);
    if (isWritable(local))
        return local;
    const QString cache = cacheFile();
    if (isWritable(cache))
        return cache;
    // When neither place is usable, the program file is still returned, so each clip fails to
    // store until one becomes usable.
    return local;
}

} // namespace AudioFileLocation
