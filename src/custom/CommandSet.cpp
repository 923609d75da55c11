/*
 * Collects the named command items of a menu tree and manages their keyboard shortcuts. Walk
 * flattens the menus depth first in menu order. The other functions take such a list: reading keys
 * from the shortcut section of an option file, storing each key in the "Tag" property, clearing
 * keys and restoring them from those tags, so Suspend and Restore rely on an earlier Store.
 * ExposeHiddenItemKeys adds items of hidden menus to the window, and TFirstCommandWins settles a
 * key shared by several items by running the first enabled one.
 */
#include "custom/CommandSet.h"

#include "util/IniFile.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QWidget>

#include <functional>

namespace {

// A submenu header comes before its children, and the children are walked even when the header
// itself is left out.
void Walk(const QList<QAction *> &actions, QList<QAction *> &out)
{
    for (QAction *a : actions) {
        if (a->isSeparator()) continue;
        if (!a->objectName().isEmpty() && a->text() != QLatin1String("-")) out.append(a);
        if (QMenu *sub = a->menu()) Walk(sub->actions(), out);
    }
}

// Whether the item sits in a menu that never opens (a hidden menu, or a
// menu below one).
bool InHiddenMenu(const QAction *item)
{
    // Climbs through the header item of each menu holding the item, so any hidden menu above it
    // counts.
    for (QObject *w : item->associatedObjects()) {
        const auto *menu = qobject_cast<const QMenu *>(w);
        if (!menu) continue;
        const QAction *header = menu->menuAction();
        if (!header->isVisible() || InHiddenMenu(header)) return true;
    }
    return false;
}

// Runs the first enabled command in menu order that an ambiguous key names.
class TFirstCommandWins : public QObject
{
public:
    TFirstCommandWins(QWidget *window, std::function<QList<QAction *>()> items)
        : QObject(window), m_items(std::move(items))
    {}
    void Watch(QAction *item)
    {
        // The property mark means repeated installs never add the same filter to an item twice.
        if (!item->property("firstWinsWatched").toBool()) {
            item->setProperty("firstWinsWatched", true);
            item->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Keys that name only one item pass through untouched.
        if (event->type() != QEvent::Shortcut) return false;
        auto *se = static_cast<QShortcutEvent *>(event);
        if (!se->isAmbiguous()) return false;
        // The list is fetched at each event, so it follows the menus as they are now; disabled
        // items are skipped.
        for (QAction *item : m_items()) {
            if (item->isEnabled() && item->shortcut() == se->key()) {
                item->trigger();
                break;
            }
        }
        // Consumed even when no enabled item matched.
        return true; // the others of the same key stay quiet
    }

private:
    std::function<QList<QAction *>()> m_items;
};

} // namespace

QList<QAction *> CommandItems(const QList<QAction *> &roots)
{
    QList<QAction *> out;
    Walk(roots, out);
    return out;
}

QList<QAction *> CommandItems(const QMenuBar *menuBar)
{
    return menuBar ? CommandItems(menuBar->actions()) : QList<QAction *>();
}

QAction *FindCommandItem(const QList<QAction *> &roots, const QString &name)
{
    if (name.isEmpty()) return nullptr;
    for (QAction *a : CommandItems(roots)) {
        if (a->objectName() == name) return a;
    }
    return nullptr;
}

bool ItemHasAction(const QAction *item)
{
    return !item->property("action").toString().isEmpty();
}

TShortCut ItemShortCut(const QAction *item)
{
    return KeySequenceToShortCut(item->shortcut());
}

void SetItemShortCut(QAction *item, TShortCut shortCut)
{
    item->setShortcut(ShortCutToKeySequence(shortCut));
}

int ItemTag(const QAction *item)
{
    return item->property("Tag").toInt();
}

void SetItemTag(QAction *item, int tag)
{
    item->setProperty("Tag", tag);
}

QString GeneratedItemName(const QString &parentName, int itemCount)
{
    // Example: "mnuX" and 7 give "mnuX_007"; the width is a minimum, so 1234 gives "mnuX_1234".
    return parentName + QLatin1Char('_') + QStringLiteral("%1").arg(itemCount, 3, 10, QLatin1Char('0'));
}

QString NumberedItemName(const QString &parentName, int number)
{
    return parentName + QString::number(number);
}

void ApplyShortCutFile(const TMemIniFile &ini, const QList<QAction *> &items)
{
    const QString section = QString::fromLatin1(kShortCutSection);
    for (QAction *item : items) {
        const QString text = ini.ReadString(section, item->objectName(), QString());
        // A missing or empty key clears the item's shortcut, so every listed item gets a value.
        SetItemShortCut(item, text.isEmpty() ? 0 : KeyTextToShortCut(text));
    }
}

void StoreShortCut(const QList<QAction *> &items)
{
    // The tag holds the key as a number, 0 for none.
    for (QAction *item : items) SetItemTag(item, ItemShortCut(item));
}

void SuspendShortCut(const QList<QAction *> &items)
{
    for (QAction *item : items) item->setShortcut(QKeySequence());
}

void RestoreShortCut(const QList<QAction *> &items)
{
    for (QAction *item : items) {
        const int tag = ItemTag(item);
        // Items with no stored key are left as they are, so after SuspendShortCut they stay
        // without one.
        if (tag > 0) SetItemShortCut(item, TShortCut(tag));
    }
}

void ExposeHiddenItemKeys(QWidget *window, const QList<QAction *> &items)
{
    const QList<QAction *> present = window->actions();
    for (QAction *item : items) {
        // Adding them to the window lets their shortcuts work while the menus holding them stay
        // hidden; items already there are skipped.
        if (!present.contains(item) && InHiddenMenu(item)) window->addAction(item);
    }
}

void InstallFirstCommandWins(QWidget *window, std::function<QList<QAction *>()> items)
{
    // One filter per window, found by name among direct children; a later call only watches new
    // items, and the filter keeps its first item function.
    auto *filter = static_cast<TFirstCommandWins *>(
        window->findChild<QObject *>(QStringLiteral("firstCommandWins"), Qt::FindDirectChildrenOnly));
    if (!filter) {
        filter = new TFirstCommandWins(window, items);
        filter->setObjectName(QStringLiteral("firstCommandWins"));
    }
    for (QAction *item : items()) filter->Watch(item);
}
