#pragma once
// The drive bar (tBarDrive) and the drive menus: one button per volume
// (caption: the volume's short name, hint: its mount point; a click opens it
// in a tab, the right button pops up its sub-folders), one item per volume
// in the favorites menu's mnuFavDrive, and the volumes in the address box's
// drop-down list. Rebuilt when volumes are mounted or unmounted and on
// refresh; the drive items are commands, so the key bindings are applied
// again afterwards.
//
// Drive items are named "mnuFavDrive" + DriveIdentifier(mount point): the
// identifier is made from the mount point, which stays the same for a
// volume from one mount to the next.
//
// User-interface thread only.

#include "shell/Volumes.h"
#include "tools/ToolHost.h"

#include <QObject>
#include <QPointer>

class QComboBox;
class QMenu;
class QToolBar;
class TFolderMenus;
class TVolumeWatcher;

// A name part made of [A-Za-z0-9_] only, one to one with the mount point:
// "/" -> "_", letters and digits stay, "Z" and any other byte -> "Z" and
// two hexadecimal digits. "/" gives "_", "/media/usb" "_media_usb".
QString DriveIdentifier(const QByteArray &mountPoint);
// The caption of a volume's button: its label, else the last part of its
// mount point; "/" for the root.
QString DriveCaption(const TVolume &volume);

class TDriveBar : public QObject
{
    Q_OBJECT
public:
    TDriveBar(const TToolHost &host, QToolBar *tBarDrive, QMenu *mnuFavDrive, QComboBox *cmbDrive,
              TFolderMenus *folderMenus, QObject *parent = nullptr);

    // BuildDriveBar after freeing the old buttons and items.
    void Refresh();
    // The volumes shown; tests replace the source.
    std::function<QList<TVolume>()> VolumeSource;
    // Called after a rebuild, for the key bindings of the drive items.
    std::function<void()> AfterRebuild;
    // Rebuilds on every mount and unmount.
    void WatchVolumes();

private:
    void Clear();
    void Build();

    TToolHost FHost;
    QPointer<QToolBar> FBar;
    QPointer<QMenu> FFavDrive;
    QPointer<QComboBox> FCombo;
    TFolderMenus *FFolderMenus;
    TVolumeWatcher *FWatcher = nullptr;
    int FFavFixed = 0;
    QString FTypedText;
};
