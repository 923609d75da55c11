#pragma once
// The Linux namespace behind TShellFolder (see ShellFolder.h for its shape):
// the desktop, the volume lists of コンピューター and ネットワーク, ごみ箱 and
// the folders of the file system. The file-system primitives the folders
// share are in FsPrimitives.h (included here for the folders' callers).

#include "shell/FsPrimitives.h"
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

// The trash directories of a volume's top directory that pass the checks of
// the freedesktop.org trash rules: $top/.Trash/$uid when $top/.Trash is a real
// directory (no link) with the sticky bit and $uid in it a real directory
// of the user; $top/.Trash-$uid when it is a real directory of the user.
// Missing ones and ones that fail are left out.
QList<QByteArray> VolumeTrashDirs(const QByteArray &top);

struct TVolume;
// The absolute list of a volume as コンピューター or ネットワーク lists it, made
// without touching the volume (it may be gone or not answer).
PItemIDList VolumeAbsoluteItemID(const TVolume &volume);
