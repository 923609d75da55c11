// The favorites (favorites/Favorites.h) wired into the main window: menu,
// side-pane page, commands and shutdown.

#include "app/MainFrm.h"

#include "app/MainMenu.h"
#include "favorites/FavoriteStore.h"
#include "favorites/Favorites.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "tabs/TabSet.h"

// Creates the favorites component and wires it into the main window. A TFavoriteHost carries the
// window, base directory, favorites pane page and callbacks for commands, folders, tabs, shortcuts
// and focus into TFavorites. Main-menu favorite items are then routed to its handlers before it is
// started.
void TMainForm::BuildFavorites()
{
    TFavoriteHost host;
    host.window = this;
    host.baseDir = m_sBaseDir;
    host.treePage = PanePage(ppFav);
    host.mnuFavTreeDbl = mnuFavTreeDbl;
    host.findCommand = [this](const QString &name) { return FindCommand(name); };
    // The two folder callbacks differ only in OpenFolder's second argument: true for openTab,
    // false for showFolder.
    host.openTab = [this](const QString &path) { OpenFolder(path, true); };
    host.showFolder = [this](const QString &path) { OpenFolder(path, false); };
    host.shownFolder = [this] { return CurrentFolder(); };
    // An absent tree yields an empty path instead of a call through null.
    host.treeSelectedText = [this] { return ShellTreeViewEx ? ShellTreeViewEx->Path() : QString(); };
    host.tabPaths = [this] {
        QStringList paths;
        // One path per tab, from index 0 to Count()-1, so the list follows tab order.
        for (int i = 0; i < TabSet()->Count(); ++i) paths << TabSet()->Path(i);
        return paths;
    };
    host.treeAddPopup = [this] { return m_TypeIni.FavTreeAddPopup; };
    host.boundShortCut = [this](const QAction *command) { return BoundShortCut(command); };
    host.storeShortCuts = [this] {
        s_StoreShortCut();
        m_bIsShortCutOn = true;
    };
    host.popupPoint = [this] { return KeyPopupPoint(); };
    host.focusList = [this] { ShellListViewEx->setFocus(); };
    m_Favorites = new TFavorites(std::move(host), this);
    // m_pFavorites points at the list held by m_Favorites and is valid only while that object
    // lives.
    m_pFavorites = &m_Favorites->FavoriteList();

    auto set = [this](const char *name, std::function<void()> run) {
        m_mainMenu->SetHandler(QString::fromLatin1(name), std::move(run));
    };
    set("mnuFav2Add", [this] { m_Favorites->mnuFav2AddClick(); });
    set("mnuFav2Edit", [this] { m_Favorites->mnuFav2EditClick(); });
    set("mnuFav2refresh", [this] { m_Favorites->mnuFav2refreshClick(); });
    set("mnuFav2Standard", [] {}); // a check item: the check is the state
    set("mnuHdnFav", [this] { m_Favorites->mnuHdnFavClick(); });
    // Started last, after every menu handler above is in place.
    m_Favorites->Start();
}
