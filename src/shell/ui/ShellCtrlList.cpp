/*
 * Keeps one program-wide registry of folder trees and file lists, held through QPointer so
 * destroyed controls drop out. A volume watcher exists only while controls are registered. Its
 * changes become TDeviceChangeData events posted to each tree's directory watcher, removals before
 * arrivals.
 */
#include "shell/ui/ShellCtrlList.h"

#include "shell/ShDirWatcher.h"
#include "shell/ShellNamespace.h"
#include "shell/VolumeWatcher.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/PathText.h"

#include <QWidget>

TDeviceChangeData::TDeviceChangeData(const QString &volume, PCItemIDList itemID, quint16 flags, quint32 event)
    : FVolume(volume), FEvent(event), FFlags(flags), FItemID(CopyItemID(itemID))
{}

TDeviceChangeData::~TDeviceChangeData()
{
    FreeItemID(FItemID);
}

TShellCtrlList &TShellCtrlList::Instance()
{
    // Allocated once and never deleted, so no destruction order at exit can affect it.
    static TShellCtrlList *list = new TShellCtrlList; // lives as long as the program
    return *list;
}

void TShellCtrlList::AddTree(TShellTreeViewEx *tree)
{
    FTrees.append(tree);
    UpdateWindow();
}

void TShellCtrlList::AddList(QWidget *list)
{
    FLists.append(list);
    UpdateWindow();
}

void TShellCtrlList::Remove(QObject *control)
{
    // Besides the given control, entries whose object is already gone are pruned.
    FTrees.removeIf([control](const QPointer<TShellTreeViewEx> &t) { return !t || t.data() == control; });
    FLists.removeIf([control](const QPointer<QWidget> &l) { return !l || l.data() == control; });
    UpdateWindow();
}

void TShellCtrlList::UpdateWindow()
{
    // The watcher is made for the first control and deleted when none remain.
    if (Count() > 0 && !FWindow) {
        FWindow = new TVolumeWatcher(this);
        connect(FWindow, &TVolumeWatcher::volumesChanged, this, &TShellCtrlList::DeliverVolumeChanges);
    } else if (Count() == 0 && FWindow) {
        delete FWindow;
        FWindow = nullptr;
    }
}

void TShellCtrlList::DeliverVolumeChanges(const TVolumeChanges &changes)
{
    auto deliver = [this](const TVolume &volume, quint32 event) {
        // Network volumes are flagged as network, all others as media.
        const quint16 flags = volume.network ? DBTF_NET : DBTF_MEDIA;
        // On arrival the volume's name with its label; on removal only the
        // mount point in parentheses.
        const QString text = event == DBT_DEVICEARRIVAL
                                 ? VolumeDisplayName(volume)
                                 : QStringLiteral(" (%1)").arg(DecodeFileName(volume.mountPoint));
        PItemIDList id = VolumeAbsoluteItemID(volume);
        for (const QPointer<TShellTreeViewEx> &tree : FTrees) {
            if (tree && tree->ShDirWatcher())
                tree->ShDirWatcher()->InvokeDeleyEvent(std::make_shared<TDeviceChangeData>(text, id, flags, event));
        }
        FreeItemID(id);
    };
    // Removals are delivered before arrivals.
    for (const TVolume &v : changes.Removed) deliver(v, DBT_DEVICEREMOVECOMPLETE);
    for (const TVolume &v : changes.Arrived) deliver(v, DBT_DEVICEARRIVAL);
}
