#pragma once
// The user tools (the tool menu mnuFileOpen built from "Tools.ini"), the
// three external editors, and the ten user menus (mnuHdnMenu0 ...
// mnuHdnMenu9, each a pop-up of the program's own commands read from its
// file when it opens).
//
// Tool items are named mnuFileOpen_004, mnuFileOpen_005, ... (the parent's
// item count before insertion), so they are commands that take keys and
// gestures. Each tool item's hint (its statusTip and the "hint" property)
// is the tool's line index in ToolList.
//
// User-interface thread only.

#include "tools/ToolCommand.h"
#include "tools/ToolHost.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QMenu;

class TUserTools : public QObject
{
    Q_OBJECT
public:
    // mnuFileOpen: the tool menu with its three fixed items; mnuHdnMenu: the
    // hidden menu that receives the ten user-menu items.
    TUserTools(const TToolHost &host, QMenu *mnuFileOpen, QMenu *mnuHdnMenu, QObject *parent = nullptr);

    // The tool lines ("caption|command line", or a separator line).
    const QStringList &ToolList() const { return FToolList; }
    void SetToolList(const QStringList &lines);
    // Whether ToolList was changed since it was read (it is written back at
    // shutdown only then, so a file the program could not read survives).
    bool Modified() const { return FModified; }
    // Reads "Tools.ini" of the base folder and rebuilds the menu (at
    // start-up, and after the options dialog saved the file). The caller
    // re-applies the key bindings afterwards, since tools are commands.
    void ReloadTools();
    // Writes ToolList to "Tools.ini"; false when it could not be written.
    bool SaveTools() const;
    // Rebuilds the items of mnuFileOpen after its three fixed ones.
    void BuildToolMenu();

    // Runs the tool of line `index`: one start per selected entry when its
    // parameters hold "%1", else one start. False when nothing could start.
    bool RunTool(int index);
    // The click of a tool item or of a button that carries its hint.
    void RunToolFromSender(QObject *sender);
    // An external editor (TextEditer, BinaryEditer, UnPack) on the focused
    // entry; nothing without a selection or without a program.
    bool RunEditor(const QString &program);

    // Creates the ten user-menu items under mnuHdnMenu.
    void CreateUserMenus();
    // Pops up the user menu of that name (mnuHdnMenu0 ...); nothing when its
    // file does not exist or gives no item. Returns the menu shown.
    QMenu *ShowUserMenu(const QString &name);

    // How a program is started; tests replace it. Returns whether it started.
    std::function<bool(const QString &program, const QStringList &args, const QString &workingDir)> StartProgram;

    // The status text shown when a program cannot be started.
    static QString StartFailedText(const QString &program);

private:
    bool Start(const TToolStart &start);

    TToolHost FHost;
    QPointer<QMenu> FToolMenu;
    QPointer<QMenu> FHiddenMenu;
    QPointer<QMenu> FTemp; // mnuTemp: the user menu shown last
    QStringList FToolList;
    int FFixedItems = 3;
    bool FModified = false;
};
