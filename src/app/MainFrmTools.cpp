// TMainForm: wiring of the user tools, the user menus, the launcher, the
// folder menus and the drive, link and custom toolbars (src/tools/).

#include "app/MainFrm.h"

#include "app/CoolBand.h"
#include "app/MainMenu.h"
#include "favorites/FavoriteStore.h"
#include "favorites/Favorites.h"
#include "shell/ShellFileItem.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellStatusBar.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "tools/CustomToolBar.h"
#include "tools/DriveBar.h"
#include "tools/FolderMenus.h"
#include "tools/Launcher.h"
#include "tools/LinkBar.h"
#include "tools/ToolSet.h"
#include "tools/TreeBarMenu.h"
#include "tools/UserTools.h"
#include "tools/frmTBarCustom.h"
#include "util/RecordList.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

// Bundles the callbacks that the tool objects use to reach the window. Every lambda captures this,
// so the host is only usable while the form exists. The navigation callbacks do nothing once
// m_bDestroy is set.
TToolHost TMainForm::MakeToolHost()
{
    TToolHost host;
    host.Window = this;
    host.BaseDir = m_sBaseDir;
    host.FindCommand = [this](const QString &name) { return FindCommand(name); };
    // Rows for which FileItem returns null are skipped, so the list can be shorter than the
    // selection.
    host.SelectedPaths = [this] {
        QStringList paths;
        TShellFileList *list = ShellListViewEx->FileList();
        for (int row : ShellListViewEx->SelectedRows(list->Count()))
            if (TShellFileItem *item = list->FileItem(row)) paths.append(item->Path());
        return paths;
    };
    host.FocusedPath = [this] {
        // Returns an empty string when no item is at the focused row.
        TShellFileItem *item = ShellListViewEx->FileList()->FileItem(ShellListViewEx->FocusedRow());
        return item ? item->Path() : QString();
    };
    host.CurrentFolder = [this] { return CurrentFolder(); };
    host.OpenTab = [this](const QString &path) {
        if (!m_bDestroy) OpenTab(path);
    };
    host.ShowInActiveTab = [this](const QString &path) {
        if (!m_bDestroy) OpenFolder(path, false);
    };
    host.OpenFolderShowingItem = [this](const QString &path) {
        if (!m_bDestroy) OpenFolderShowingItem(path);
    };
    // Tool messages stay in the status bar for 15000 ms, which is 15 seconds.
    host.StatusMessage = [this](const QString &text) { ShellStatusBar->showMessage(text, 15000); };
    host.PopupPoint = [this] { return KeyPopupPoint(); };
    host.IncludeHidden = [this] { return ShellTreeViewEx->IncludeHidden(); };
    return host;
}

