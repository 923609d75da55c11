/*
 * Turns tab commands into changes of the tab set and the navigator, and writes each folder change
 * back into a tab. Opening, activating and drive commands first choose the active tab in TTabSet
 * and then ask TNavigator to show its path. The navigator's folderChanged comes back into
 * FolderChanged, which writes the navigator's tab path into the active tab, or into a tab of its
 * own when OpensTab says so. Closing records the path in FClosed before the tab is removed.
 * FShutdown makes the opening and activating paths return at once.
 */
#include "browse/TabController.h"

#include "browse/Navigator.h"
#include "shell/ShellPaths.h"
#include "tabs/TabSet.h"
#include "util/uSub.h"

TTabController::TTabController(TTabSet *tabs, TNavigator *navigator, const TTypeIni &settings, const QString &rootDir,
                               QObject *parent)
    : QObject(parent), FTabs(tabs), FNavigator(navigator), FSettings(settings), FRootDir(rootDir)
{
    // Without this connection, tabs would keep their old paths after changes made from the tree,
    // the list or back and forward.
    connect(FNavigator, &TNavigator::folderChanged, this, &TTabController::FolderChanged);
}

void TTabController::FolderChanged(const TItemID *, TNavOrigin origin)
{
    // The path is read from the navigator, which sets it before emitting, so the tab gets the same
    // text as Path().
    if (FShutdown) return;
    // The folder shown is the active tab's, unless the ChangeOpenTab rule
    // gives it a tab of its own (or the tab that has it already).
    const QString path = FNavigator->Path();
    // Example with ChangeOpenTab: active tab "/a", tree click to "/b"; TabFor finds or inserts a
    // "/b" tab and activates it, so "/a" keeps its folder.
    if (FNavigator->OpensTab(path, origin)) FTabs->SetActive(TabFor(path));
    const int active = FTabs->Active();
    // Active() below 0 means no tab, and then nothing records the path.
    if (active >= 0) FTabs->SetPath(active, path);
}

int TTabController::TabFor(const QString &path)
{
    // With OpenNewTabDup set, a new tab is inserted even when one already has the path.
    if (!FSettings.OpenNewTabDup) {
        const int existing = FTabs->IndexOf(path);
        if (existing >= 0) return existing;
    }
    // countChanged is emitted only for an inserted tab; reusing an open tab does not change the
    // count.
    const int at = FTabs->Insert(TabInsertPosition(FSettings.TabInsertPos, FTabs->Count(), FTabs->Active()), path);
    Q_EMIT countChanged();
    return at;
}

void TTabController::OpenTab(const QString &path)
{
    OpenTabFrom(path, TNavOrigin::OpenTab);
}

void TTabController::OpenTabFrom(const QString &path, TNavOrigin origin)
{
    if (FShutdown) return;
    // The tab gets its path before navigation, so when NavigateText finds no folder the tab keeps
    // the path it was given.
    const int at = TabFor(TabPathForOpen(path, FRootDir));
    FTabs->SetActive(at);
    // The path is read back from the tab, so the navigator gets exactly the text the tab stores.
    FNavigator->NavigateText(FTabs->Path(at), origin);
}

bool TTabController::OpenFolderOfPath(const QString &path, QString &name)
{
    // Cleared first, so a failing call leaves no name from an earlier call.
    name.clear();
    const QString normal = NormalizeShellPath(path);
    QString folder;
    if (normal.isEmpty() || !SplitFolderAndName(normal, folder, name)) return false;
    // HandOver is no view origin, so the ChangeOpenTab rule cannot move the change to yet another
    // tab.
    OpenTabFrom(folder, TNavOrigin::HandOver);
    return true;
}

void TTabController::OpenTabByIdList(const TItemID *idList)
{
    if (FShutdown || !idList) return;
    // Uses the same TabPathOf as the navigator, so the tab found matches the path FolderChanged
    // writes afterwards.
    FTabs->SetActive(TabFor(TNavigator::TabPathOf(idList)));
    FNavigator->Navigate(idList, TNavOrigin::OpenTab);
}

