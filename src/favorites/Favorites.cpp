/*
 * Ties the favorites store to the host window. It fills the favorites menu, the side-pane tree and
 * the special-folder menu, runs the favorite commands, and keeps the key bindings in the shortcut
 * file. Each rebuild runs ClearMenuAndTree and then BuildMenuAndTree, which read the store's
 * records and tie each menu item to a path and each tree node to a record position. CheckFolders
 * hands every favorite and special-folder path to TFavoriteFolderCheck, whose checked signal calls
 * ApplyFolderState to enable or grey the matching items and nodes.
 */
#include "favorites/Favorites.h"

#include "custom/CommandSet.h"
#include "favorites/FavoriteBuild.h"
#include "favorites/FavoriteStore.h"
#include "favorites/FavoriteTree.h"
#include "favorites/FolderCheck.h"
#include "favorites/InputBox.h"
#include "shell/BackgroundJobs.h"
#include "favorites/frmFavorite.h"
#include "util/IniFile.h"
#include "util/uSub.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeWidgetItemIterator>

namespace {

const char *const kFavoriteFile = "Favorite2.ini";

// The special folders of the special-folder menu after its five fixed
// items: caption and the folder it stands for here. Those without a
// counterpart on this system (favorites, recent files, send-to) are left out.
struct TSpecialFolder
{
    const char *caption;
    // A function rather than a fixed string, so each path is worked out when the menu is built.
    QString (*path)();
};
// Example: with no desktop folder configured, writableLocation returns the home path, so the
// desktop entry gets an empty path and its item is disabled.
QString XdgPath(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    // Not configured: the XDG rules fall back to the home folder.
    return (location != QStandardPaths::HomeLocation && path == QDir::homePath()) ? QString() : path;
}
const TSpecialFolder kSpecialFolders[] = {
    {"デスクトップ", [] { return XdgPath(QStandardPaths::DesktopLocation); }},
    {"マイドキュメント", [] { return XdgPath(QStandardPaths::DocumentsLocation); }},
    {"ProgramFiles", [] { return QStringLiteral("/usr/local/bin"); }},
    {"スタートメニュー", [] { return XdgPath(QStandardPaths::GenericDataLocation) + QLatin1String("/applications"); }},
    {"スタートアップ", [] { return XdgPath(QStandardPaths::GenericConfigLocation) + QLatin1String("/autostart"); }},
};

// Trailing slashes are stripped but a lone "/" is kept: "/tmp//" becomes "/tmp", and "/" stays
// "/".
QString WithoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// Items below `menu` (at any depth) that carry a favorite's path.
void CollectPathItems(const QList<QAction *> &actions, QList<QAction *> &out)
{
    // Separators are skipped and sub-menus are walked rather than returned. An item with empty
    // data, such as a fixed command, is left out.
    for (QAction *a : actions) {
        if (a->isSeparator()) continue;
        if (QMenu *sub = a->menu()) CollectPathItems(sub->actions(), out);
        else if (!a->data().toString().isEmpty()) out.append(a);
    }
}

} // namespace