// Creates the tool set and every bar and menu in a fixed order. The folder menus come first
// because the drive and link bars receive them. set registers each handler under its plain command
// name with the main menu.
void TMainForm::CreateTools()
{
    m_Tools = new TToolSet;
    // The options dialog reloads the tool list after "Tools.ini" was edited;
    // the launcher follows its options through ApplyToolOptions.
    ToolsReload = [this] { ReloadTools(); };
    const TToolHost host = MakeToolHost();
    TMainMenu *menu = m_mainMenu;
    // The helper wraps SetHandler so that handlers can be named with Latin-1 literals.
    auto set = [menu](const char *name, std::function<void()> run) {
        menu->SetHandler(QString::fromLatin1(name), std::move(run));
    };

    // Folder menus first: the bars pop them up.
    m_Tools->FolderMenus = new TFolderMenus(host, menu->FindMenu(QStringLiteral("mnuDir")), this);
    m_Tools->FolderMenus->OpenFolder = [this](const QString &path) {
        if (!m_bDestroy) OpenLikeFavorite(path);
    };
    set("mnuShowDispDirSelect", [this] { m_Tools->FolderMenus->ShowDirSelect(); });

    // Drive bar and drive menus.
    m_Tools->DriveBar = new TDriveBar(host, tBarDrive, menu->FindMenu(QStringLiteral("mnuFavDrive")), cmbDrive,
                                      m_Tools->FolderMenus, this);
    // Shortcuts are rebound only when m_bCreate is set and shortcut handling is on in the options.
    m_Tools->DriveBar->AfterRebuild = [this] {
        // The drive items are commands: their bindings apply again.
        if (m_bCreate && m_TypeIni.ShortCut) ApplyShortCuts();
    };
    // The drive items are built once here, before WatchVolumes is started.
    m_Tools->DriveBar->Refresh();
    m_Tools->DriveBar->WatchVolumes();
    set("mnuShowRefreshDriveBar", [this] { m_Tools->DriveBar->Refresh(); });

    // User tools, editors, user menus.
    m_Tools->Tools = new TUserTools(host, menu->FindMenu(QStringLiteral("mnuFileOpen")),
                                    menu->FindMenu(QStringLiteral("mnuHdnMenu")), this);
    // The tool list is loaded before CreateUserMenus runs.
    m_Tools->Tools->ReloadTools();
    m_Tools->Tools->CreateUserMenus();
    set("mnuFileOpenTextEditer", [this] { m_Tools->Tools->RunEditor(m_TypeIni.TextEditer); });
    set("mnuFileOpenBinEditer", [this] { m_Tools->Tools->RunEditor(m_TypeIni.BinaryEditer); });
    set("mnuFileUnPack", [this] { m_Tools->Tools->RunEditor(m_TypeIni.UnPack); });

    // Launcher.
    m_Tools->Launcher = new TLauncher(host, menu->FindMenu(QStringLiteral("mnuLaunch")), this);
    set("mnuLaunchRefresh", [this] { m_Tools->Launcher->Refresh(); });
    set("mnuLauncDir", [this] { m_Tools->Launcher->OpenLaunchDir(); });
    // SetOptions followed by ApplyOptions is the same pair that ApplyToolOptions repeats when the
    // options change.
    m_Tools->Launcher->SetOptions(m_TypeIni.LaunchDir, m_TypeIni.LaunchVisible);
    m_Tools->Launcher->ApplyOptions();

    // Custom toolbar.
    m_Tools->CustomBar = new TCustomToolBar(host, tBarCustom, this);
    m_Tools->CustomBar->SetImageDir(m_TypeIni.CustomImgDir);
    // The image directory is set before the build, and the bar is built only when the custom
    // toolbar option is on.
    if (m_TypeIni.CustomToolBar) m_Tools->CustomBar->BuildCustomToolBar();
    set("mnuSettingToolBar", [this] { mnuSettingToolBarClick(); });
    if (m_TypeIni.ChangeIcon) TCustomToolBar::LoadToolBarIcons(ToolBar, m_TypeIni.IconDir, this);

    // Link bar, from the favorites the window has (or their file).
    m_Tools->LinkBar = new TLinkBar(host, tBarLink, m_Tools->FolderMenus, this);
    // Rebuild calls Source each time. It returns the live favorites if the window has them, or
    // else the records read from Favorite2.ini under the base directory.
    m_Tools->LinkBar->Source = [this] {
        return m_pFavorites ? LinkRecordsOf(*m_pFavorites)
                            : LinkRecordsOfFile(m_sBaseDir + QStringLiteral("Favorite2.ini"));
    };
    m_Tools->LinkBar->OpenLink = [this](const QString &path) {
        if (!m_bDestroy) OpenLikeFavorite(path);
    };
    m_Tools->LinkBar->Rebuild();
    // When a favorites object exists, the store's changed signal drives the rebuilds. Without it,
    // only the mnuFav2refresh command rebuilds the bar, and only if that command is found.
    if (m_Favorites) {
        // Every change of the favorites (organizer, Ctrl+D, reload) rebuilds the bar.
        connect(m_Favorites->Store(), &TFavoriteStore::changed, this, [this] {
            // This guard stops a signal that arrives after teardown has begun from touching the
            // bar.
            if (m_Tools && !m_bDestroy) m_Tools->LinkBar->Rebuild();
        });
    } else if (QAction *refresh = FindCommand(QStringLiteral("mnuFav2refresh"))) {
        connect(refresh, &QAction::triggered, this, [this] { m_Tools->LinkBar->Rebuild(); });
    }

    // The bands' pop-up menu: the view commands of the bars.
    m_Tools->mnuTBarPop = new QMenu(this);
    m_Tools->mnuTBarPop->setObjectName(QStringLiteral("mnuTBarPop"));
    // Each entry pairs a popup item name with the command it mirrors. An entry with an empty name
    // adds a separator instead.
    const struct
    {
        const char *name, *command;
    } pops[] = {{"mnuTBarPopAddress", "mnuShowToolBarAddress"},
                {"", ""},
                {"mnuTBarPopMoji", "mnuShowToolBarMoji"},
                {"mnuTBarPopImage", "mnuShowToolBarImage"},
                {"", ""},
                {"mnuTBarPopMojiCustom", "mnuShowtBarCustomMoji"},
                {"mnuTBarPopImageCustom", "mnuShowtBarCustomImage"},
                {"", ""},
                {"mnuDriveBarVisible", "mnuShowDriveBar"},
                {"mnuDriveBarRefresh", "mnuShowRefreshDriveBar"},
                {"", ""},
                {"mnuLinkBarVisible", "mnuShowLinkBar"}};
    QList<QPair<QAction *, QAction *>> pairs;
    for (const auto &pop : pops) {
        if (pop.name[0] == '\0') {
            m_Tools->mnuTBarPop->addSeparator();
            continue;
        }
        QAction *command = FindCommand(QString::fromLatin1(pop.command));
        // A command that is not found is skipped silently. The popup can then lack that entry
        // while its separators remain.
        if (!command) continue;
        QAction *item = m_Tools->mnuTBarPop->addAction(command->text());
        item->setObjectName(QString::fromLatin1(pop.name));
        item->setCheckable(command->isCheckable());
        // The item triggers the existing command rather than copying its handler, so the command
        // keeps its own state and behaviour.
        connect(item, &QAction::triggered, command, [command] { command->trigger(); });
        pairs.append(qMakePair(item, command));
    }
    // pairs is captured by value. Each time the popup opens, SyncViewChecks updates the commands
    // first, and then every item copies its command's checked and enabled state.
    connect(m_Tools->mnuTBarPop, &QMenu::aboutToShow, this, [this, pairs] {
        SyncViewChecks();
        for (const auto &[item, command] : pairs) {
            item->setChecked(command->isChecked());
            item->setEnabled(command->isEnabled());
        }
    });
    // All five bands share one popup, which opens at the click point mapped to screen coordinates.
    for (QToolBar *band :
         {static_cast<QToolBar *>(bandAddress), static_cast<QToolBar *>(ToolBar), static_cast<QToolBar *>(tBarDrive),
          static_cast<QToolBar *>(tBarCustom), static_cast<QToolBar *>(tBarLink)}) {
        band->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(band, &QWidget::customContextMenuRequested, this,
                [this, band](const QPoint &at) { m_Tools->mnuTBarPop->popup(band->mapToGlobal(at)); });
    }

    // The side pane's button bar.
    m_Tools->mnuPopTreeTab = InstallTreeBarMenu(
        tBarTree, {tBtnTree, tBtnFav, tBtnTab, tBtnHist, tBtnClose, tBtnFCA, tBtnFilter, tBtnViewPain});
    // The bar commands' enabled states follow the bars now built, also for
    // their keys while the menu is closed.
    SyncViewChecks();
}

