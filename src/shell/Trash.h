#pragma once
// Moving entries into the freedesktop trash and back.
//
// An entry goes to the home trash ($XDG_DATA_HOME/Trash) when it lives on the
// same file system, otherwise to the trash of its volume: $top/.Trash/$uid
// when $top/.Trash is a real sticky directory, else $top/.Trash-$uid. The
// .trashinfo file is created exclusively first (it reserves the name), then
// the entry is renamed into files/ without replacing anything. Nothing is
// ever copied across file systems here: where no trash on the entry's own
// file system can be had, TrashPath fails with EXDEV and the caller asks
// whether to delete for good.
//
// Paths are bytes, so names that are not UTF-8 survive. Thread-safe (only
// the file system is shared).

#include <QByteArray>
#include <QDateTime>

// Moves path into a trash. On success *trashedPath (when given) is the
// entry's new path in files/. Returns 0 or an errno value (EXDEV: no trash
// on that file system).
int TrashPath(const QByteArray &path, QByteArray *trashedPath = nullptr);

// The trash directory (holding files/ and info/) that TrashPath would use
// for path, creating it when needed; empty when there is none.
QByteArray TrashDirectoryFor(const QByteArray &path);

// The original path and deletion time recorded for an entry of a files/
// directory. False when its .trashinfo is missing or unreadable.
bool ReadTrashInfo(const QByteArray &filesPath, QByteArray *originalPath, QDateTime *deletionDate = nullptr);

// Puts a trashed entry back where it came from (its folder is created when
// missing), never replacing an entry there, and removes its .trashinfo.
// *restoredTo gets the original path. 0 or an errno value (EEXIST when the
// name is taken, EXDEV when the original place is on another file system).
int RestoreTrashed(const QByteArray &filesPath, QByteArray *restoredTo = nullptr);