TFavorites::TFavorites(TFavoriteHost host, QObject *parent) : QObject(parent), FHost(std::move(host))
{
    setObjectName(QStringLiteral("Favorites"));
    FStore = new TFavoriteStore(this);
    FStore->setObjectName(QStringLiteral("FavoriteStore"));
    FCheck = new TFavoriteFolderCheck(this);
    FJobs = std::make_unique<TBackgroundJobs>(this);
    // Every check result reaches ApplyFolderState through this connection.
    connect(FCheck, &TFavoriteFolderCheck::checked, this, &TFavorites::ApplyFolderState);

    QAction *fav = FHost.findCommand ? FHost.findCommand(QStringLiteral("mnuFav2")) : nullptr;
    FMenu = fav ? fav->menu() : nullptr;
    // Without the host's command, the favorites menu is created here under the host window, with
    // the same names.
    if (!FMenu) {
        FMenu = new QMenu(QStringLiteral("お気に入り(&O)"), FHost.window);
        FMenu->setObjectName(QStringLiteral("mnuFav2"));
        FMenu->menuAction()->setObjectName(QStringLiteral("mnuFav2"));
    }
    // Each time the menu opens, the folders are looked at again.
    connect(FMenu, &QMenu::aboutToShow, this, &TFavorites::CheckFolders);
    QAction *sp = FHost.findCommand ? FHost.findCommand(QStringLiteral("mnuFavSpFolder")) : nullptr;
    // This may stay null; every later use of the special-folder menu tests it.
    FSpMenu = sp ? sp->menu() : nullptr;

    FFavTree = new TFavTreeView(FHost.treePage ? FHost.treePage : FHost.window);
    // The tree takes the place of a child named placeholder in the page's layout. Without a layout
    // it only becomes the page's child.
    if (FHost.treePage && FHost.treePage->layout()) {
        if (QWidget *placeholder = FHost.treePage->findChild<QWidget *>(QStringLiteral("placeholder")))
            delete placeholder;
        FHost.treePage->layout()->addWidget(FFavTree);
    }
    FFavTree->PathOf = [this](const QTreeWidgetItem *node) { return PathOfNode(node); };
    FFavTree->OnOpen = [this](QTreeWidgetItem *node) {
        // The host's toggle decides whether a tree open uses the current tab or a new one.
        OpenTreeNode(node, FHost.mnuFavTreeDbl && FHost.mnuFavTreeDbl->isChecked());
    };
    FFavTree->OnPopup = [this](const QPoint &at) {
        PrepareTreePopup();
        mnuFavTree->popup(at);
    };
    // The root has to exist before any build, because BuildFavoriteTree adds its nodes below
    // Root().
    FFavTree->ResetRoot();
    BuildTreePopup();

    mnuTemp = new QMenu(FHost.window);
}

TFavorites::~TFavorites()
{
    // The organizer is created on the first edit and is deleted here only if it still exists.
    if (FOrganizer) delete FOrganizer.data();
}

TRecordList &TFavorites::FavoriteList()
{
    return FStore->FavoriteList;
}

QString TFavorites::FavoriteFileName() const
{
    return FHost.baseDir + QLatin1String(kFavoriteFile);
}

QString TFavorites::ShortCutFileName() const
{
    return FHost.baseDir + QLatin1String(kShortCutFile);
}

// ---------------------------------------------------------------------------
// Start, building, saving

void TFavorites::Start()
{
    // The special-folder items are set up before loading, so the first CheckFolders in
    // BuildMenuAndTree already includes their paths.
    BuildSpecialFolderMenu();
    FStore->LoadFavorites(FavoriteFileName());
    BuildMenuAndTree();
}

bool TFavorites::Save()
{
    return FStore->SaveFavorites(FavoriteFileName());
}

void TFavorites::ClearMenuAndTree()
{
    // Only the items after the fixed commands are removed.
    if (FMenu) ClearFavoriteMenu(FMenu, kFavoriteMenuFixedItems);
    FFavTree->ResetRoot();
}

void TFavorites::BuildMenuAndTree()
{
    if (FMenu)
        BuildFavoriteMenu(FMenu, FavoriteList(), true, [this](const QString &p) { FavoriteMenuProc(p); });
    BuildFavoriteTree(FFavTree->Root(), FavoriteList());
    FFavTree->Root()->setExpanded(true);
    // Known states at once; the checks bring the rest.
    for (QAction *item : FavoriteMenuItems()) {
        const QString path = item->data().toString();
        if (FCheck->State(path) == TFavoriteFolderCheck::fsMissing) ApplyFolderState(path, false);
    }
    for (QTreeWidgetItemIterator it(FFavTree); *it; ++it) {
        const QString path = PathOfNode(*it);
        if (!path.isEmpty() && FCheck->State(path) == TFavoriteFolderCheck::fsMissing) ApplyFolderState(path, false);
    }
    CheckFolders();
}

QList<QAction *> TFavorites::FavoriteMenuItems() const
{
    QList<QAction *> out;
    if (!FMenu) return out;
    // The fixed commands at the head are skipped; the favorites and their sub-menus follow them.
    CollectPathItems(FMenu->actions().mid(kFavoriteMenuFixedItems), out);
    return out;
}

