#pragma once
// The owner of navigation: the one folder the window shows, the window's
// back and forward lists and the folder history.
//
// Navigate(folder, origin) is the only way to change the folder; the signal
// folderChanged(folder, origin) is the only way the tree, the list, the
// address box, the title, the folder monitor and the tab set learn of it.
// The views ask for a folder (a click in the tree, a folder opened in the
// list); they never drive each other. What a change does besides showing
// the folder depends on where it came from (TNavOrigin):
//
//   - back and forward move along their lists instead of adding to them;
//   - with the option ChangeOpenTab, a change made inside the folder views
//     (tree, list, up, back, forward, history "in the same tab") of a folder
//     that is not the active tab's goes to a tab of its own: OpensTab()
//     tells the tab controller, which opens (or activates) that tab;
//   - a change that names the folder shown already only rewrites the active
//     tab when a tab was opened for it; the views are not asked again.
//
// No widgets: tested without a window. User-interface thread only. The
// text lookups (NavigateText) stat the path, as the address box always did.

#include "base/TypeIni.h"
#include "shell/ItemIDList.h"
#include "tabs/History.h"

#include <QList>
#include <QObject>
#include <QString>

class TTabSet;

enum class TNavOrigin {
    AddressBox,     // the address box: Enter, a pick from its list
    TreeClick,      // a node selected in the folder tree (mouse or keys)
    ListActivation, // a folder opened in the file list
    BackForward,    // back, forward and their drop-down lists, the mouse's side buttons
    Up,             // up, root, the sibling folders, the folder hierarchy menu
    SameTab,        // history, closed tabs or favorites opened "in the same tab"
    Drive,          // a drive picked for the active tab ("ドライブ移動(&D)")
    TabSwitch,      // a tab activated: strip, pane, menus, keys, closing a tab
    OpenTab,        // a tab opened (or activated) for a folder
    HandOver,       // a path handed over by another start of the program
    Rename,         // the folder shown (or one above it) got a new name
};

// One entry of the back or forward list.
struct TNavEntry
{
    TItemIDList folder;
    QString path;    // the tab path: the file-system path or the display name
    QString caption; // the folder's display name, as the tree shows it
};

class TNavigator : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxBackForward = 9;

    // tabs: the tab set whose active tab the ChangeOpenTab rule looks at
    // (may be null: no tab is ever opened); settings: read at each change.
    TNavigator(const TTypeIni &settings, TTabSet *tabs, QObject *parent = nullptr);

    // ---- the folder shown ----
    PCItemIDList Folder() const { return FFolder.Get(); }
    // Its tab path: the file-system path, or for folders without one their
    // display name ("ごみ箱"); empty before the first change.
    const QString &Path() const { return FPath; }
    // True while the folder has a file-system path (the folder monitor can
    // watch it).
    bool HasFileSystemPath() const { return FFileSystem; }

    // The only way to change the folder (the list is copied). Nothing for a
    // missing list.
    void Navigate(PCItemIDList folder, TNavOrigin origin);
    // The same for a text: a path, "~" or "~/...", or a display name of a
    // folder without a path (see FolderOfText). False, and nothing changes,
    // when the text names no folder.
    bool NavigateText(const QString &text, TNavOrigin origin);
    // The folder a text names; null when none. Paths must name an existing
    // folder; "マイ コンピュータ", "コンピューター", "マイ ネットワーク",
    // "ネットワーク" and "ごみ箱" name their virtual folders, any other name
    // the desktop.
    static TItemIDList FolderOfText(const QString &text);
    // The tab path of a folder: its file-system path (folders below the
    // desktop), else its display name ("デスクトップ" when it has none).
    static QString TabPathOf(PCItemIDList folder, bool *fileSystem = nullptr);

    // ---- back and forward ----
    // The most recent entry last.
    const QList<TNavEntry> &BackList() const { return FBack; }
    const QList<TNavEntry> &ForwardList() const { return FForward; }
    // One step (menuPos 0) or to the entry at that position of the drop-down
    // list (0 = the most recent); every entry passed over moves to the other
    // list. False when there is no such entry.
    bool Back(int menuPos = 0);
    bool Forward(int menuPos = 0);
    void ClearBackForward();

    // ---- folder history ----
    const TFolderHistory &FolderHistory() const { return FHistory; }
    void SetFolderHistory(const QStringList &items);
    // Keeps the most recent HistMax entries (after the option was lowered).
    void TrimFolderHistory();

    // ---- the ChangeOpenTab rule ----
    // Whether a change from this origin to this tab path goes to a tab of
    // its own instead of the active tab.
    bool OpensTab(const QString &path, TNavOrigin origin) const;
    // The origins the rule applies to: changes made inside the folder views.
    static bool IsViewOrigin(TNavOrigin origin);

Q_SIGNALS:
    // The folder changed (or, for a tab opened on it, was confirmed). The
    // list stays valid while the signal is delivered; receivers copy it.
    void folderChanged(PCItemIDList folder, TNavOrigin origin);
    void backForwardChanged();
    void folderHistoryChanged();

private:
    bool Step(QList<TNavEntry> &from, QList<TNavEntry> &to, int menuPos);
    TNavEntry CurrentEntry() const;
    static void Append(QList<TNavEntry> &list, TNavEntry entry);
    void Commit(PCItemIDList folder, TNavOrigin origin);

    const TTypeIni &FSettings;
    TTabSet *FTabs;
    TItemIDList FFolder;
    QString FPath;
    bool FFileSystem = false;
    QList<TNavEntry> FBack, FForward;
    TFolderHistory FHistory;
};
