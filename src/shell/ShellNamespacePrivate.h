#pragma once
// What the namespace's folder classes share: ShellNamespace.cpp (the
// file-system primitives and the settings) and one file per folder class
// (FsFolder, VolumeListFolder, TrashFolder, DesktopFolder). Private to them.

#include "shell/ShellNamespace.h"
#include "shell/Volumes.h"

namespace ShellNs {

using ::JoinPath;
bool FolderWritable(const QByteArray &path);
// True when the folder has a subfolder (links to folders count). Gives up
// optimistically after many entries.
bool HasSubFolders(const QByteArray &path);
bool IsHiddenName(const char *name, int length);
// Attributes of a file-system entry (ikFolder, ikFile) in a folder.
quint32 FsEntryAttributes(PCItemIDList e, const QByteArray &fullPath, bool folderWritable, bool precise, quint32 mask);
bool WantsFullPath(quint32 flags);
QString FsNameOf(PCItemIDList e);
bool WantEntry(quint32 flags, bool folder);

struct TSettings
{
    QByteArray home;
    QByteArray desktop; // existing XDG desktop directory, or empty
    QByteArray homeTrash;
};
TSettings ReadSettings();
// The settings of the desktop folder in use.
TSettings CurrentSettings();

// The folder classes, made by their files.
PShellFolder MakeFsFolder(PCItemIDList parentAbsolute, PCItemIDList element, const QByteArray &path);
PItemIDList RenameFsChild(const QByteArray &dir, PCItemIDList item, const QString &newName, int *error);
PShellFolder MakeVolumeListFolder(TVirtualFolder which);
PShellFolder MakeTrashFolder(const QByteArray &homeTrash);

// Volume elements.
PItemIDList VolumeItemID(const TVolume &v);
TVolume VolumeOfElement(PCItemIDList e);

} // namespace ShellNs
