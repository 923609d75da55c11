/*
 * Gathers the main window's file list, folder tree, directory monitor, view popup and settings
 * paths into a host record, adds callbacks into its commands and menus, and builds the file tools
 * from it.
 */
#include "app/MainFrmFileTools.h"

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "filetools/FileToolsCommands.h"

TFileTools *InstallFileTools(TMainForm *form)
{
    TFileToolsHost host;
    host.window = form;
    host.list = form->ShellListViewEx;
    host.tree = form->ShellTreeViewEx;
    host.monitor = form->DirMonitor;
    host.viewPopup = form->ViewPopup;
    host.iniFile = form->IniFileName();
    host.baseDir = form->BaseDir();
    host.findCommand = [form](const QString &name) { return form->FindCommand(name); };
    host.findMenu = [form](const QString &name) { return form->MainMenu()->FindMenu(name); };
    host.setHandler = [form](const QString &name, std::function<void()> handler) {
        return form->MainMenu()->SetHandler(name, std::move(handler));
    };
    // Read at call time, so the tools get the folder the context menu has just set.
    host.contextFolder = [form] { return form->m_sOpenDir; };
    host.selectForRename = [form](const QString &name) { form->SelectNewItemForRename(name); };
    return new TFileTools(std::move(host), form);
}