void TTabController::ActivateTab(int index)
{
    if (FShutdown || !FTabs->IsValid(index)) return;
    FTabs->SetActive(index);
    FNavigator->NavigateText(FTabs->Path(index), TNavOrigin::TabSwitch);
}

void TTabController::CloseTabAt(int index)
{
    if (!FTabs->IsValid(index)) return;
    if (FClosed.Add(FTabs->Path(index), FSettings.CloseMax)) Q_EMIT closedTabsChanged();
    FTabs->Remove(index);
    Q_EMIT countChanged();
}

void TTabController::CloseActiveTab()
{
    // The last tab is never closed.
    if (FTabs->Count() <= 1) return;
    const int active = FTabs->Active();
    CloseTabAt(active);
    // Example: closing active tab 3 activates tab 2; closing active tab 0 activates the new tab 0.
    ActivateTab(qMax(0, active - 1));
}

void TTabController::CloseTab(int index)
{
    if (!FTabs->IsValid(index) || FTabs->Count() <= 1) return;
    const bool wasActive = index == FTabs->Active();
    CloseTabAt(index);
    if (wasActive) ActivateTab(qMax(0, index - 1));
}

void TTabController::ClosePaneTab(int index)
{
    if (!FTabs->IsValid(index) || FTabs->Count() <= 1) return;
    const int active = FTabs->Active();
    CloseTabAt(index);
    // Uses the active index from before the removal, whichever tab was closed: with tab 4 active,
    // ActivateTab(3) runs.
    ActivateTab(qMax(0, active - 1));
}

void TTabController::CloseOthers(int keep)
{
    if (!FTabs->IsValid(keep) || FTabs->Count() <= 1) return;
    for (int i : TabsOtherThanToClose(FTabs->Count(), keep)) CloseTabAt(i);
    ActivateTab(0);
}

void TTabController::CloseBelow(int index)
{
    if (!FTabs->IsValid(index) || FTabs->Count() <= 1) return;
    for (int i : TabsBelowToClose(FTabs->Paths(), FTabs->Path(index))) CloseTabAt(i);
    ActivateTab(0);
}

void TTabController::StepActive(int step)
{
    const int count = FTabs->Count();
    if (count <= 1) return;
    // The double modulo keeps negative steps in range: active 0, step -1, count 5 gives (-1 + 5) %
    // 5 = 4.
    ActivateTab(((FTabs->Active() + step) % count + count) % count);
}

void TTabController::MoveActive(int step)
{
    const int active = FTabs->Active();
    // Both positions must be valid, so at either end nothing moves.
    if (FTabs->IsValid(active) && FTabs->IsValid(active + step)) FTabs->Swap(active, active + step);
}

void TTabController::Sort()
{
    FTabs->Sort();
    Q_EMIT countChanged();
}

void TTabController::ReopenLastClosed()
{
    // An empty result means the list had nothing left.
    const QString path = FClosed.TakeLast();
    if (path.isEmpty()) return;
    Q_EMIT closedTabsChanged();
    OpenTab(path);
}

void TTabController::ShowDriveInActiveTab(const QString &root)
{
    if (FShutdown) return;
    // The active tab takes the drive, as if it had been opened there.
    if (FTabs->Active() >= 0) FTabs->SetPath(FTabs->Active(), root);
    FNavigator->NavigateText(root, TNavOrigin::Drive);
}

void TTabController::AppendTabs(const QStringList &paths)
{
    if (paths.isEmpty()) return;
    const int active = FTabs->Active();
    FTabs->Append(paths);
    // Restores the index saved before appending.
    FTabs->SetActive(active);
    Q_EMIT countChanged();
}

void TTabController::ResetTabs(const QStringList &paths)
{
    FTabs->Reset(paths, 0);
    Q_EMIT countChanged();
}

void TTabController::SetClosedTabs(const QStringList &items)
{
    FClosed.SetItems(items);
    Q_EMIT closedTabsChanged();
}

void TTabController::TrimClosedTabs()
{
    // The signal goes out only when entries were removed.
    if (FClosed.Trim(FSettings.CloseMax)) Q_EMIT closedTabsChanged();
}
