#pragma once
// Folder menus: the pop-up mnuTBarLink of the link and drive buttons (and
// of "サブフォルダ選択を表示"), and the main menu's folder list mnuDir.
//
// Every entry stands for a folder (caption = name, hint = full path) and
// carries one empty child, so it shows as a sub-menu that is filled when it
// opens. A folder is listed on a worker thread: until the names arrive the
// menu shows one disabled "…" entry, so a folder on a mount that stopped
// answering never freezes the window. At most MaxFolderMenuFolders
// sub-folders are taken (the first the folder lists), sorted by name
// without regard to case.
//
// Clicking any entry, also one with a sub-menu, opens its folder the way a
// favorite opens; Space does the same for the highlighted entry; the right
// button opens the folder of the entry's hint and selects the entry there.
//
// User-interface thread only (the listing runs on its own thread).

#include "tools/ToolHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

constexpr int MaxFolderMenuFolders = 300;

// Entries per column: screen height / (item height + 1); 10 when either
// is unknown (0 or less).
int FolderMenuRows(int screenHeight, int itemHeight);
// Indexes of the entries that start a new column: every positive multiple
// of `rows` below `count`.
QList<int> FolderMenuColumnBreaks(int count, int rows);
// The sub-folders of a folder (any thread): directories other than "." and
// "..", hidden ones only with includeHidden, the first `limit` listed,
// sorted without regard to case. An unreadable folder gives none.
QStringList ListSubFolders(const QString &folder, bool includeHidden, int limit = MaxFolderMenuFolders);

class TFolderMenus : public QObject
{
    Q_OBJECT
public:
    // mnuDir: the main menu's folder list (with its placeholder mnuDmy).
    TFolderMenus(const TToolHost &host, QMenu *mnuDir, QObject *parent = nullptr);

    // The pop-up of link and drive buttons.
    QMenu *mnuTBarLink() const { return FTBarLink; }

    // Replaces the entries of `menu` by the sub-folders of `folder`; the
    // names arrive from a worker ("…" meanwhile).
    void FillFolderMenu(QMenu *menu, const QString &folder);
    // Fills mnuTBarLink with the folder's sub-folders and pops it up.
    void PopupFolderMenu(const QString &folder, const QPoint &globalPos);
    // mnuShowDispDirSelect: the folder list shown at the cursor; nothing
    // without a folder.
    void ShowDirSelect();
    // Fills mnuDir with the volumes (called when it opens).
    void FillDirMenu();

    // Makes a menu (and its sub-menus) open folders on clicks and Space.
    void WatchMenu(QMenu *menu);

    // Where folders open: a click opens like a favorite; tests replace it.
    std::function<void(const QString &path)> OpenFolder;

    // How a folder is listed (on a worker thread); tests replace it.
    std::function<QStringList(const QString &folder, bool includeHidden)> Lister;

    // Screen height and item height for the column breaks; tests set them.
    int ScreenHeight = 0;
    int ItemHeight = 0;

Q_SIGNALS:
    // After a listing reached `menu`.
    void filled(QMenu *menu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *AddFolderEntry(QMenu *menu, const QString &caption, const QString &path);
    void SetEntries(QMenu *menu, const QString &folder, const QStringList &names);
    void ClearMenu(QMenu *menu, int keep);
    void OpenEntry(QAction *entry, bool selectItem);

    TToolHost FHost;
    QPointer<QMenu> FDir;
    QPointer<QMenu> FTBarLink;
    int FDirFixed = 1;
};
