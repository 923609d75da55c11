#pragma once
// The tab commands: which tab opens, closes, moves or becomes active, and
// which folder that shows. The tab set (TTabSet) is the model; the strip,
// the "タブ" pane and the "タブ移動(&W)" menu follow it as before. This class
// decides; the main window only connects the strip's and menus' events to
// it. It also keeps the closed-tab list and writes each folder change into
// the active tab (or, under the ChangeOpenTab rule of the navigator, into a
// tab of its own).
//
// No widgets: tested without a window. User-interface thread only.

#include "base/TypeIni.h"
#include "tabs/History.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TNavigator;
class TTabSet;
struct TItemID;
enum class TNavOrigin;

class TTabController : public QObject
{
    Q_OBJECT
public:
    // rootDir: the folder of a tab opened without a path.
    TTabController(TTabSet *tabs, TNavigator *navigator, const TTypeIni &settings, const QString &rootDir,
                   QObject *parent = nullptr);

    TTabSet *Tabs() const { return FTabs; }

    // Opens a folder in a tab, or activates the tab that has it (unless
    // OpenNewTabDup); an empty path opens the root folder. A folder that
    // cannot be shown leaves its tab with the path it was given.
    void OpenTab(const QString &path);
    // The same for an item ID list: its path, or its display name when it
    // has none.
    void OpenTabByIdList(const TItemID *idList);
    // A path handed over by another start (or dropped on the address box):
    // the folder it names, a shortcut's target folder, or a file's folder
    // opens in a tab; `name` gets the file to select there (empty for a
    // folder). False, and nothing opens, when it names no existing folder.
    bool OpenFolderOfPath(const QString &path, QString &name);
    // Makes the tab active and shows its folder.
    void ActivateTab(int index);
    // Removes one tab (its path goes to the closed-tab list); which tab is
    // active then is the caller's choice.
    void CloseTabAt(int index);
    // "タブを閉じる(&C)": the tab left of it becomes active.
    void CloseActiveTab();
    // A tab closed from the strip or its menu: when it was the active one,
    // the tab left of it becomes active.
    void CloseTab(int index);
    // A tab closed from the "タブ" pane: the tab left of the one that was
    // active becomes active.
    void ClosePaneTab(int index);
    // "…以外全て閉じる": every tab but `keep`; it ends at position 0, active.
    void CloseOthers(int keep);
    // "選択されたタブ以下のフォルダを閉じる(&U)": the tabs whose path contains
    // the path of tab `index`, never the last one; then tab 0 is active.
    void CloseBelow(int index);
    // The next (step 1) or previous (-1) tab, wrapping around.
    void StepActive(int step);
    // Swaps the active tab with its neighbour; it stays active.
    void MoveActive(int step);
    void Sort();
    // "最後に閉じたフォルダ(&B)": the last closed folder in a tab again.
    void ReopenLastClosed();
    // "ドライブ移動(&D)": the active tab takes the drive and shows it.
    void ShowDriveInActiveTab(const QString &root);
    // Appends tabs (a list file); the active tab stays.
    void AppendTabs(const QStringList &paths);
    // The tab set at start-up; nothing is shown.
    void ResetTabs(const QStringList &paths);

    const TClosedTabs &ClosedTabs() const { return FClosed; }
    void SetClosedTabs(const QStringList &items);
    // Keeps the most recent CloseMax entries (after the option was lowered).
    void TrimClosedTabs();

    // Set when the window closes: tab events change nothing any more.
    void Shutdown() { FShutdown = true; }

Q_SIGNALS:
    void closedTabsChanged();
    // Tabs were added or removed: the strip may need another height.
    void countChanged();

private:
    void OpenTabFrom(const QString &path, TNavOrigin origin);
    void FolderChanged(const TItemID *folder, TNavOrigin origin);
    // The tab for a path: the open one, or a new one at the insert position.
    int TabFor(const QString &path);

    TTabSet *FTabs;
    TNavigator *FNavigator;
    const TTypeIni &FSettings;
    QString FRootDir;
    TClosedTabs FClosed;
    bool FShutdown = false;
};