void TFavorites::CheckFolders()
{
    QStringList paths;
    for (int i = 1; i < FavoriteList().GetCount(); ++i) {
        const QString &path = FavoriteList().GetItem(i).sPath;
        // A path shared by several favorites is asked for once; folders have empty paths and are
        // left out.
        if (!path.isEmpty() && !paths.contains(path)) paths.append(path);
    }
    if (FSpMenu) {
        // Special-folder items are told apart from the command items in the same menu by their
        // property.
        for (QAction *a : FSpMenu->actions())
            if (a->property("specialFolder").toBool() && !a->data().toString().isEmpty())
                paths.append(a->data().toString());
    }
    FCheck->Check(paths);
}

void TFavorites::ApplyFolderState(const QString &path, bool exists)
{
    for (QAction *item : FavoriteMenuItems()) {
        // Every item with this path changes, so duplicates of one folder stay in step.
        if (item->data().toString() == path) item->setEnabled(exists);
    }
    if (FSpMenu) {
        for (QAction *a : FSpMenu->actions())
            if (a->property("specialFolder").toBool() && a->data().toString() == path) a->setEnabled(exists);
    }
    for (QTreeWidgetItemIterator it(FFavTree); *it; ++it) {
        // Nodes are matched through their record's path; folders and the root have none and never
        // match.
        if (PathOfNode(*it) == path) TFavTreeView::SetMissing(*it, !exists);
    }
}

QString TFavorites::PathOfNode(const QTreeWidgetItem *node) const
{
    const int index = FavoriteIndexOf(node);
    const TRecordList &list = FStore->FavoriteList;
    // A position outside the list gives an empty path, so a node left over from an older list
    // never reads past the end.
    return (index > 0 && index < list.GetCount()) ? list.GetItem(index).sPath : QString();
}

void TFavorites::FavoriteRefresh()
{
    // A rebuild names the menu items again from their records, and the shortcut file is then
    // rewritten under those names.
    ClearMenuAndTree();
    BuildMenuAndTree();
    if (FHost.storeShortCuts) FHost.storeShortCuts(); // the bindings survive suspension
    SaveFavoriteShortCut();
    FStore->NotifyChanged(); // the link bar is built again
    Q_EMIT refreshed();
}

void TFavorites::SaveFavoriteShortCut()
{
    TMemIniFile ini(ShortCutFileName());
    const QString section = QString::fromLatin1(kShortCutSection);
    QSet<QString> current;
    for (int i = 1; i < FavoriteList().GetCount(); ++i) {
        const TRecListItem &record = FavoriteList().GetItem(i);
        if (record.sMenuName.isEmpty()) continue;
        // Names are kept in lower case because the stale-key test below ignores case.
        current.insert(record.sMenuName.toLower());
        ini.WriteString(section, record.sMenuName,
                        record.intShortCut ? ShortCutToKeyText(TShortCut(record.intShortCut)) : QString());
    }
    // Keys of favorites that are gone would bind whatever favorite takes
    // their place later.
    const QString prefix = QStringLiteral("mnuFav2_");
    for (const QString &key : ini.ReadSection(section)) {
        // Example: with favorites named mnuFav2_008 and mnuFav2_009 and a file that also holds
        // mnuFav2_010, only mnuFav2_010 is deleted. Keys without the prefix belong to other
        // commands and stay.
        if (key.startsWith(prefix, Qt::CaseInsensitive) && !current.contains(key.toLower()))
            ini.DeleteKey(section, key);
    }
    ini.UpdateFile();
}

void TFavorites::ReadFavoriteShortCut()
{
    if (!FHost.findCommand) return;
    for (int i = 1; i < FavoriteList().GetCount(); ++i) {
        TRecListItem &record = FavoriteList().GetItem(i);
        if (record.sMenuName.isEmpty()) continue;
        if (QAction *item = FHost.findCommand(record.sMenuName))
            record.intShortCut = FHost.boundShortCut ? FHost.boundShortCut(item) : ItemShortCut(item);
    }
}

// ---------------------------------------------------------------------------
// Commands

