#pragma once
// The main window: owns every control, list and menu of the program, builds
// them in a fixed order, fills them from the files in the base folder, and
// writes everything back when it closes. Its caption is "Brellin" for its
// whole life; the folder being shown goes into the application title only.
//
// The implementation is split by subsystem: MainFrm.cpp (creation, first
// show, controls, pane and bar commands), MainFrmLayout.cpp (layout keys),
// MainFrmClose.cpp (close query and shutdown), MainFrmOptions.cpp (settings),
// MainFrmTabs.cpp (tab set, tab strip, histories, tab logs),
// MainFrmKeys.cpp (key bindings and mouse gestures), MainFrmTree.cpp (the
// folder tree in the side pane), MainFrmBrowse.cpp (file list, address box,
// status bar, folder monitor).
//
// User-interface thread only.

#include "base/TypeIni.h"
#include "shell/ItemID.h"
#include "util/RecordListX.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <array>
#include <functional>

class QAction;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class TCoolBand;
class TRecordList;
class TTabControlEx;
class TTabDropRules;
class TTabSet;
struct TItemID;
class TDirMonitor;
class TFavorites;
class TShellFileItem;
class TShellListViewEx;
class TShellStatusBar;
struct TShellListDrawState;
class TMainMenu;
class TMemIniFile;
class TNavigator;
class TTabController;
class TShellTreeNode;
class TShellTreeViewEx;
class TTTKMouseGestures;
struct TToolHost;
struct TToolSet;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // baseFolder: where every file of the program lives (see BaseFolder.h);
    // args: the command-line paths to open when the window is first shown.
    TMainForm(const QString &baseFolder, const QStringList &args, QWidget *parent = nullptr);
    ~TMainForm() override;

    // ----- Controls (owned by the window) -----
    QComboBox *cmbDrive = nullptr;    // address box
    TCoolBand *bandAddress = nullptr; // band 0: the address box's band
    TCoolBand *ToolBar = nullptr;     // band 1: standard toolbar
    TCoolBand *tBarDrive = nullptr;   // band 2: drive bar
    TCoolBand *tBarCustom = nullptr;  // band 3: custom toolbar
    TCoolBand *tBarLink = nullptr;    // band 4: link bar
    QToolBar *tBarTree = nullptr;     // side pane's vertical button bar
    QAction *tBtnTree = nullptr;      // page buttons of tBarTree, one per page
    QAction *tBtnFav = nullptr;
    QAction *tBtnTab = nullptr;
    QAction *tBtnHist = nullptr;
    QAction *tBtnClose = nullptr;
    QAction *tBtnFCA = nullptr;
    QAction *tBtnFilter = nullptr;
    QAction *tBtnViewPain = nullptr;             // shows or hides the whole side pane
    QStackedWidget *TabTree = nullptr;           // side pane, pages by TPanePage
    TShellTreeViewEx *ShellTreeViewEx = nullptr; // folder tree, on the pane's tree page
    QSplitter *Splitter1 = nullptr;              // side pane | file list
    TShellListViewEx *ShellListViewEx = nullptr; // file list
    QToolBar *cBarTab = nullptr;                 // the tab strip's band container
    TTabControlEx *TabControlEx = nullptr;       // tab strip
    TShellStatusBar *ShellStatusBar = nullptr;
    TDirMonitor *DirMonitor = nullptr; // refreshes the folder shown (armed at first show)
    QMenu *ViewPopup = nullptr;        // the file list's background menu
    // Check items of the pane lists' pop-up menus whose state the layout
    // writer keeps ("Menu" section); their subsystems put them into menus.
    QAction *mnuFavTreeDbl = nullptr;
    QAction *mnulstCloseDbl = nullptr;
    QAction *mnulstHistDbl = nullptr;

    enum TPanePage { ppTree, ppFav, ppTab, ppHist, ppClose, ppFCA, ppFilter, PanePageCount };
    // The page widget; its subsystem puts its control into the page's layout
    // and deletes the placeholder label (objectName "placeholder").
    QWidget *PanePage(int page) const;
    QAction *PaneButton(int page) const;

    static constexpr int BandCount = 5; // band IDs 0..4 = creation order

    // ----- Commands -----
    TMainMenu *MainMenu() const { return m_mainMenu; }
    // The main-menu item (or sub-menu) of that name; nullptr when none.
    QAction *FindCommand(const QString &name) const;

    // ----- Window state -----
    const QString &BaseDir() const { return m_sBaseDir; } // ends with "/"
    QString IniFileName() const;                          // the option file
    const QStringList &Arguments() const { return m_args; }

    QString m_sRootDir = QStringLiteral("/"); // used when a tab has no path
    bool m_bDestroy = false; // set when shutdown begins
    bool m_bCreate = false;  // set at the end of the first show
    QString m_sOpenDir;
    // Heights of controls that the pane subsystems own; kept here so the
    // layout keys survive until those controls apply them.
    int m_iFavTreeHeight = 144;
    int m_ilstCloseHeight = 168;
    int m_imemHistoryHeight = 30;
    // States of controls not built yet, read by LoadOptions and written by
    // the layout writer; the controls take them over when they arrive.
    bool m_bShowGridLines = false; // file list shows grid lines
    int m_iFCAMode = 0;            // FCA pane: 0 copy, 1 move

    // Application title: "<folder> - Brellin", or "Brellin" when no folder
    // is shown. The window caption itself never changes.
    void SetApplicationTitle(const QString &folder);
    QString ApplicationTitle() const { return m_sAppTitle; }

    // ----- Layout (MainFrmLayout.cpp) -----
    void ReadLayout(const QString &section);
    void ReadLayout(const TMemIniFile &ini, const QString &section);
    // False when the option file could not be written (it is then left as
    // it was).
    bool WriteLayout(const QString &section);
    void ReadBandLayout();

    // Band IDs by position, and each position's break flag and width, as
    // they are now.
    QList<int> BandOrder() const;
    bool BandBreak(int position) const;
    int BandWidth(int position) const;
    TCoolBand *Band(int id) const { return m_bands[id]; }
    // Whether the user wants the band shown; an empty band stays hidden.
    bool BandWanted(int id) const { return m_bandWanted[id]; }
    void SetBandWanted(int id, bool wanted);

    int SidePaneWidth() const;
    void SetSidePaneWidth(int width);
    bool IsSidePaneVisible() const;
    void SetSidePaneVisible(bool visible);
    // Shows page p; a click on the active page's button toggles the pane.
    void ShowPanePage(int page);

    bool ToolBarCaptions() const { return m_bToolBarCaptions; }
    bool ToolBarImages() const { return m_bToolBarImages; }
    bool CustomBarCaptions() const { return m_bCustomCaptions; }
    bool CustomBarImages() const { return m_bCustomImages; }
    void SetToolBarStyle(bool captions, bool images);
    void SetCustomBarStyle(bool captions, bool images);

    // The custom toolbar's and the link bar's showing steps at creation.
    void ShowCustomToolBar();
    void ShowLinkBar();

    // ----- Settings (MainFrmOptions.cpp, owned by the settings code) -----
    TTypeIni m_TypeIni; // the settings record, one for the whole run
    // Fills the record and the control states from the option file's text.
    void LoadOptions(const TMemIniFile &ini);
    bool SaveOptions();
    void ApplyOptions();
    // Receiver of the single-instance hand-over.
    void OpenHandedOverPath(const QString &path);

    // ----- Tabs and navigation (MainFrmTabs.cpp) -----
    // The navigation owner: the folder shown, back and forward, the folder
    // history (browse/Navigator.h). The tab controller decides the tab
    // commands (browse/TabController.h).
    TNavigator *Navigator() const { return m_Navigator; }
    TTabController *Tabs() const { return m_Tabs; }
    // The entry point for every feature that opens a folder (a path, "~/...",
    // or the display name of a folder without a path): in a tab of its own
    // (or the tab that has it already), or in the active tab, where the
    // ChangeOpenTab option may still give it a tab of its own.
    void OpenFolder(const QString &path, bool inNewTab);
    // The tab set: the tab path list; the strip, the pane and the menu follow it.
    TTabSet *TabSet() const { return m_TabSet; }
    QListWidget *lstTab = nullptr;   // "タブ" page: one entry per tab
    QListWidget *lstHist = nullptr;  // "フォルダ履歴" page
    QListWidget *lstClose = nullptr; // "閉じた履歴" page
    TRecordListX m_recTabColor;
    // The favorites the captions take titles from; the favorites code sets it.
    const TRecordList *m_pFavorites = nullptr;
    TFavorites *m_Favorites = nullptr; // favorites menu, tree and organizer (MainFrmFavorites.cpp)

    // Opens a folder in a tab (or activates its tab); empty = the root folder.
    void OpenTab(const QString &path);
    void OpenTabByIdList(const TItemID *idList);
    // Shows a tab path (or an address box text) in the active tab.
    void ShowFolder(const QString &path);
    void CloseTabAt(int index);
    void RefreshCurrentFolder();
    void SelectItemByCaption(const QString &name);
    void FocusItemByCaption(const QString &name);
    // Selects the list's entry of that caption (once listed) and starts
    // renaming it in place; the list only takes the focus when none matches.
    void SelectNewItemForRename(const QString &name);
    // The tab path of the folder shown (the navigator's).
    QString CurrentFolder() const;
    // Where pop-ups of keyboard commands open: the window's centre, 100
    // pixels above the middle, in screen coordinates.
    QPoint KeyPopupPoint() const;
    // Appends the entries of a list file as tabs; false when it is missing.
    bool AppendTabsFromFile(const QString &fileName);
    void ActivateTab(int index); // makes it active and shows it
    // How a new window is started; tests replace it. `placement` is the
    // frame geometry the new window takes ("x,y,width,height"), handed to
    // it in BRELLIN_WINDOW_GEOMETRY. Returns whether it started.
    std::function<bool(const QString &program, const QStringList &args, const QString &placement)> StartNewProcess;
    // Moves or copies files into a folder (the file-operations code sets it).
    std::function<void(const QStringList &paths, const QString &folder, bool move)> FileOperation;

    // ----- Key bindings and mouse gestures (MainFrmKeys.cpp) -----
    // Every command of the main menu tree (fixed and run-time items), depth
    // first.
    QList<QAction *> MenuCommands() const;
    // Applies a key-binding file to every command (unmentioned: unbound).
    void s_LoadShortCut(const QString &fileName);
    // Parks the binding of every command below `root` (the whole main menu
    // when null) in its Tag.
    void s_StoreShortCut(QAction *root = nullptr);
    // Unbinds every command while an edit box is typed into ...
    void s_SuspendShortCut();
    // ... and re-arms the parked bindings once typing has ended.
    void s_CheckShortCut();
    // Both run on every focus change of the application: focus entering a
    // widget named "cmbDrive", "cmbFind" or "lstFCADir" (or a child of one),
    // or an in-place editor inside any item view of the window, suspends;
    // focus anywhere else re-arms. New edit boxes only need those names.
    // The moments bindings are (re)applied: ShortCut.ini when the option is
    // on, then parking, then armed. The subsystems that add commands at run
    // time (favorites, tools, drives) call it after rebuilding them.
    void ApplyShortCuts();
    bool m_bIsShortCutOn = false; // bindings are armed
    // A command's binding as the user set it: the armed key, or the parked
    // one while bindings are suspended.
    int BoundShortCut(const QAction *command) const;

    TTTKMouseGestures *mgList = nullptr; // the gesture recognizer
    void MouseGestureLoad(const QString &fileName);
    void MouseGestureStart();
    // After the options: gestures on, off or reloaded as the option changed.
    void ApplyMouseGestureOption(bool wasOn);

    // ----- After the options dialog (MainFrmOptionDialog.cpp) -----
    // Filled by the subsystems that own them; unset hooks do nothing.
    std::function<void()> LauncherRefresh; // LaunchVisible or LaunchDir changed
    std::function<void()> ToolsReload;     // Tools.ini edited: tool list and menu
    std::function<void()> UserMenusReload; // a user-menu file was written
    // A middle-button release on the file list runs the command named by
    // ListViewMClick (installed once, from ApplyOptions).
    void InstallListMiddleClick();
    // ----- Tools, launcher, folder menus and bars (MainFrmTools.cpp) -----
    // The user tools, launcher, folder menus and bars (null until creation
    // has built them).
    TToolSet *Tools() const { return m_Tools; }
    // After the options dialog saved "Tools.ini": the tool menu is read
    // again and the key bindings re-applied (tools are commands).
    void ReloadTools();
    // The launcher's and the toolbar images' options (part of ApplyOptions):
    // the launcher is rebuilt when LaunchDir or LaunchVisible changed.
    void ApplyToolOptions();
    // The custom toolbar built again from "ToolBar.ini" (after its dialog).
    void RebuildCustomToolBar();

    // ----- Close query (MainFrmClose.cpp) -----
    // The question asked when the window closes during a copy or move.
    static QString FileJobsRunningText();

    // ----- Browsing (MainFrmBrowse.cpp) -----
    // The status panels after a refill and after a selection change.
    void UpdateListStatus();
    void UpdateSelStatus(qint64 selSize);

    // ----- Folder tree (MainFrmTree.cpp) -----
    // The tree's options of the settings record (hot tracking, auto expand,
    // change delay); part of ApplyOptions.
    void ApplyTreeOptions();
    void ShowTreePopup(TShellTreeNode *node, QPoint at);
    // Whether the node is drawn ghosted (cut to the clipboard).
    bool IsTreeNodeGhosted(const TShellTreeNode *node) const;

