/*
 * Builds the tree bar's pop-up with one checkable item per button, pairing kItems and buttons by
 * position up to the shorter of the two lists. Opening the menu copies each button's visibility
 * into its check. Choosing an item shows or hides its button, and right-clicking the bar pops the
 * menu up at the click.
 */
#include "tools/TreeBarMenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

namespace {

struct TItemDef
{
    const char *name;
    const char *caption;
};
// The captions are UTF-8 literals, and their order is the order of the buttons list the caller
// passes.
const TItemDef kItems[] = {
    {"mnuPopTT_Tree", "ツリーアイコンを表示"},       {"mnuPopTT_Fav", "お気に入りアイコンを表示"},
    {"mnuPopTT_Tab", "タブ一覧アイコンを表示"},      {"mnuPopTT_Hist", "履歴一覧アイコンを表示"},
    {"mnuPopTT_Close", "閉じた履歴アイコンを表示"},  {"mnuPopTT_FCA", "ファイルコピー補助アイコンを表示"},
    {"mnuPopTT_Filter", "フィルターアイコンを表示"}, {"mnuPopTT_TreeVisible", "ツリー部表示アイコンを表示"},
};

} // namespace

QMenu *InstallTreeBarMenu(QToolBar *tBarTree, const QList<QAction *> &buttons)
{
    auto *menu = new QMenu(tBarTree);
    menu->setObjectName(QStringLiteral("mnuPopTreeTab"));
    const int count = qMin(int(std::size(kItems)), int(buttons.size()));
    for (int i = 0; i < count; ++i) {
        QPointer<QAction> button(buttons[i]);
        // Each handler holds a QPointer to its button, so once the button is deleted its item does
        // nothing.
        if (!button) continue;
        QAction *item = menu->addAction(QString::fromUtf8(kItems[i].caption));
        item->setObjectName(QString::fromLatin1(kItems[i].name));
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, tBarTree, [tBarTree, button](bool on) {
            if (!button) return;
            button->setVisible(on);
            bool any = false;
            // All actions of the bar count, not only these buttons. Hiding the last visible one
            // hides the bar, while checking an item again shows only its button.
            for (QAction *a : tBarTree->actions()) any = any || a->isVisible();
            if (!any) tBarTree->hide();
        });
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, buttons] {
        const QList<QAction *> items = menu->actions();
        for (int i = 0; i < items.size() && i < buttons.size(); ++i)
            if (buttons[i]) items[i]->setChecked(buttons[i]->isVisible());
    });
    tBarTree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tBarTree, &QWidget::customContextMenuRequested, menu,
                     [menu, tBarTree](const QPoint &at) { menu->popup(tBarTree->mapToGlobal(at)); });
    return menu;
}
