/*
 * Builds folder sub-menus on demand. AddFolderEntry makes an entry whose sub-menu runs
 * FillFolderMenu when it opens. FillFolderMenu shows "…", lists the folder through Lister off the
 * user-interface thread and passes the names to SetEntries, which adds one such entry per
 * sub-folder. A fill counter kept as a property on each menu lets only the newest listing reach
 * it. The filter that WatchMenu installs turns clicks and Space on entries with a hint into
 * OpenEntry, which closes the open menus and opens the folder.
 */
#include "tools/FolderMenus.h"

#include "shell/Volumes.h"
#include "shell/ui/FolderMenu.h"
#include "tools/Background.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDirIterator>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

const char *const kHint = "hint";
// Counts the fills of one menu; a listing is applied only while its number is still the newest.
const char *const kFillGeneration = "folderMenuFill";

QString WithSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString Ellipsis()
{
    return QStringLiteral("…");
}

} // namespace

int FolderMenuRows(int screenHeight, int itemHeight)
{
    // Example: a 1080-pixel screen with 21-pixel items gives 1080 / 22 = 49 rows. qMax keeps at
    // least one row when an item is taller than the screen.
    if (screenHeight <= 0 || itemHeight <= 0) return 10;
    return qMax(1, screenHeight / (itemHeight + 1));
}

QList<int> FolderMenuColumnBreaks(int count, int rows)
{
    QList<int> breaks;
    if (rows <= 0) return breaks;
    // A count of 100 with 49 rows gives breaks at 49 and 98; a count of 49 gives none.
    for (int i = rows; i < count; i += rows) breaks.append(i);
    return breaks;
}