void TFavorites::FavoriteMenuProc(const QString &path)
{
    QAction *standard = FHost.findCommand ? FHost.findCommand(QStringLiteral("mnuFav2Standard")) : nullptr;
    // When the standard-action toggle is checked, the folder is shown in the current tab;
    // otherwise a new tab opens.
    if (standard && standard->isChecked()) {
        if (FHost.showFolder) FHost.showFolder(path);
    } else if (FHost.openTab) {
        FHost.openTab(path);
    }
}

void TFavorites::mnuFav2AddClick()
{
    QString path = FHost.shownFolder ? FHost.shownFolder() : QString();
    // Falls back to the tree's selected text when no folder is shown.
    if (path.isEmpty() && FHost.treeSelectedText) path = FHost.treeSelectedText();
    QString title = path;
    // The title starts out as the path; cancelling the prompt adds nothing.
    if (!InputQuery(FHost.window, QStringLiteral("お気に入りに追加"), QStringLiteral("タイトルを入力して下さい"), title))
        return;
    // The record is added first so that its position can go into the tree node below.
    const int index = FStore->Append(title, path);
    if (FMenu) {
        // The item is added on its own rather than by a rebuild, so no existing item is renamed.
        QAction *item = AddFavoriteMenuItem(FMenu, title, 0, path,
                                            [this](const QString &p) { FavoriteMenuProc(p); });
        // Named now, so that a key bound to it before the next start is
        // read back when the organizer opens.
        FavoriteList().GetItem(index).sMenuName = item->objectName();
    }
    auto *node = new QTreeWidgetItem(FFavTree->Root(), {title});
    // The node carries the new record's position, which PathOfNode uses later to find its path.
    node->setData(0, kFavoriteIndexRole, index);
    // An empty path gives the new node the folder icon.
    SetFavoriteNodeIcon(node, path.isEmpty());
    FFavTree->Root()->setExpanded(true);
    // The new path is included in the check, so a missing folder is greyed once the result
    // arrives.
    CheckFolders();
}

void TFavorites::mnuFav2EditClick()
{
    if (FHost.focusList) FHost.focusList();
    // Records get their current keys before the organizer is given the list.
    ReadFavoriteShortCut();
    if (!FOrganizer) {
        // Created once and then reused; on OK the store is replaced and everything is rebuilt.
        FOrganizer = new TfrmFavorite(FHost.window, FavoriteList(), FHost.baseDir, FHost.tabPaths);
        FOrganizer->OnOk = [this](const TRecordList &list) {
            FStore->Replace(list);
            FavoriteRefresh();
        };
    }
    FOrganizer->show();
    FOrganizer->raise();
    FOrganizer->activateWindow();
}

void TFavorites::mnuFav2refreshClick()
{
    ClearMenuAndTree();
    // Reloading from the file replaces any records added since the last save.
    FStore->LoadFavorites(FavoriteFileName());
    BuildMenuAndTree();
}

void TFavorites::mnuHdnFavClick()
{
    // A fresh menu each time: the old one goes with everything below it.
    if (mnuTemp) mnuTemp->deleteLater();
    mnuTemp = new QMenu(FHost.window); // unnamed: its items are no commands
    // With storeNames false, the records keep the names of the main menu's items.
    BuildFavoriteMenu(mnuTemp, FavoriteList(), false, [this](const QString &p) { FavoriteMenuProc(p); });
    QList<QAction *> items;
    CollectPathItems(mnuTemp->actions(), items);
    for (QAction *item : items)
        if (FCheck->State(item->data().toString()) == TFavoriteFolderCheck::fsMissing) item->setEnabled(false);
    CheckFolders();
    // The host may supply the pop-up position; otherwise the cursor position is used.
    const QPoint at = FHost.popupPoint ? FHost.popupPoint() : QCursor::pos();
    mnuTemp->popup(at);
}

// ---------------------------------------------------------------------------
// Special folders

