#pragma once

// Quillory's own folders and files are the user's alone: transcripts,
// recordings and settings are nobody else's to read, whatever the umask.

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace quillory::PrivateFiles {

inline constexpr mode_t folderMode = 0700;
inline constexpr mode_t fileMode = 0600;

// Creates the folder and each missing folder above it with `folderMode`;
// folders that exist are left as they are. Throws FileSystemException.
void makeFolder(const QString &path);
// The same without a failure: false when the folder is not there afterwards.
bool tryMakeFolder(const QString &path);

// Takes group and other access from the file or folder (never through a
// link); false when it exists and that failed.
bool restrict(const QString &path);
// The same for a folder and everything in it; the paths that kept their access.
QStringList restrictTree(const QString &path);

}  // namespace quillory::PrivateFiles
