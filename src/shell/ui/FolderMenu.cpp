/*
 * Builds folder menus lazily. AddFolderSubMenu creates a sub-menu that holds only the folder's own
 * item. Each time it is about to show, FillFolderMenu reads that one folder through SubFolderNames
 * and adds a new lazy sub-menu per sub-folder, and then the own item goes back on top. Only the
 * level being opened is read from disk, one folder per opening. KeepMenuInColumns replaces a style
 * that scrolls tall menus with one shared proxy style that turns scrolling off.
 */
#include "shell/ui/FolderMenu.h"

#include "util/NaturalCompare.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

#include <algorithm>

namespace {

// The application's style, except that menus never scroll.
class TColumnMenuStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Zero makes a menu that would overflow the screen wrap into columns instead of showing
        // scroll arrows.
        if (hint == SH_Menu_Scrollable) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QStringList SubFolderNames(const QString &folder, bool includeHidden, int limit)
{
    QStringList names;
    QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
    if (includeHidden) filters |= QDir::Hidden;
    QDirIterator it(folder, filters);
    // The limit is checked before sorting. A folder with more entries gives the first `limit` in
    // directory order, sorted afterwards, not the first by name. A limit of 0 or less gives an
    // empty list.
    while (names.size() < limit && it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return NaturalCompare(a, b) < 0; });
    return names;
}

void KeepMenuInColumns(QMenu *menu)
{
    QStyle *style = menu->style();
    // Styles that do not scroll menus are left alone.
    if (!style->styleHint(QStyle::SH_Menu_Scrollable, nullptr, menu)) return;
    // One proxy serves every folder menu and is parented to the application object. If it is ever
    // destroyed, the QPointer turns null and the next call builds it again.
    static QPointer<QStyle> columns;
    if (!columns) {
        // A proxy owns its base style: it gets one of its own.
        QStyle *base = QStyleFactory::create(style->name());
        columns = new TColumnMenuStyle(base);
        columns->setParent(qApp);
    }
    menu->setStyle(columns);
}

QMenu *AddFolderSubMenu(QMenu *menu, const QString &caption, const QString &folder, bool includeHidden,
                        const std::function<void(const QString &path)> &open)
{
    // A trailing slash is dropped except for the root: "/home/" becomes "/home", and "/" stays
    // "/".
    const QString path = folder.size() > 1 && folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    QMenu *sub = menu->addMenu(caption);
    sub->menuAction()->setToolTip(path);
    sub->menuAction()->setStatusTip(path);
    auto addOpenItem = [sub, path, open] {
        auto *self = new QAction(path, sub);
        self->setToolTip(path);
        self->setStatusTip(path);
        QObject::connect(self, &QAction::triggered, sub, [path, open] { open(path); });
        // The own item goes above the first existing entry, with a separator only when there was
        // one. A folder without sub-folders therefore shows just the own item.
        QAction *first = sub->actions().value(0);
        sub->insertAction(first, self);
        if (first) sub->insertSeparator(first);
    };
    addOpenItem(); // never an empty sub-menu, which would not open
    // Filled each time it opens: the folder itself, then its sub-folders.
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, path, includeHidden, open, addOpenItem] {
        // Clearing the menu also removes the own item, so it is added back after the refill.
        FillFolderMenu(sub, path, includeHidden, open);
        addOpenItem();
    });
    return sub;
}

void FillFolderMenu(QMenu *menu, const QString &folder, bool includeHidden,
                    const std::function<void(const QString &path)> &open)
{
    // Sub-menus of an earlier fill go with their entries.
    for (QMenu *old : menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    menu->clear();
    KeepMenuInColumns(menu);
    // WithSlash lets base + name form a path both for "/home" and for "/": "/home" with "docs"
    // gives "/home/docs".
    const QString base = WithSlash(folder);
    for (const QString &name : SubFolderNames(base, includeHidden))
        AddFolderSubMenu(menu, name, base + name, includeHidden, open);
}
