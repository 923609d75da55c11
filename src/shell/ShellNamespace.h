#pragma once
// The Linux namespace behind TShellFolder (see ShellFolder.h for its shape):
// the desktop, the volume lists of コンピューター and ネットワーク, ごみ箱 and
// the folders of the file system. Also the file-system primitives the
// folders share: one-pass enumeration, statting a path into an element and
// the never-replacing rename.

#include "shell/ShellFolder.h"

#include <QByteArray>

// The desktop's settings (home, desktop and trash directories) are read when
// the desktop folder is first made. Tests that change HOME or the XDG
// variables call this to read them again.
void ReloadNamespaceSettings();

// Fixed paths of the namespace (bytes, absolute, without trailing slash).
QByteArray HomePathBytes();
QByteArray DesktopPathBytes();   // the XDG desktop directory (home when missing)
QByteArray HomeTrashPathBytes(); // $XDG_DATA_HOME/Trash

// The .trashinfo file of a trash item's path in a files/ directory
// (".../Trash/files/x" -> ".../Trash/info/x.trashinfo"); empty otherwise.
QByteArray TrashInfoFileOf(const QByteArray &filesPath);
// Joins a folder path and a name as raw bytes.
QByteArray JoinPath(const QByteArray &dir, const QByteArray &name);
// The folder part of an absolute path of raw bytes ("/" for the root's entries).
QByteArray ParentOf(const QByteArray &path);

// The trash directories of a volume's top directory that pass the checks of
// the freedesktop.org trash rules: $top/.Trash/$uid when $top/.Trash is a real
// directory (no link) with the sticky bit and $uid in it a real directory
// of the user; $top/.Trash-$uid when it is a real directory of the user.
// Missing ones and ones that fail are left out.
QList<QByteArray> VolumeTrashDirs(const QByteArray &top);

// Lists a directory in one readdir pass with one statx per entry (a second
// one only for symbolic links). Entries that vanish meanwhile are skipped;
// entries that cannot be statted are listed from what readdir tells. Each
// element is an ikFolder or ikFile. Returns false when the directory cannot
// be opened or reading it failed part-way.
bool EnumFsDirectory(const QByteArray &path, quint32 flags, const TShellFolder::TEnumSink &onItem,
                     const std::atomic_bool *stop = nullptr);
// The same pass handing each entry's parts (kind ikFolder or ikFile, stat
// data, name bytes) instead of a new list, for callers that store the
// element themselves. onEntry returns false to stop.
using TFsEntrySink = std::function<bool(quint8 kind, const TFsData &data, const char *name, int length)>;
bool EnumFsEntries(const QByteArray &path, quint32 flags, const TFsEntrySink &onEntry,
                   const std::atomic_bool *stop = nullptr);

// Stats name inside the open directory dirfd (or an absolute path with
// AT_FDCWD) the way the enumeration does: lstat data, a link to a folder
// counts as a folder. False with errno set when the entry cannot be statted.
bool StatFsEntry(int dirfd, const char *name, TFsData &data, bool &folder);

// The element (ikFolder or ikFile, or the given kind) of an existing path,
// stored under name. Nothing when the path cannot be statted.
PItemIDList StatFsItemID(const QByteArray &fullPath, const QByteArray &name, quint8 kind = 0);

// Renames dir/oldName to dir/newName without ever replacing an existing
// entry (renameat2 RENAME_NOREPLACE; link+unlink where the file system
// lacks it). 0 on success, else an errno value (EEXIST when taken).
int RenameNoReplace(const QByteArray &dir, const QByteArray &oldName, const QByteArray &newName);

// Checks a new name for an entry: not empty, no "/", no NUL, not "." or "..".
bool IsValidEntryName(const QByteArray &name);

struct TVolume;
// The absolute list of a volume as コンピューター or ネットワーク lists it, made
// without touching the volume (it may be gone or not answer).
PItemIDList VolumeAbsoluteItemID(const TVolume &volume);

// Lexically cleaned absolute path: no empty, "." or ".." components, no
// trailing slash ("/" for the root). Empty for a relative path.
QByteArray CleanAbsolutePath(const QByteArray &path);
