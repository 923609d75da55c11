#pragma once
// System helpers: folder and path helpers, shortcut resolution, special
// folders, the description of the running system, a recursive file lister
// and small conversions. All are free functions without state and may be
// called from any thread (they read the file system, so the user-interface
// thread should not call the listing one on slow folders).
//
// Shortcuts: Linux has no ".lnk" files. A symbolic link, or a ".desktop"
// file of Type=Link, plays their role.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "util/WindowsEdition.h"

// Appends the delimiter when the path does not end with it. An empty path
// stays empty: turning "nothing" into the root would be a dangerous surprise.
QString IncludeLastBackslash(const QString &path, QChar delimiter = u'/');
// Removes one trailing delimiter ("C:\" becomes "C:"), but a path that is
// only the delimiter (the root "/") is kept, since an empty text is no path.
QString ExcludeLastBackslash(const QString &path, QChar delimiter = u'/');

QString GetWindowsDir();     // "/"
QString GetSystemDir();      // "/usr/bin"
QString GetTempDir();        // QDir::tempPath() with a trailing "/"
QString GetQuickLaunchDir(); // ~/.local/share/applications/ (XDG data home); empty when unknown

// The helpers that need the mount table or the namespace (the volume label,
// NormalizeShellPath) live in shell/: Volumes.h and ShellPaths.h.

// FILETIME: 100-nanosecond ticks since 1601-01-01 UTC in two 32-bit halves.
struct FileTime
{
    quint32 dwLowDateTime = 0;
    quint32 dwHighDateTime = 0;
};
// The local date-time of a FILETIME (Qt::LocalTime, millisecond precision).
// "No time" is an invalid QDateTime: when either half is 0, and for values
// with the top bit set (not valid FILETIMEs).
QDateTime FileTimeToLocalDateTime(FileTime time);
// The reverse, for writing time stamps: a zero FILETIME for an invalid input.
FileTime DateTimeToFileTime(const QDateTime &dateTime);

// True for a symbolic link, and for a ".desktop" file whose Type is Link.
bool IsShortcut(const QString &path);
// Target of a shortcut: a symbolic link's final target (followed through
// every link; for a dangling chain the last target named); a ".desktop" Link
// file's URL when it is a file: URL or an absolute path (its Path key when it
// has no URL). Empty for anything else and on every failure; never throws.
QString ResolveShortcut(const QString &path);

// The folder to open for a path: an existing folder itself; a shortcut's
// target when that is an existing folder; otherwise the containing folder
// (up to and including the last delimiter) when it exists; else empty.
QString FolderOfPath(const QString &path, QChar delimiter = u'/');
// Folder and name to show a path with its entry selected. An existing
// folder gives (path, ""); a shortcut is replaced by its target first.
// True when the folder is not empty and exists.
bool SplitFolderAndName(const QString &path, QString &folder, QString &name, QChar delimiter = u'/');

// Every path followed by one NUL, then a final NUL (an empty list gives one NUL).
QString MakeDoubleNullList(const QStringList &paths);

// Appends folder + name for every entry below the folder that is not a
// directory, depth first, each folder's entries in natural name order.
// Hidden entries are included. Symbolic links (also to directories) are
// listed as entries and never descended into, so link loops cannot trap it.
// Unreadable folders are skipped.
void ListFilesRecursive(const QString &folder, QStringList &out);

// Pieces of a text between separators: an empty piece before a separator
// counts, a trailing separator adds none, an empty text gives none. An
// empty separator gives the whole text as one piece.
QStringList SplitText(const QString &text, const QString &separator);

bool IsNT5OrLater(); // always true here: every Linux system has the newer behaviour
// Kernel version from uname: major * 1000000 + minor * 10000 + patch; 0 on failure.
int OSVersionNumber();
// The pieces of a kernel release text ("6.1.0-18-amd64"); 0 when it has no number.
int OSVersionNumberFrom(const QString &release);

// "Linux " + PRETTY_NAME of os-release + " [" + kernel release + "]".
QString GetOSDescription();
// PRETTY_NAME from the text of an os-release file (quotes and escapes removed).
QString OsReleasePrettyName(const QString &osRelease);