QStringList ListSubFolders(const QString &folder, bool includeHidden, int limit)
{
    QStringList names;
    QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot | QDir::System;
    if (includeHidden) filters |= QDir::Hidden;
    QDirIterator it(folder, filters);
    // The limit applies while listing, before the sort, so which names are kept depends on the
    // order the file system lists them in.
    while (names.size() < limit && it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

TFolderMenus::TFolderMenus(const TToolHost &host, QMenu *mnuDir, QObject *parent)
    : QObject(parent), FHost(host), FDir(mnuDir)
{
    OpenFolder = [this](const QString &path) {
        if (FHost.OpenTab) FHost.OpenTab(path);
    };
    Lister = [](const QString &folder, bool includeHidden) { return ListSubFolders(folder, includeHidden); };
    FTBarLink = new QMenu(host.Window);
    FTBarLink->setObjectName(QStringLiteral("mnuTBarLink"));
    WatchMenu(FTBarLink);
    if (FDir) {
        // The items present now are kept by every FillDirMenu; only the items after them are
        // replaced.
        FDirFixed = int(FDir->actions().size());
        // The placeholder only makes the menu a sub-menu; the volumes
        // replace it whenever the menu opens.
        for (QAction *fixed : FDir->actions()) fixed->setVisible(false);
        WatchMenu(FDir);
        connect(FDir, &QMenu::aboutToShow, this, &TFolderMenus::FillDirMenu);
    }
}

void TFolderMenus::WatchMenu(QMenu *menu)
{
    if (!menu || menu->property("folderMenuWatched").toBool()) return;
    menu->setProperty("folderMenuWatched", true);
    menu->installEventFilter(this);
}

void TFolderMenus::ClearMenu(QMenu *menu, int keep)
{
    const QList<QAction *> items = menu->actions();
    for (int i = keep; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        // Sub-menus owned by this menu are deleted later rather than at once, so one still being
        // shown or handling an event is not freed under it. Items owned elsewhere are only
        // removed.
        if (QMenu *sub = items[i]->menu(); sub && sub->parent() == menu) sub->deleteLater();
        else if (items[i]->parent() == menu) delete items[i];
    }
}

QMenu *TFolderMenus::AddFolderEntry(QMenu *menu, const QString &caption, const QString &path)
{
    auto *sub = new QMenu(caption, menu);
    QAction *entry = sub->menuAction();
    entry->setProperty(kHint, path);
    entry->setStatusTip(path);
    entry->setToolTip(path);
    sub->addAction(QString())->setEnabled(false); // the one empty child
    WatchMenu(sub);
    // Connected to aboutToShow, so the folder is listed again every time the entry opens.
    connect(sub, &QMenu::aboutToShow, this, [this, sub, path] { FillFolderMenu(sub, path); });
    menu->addMenu(sub);
    return sub;
}

void TFolderMenus::FillFolderMenu(QMenu *menu, const QString &folder)
{
    if (!menu) return;
    // Example: opening the same menu twice quickly stores 1 and then 2. When the first listing
    // returns, its 1 differs from 2 and its names are dropped.
    const int generation = menu->property(kFillGeneration).toInt() + 1;
    menu->setProperty(kFillGeneration, generation);
    ClearMenu(menu, 0);
    KeepMenuInColumns(menu);
    menu->addAction(Ellipsis())->setEnabled(false);
    const bool hidden = FHost.IncludeHidden ? FHost.IncludeHidden() : false;
    QPointer<QMenu> guard(menu);
    // The lister is copied into the job, so the worker never reads this object and a later
    // replacement of Lister does not affect a listing already running.
    RunInBackground<QStringList>(
        menu, [lister = Lister, folder, hidden] { return lister(folder, hidden); },
        [this, guard, folder, generation](QStringList names) {
            // guard becomes null if the menu was destroyed while the listing ran.
            if (!guard || guard->property(kFillGeneration).toInt() != generation) return;
            SetEntries(guard, folder, names);
        });
}

void TFolderMenus::SetEntries(QMenu *menu, const QString &folder, const QStringList &names)
{
    ClearMenu(menu, 0);
    if (names.isEmpty()) {
        // A folder without sub-folders shows one empty entry.
        menu->addAction(QString())->setEnabled(false);
        Q_EMIT filled(menu);
        return;
    }
    // Values set by tests win. Otherwise the screen height comes from the menu's screen and the
    // item height is the font height plus twice the vertical margin. If no screen is found, screen
    // stays 0 and FolderMenuRows falls back to 10 rows.
    int screen = ScreenHeight, item = ItemHeight;
    if (screen <= 0 && menu->screen()) screen = menu->screen()->geometry().height();
    if (item <= 0) item = menu->fontMetrics().height() + 2 * menu->style()->pixelMetric(QStyle::PM_MenuVMargin);
    const QList<int> breaks = FolderMenuColumnBreaks(int(names.size()), FolderMenuRows(screen, item));
    const QString base = WithSlash(folder);
    for (int i = 0; i < names.size(); ++i) {
        QMenu *sub = AddFolderEntry(menu, names[i], base + names[i]);
        // Qt starts the columns itself where the screen ends; the break is
        // kept on the entry for whoever lays menus out by hand.
        sub->menuAction()->setProperty("columnBreak", breaks.contains(i));
    }
    Q_EMIT filled(menu);
}

void TFolderMenus::PopupFolderMenu(const QString &folder, const QPoint &globalPos)
{
    if (folder.isEmpty()) return;
    // The shared pop-up is filled before it is shown, so it opens with "…" until the names arrive.
    FillFolderMenu(FTBarLink, folder);
    FTBarLink->popup(globalPos);
}

void TFolderMenus::ShowDirSelect()
{
    const QString folder = FHost.CurrentFolder ? FHost.CurrentFolder() : QString();
    // Only absolute paths are listed; an empty folder or one not starting with "/" shows nothing.
    if (!folder.startsWith(u'/')) return;
    PopupFolderMenu(folder, QCursor::pos());
}

void TFolderMenus::FillDirMenu()
{
    if (!FDir) return;
    ClearMenu(FDir, FDirFixed);
    for (const QString &root : DriveEntries()) AddFolderEntry(FDir, root, root);
}

void TFolderMenus::OpenEntry(QAction *entry, bool selectItem)
{
    const QString path = entry ? entry->property(kHint).toString() : QString();
    if (path.isEmpty()) return;
    // The whole menu chain closes first, as after any chosen item.
    while (QWidget *popup = QApplication::activePopupWidget()) {
        // The loop stops when a pop-up refuses to close, since that pop-up would otherwise stay
        // active and the loop would never end.
        if (!popup->close()) break;
    }
    if (selectItem && FHost.OpenFolderShowingItem) FHost.OpenFolderShowingItem(path);
    else if (OpenFolder) OpenFolder(path);
}

bool TFolderMenus::eventFilter(QObject *watched, QEvent *event)
{
    auto *menu = qobject_cast<QMenu *>(watched);
    if (!menu) return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        QAction *entry = menu->actionAt(e->position().toPoint());
        if (!entry || !entry->property(kHint).isValid()) return false;
        if (e->button() == Qt::RightButton) {
            OpenEntry(entry, true);
            return true;
        }
        // A plain item runs as usual; an entry with a sub-menu opens too.
        if (e->button() == Qt::LeftButton && entry->menu()) {
            // Returning true consumes the release, so QMenu does not also act on it.
            OpenEntry(entry, false);
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto *e = static_cast<QKeyEvent *>(event);
        if (e->key() != Qt::Key_Space) return false;
        QAction *entry = menu->activeAction();
        if (!entry || !entry->property(kHint).isValid()) return false;
        OpenEntry(entry, false);
        return true;
    }
    default: return false;
    }
}
