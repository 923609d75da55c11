#pragma once
// The user tools, the launcher, the folder menus and the bars of one main
// window, created together by the window's wiring.
//
// User-interface thread only.

class TUserTools;
class TLauncher;
class TFolderMenus;
class TDriveBar;
class TLinkBar;
class TCustomToolBar;
class QMenu;

struct TToolSet
{
    TUserTools *Tools = nullptr;
    TLauncher *Launcher = nullptr;
    TFolderMenus *FolderMenus = nullptr;
    TDriveBar *DriveBar = nullptr;
    TLinkBar *LinkBar = nullptr;
    TCustomToolBar *CustomBar = nullptr;
    QMenu *mnuTBarPop = nullptr; // pop-up of the bands
    QMenu *mnuPopTreeTab = nullptr;
};