void TFavorites::BuildSpecialFolderMenu()
{
    // Every item here is found as a command, so without a lookup function nothing is set up.
    if (!FHost.findCommand) return;
    auto set = [this](const char *name, const QString &path) {
        QAction *item = FHost.findCommand(QString::fromLatin1(name));
        if (!item) return;
        item->setStatusTip(path);
        item->setToolTip(path);
        // An empty path leaves the item disabled and unconnected.
        item->setEnabled(!path.isEmpty());
        if (!path.isEmpty()) connect(item, &QAction::triggered, this, [this, path] { FHost.openTab(path); });
    };
    set("mnuSpFolderBrellin", QCoreApplication::applicationDirPath());
    set("mnuSpFolderWindows", WithoutTrailingSlash(GetWindowsDir()));
    set("mnuSpFolderSystem", WithoutTrailingSlash(GetSystemDir()));
    set("mnuSpFolderTemp", WithoutTrailingSlash(GetTempDir()));
    const QString quick = WithoutTrailingSlash(GetQuickLaunchDir());
    set("mnuSpFolderQuick", quick);
    if (!FSpMenu) return;
    // Each time the menu opens, the quick-launch folder is looked up again and the special folders
    // are checked.
    connect(FSpMenu, &QMenu::aboutToShow, this, [this] {
        if (QAction *q = FHost.findCommand(QStringLiteral("mnuSpFolderQuick")))
            q->setEnabled(!GetQuickLaunchDir().isEmpty());
        CheckFolders();
    });
    for (const TSpecialFolder &folder : kSpecialFolders) {
        const QString path = folder.path();
        QAction *item = FSpMenu->addAction(QString::fromUtf8(folder.caption)); // unnamed: no command
        // The property lets CheckFolders and ApplyFolderState tell these items from the command
        // items in the same menu.
        item->setProperty("specialFolder", true);
        item->setData(path);
        item->setStatusTip(path);
        item->setToolTip(path);
        item->setEnabled(!path.isEmpty());
        connect(item, &QAction::triggered, this, [this, path] { FHost.openTab(path); });
    }
}

// ---------------------------------------------------------------------------
// The tree and its pop-up menu

void TFavorites::OpenTreeNode(QTreeWidgetItem *node, bool sameTab)
{
    const QString path = PathOfNode(node);
    // Folders, the root and a null node have no path and open nothing.
    if (path.isEmpty()) return;
    if (sameTab) {
        if (FHost.showFolder) FHost.showFolder(path);
    } else if (FHost.openTab) {
        FHost.openTab(path);
    }
}

void TFavorites::BuildTreePopup()
{
    mnuFavTree = new QMenu(FFavTree);
    mnuFavTree->setObjectName(QStringLiteral("mnuFavTree"));
    auto add = [this](const char *name, const char *caption, std::function<void()> run) {
        QAction *item = mnuFavTree->addAction(QString::fromUtf8(caption));
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, std::move(run));
        return item;
    };
    // Each action reads the current node when it is triggered, not when the menu was built.
    auto selected = [this] { return FFavTree->currentItem(); };
    mnuFavTreeOpen = add("mnuFavTreeOpen", "開く(&O)", [this, selected] { OpenTreeNode(selected(), true); });
    mnuFavTreeNewOpen =
        add("mnuFavTreeNewOpen", "新しいタブで開く(&N)", [this, selected] { OpenTreeNode(selected(), false); });
    mnuFavTreeAllOpenDir = add("mnuFavTreeAllOpenDir", "以下のフォルダ全てを開く(&A)", [this, selected] {
        QTreeWidgetItem *node = selected();
        if (!node || !FHost.openTab) return;
        for (int i = 0; i < node->childCount(); ++i) {
            const QString path = PathOfNode(node->child(i));
            // A folder among them has no path: it opens nothing here.
            if (!path.isEmpty()) FHost.openTab(path);
        }
    });
    mnuFavTree->addSeparator();
    mnuFavTreeCopyTitle = add("mnuFavTreeCopyTitle", "タイトルをクリップボードにコピー(&T)", [selected] {
        if (QTreeWidgetItem *node = selected()) QApplication::clipboard()->setText(node->text(0));
    });
    mnuFavTreeCopyPath = add("mnuFavTreeCopyPath", "パスをクリップボードにコピー(&P)", [this, selected] {
        const QString path = PathOfNode(selected());
        if (!path.isEmpty()) QApplication::clipboard()->setText(path);
    });
    mnuFavTree->addSeparator();
    add("mnuFavTreeAllOpen", "ツリーを全て展開する(&A)", [this] { FFavTree->expandAll(); });
    add("mnuFavTreeAllClose", "ツリーを全て縮小する(&C)", [this] {
        FFavTree->collapseAll();
        // collapseAll also folds the root, so it is expanded again to keep the top level shown.
        FFavTree->Root()->setExpanded(true);
    });
    mnuFavTree->addSeparator();
    if (FHost.mnuFavTreeDbl) mnuFavTree->addAction(FHost.mnuFavTreeDbl);
    else add("mnuFavTreeDbl", "標準動作の切り替え(&S)", [] {})->setCheckable(true);
    if (QAction *edit = FHost.findCommand ? FHost.findCommand(QStringLiteral("mnuFav2Edit")) : nullptr) {
        mnuFavTree->addSeparator();
        mnuFavTree->addAction(edit);
    }
    // Actions up to this count stay; PrepareTreePopup deletes only the ones after it.
    FTreePopupFixed = int(mnuFavTree->actions().size());
}

