#pragma once

#include <QString>

// Where TempAudioFile lives: audio/temp.wav beside the program, the folder
// created (0700) when missing. The per-user cache folder takes its place
// when that folder cannot be written, or when another user could replace
// what is in it (it belongs to someone else, or group or others may write
// to it), so that live listening keeps working in every installation and
// no one else's file is ever written.
namespace AudioFileLocation {

// The file under the program directory, whether usable or not.
QString programFile(const QString &programDirectory);
// The file under the per-user cache folder.
QString cacheFile();
// Creates the folder when missing and puts an empty clip in place of the
// file, as every clip is stored, to learn whether clips can be stored there
// safely. The file itself is never opened: whatever is at its name (a link,
// a pipe) is replaced, not used.
bool isWritable(const QString &filePath);
// Renames from over to, replacing whatever has that name (a link itself,
// never what it points to); false when to cannot be replaced.
bool replace(const QString &from, const QString &to);
// Whether the folder is ours alone: owned by this user, writable by no one
// else (always true on Windows, where per-user folders carry their ACLs).
bool isPrivateFolder(const QString &folder);
// The program file when usable, else the cache file when usable, else the
// program file (clips are then dropped until one of them becomes usable).
QString resolve(const QString &programDirectory);

} // namespace AudioFileLocation