// m_Tools is null until CreateTools has run, and in that case this does nothing.
void TMainForm::ReloadTools()
{
    if (!m_Tools) return;
    // Reloading the tool list replaces commands, so the key bindings must be applied again
    // afterwards.
    m_Tools->Tools->ReloadTools();
    // Tool items are commands: their key bindings apply again.
    ApplyShortCuts();
}

// Reapplies the launcher options and the custom bar's image directory. The custom bar itself is
// not rebuilt here; RebuildCustomToolBar does that.
void TMainForm::ApplyToolOptions()
{
    if (!m_Tools) return;
    m_Tools->Launcher->SetOptions(m_TypeIni.LaunchDir, m_TypeIni.LaunchVisible);
    m_Tools->Launcher->ApplyOptions();
    m_Tools->CustomBar->SetImageDir(m_TypeIni.CustomImgDir);
    if (m_TypeIni.ChangeIcon) TCustomToolBar::LoadToolBarIcons(ToolBar, m_TypeIni.IconDir, this);
}

void TMainForm::RebuildCustomToolBar()
{
    if (!m_Tools) return;
    // Clearing always comes first, so turning the option off leaves the bar empty. After that,
    // visibility and the view checks are updated.
    m_Tools->CustomBar->ClearCustomToolBar();
    if (m_TypeIni.CustomToolBar) m_Tools->CustomBar->BuildCustomToolBar();
    ShowCustomToolBar();
    SyncViewChecks();
}

void TMainForm::mnuSettingToolBarClick()
{
    // The dialog receives the menu bar, the toolbar file under the base directory and the current
    // enabled flag.
    TfrmTBarCustom dialog(menuBar(), m_sBaseDir + QLatin1String(kToolBarFile), m_TypeIni.CustomToolBar, this);
    // A cancelled dialog leaves both the flag and the bar unchanged.
    if (dialog.exec() != QDialog::Accepted) return;
    m_TypeIni.CustomToolBar = dialog.CustomToolBar();
    RebuildCustomToolBar();
}

void TMainForm::ShutdownTools()
{
    if (!m_Tools) return;
    m_Tools->Launcher->Shutdown();
    // Tools are saved only when modified. A failed save records the Tools file path in
    // m_saveFailures instead of reporting it here.
    if (m_Tools->Tools->Modified() && !m_Tools->Tools->SaveTools())
        m_saveFailures.append(m_sBaseDir + QLatin1String(kToolsFile));
}
