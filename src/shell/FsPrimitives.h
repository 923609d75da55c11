#pragma once
// File-system primitives shared by the namespace and the file jobs, plain
// POSIX underneath: path joining, one-pass directory listing, statting an
// entry into an element, and the one never-replacing rename. No state; any
// thread (they touch the disk: not on the user-interface thread for paths
// that may sit on a slow mount).

#include "shell/ShellFolder.h"

#include <QByteArray>

#include <atomic>
#include <functional>

// Joins a folder path and a name as raw bytes.
QByteArray JoinPath(const QByteArray &dir, const QByteArray &name);
// The folder part of an absolute path of raw bytes ("/" for the root's entries).
QByteArray ParentOf(const QByteArray &path);
// Lexically cleaned absolute path: no empty, "." or ".." components, no
// trailing slash ("/" for the root). Empty for a relative path.
QByteArray CleanAbsolutePath(const QByteArray &path);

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

// The never-replacing rename: renameat2 with RENAME_NOREPLACE; where the
// file system lacks it, link + unlink (or a checked rename for folders).
// Paths are relative to the directory descriptors (AT_FDCWD for absolute
// paths). 0 on success, else an errno value (EEXIST when the name is taken).
int RenameAtNoReplace(int fromDir, const QByteArray &from, int toDir, const QByteArray &to);
// The same for a new name inside one folder, after checking both names
// (EINVAL for an invalid one). A case-only change on a case-folding file
// system, which finds the entry itself under the new name, goes through.
int RenameNoReplace(const QByteArray &dir, const QByteArray &oldName, const QByteArray &newName);

// Checks a new name for an entry: not empty, no "/", no NUL, not "." or "..".
bool IsValidEntryName(const QByteArray &name);