private Q_SLOTS:
    // Menu commands: the main menu connects them by name.
    void mnuSettingKeyClick();
    void mnuSettingOptionClick();
    void mnuFileAboutClick(); // MainFrmOptionDialog.cpp
    void mnuFileExitClick();
    void mnuSettingSaveClick();
    void mnuSettingLoadClick();
    void mnuShowTreeVisibleClick();
    void mnuShowHiddenClick();
    void mnuShowtBarTreeClick();
    void mnuShowToolBarAddressClick();
    void mnuShowToolBarMojiClick();
    void mnuShowToolBarImageClick();
    void mnuShowtBarCustomMojiClick();
    void mnuShowtBarCustomImageClick();
    void mnuShowDriveBarClick();
    void mnuShowLinkBarClick();
    void tBtnTreeClick();
    void tBtnFavClick();
    void tbtnTabClick();
    void tbtnHistClick();
    void tbtnCloseClick();
    void tbtnFCAClick();
    void tbtnFilterClick();
    void tbtnViewPainClick();
    void mnuShowGridClick();
    void mnuSortByNameClick();
    void mnuSortBySizeClick();
    void mnuSortByTypeClick();
    void mnuSortByDateClick();
    void mnuSortCheckClick();
    void mnuShowRefreshClick();
    void mnuListAdjustWidthClick();
    // ----- File commands (MainFrmFiles.cpp) -----
    void mnuFilePropertyClick();
    void mnuEditPasteClick();
    void mnuEditUndoClick();
    void mnuEditDeleteClick();
    void mnuHdnDeleteClick();
    void mnuHdnExecuteClick();
    void mnuFileCreateDirClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend struct TMainFormTestAccess; // tests/common/MainFormAccess.h
    // Window state of the tab strip and the tab commands.
    QDateTime m_timeStart;
    int m_iDragOverNum = -1;
    QPoint m_Pos;
    bool m_bDblClick = false;
    QStringList m_HandedOverPaths;
    TTabDropRules *m_TabPaneDrop = nullptr; // files dragged over lstTab
    QMenu *TabPopupMenu = nullptr;          // context menu of a tab
    QMenu *mnuTabEx = nullptr;              // menu of the band around the strip
    QStringList m_DirList;                  // folders of the tabs created at the first show
    void SetTabColour(const QString &path);
    void UpdateStripHeight();
    void ApplyTabOptions();
    // The point of the last mouse press over the strip (strip coordinates).
    int TabUnderMouseDown() const;
    // Runs a tab mouse action (ListMouseRUp/ListMouseMUp/ListDblClick values).
    void RunTabMouseAction(int action, const QPoint &pos, bool doubleClick);
    // Whether the tree and the list may close now.
    bool CanClose() const;
    // Drops the work that keeps the tree or the list busy (a listing stuck on
    // a dead mount); the close query offers it.
    void CancelBusyWork();
    void BuildControls();
    void CreateKeysAndGestures(); // MainFrmKeys.cpp, with the controls
    void StartKeysAndGestures();  // MainFrmKeys.cpp, at the end of creation
    void KeyFocusChanged(QWidget *old, QWidget *now);
    bool ShortCutEditBoxHasFocus() const;
    bool InPlaceEditActive() const;
    void mgListGestureStart(bool &cancel);
    void mgListGestureProgress(const QString &gesture, const QString &caption);
    void mgListGestureExec();
    void mgListGestureEnd();
    void BuildToolBar();
    void BuildPane();
    void BuildBrowse();
    void BuildViewPopup();
    void UpdateViewPopup();
    void ApplyFirstShowFonts();
    void mnuListGetFileListClick();
    void BrowseFirstShow();
    void SettleBeforeFirstPaint();
    void s_SortBy(int column);
    void s_RunStatusCommand(const QString &name);
    void s_ListExecute(TShellFileItem *item, bool &defaultAction);
    void s_ListDrawItem(int row, TShellListDrawState &state);
    void BuildTree();
    void BuildFavorites(); // MainFrmFavorites.cpp
    // File commands, the merged context menu, drags out of the tree and the
    // undo caption (MainFrmFiles.cpp).
    void BuildFiles();
    void s_DeleteCommand(bool toTrash);
    void s_UpdateFileActions();
    // What follows a command chosen in a tree folder's merged context menu.
    void s_TreePopupResult(int result, quint64 key, quint64 parentKey, bool wasSelected);
    class TShellPopupMenu *ShellPopupMenu1 = nullptr;
    void CreateTools();   // MainFrmTools.cpp, during creation
    void ShutdownTools(); // MainFrmTools.cpp, during shutdown
    TToolHost MakeToolHost();
    void mnuSettingToolBarClick();
    TToolSet *m_Tools = nullptr;
    void FormCreate();
    void FormShow();
    bool Shutdown(); // false: a step failed (the close goes ahead anyway)
    void SyncViewChecks();
    void UpdateBandVisibility(int id);
    void ApplyBandLayout(const TMemIniFile &ini, const QString &section);
    void ArrangeBands(const QList<int> &order);
    struct TBandArrangement
    {
        QList<int> order;   // band IDs by position
        QList<bool> breaks; // by position
        QList<int> widths;  // by position
    };
    TBandArrangement CurrentBands() const;
    void UpdateToolBarVisibility();
    void UpdateCustomBarVisibility();
    // MainFrmTabs.cpp
    void BuildNavigation();
    void BuildTabs();
    void BuildTabPanes();
    void BuildTabMenus();
    void ConnectTabCommands();
    void LoadTabLists();
    void ShowTabsAtStart();
    void SaveTabLists();
    void RefillHistoryPane();
    void RefillClosePane();
    void FillPathMenu(QMenu *menu, const QStringList &paths, const QString &prefix);
    void OpenLikeFavorite(const QString &path);
    void ShowTabSwitchPopup(const QPoint &globalPos);
    // "ドライブ選択メニュー表示": one item per drive, opened like a favorite.
    void ShowDrivePopup(const QPoint &globalPos);
    // "ドライブ移動(&D)": one item per drive; a pick shows the drive in the
    // active tab.
    void FillDriveChangeMenu(QMenu *menu);
    // "選択個所を新しいタブで開く(&N)": the tree's context folder, or the folder
    // of each selected list item, each in a tab.
    void OpenSelectionInTabs();
    void ShowFolderHierarchyMenu();
    void TabStripDropMenu(int index, const QStringList &paths, const QPoint &globalPos);
    // Opens the folder of a path in a tab (a shortcut's target; a file's
    // folder, with the file selected). False when it names no folder.
    bool OpenFolderShowingItem(const QString &path);
    // Files rested on a tab (strip or pane) for the hover delay.
    void TabHoverActivate(int index);
    // The TabDnD option to the strip and the pane.
    void s_SetTabDropMode();
    void UpdateBackForwardButtons();
    // What every view shows when the navigator changed the folder.
    void FolderChanged(PCItemIDList folder);
    void NewWindow();
    void PlaceFrame(const QRect &frame);
    void TakePlacementFromStarter();
    TNavigator *m_Navigator = nullptr;
    TTabController *m_Tabs = nullptr;
    TTabSet *m_TabSet = nullptr;
    // SelectItemByCaption/FocusItemByCaption wait for the listing.
    QString m_sPendingCaption;
    bool m_bPendingSelect = false;
    bool m_bPendingRename = false;
    void ApplyPendingCaption();

    QString m_sBaseDir;
    QStringList m_args;
    QString m_sAppTitle;
    TMainMenu *m_mainMenu = nullptr;
    QElapsedTimer m_startTimer;
    std::array<TCoolBand *, BandCount> m_bands{};
    std::array<bool, BandCount> m_bandWanted{};
    // Tracked band arrangement: band IDs by position and each band's break
    // flag; the geometry of the shown bands refines it once the user may
    // have dragged them.
    QList<int> m_bandOrder;
    std::array<bool, BandCount> m_bandBreak{};
    int m_iSplitterWidth = 256;
    bool m_bToolBarCaptions = true;
    bool m_bToolBarImages = true;
    bool m_bCustomCaptions = true;
    bool m_bCustomImages = true;
    bool m_bFirstShown = false;
    bool m_bCloseAllowed = false;
    QStringList m_saveFailures; // files that shutdown could not write

public:
    // The files that could not be written at shutdown (empty when all were).
    const QStringList &SaveFailures() const { return m_saveFailures; }
    // The message for a file that could not be written.
    static QString WriteFailedText(const QString &fileName);
};
