#pragma once
// Every folder tree and file list in existence, and what they learn of
// volumes coming and going. While the list holds a control, a
// TVolumeWatcher waits on the mount table; each volume that is mounted or
// unmounted becomes a TDeviceChangeData handed to every tree through its
// watcher's delayed-event path (one second after the last of a burst).
// Lists receive nothing: a list whose folder went away learns it from its
// own watchers.
//
// User-interface thread only.

#include "shell/ItemID.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TShellTreeViewEx;
class TVolumeWatcher;
struct TVolumeChanges;

// Device events and volume flags as the trees receive them.
constexpr quint32 DBT_DEVICEARRIVAL = 0x8000;
constexpr quint32 DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr quint16 DBTF_MEDIA = 1; // a local volume (media, disks)
constexpr quint16 DBTF_NET = 2;   // a network volume

class TDeviceChangeData
{
public:
    // The list is copied.
    TDeviceChangeData(const QString &volume, PCItemIDList itemID, quint16 flags, quint32 event);
    ~TDeviceChangeData();
    TDeviceChangeData(const TDeviceChangeData &) = delete;
    TDeviceChangeData &operator=(const TDeviceChangeData &) = delete;

    QString FVolume;               // text shown for the volume
    quint32 FEvent;                // DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE
    quint16 FFlags;                // DBTF_MEDIA or DBTF_NET
    PItemIDList FItemID = nullptr; // the volume's absolute list (owned)
};

class TShellCtrlList : public QObject
{
    Q_OBJECT
public:
    static TShellCtrlList &Instance();

    // Controls add themselves when made and remove themselves when gone.
    void AddTree(TShellTreeViewEx *tree);
    void AddList(QWidget *list);
    void Remove(QObject *control);
    int Count() const { return int(FTrees.size() + FLists.size()); }
    // The mount-table watcher: exists exactly while Count() > 0.
    TVolumeWatcher *Window() const { return FWindow; }

    // Hands the changes to every tree (what the watcher's report does).
    void DeliverVolumeChanges(const TVolumeChanges &changes);

private:
    TShellCtrlList() = default;
    void UpdateWindow();

    QList<QPointer<TShellTreeViewEx>> FTrees;
    QList<QPointer<QWidget>> FLists;
    TVolumeWatcher *FWindow = nullptr;
};