void TFavorites::PrepareTreePopup()
{
    const QList<QAction *> actions = mnuFavTree->actions();
    // Deletes the sub-folder items and separator added last time, back down to the fixed actions.
    for (qsizetype i = actions.size() - 1; i >= FTreePopupFixed; --i) delete actions[i];
    // A new serial makes a listing still running for an earlier pop-up drop its result when it
    // ends.
    ++FListingSerial;
    FListing = false;
    QTreeWidgetItem *node = FFavTree->currentItem();
    const QString path = PathOfNode(node);
    const bool favorite = node && !path.isEmpty();
    // A node without a path is a folder or the root.
    const bool folder = node && !favorite;
    mnuFavTreeOpen->setVisible(favorite);
    mnuFavTreeNewOpen->setVisible(favorite);
    mnuFavTreeCopyPath->setVisible(favorite);
    mnuFavTreeCopyTitle->setVisible(node != nullptr);
    mnuFavTreeAllOpenDir->setVisible(folder);
    const bool missing = TFavTreeView::IsMissing(node);
    mnuFavTreeOpen->setEnabled(!missing);
    mnuFavTreeNewOpen->setEnabled(!missing);
    // Sub-folders are listed only for a favorite not known to be missing, and only when the host's
    // setting asks for it.
    if (!favorite || missing || !FHost.treeAddPopup || !FHost.treeAddPopup()) return;

    // The sub-folders are listed on a thread of their own; they join the
    // menu when the listing is done, also while it is open.
    FListing = true;
    const int serial = FListingSerial;
    // Shared by the job and its finish handler, so the result outlives this call.
    auto result = std::make_shared<QStringList>();
    auto job = FJobs->Start([path, result](const std::atomic_bool &stop) {
        *result = TFavoriteFolderCheck::SubFolders(path, stop);
    }, [this, serial, result] {
        // A result that belongs to an earlier pop-up is dropped.
        if (serial != FListingSerial) return;
        FListing = false;
        AddSubFolderItems(*result);
    });
    // A listing that finishes within the wait is added before the menu is shown.
    if (FJobs->Wait(job, 50)) {
        FListing = false;
        AddSubFolderItems(*result);
    }
}

void TFavorites::AddSubFolderItems(const QStringList &folders)
{
    // No sub-folders means no separator either.
    if (folders.isEmpty()) return;
    mnuFavTree->addSeparator();
    for (const QString &folder : folders) {
        // The caption is the last part of the path: "/home/u/work/src" shows as "src".
        QAction *item = mnuFavTree->addAction(folder.section(QLatin1Char('/'), -1));
        item->setStatusTip(folder);
        item->setToolTip(folder);
        item->setData(folder);
        // A chosen sub-folder opens the way a favorite does, following the standard-action toggle.
        connect(item, &QAction::triggered, this, [this, folder] { FavoriteMenuProc(folder); });
    }
}
