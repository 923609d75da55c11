/*
 * Builds favorites menus and tree nodes from a TRecordList of entries with a level, title, path
 * and shortcut; an entry with an empty path is a folder, and deeper entries after it nest inside
 * it. Record 0 is skipped, and each builder returns a list whose index i holds record i's item.
 * Menu items open their path through the given callback, and tree nodes keep their record index
 * under kFavoriteIndexRole.
 */
#include "favorites/FavoriteBuild.h"

#include "custom/CommandSet.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItem>

QAction *AddFavoriteMenuItem(QMenu *parent, const QString &title, int shortCut,
                             const QString &path, const std::function<void(const QString &path)> &open)
{
    // Named from the parent's name and its current action count, so the names follow the order in
    // which items are added.
    const QString name = GeneratedItemName(parent->objectName(), int(parent->actions().size()));
    QAction *item = nullptr;
    if (path.isEmpty()) {
        auto *menu = new QMenu(title, parent);
        menu->setObjectName(name);
        item = menu->menuAction();
        parent->addMenu(menu);
    } else {
        item = new QAction(title, parent);
        parent->addAction(item);
        // The item is the connection's context, so the connection ends with the item; path and
        // open are captured by value.
        if (open) QObject::connect(item, &QAction::triggered, item, [open, path] { open(path); });
    }
    item->setObjectName(name);
    item->setStatusTip(path);
    item->setToolTip(path.isEmpty() ? title : path);
    item->setData(path);
    item->setVisible(true);
    item->setEnabled(true);
    SetItemShortCut(item, TShortCut(shortCut));
    return item;
}

QList<QAction *> BuildFavoriteMenu(QMenu *target, TRecordList &list, bool storeNames,
                                   const std::function<void(const QString &path)> &open)
{
    // Index 0 stands for record 0, which is skipped, so items[i] is record i's entry.
    QList<QAction *> items{nullptr};
    QList<QMenu *> openMenus{target}; // the current parent and the folders it lies in
    for (int i = 1; i < list.GetCount(); ++i) {
        // Before adding, open folders are dropped until the record's level indexes the parent.
        // With target and two folders open, a level-1 record lands in the first folder; a deeper
        // level stays in the innermost folder, and a negative level goes to target.
        TRecListItem &record = list.GetItem(i);
        while (openMenus.size() - 1 > qMax(0, record.iLevel)) openMenus.removeLast();
        QAction *item =
            AddFavoriteMenuItem(openMenus.last(), record.sTitle, record.intShortCut, record.sPath, open);
        if (storeNames) record.sMenuName = item->objectName();
        // A folder becomes the parent of the records that follow it.
        if (record.sPath.isEmpty()) openMenus.append(item->menu());
        items.append(item);
    }
    return items;
}

void ClearFavoriteMenu(QMenu *menu, int keep)
{
    const QList<QAction *> actions = menu->actions();
    // Works on a snapshot from the end down, so removals shift nothing still to come; a keep at or
    // above the count removes nothing.
    for (qsizetype i = actions.size() - 1; i >= keep; --i) {
        QAction *a = actions[i];
        menu->removeAction(a);
        if (QMenu *sub = a->menu()) delete sub; // takes its menu action along
        else delete a;
    }
}

QList<QTreeWidgetItem *> BuildFavoriteTree(QTreeWidgetItem *root, const TRecordList &list)
{
    // nodes[i] is record i's node; index 0 holds the root.
    QList<QTreeWidgetItem *> nodes{root};
    QTreeWidgetItem *parent = root;
    for (int i = 1; i < list.GetCount(); ++i) {
        const TRecListItem &record = list.GetItem(i);
        // Climb to the folder one level up; a level deeper than the open
        // folders allow stays in the innermost one.
        while (parent != root && NodeLevel(parent) > record.iLevel) parent = parent->parent();
        auto *node = new QTreeWidgetItem(parent, {record.sTitle});
        node->setData(0, kFavoriteIndexRole, i);
        const bool folder = record.sPath.isEmpty();
        SetFavoriteNodeIcon(node, folder);
        if (folder) parent = node;
        nodes.append(node);
    }
    return nodes;
}

int FavoriteIndexOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kFavoriteIndexRole).toInt() : 0;
}

int NodeLevel(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent()) ++level;
    return level;
}

void SetFavoriteNodeIcon(QTreeWidgetItem *node, bool folder)
{
    // Built on the first call only, which therefore needs the application to exist.
    static const QIcon folderIcon = [] {
        QIcon icon = QIcon::fromTheme(QStringLiteral("folder"));
        return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DirIcon) : icon;
    }();
    static const QIcon favoriteIcon = [] {
        QIcon icon = QIcon::fromTheme(QStringLiteral("user-bookmarks"));
        if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("folder-bookmark"));
        return icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon) : icon;
    }();
    node->setIcon(0, folder ? folderIcon : favoriteIcon);
}
