#pragma once
// The main menu, defined once as a table. The menu bar, the hidden menu and
// every command list (key bindings, gestures, toolbars, click options) are
// built from it; a command is found by its name (the item's objectName).
//
// User-interface thread only.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

struct TMenuItemDef
{
    enum Flag : unsigned {
        None = 0,
        SubMenu = 1,   // a menu header with items below it
        Hidden = 2,    // never shown; its items stay reachable by keys
        Checkable = 4, // carries a check mark
    };

    const char *name;    // objectName of the QAction; empty for a separator
    const char *caption; // with "&" mnemonics; "-" for a separator
    const char *parent;  // name of the menu it belongs to; empty: the menu bar
    const char *key;     // default key text ("Ctrl+N", "Shift+Del", "BkSp"); empty: none
    const char *handler; // slot of the main window run by the item; empty: none
    const char *action;  // shared action the item shows and runs; empty: none
    unsigned flags;

    bool IsSeparator() const { return name[0] == '\0'; }
};

// Every fixed item of the main menu, depth first (a menu's items follow it).
const std::vector<TMenuItemDef> &MainMenuTable();

// Shared actions used by menu items, toolbars and the file list's menus:
// name and caption. A name of the file list's action classes
// (CreateShellAction, shell/ui/ShellActions.h) makes that class, which keeps
// its own caption, hints and enabled rule.
struct TSharedActionDef
{
    const char *name;
    const char *caption;
};
const std::vector<TSharedActionDef> &SharedActionTable();

// Default key text of the table -> key sequence. Understands the modifier
// prefixes "Shift+", "Ctrl+", "Alt+" and the key names of the key-binding
// file ("BkSp", "Del", "Enter", "PgUp", "F3", "0x72" as a virtual-key code...).
// An unreadable text gives an empty sequence.
QKeySequence DefaultKeySequence(const QString &keyText);

// The main menu built from the table onto a main window.
class TMainMenu : public QObject
{
    Q_OBJECT
public:
    // Builds the menu bar of `window`. An item's handler is the slot of that
    // name on `handlers` (taking no arguments); an item whose handler slot
    // does not exist, and that shows no shared action, stays disabled until
    // SetHandler gives it one. Items of hidden menus are also added to the
    // window so that their keys work while the menu is never shown.
    TMainMenu(QMainWindow *window, QObject *handlers);

    QMenuBar *MenuBar() const { return m_menuBar; }

    // The item (or sub-menu header) of that name; nullptr when there is none.
    QAction *FindCommand(const QString &name) const;
    // The sub-menu of that name; nullptr when the name is no sub-menu.
    QMenu *FindMenu(const QString &name) const;
    // The shared action of that name (ShellFileCut1, LargeIcon1, ...).
    QAction *FindAction(const QString &name) const;

    // The fixed commands in menu order (separators excluded).
    const QList<QAction *> &Commands() const { return m_commands; }

    // Runs `handler` when the command is chosen and enables it. For
    // subsystems whose handler is not a slot of the main window.
    bool SetHandler(const QString &name, std::function<void()> handler);

    // Whether the item has a handler (its feature exists).
    bool HasHandler(const QString &name) const;

private:
    QMenuBar *m_menuBar = nullptr;
    QHash<QString, QAction *> m_byName;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QAction *> m_shared;
    QHash<QString, bool> m_handled;
    QList<QAction *> m_commands;
};
