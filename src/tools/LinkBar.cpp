/*
 * Turns favorites records into link-bar buttons and keeps the tool bar's actions in step with
 * them. LinkBarButtons picks the buttons from a flat record list; LinkRecordsOf and
 * LinkRecordsOfFile bring a record list or a favorites file into that form. TLinkBar::Rebuild asks
 * Source for the records, then adds one action per button: a click opens its path through
 * OpenLink, and a right click pops up the folder menu for that path.
 */
#include "tools/LinkBar.h"

#include "tools/FolderMenus.h"
#include "util/RecordList.h"

#include <QMenu>

#include <QAction>
#include <QToolBar>

QList<TLinkButton> LinkBarButtons(const QList<TLinkRecord> &records)
{
    // The loop always runs to the end, so a later matching folder replaces an earlier one. For
    // example, "リンク"(0), a(1), "リンク"(0), b(1) gives folder 2 and the single button b.
    int folder = -1;
    for (int i = 0; i < records.size(); ++i) {
        const TLinkRecord &r = records[i];
        if (r.Level == 0 && r.Path.isEmpty() && r.Title == QStringLiteral("リンク")) folder = i;
    }
    QList<TLinkButton> buttons;
    if (folder < 0) return buttons;
    // The run ends at the first record that is not of level 1. Level-1 records without a path
    // (sub-folders) give no button but do not end it. The button keeps the record's list index.
    for (int i = folder + 1; i < records.size() && records[i].Level == 1; ++i) {
        if (!records[i].Path.isEmpty()) buttons.append({i, records[i].Title, records[i].Path});
    }
    return buttons;
}

QList<TLinkRecord> LinkRecordsOf(const TRecordList &list)
{
    QList<TLinkRecord> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const TRecListItem &item = list.GetItem(i);
        // The placeholder at position 0 is no favorite of any folder.
        out.append({i == 0 ? -1 : item.iLevel, item.sTitle, item.sPath});
    }
    return out;
}

QList<TLinkRecord> LinkRecordsOfFile(const QString &path)
{
    TRecordList list;
    ResetFavoriteList(list);
    // A failed read gives no records, so LinkBarButtons finds no folder and the bar stays empty.
    if (!ReadFavoriteFile(path, list)) return {};
    return LinkRecordsOf(list);
}

TLinkBar::TLinkBar(const TToolHost &host, QToolBar *tBarLink, TFolderMenus *folderMenus, QObject *parent)
    : QObject(parent), FHost(host), FBar(tBarLink), FFolderMenus(folderMenus)
{
    OpenLink = [this](const QString &path) {
        if (FHost.OpenTab) FHost.OpenTab(path);
    };
}

void TLinkBar::Rebuild()
{
    if (!FBar) return;
    // Every action on the bar is removed and deleted, not only the buttons an earlier Rebuild
    // added.
    for (QAction *button : FBar->actions()) {
        FBar->removeAction(button);
        delete button;
    }
    // Without a Source the bar is left empty.
    if (!Source) return;
    for (const TLinkButton &link : LinkBarButtons(Source())) {
        auto *button = new QAction(link.Title, FBar);
        button->setObjectName(QStringLiteral("tBarLinkBtn%1").arg(link.Index));
        button->setToolTip(link.Path);
        button->setStatusTip(link.Path);
        button->setProperty("hint", link.Path);
        const QString path = link.Path;
        connect(button, &QAction::triggered, this, [this, path] {
            if (OpenLink) OpenLink(path);
        });
        FBar->addAction(button);
        // The custom context-menu policy is set on the button widget itself, so a right click
        // gives that button's path; the click point is mapped to screen coordinates.
        if (QWidget *widget = FBar->widgetForAction(button)) {
            widget->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(widget, &QWidget::customContextMenuRequested, this, [this, widget, path](const QPoint &at) {
                if (FFolderMenus) FFolderMenus->PopupFolderMenu(path, widget->mapToGlobal(at));
            });
        }
    }
}
