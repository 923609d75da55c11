#pragma once
// The favorites of the main window: the list (TFavoriteStore), the
// favorites menu from its 8 fixed items on, the favorites tree of the side
// pane with its pop-up menu, the favorites pop-up (mnuHdnFav), adding the
// shown folder (mnuFav2Add), reloading (mnuFav2refresh), the organizer
// (mnuFav2Edit), the favorites' key bindings in ShortCut.ini and the
// special-folder menu.
//
// The window is reached only through TFavoriteHost, so that this code
// does not depend on how the window is put together.
//
// Nothing here calls the file system on the user-interface thread to
// build or show favorites: whether a favorite's folder still exists is
// checked on threads of their own, and a missing one is shown greyed.
//
// User-interface thread only.

#include "favorites/frmFavorite.h"
#include "util/RecordList.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTreeWidgetItem;
class QWidget;
class TBackgroundJobs;
class TFavTreeView;
class TFavoriteFolderCheck;
class TFavoriteStore;

struct TFavoriteHost
{
    QWidget *window = nullptr; // parent of the menus and the organizer
    QString baseDir;           // ends with "/"
    QWidget *treePage = nullptr; // the side pane's page of the tree
    QAction *mnuFavTreeDbl = nullptr; // the tree's "標準動作の切り替え(&S)"
    // A command of the main menu by name; nullptr when none.
    std::function<QAction *(const QString &name)> findCommand;
    // Opens a folder in a new tab or the tab that shows it already.
    std::function<void(const QString &path)> openTab;
    // Shows a folder in the active tab.
    std::function<void(const QString &path)> showFolder;
    // The folder the file list shows (empty when none) ...
    std::function<QString()> shownFolder;
    // ... else the text of the folder tree's selected node.
    std::function<QString()> treeSelectedText;
    // The paths of the open tabs, in tab order.
    std::function<QStringList()> tabPaths;
    // The option FavTreeAddPopup.
    std::function<bool()> treeAddPopup;
    // A command's binding as the user set it (also while suspended).
    std::function<int(const QAction *command)> boundShortCut;
    // Parks the bindings of the whole main menu and arms them.
    std::function<void()> storeShortCuts;
    // Where keyboard pop-ups open (screen coordinates).
    std::function<QPoint()> popupPoint;
    // Gives the file list the focus.
    std::function<void()> focusList;
};

class TFavorites : public QObject
{
    Q_OBJECT
public:
    TFavorites(TFavoriteHost host, QObject *parent);
    ~TFavorites() override;

    TFavoriteStore *Store() const { return FStore; }
    TRecordList &FavoriteList();
    TFavTreeView *FavTree() const { return FFavTree; }
    QMenu *FavMenu() const { return FMenu; }
    QMenu *mnuFavTree = nullptr; // the tree's pop-up menu
    QMenu *mnuTemp = nullptr;    // the favorites pop-up of mnuHdnFav
    TfrmFavorite *Organizer() const { return FOrganizer; }
    TFavoriteFolderCheck *FolderCheck() const { return FCheck; }

    QString FavoriteFileName() const;
    QString ShortCutFileName() const;

    // Start-up: special-folder items, the list (or the defaults), menu and
    // tree. The key bindings come later with all the others.
    void Start();
    // Shutdown: writes Favorite2.ini. False when it could not be written.
    bool Save();

    // Rebuilds menu, tree, bindings and link bar from the list (the
    // organizer's OK).
    void FavoriteRefresh();
    // Opens a favorite's path: the active tab when mnuFav2Standard is
    // checked, else a new or existing tab.
    void FavoriteMenuProc(const QString &path);
    // The command handlers.
    void mnuFav2AddClick();
    void mnuFav2EditClick();
    void mnuFav2refreshClick();
    void mnuHdnFavClick();

    // The steps of the refresh, public for the tests.
    void SaveFavoriteShortCut();
    void ReadFavoriteShortCut();
    // Tree pop-up: prepared for the selected node, as when it opens.
    void PrepareTreePopup();
    // Sub-folder items of the tree pop-up still being listed.
    bool TreePopupListing() const { return FListing; }
    // Checks the existence of every favorite's folder (off this thread).
    void CheckFolders();

Q_SIGNALS:
    // The menu, tree and bindings were rebuilt from the list.
    void refreshed();

private:
    void BuildSpecialFolderMenu();
    void BuildMenuAndTree();
    void ClearMenuAndTree();
    void ApplyFolderState(const QString &path, bool exists);
    void OpenTreeNode(QTreeWidgetItem *node, bool sameTab);
    QString PathOfNode(const QTreeWidgetItem *node) const;
    void BuildTreePopup();
    void AddSubFolderItems(const QStringList &folders);
    QList<QAction *> FavoriteMenuItems() const;

    TFavoriteHost FHost;
    TFavoriteStore *FStore = nullptr;
    TFavoriteFolderCheck *FCheck = nullptr;
    QMenu *FMenu = nullptr;
    QMenu *FSpMenu = nullptr;
    TFavTreeView *FFavTree = nullptr;
    QPointer<TfrmFavorite> FOrganizer;
    QAction *mnuFavTreeOpen = nullptr;
    QAction *mnuFavTreeNewOpen = nullptr;
    QAction *mnuFavTreeCopyTitle = nullptr;
    QAction *mnuFavTreeCopyPath = nullptr;
    QAction *mnuFavTreeAllOpenDir = nullptr;
    int FTreePopupFixed = 0;
    bool FListing = false;
    int FListingSerial = 0;
    std::unique_ptr<TBackgroundJobs> FJobs; // listings of the tree pop-up's sub-folders
};
