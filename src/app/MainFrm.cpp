// Creation, first show, the controls, and the commands of the side pane and
// the bars.

#include "app/MainFrm.h"
#include "app/FindAndCopy.h"
#include "util/IniFile.h"

#include "app/BaseFolder.h"
#include "app/CoolBand.h"
#include "app/MainMenu.h"
#include "app/StartWarmUp.h"
#include "custom/CommandSet.h"
#include "shell/ui/ShellActions.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellStatusBar.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/DebugTrace.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window caption and the suffix of the task bar title.
const char *const kAppName = "Brellin";

// Side-pane pages, by TPanePage index: caption, button name, icon.
struct TPaneDef
{
    // The caption is the page's title, its placeholder text and the text of its side-bar button.
    const char *caption;
    // pageName becomes the page widget's object name; buttonName becomes the side-bar action's.
    const char *pageName;
    const char *buttonName;
    // Theme icon names separated by "|"; fallback is the style icon used when none of them is
    // found.
    const char *icon;
    QStyle::StandardPixmap fallback;
};
// The entries must stay in the order of the button and click arrays in BuildPane and PaneButton,
// so that button i opens page i.
const TPaneDef kPanes[TMainForm::PanePageCount] = {
    {"ツリー", "tsTree", "tBtnTree", "folder", QStyle::SP_DirIcon},
    {"お気に入り", "tsFav", "tBtnFav", "user-bookmarks|bookmark-new", QStyle::SP_DirLinkIcon},
    {"タブ一覧", "tsTab", "tBtnTab", "view-list", QStyle::SP_FileDialogListView},
    {"フォルダ履歴", "tsHist", "tBtnHist", "document-open-recent", QStyle::SP_FileDialogDetailedView},
    {"閉じた履歴", "tsClose", "tBtnClose", "edit-undo", QStyle::SP_ArrowBack},
    {"FCA", "tsFCA", "tBtnFCA", "edit-copy", QStyle::SP_FileDialogNewFolder},
    {"フィルター", "tsFilter", "tBtnFilter", "edit-find", QStyle::SP_FileDialogContentsView},
};

// "user-bookmarks|bookmark-new" tries user-bookmarks, then bookmark-new, then the style's
// SP_DirLinkIcon.
QIcon ThemeIcon(const QWidget *w, const char *name, QStyle::StandardPixmap fallback)
{
    // Several theme names may be given, separated by "|": the first found wins.
    QIcon icon;
    for (const QString &n : QString::fromLatin1(name).split(QLatin1Char('|'))) {
        icon = QIcon::fromTheme(n);
        if (!icon.isNull()) break;
    }
    if (icon.isNull()) icon = w->style()->standardIcon(fallback);
    return icon;
}

// Buttons of the standard toolbar: button name, the command it runs, its
// caption on the bar, its icon.
struct TToolButtonDef
{
    // name becomes the tool button's object name; command is the object name of a menu action,
    // looked up through FindCommand.
    const char *name;
    const char *command;
    const char *caption;
    const char *icon;
    QStyle::StandardPixmap fallback;
};
// An entry with an empty name is a separator, and its other fields are not used; each command
// named must exist when BuildToolBar runs.
const TToolButtonDef kToolButtons[] = {
    {"UndoButton", "mnuHdnTabUndo", "戻る", "go-previous", QStyle::SP_ArrowBack},
    {"RedoButton", "mnuHdnTabRedo", "進む", "go-next", QStyle::SP_ArrowForward},
    {"UpButton", "mnuHdnUpDir", "上へ", "go-up", QStyle::SP_FileDialogToParent},
    {"", "", "", "", QStyle::SP_CustomBase},
    {"CutButton", "mnuEditCut", "切り取り", "edit-cut", QStyle::SP_DialogDiscardButton},
    {"CopyButton", "mnuEditCopy", "コピー", "edit-copy", QStyle::SP_FileIcon},
    {"PasteButton", "mnuEditPaste", "貼り付け", "edit-paste", QStyle::SP_DialogApplyButton},
    {"PropertyButton", "mnuFileProperty", "プロパティ", "document-properties", QStyle::SP_FileDialogInfoView},
    {"RefreshButton", "mnuShowRefresh", "更新", "view-refresh", QStyle::SP_BrowserReload},
    {"", "", "", "", QStyle::SP_CustomBase},
    {"CloseTabButton", "mnuTabClose", "閉じる", "window-close", QStyle::SP_DialogCloseButton},
    {"CloseAllButton", "mnuTabUnActiveClose", "他を閉じる", "edit-clear", QStyle::SP_DialogResetButton},
    {"NewTabButton", "mnuTabNew", "新規タブ", "tab-new", QStyle::SP_FileDialogNewFolder},
    {"", "", "", "", QStyle::SP_CustomBase},
    {"tbtnViewTree", "mnuShowTree", "ツリー", "folder", QStyle::SP_DirIcon},
    {"ToolButton3", "mnuShowFav", "お気に入り", "user-bookmarks|bookmark-new", QStyle::SP_DirLinkIcon},
};

} // namespace

// The base folder and the type record are set before BuildControls, and FormCreate reads the
// option file only after every control exists.
TMainForm::TMainForm(const QString &baseFolder, const QStringList &args, QWidget *parent)
    : QMainWindow(parent), m_args(args)
{
    m_startTimer.start();
    m_timeStart = QDateTime::currentDateTime();
    m_sBaseDir = baseFolder;
    // With the trailing '/', paths are built by plain joining: "/data" becomes "/data/", and the
    // template folder becomes "/data/template".
    if (!m_sBaseDir.endsWith(QLatin1Char('/'))) m_sBaseDir += QLatin1Char('/');

    m_TypeIni = DefaultTypeIni(m_sBaseDir);

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kAppName));
    m_sAppTitle = QString::fromLatin1(kAppName);

    // Set at start-up already when the icon theme is loaded in advance.
    if (!IconWarmUpBegun()) SetIconThemeFallback();

    BuildControls();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // Children losing the focus while they are destroyed must not reach
    // the half-destroyed window through the application's signals.
    disconnect(qApp, nullptr, this, nullptr);
}

// Fixed commands of the main menu first; if none matches, the menu bar's actions are searched.
// Null before the menu exists.
QAction *TMainForm::FindCommand(const QString &name) const
{
    if (!m_mainMenu) return nullptr;
    if (QAction *fixed = m_mainMenu->FindCommand(name)) return fixed;
    // Items built at run time (favorites, tools, drives, user menus).
    return FindCommandItem(m_mainMenu->MenuBar()->actions(), name);
}

QString TMainForm::IniFileName() const
{
    // For example, "/data/" + "brellin.ini".
    return m_sBaseDir + OptionFileName();
}

QWidget *TMainForm::PanePage(int page) const
{
    // An out-of-range page gives null without asking the stack.
    return (page >= 0 && page < PanePageCount) ? TabTree->widget(page) : nullptr;
}

QAction *TMainForm::PaneButton(int page) const
{
    const std::array<QAction *, PanePageCount> buttons = {tBtnTree,  tBtnFav, tBtnTab,   tBtnHist,
                                                          tBtnClose, tBtnFCA, tBtnFilter};
    // The same page order as kPanes; null when out of range.
    return (page >= 0 && page < PanePageCount) ? buttons[page] : nullptr;
}

void TMainForm::SetApplicationTitle(const QString &folder)
{
    // An empty folder gives just "Brellin"; "/home" gives "/home - Brellin".
    m_sAppTitle =
        folder.isEmpty() ? QString::fromLatin1(kAppName) : folder + QLatin1String(" - ") + QLatin1String(kAppName);
    // The task bar entry of desktops that use it; the caption stays "Brellin"
    // so that the running window can always be recognised.
    setWindowIconText(m_sAppTitle);
}

// ---------------------------------------------------------------------------
// Controls

void TMainForm::BuildControls()
{
    resize(800, 600);
    setIconSize(QSize(16, 16));
    BuildNavigation(); // the parts every view connects to

    // The menu must exist before the bands, because BuildToolBar finds its commands through it.
    m_mainMenu = new TMainMenu(this, this);
    // The view menus set their check marks from the live state each time they open.
    connect(m_mainMenu->FindMenu(QStringLiteral("mnuShow")), &QMenu::aboutToShow, this, &TMainForm::SyncViewChecks);
    connect(m_mainMenu->FindMenu(QStringLiteral("mnuShowToolBar")), &QMenu::aboutToShow, this,
            &TMainForm::SyncViewChecks);

    // The three double-click switches share one caption and differ only in their object names.
    auto makeCheck = [this](QAction *&action, const char *name) {
        action = new QAction(QStringLiteral("標準動作の切り替え(&S)"), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
    };
    makeCheck(mnuFavTreeDbl, "mnuFavTreeDbl");
    makeCheck(mnulstCloseDbl, "mnulstCloseDbl");
    makeCheck(mnulstHistDbl, "mnulstHistDbl");

    // The band container: five bands in the top tool bar area, IDs in
    // creation order.
    cmbDrive = new QComboBox(this);
    cmbDrive->setObjectName(QStringLiteral("cmbDrive"));
    // Editable, so an address can be typed, while typing never adds an entry.
    cmbDrive->setEditable(true);
    cmbDrive->setInsertPolicy(QComboBox::NoInsert);
    cmbDrive->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cmbDrive->setMinimumContentsLength(20);

    // IDs equal the bands' positions in m_bands, which UpdateBandVisibility relies on to look a
    // band up by ID.
    bandAddress = new TCoolBand(0, QStringLiteral("bandAddress"), this);
    bandAddress->setWindowTitle(QStringLiteral("アドレス"));
    bandAddress->addWidget(cmbDrive);
    ToolBar = new TCoolBand(1, QStringLiteral("ToolBar"), this);
    ToolBar->setWindowTitle(QStringLiteral("ツールバー"));
    tBarDrive = new TCoolBand(2, QStringLiteral("tBarDrive"), this);
    tBarDrive->setWindowTitle(QStringLiteral("ドライブバー"));
    tBarDrive->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tBarCustom = new TCoolBand(3, QStringLiteral("tBarCustom"), this);
    tBarCustom->setWindowTitle(QStringLiteral("カスタムツールバー"));
    tBarLink = new TCoolBand(4, QStringLiteral("tBarLink"), this);
    tBarLink->setWindowTitle(QStringLiteral("リンクバー"));
    tBarLink->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_bands = {bandAddress, ToolBar, tBarDrive, tBarCustom, tBarLink};
    // Each band starts wanted, in creation order, on a row of its own, with a preferred width of
    // 765.
    for (TCoolBand *band : m_bands) {
        m_bandWanted[band->BandId()] = true;
        m_bandOrder.append(band->BandId());
        m_bandBreak[band->BandId()] = true;
        band->SetBandWidth(765);
        // Bars filled and emptied at run time show only while they have
        // buttons.
        band->installEventFilter(this);
        // A break before each band puts every band on its own row, matching m_bandBreak.
        addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, band);
    }
    m_bandWanted[3] = false; // the custom toolbar's showing step decides
    WaitWarmUp();            // the toolbar's icons are the first looked up
    BuildToolBar();

    BuildPane();

    // Tab strip in its own band container, below the file list by default.
    cBarTab = new QToolBar(this);
    cBarTab->setObjectName(QStringLiteral("cBarTab"));
    cBarTab->setWindowTitle(QStringLiteral("タブ"));
    cBarTab->setMovable(false);
    cBarTab->setFloatable(false);
    cBarTab->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    // Starts in the bottom area; only the top and bottom areas are allowed.
    addToolBar(Qt::BottomToolBarArea, cBarTab);
    BuildTabs();

    setStatusBar(ShellStatusBar);

    // Hides whichever of the drive, custom and link bars has no button yet.
    UpdateBandVisibility(2);
    UpdateBandVisibility(3);
    UpdateBandVisibility(4);

    CreateKeysAndGestures();
}

void TMainForm::BuildToolBar()
{
    // Captions under icons, as SetToolBarStyle sets when both captions and images are on.
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const TToolButtonDef &def : kToolButtons) {
        if (def.name[0] == '\0') {
            ToolBar->addSeparator();
            continue;
        }
        QAction *command = FindCommand(QString::fromLatin1(def.command));
        // Every command named in kToolButtons must already be in the menu.
        Q_ASSERT(command);
        // The icon text is the short caption on the bar; the menu text stays as it is.
        command->setIconText(QString::fromUtf8(def.caption));
        // An icon the command already has is kept.
        if (command->icon().isNull()) command->setIcon(ThemeIcon(this, def.icon, def.fallback));
        ToolBar->addAction(command);
        // The created button takes the table's name, so it can be found by its object name.
        if (QWidget *button = ToolBar->widgetForAction(command)) button->setObjectName(QString::fromLatin1(def.name));
    }
}

void TMainForm::BuildPane()
{
    // Side pane: a page control without page tabs; the button bar on its
    // left chooses the page.
    TabTree = new QStackedWidget(this);
    TabTree->setObjectName(QStringLiteral("TabTree"));
    TabTree->setMinimumWidth(1); // a pane of width 1 is allowed
    for (int i = 0; i < PanePageCount; ++i) {
        auto *page = new QWidget(TabTree);
        page->setObjectName(QString::fromLatin1(kPanes[i].pageName));
        page->setWindowTitle(QString::fromUtf8(kPanes[i].caption));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Every page starts with a placeholder label that shows its caption in the placeholder
        // colour.
        auto *placeholder = new QLabel(QString::fromUtf8(kPanes[i].caption), page);
        placeholder->setObjectName(QStringLiteral("placeholder"));
        placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        placeholder->setMargin(6);
        placeholder->setAutoFillBackground(true);
        placeholder->setBackgroundRole(QPalette::Base);
        placeholder->setFrameShape(QFrame::StyledPanel);
        QPalette palette = placeholder->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        placeholder->setPalette(palette);
        // Ignored in both directions, so the placeholder never sets the pane's size.
        placeholder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(placeholder);
        TabTree->addWidget(page);
    }

    tBarTree = new QToolBar(this);
    tBarTree->setObjectName(QStringLiteral("tBarTree"));
    tBarTree->setWindowTitle(QStringLiteral("ツリータブバー"));
    tBarTree->setOrientation(Qt::Vertical);
    tBarTree->setMovable(false);
    tBarTree->setFloatable(false);
    tBarTree->setAllowedAreas(Qt::LeftToolBarArea);
    tBarTree->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Exclusive: checking one page button unchecks the others.
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    // Both arrays must list the pages in kPanes order.
    const std::array<QAction **, PanePageCount> buttons = {&tBtnTree,  &tBtnFav, &tBtnTab,   &tBtnHist,
                                                           &tBtnClose, &tBtnFCA, &tBtnFilter};
    const std::array<void (TMainForm::*)(), PanePageCount> clicks = {
        &TMainForm::tBtnTreeClick,  &TMainForm::tBtnFavClick, &TMainForm::tbtnTabClick,   &TMainForm::tbtnHistClick,
        &TMainForm::tbtnCloseClick, &TMainForm::tbtnFCAClick, &TMainForm::tbtnFilterClick};
    for (int i = 0; i < PanePageCount; ++i) {
        QAction *button = new QAction(ThemeIcon(this, kPanes[i].icon, kPanes[i].fallback),
                                      QString::fromUtf8(kPanes[i].caption), this);
        button->setObjectName(QString::fromLatin1(kPanes[i].buttonName));
        button->setCheckable(true);
        group->addAction(button);
        connect(button, &QAction::triggered, this, clicks[i]);
        tBarTree->addAction(button);
        *buttons[i] = button;
    }
    // The tree button starts checked; FormCreate later checks the page chosen in the options.
    tBtnTree->setChecked(true);
    // Outside the group and not checkable: a plain toggle of the pane.
    tBtnViewPain = new QAction(ThemeIcon(this, "view-dual|view-fullscreen", QStyle::SP_TitleBarMaxButton),
                               QStringLiteral("ツリー部の表示"), this);
    tBtnViewPain->setObjectName(QStringLiteral("tBtnViewPain"));
    connect(tBtnViewPain, &QAction::triggered, this, &TMainForm::tbtnViewPainClick);
    tBarTree->addAction(tBtnViewPain);
    addToolBar(Qt::LeftToolBarArea, tBarTree);

    // The file list must exist before the splitter, which takes it as its second widget.
    BuildBrowse();
    BuildTree();
    BuildFiles();

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Neither side can be dragged down to nothing.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(TabTree);
    Splitter1->addWidget(ShellListViewEx);
    // Only the file list stretches when the window is resized; the pane keeps its width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // The first split of the 800-pixel width: a pane 200 wide leaves 600 for the list.
    Splitter1->setSizes({m_iSplitterWidth, 800 - m_iSplitterWidth});
    setCentralWidget(Splitter1);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only bands with ID 2 and up (drive, custom, link) react; the update is queued, so it runs
    // once this event has been handled.
    if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) {
        for (TCoolBand *band : m_bands) {
            if (band == watched && band->BandId() >= 2) {
                // After the action list has changed.
                const int id = band->BandId();
                QMetaObject::invokeMethod(
                    this, [this, id] { UpdateBandVisibility(id); }, Qt::QueuedConnection);
            }
        }
    }
    // The base result is returned, so no event is swallowed here.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::UpdateBandVisibility(int id)
{
    // IDs must be 0..BandCount-1 here; SetBandWanted checks the range before calling.
    TCoolBand *band = m_bands[id];
    bool show = m_bandWanted[id];
    if (id >= 2 && band->actions().isEmpty()) show = false; // drive, custom and link bars: nothing to show yet
    // The toolbar shows only while it draws captions or images.
    if (id == 1) show = show && (m_bToolBarCaptions || m_bToolBarImages);
    if (id == 3) show = show && (m_bCustomCaptions || m_bCustomImages);
    // Equal values mean the band's state differs from the one wanted (show true while hidden, or
    // the reverse); otherwise the widget is left alone.
    if (show == band->isHidden()) {
        band->setVisible(show);
        // Before the first show the layout is settled once, when the window
        // is about to appear.
        if (isVisible()) layout()->activate();
    }
}

void TMainForm::SetBandWanted(int id, bool wanted)
{
    // An out-of-range ID is ignored.
    if (id < 0 || id >= BandCount) return;
    m_bandWanted[id] = wanted;
    UpdateBandVisibility(id);
}

// ---------------------------------------------------------------------------
// Creation

void TMainForm::FormCreate()
{
    // Basic state.
    m_bDestroy = false;
    m_iDragOverNum = -1;
    m_sRootDir = QStringLiteral("/");

    // The option file is read once for both.
    const TMemIniFile ini(IniFileName());
    ReadLayout(ini, QStringLiteral("Form"));
    LoadOptions(ini);
    LoadTabLists(); // the tab colours before the options reach the strip
    ApplyOptions();

    // The custom toolbar's icon folder and the template folder of new files.
    if (!m_TypeIni.CustomImgDir.isEmpty()) QDir().mkpath(m_TypeIni.CustomImgDir);
    // mkpath also succeeds on an existing folder, so this runs on every start.
    QDir().mkpath(m_sBaseDir + QLatin1String("template"));

    // The side-pane page chosen in the options.
    const int page = std::clamp(m_TypeIni.PageActiveTab, 0, PanePageCount - 1);
    // Clamped first, so a value past the last page selects the last page and a negative one the
    // first.
    TabTree->setCurrentIndex(page);
    // Checked by hand, since setCurrentIndex does not touch the button group.
    PaneButton(page)->setChecked(true);

    BuildFavorites(); // before the tools: the link bar reads the favorites
    CreateTools();    // drive bar, tools, user menus, launcher, custom toolbar, link bar
    // Both run after CreateTools, so the bars already have their buttons when their visibility is
    // decided.
    ShowCustomToolBar();
    ShowLinkBar();
    InstallFindAndCopy(this);

    // Last: gestures and key bindings refer to every command, including
    // those built at run time above.
    StartKeysAndGestures();
}

void TMainForm::ShowCustomToolBar()
{
    // Hidden while it has no button or shows neither captions nor images.
    const bool show = !tBarCustom->actions().isEmpty() && (m_bCustomCaptions || m_bCustomImages);
    // The wanted flag follows the bar's contents and style, so this must run again after either
    // changes.
    m_bandWanted[3] = show;
    UpdateBandVisibility(3);
    if (show) ReadBandLayout();
}

void TMainForm::ShowLinkBar()
{
    // The record's copy of the link bar's visibility, which the layout read
    // before the options were loaded.
    m_TypeIni.bIsLinkBar = m_bandWanted[4];
    UpdateBandVisibility(4);
    // isVisibleTo rather than isVisible: before the first show the window is hidden, yet the bar
    // counts as shown inside it.
    if (tBarLink->isVisibleTo(this)) ReadBandLayout();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent also comes after a minimised window is restored; the flag runs FormShow only the
    // first time.
    if (!m_bFirstShown) {
        m_bFirstShown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    BrowseFirstShow();
    ShowTabsAtStart();
    ShellTreeViewEx->SetChangeDelay(m_TypeIni.TreeViewChangeDelay);
    ShellListViewEx->setFocus();
    // Creation counts as complete only after the first-show steps above.
    m_bCreate = true;
    SettleBeforeFirstPaint();
    const qint64 ms = m_startTimer.elapsed();
    // Time since construction as mm:ss:mmm: 83456 ms gives 01:23:456.
    DebugTrace(QStringLiteral("FormShow:End:%1:%2:%3")
                   .arg(ms / 60000, 2, 10, QLatin1Char('0'))
                   .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
                   .arg(ms % 1000, 3, 10, QLatin1Char('0')));
}

// ---------------------------------------------------------------------------
// Side pane and bars

bool TMainForm::IsSidePaneVisible() const
{
    // isHidden rather than isVisible, so the answer holds before the window is shown.
    return !TabTree->isHidden();
}

void TMainForm::SetSidePaneVisible(bool visible)
{
    if (visible == IsSidePaneVisible()) return;
    // The width is saved while the pane still has a size, and restored after showing.
    if (!visible) m_iSplitterWidth = SidePaneWidth();
    TabTree->setVisible(visible);
    if (visible) SetSidePaneWidth(m_iSplitterWidth);
    SyncViewChecks();
}

int TMainForm::SidePaneWidth() const
{
    // The live width only while both the pane and the window are shown; otherwise the remembered
    // one.
    if (TabTree->isVisibleTo(this) && isVisible()) return TabTree->width();
    return m_iSplitterWidth;
}

void TMainForm::SetSidePaneWidth(int width)
{
    // At least 1, and the file list gets the rest of the current total: 250 of 800 gives {250,
    // 550}, and 0 becomes 1. With no sizes yet the total is the splitter's width, but at least one
    // more than the pane.
    m_iSplitterWidth = qMax(1, width);
    QList<int> sizes = Splitter1->sizes();
    int total = 0;
    for (int s : sizes) total += s;
    if (total <= 0) total = qMax(Splitter1->width(), m_iSplitterWidth + 1);
    Splitter1->setSizes({m_iSplitterWidth, qMax(0, total - m_iSplitterWidth)});
}

void TMainForm::ShowPanePage(int page)
{
    if (page < 0 || page >= PanePageCount) return;
    // The button of the page already shown toggles the pane; another page shows the pane and
    // switches to that page.
    if (TabTree->currentIndex() == page) {
        SetSidePaneVisible(!IsSidePaneVisible());
    } else {
        SetSidePaneVisible(true);
        TabTree->setCurrentIndex(page);
    }
    // Keeps the group in step with the current page, also when this is called from code rather
    // than from a button.
    PaneButton(TabTree->currentIndex())->setChecked(true);
}

void TMainForm::tBtnTreeClick()
{
    ShowPanePage(ppTree);
}
void TMainForm::tBtnFavClick()
{
    ShowPanePage(ppFav);
}
void TMainForm::tbtnTabClick()
{
    ShowPanePage(ppTab);
}
void TMainForm::tbtnHistClick()
{
    ShowPanePage(ppHist);
}
void TMainForm::tbtnCloseClick()
{
    ShowPanePage(ppClose);
}
void TMainForm::tbtnFCAClick()
{
    ShowPanePage(ppFCA);
}
void TMainForm::tbtnFilterClick()
{
    ShowPanePage(ppFilter);
}

void TMainForm::tbtnViewPainClick()
{
    SetSidePaneVisible(!IsSidePaneVisible());
}

void TMainForm::mnuShowTreeVisibleClick()
{
    SetSidePaneVisible(!IsSidePaneVisible());
}

void TMainForm::mnuShowtBarTreeClick()
{
    // Shows the bar when it was hidden, and hides it otherwise.
    tBarTree->setVisible(tBarTree->isHidden());
    // A bar without any visible button would vanish; give it the tree button.
    if (!tBarTree->isHidden()) {
        bool any = false;
        for (QAction *a : tBarTree->actions()) any = any || a->isVisible();
        if (!any) tBtnTree->setVisible(true);
    }
    SyncViewChecks();
}

void TMainForm::SetToolBarStyle(bool captions, bool images)
{
    m_bToolBarCaptions = captions;
    m_bToolBarImages = images;
    // Both: text under icons; captions only: text only; images only or neither: icons only, and
    // with neither UpdateBandVisibility hides the band.
    ToolBar->setToolButtonStyle(captions ? (images ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly)
                                         : Qt::ToolButtonIconOnly);
    UpdateBandVisibility(1);
}

void TMainForm::SetCustomBarStyle(bool captions, bool images)
{
    m_bCustomCaptions = captions;
    m_bCustomImages = images;
    // The same choice as the toolbar, except that with both the text stands beside the icons.
    tBarCustom->setToolButtonStyle(captions ? (images ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly)
                                            : Qt::ToolButtonIconOnly);
    UpdateBandVisibility(3);
}

void TMainForm::mnuShowToolBarAddressClick()
{
    // The address band is toggled through SetBandWanted, which checks the ID and updates the band.
    SetBandWanted(0, !m_bandWanted[0]);
    SyncViewChecks();
}

void TMainForm::mnuShowToolBarMojiClick()
{
    SetToolBarStyle(!m_bToolBarCaptions, m_bToolBarImages);
    // Either toggle also marks the toolbar wanted, so it comes back whenever captions or images
    // are on again.
    m_bandWanted[1] = true;
    UpdateBandVisibility(1);
    SyncViewChecks();
}

void TMainForm::mnuShowToolBarImageClick()
{
    SetToolBarStyle(m_bToolBarCaptions, !m_bToolBarImages);
    m_bandWanted[1] = true;
    UpdateBandVisibility(1);
    SyncViewChecks();
}

void TMainForm::mnuShowtBarCustomMojiClick()
{
    SetCustomBarStyle(!m_bCustomCaptions, m_bCustomImages);
    // Unlike the toolbar, the custom bar's wanted flag is worked out again from its contents and
    // style.
    ShowCustomToolBar();
    SyncViewChecks();
}

void TMainForm::mnuShowtBarCustomImageClick()
{
    SetCustomBarStyle(m_bCustomCaptions, !m_bCustomImages);
    ShowCustomToolBar();
    SyncViewChecks();
}

void TMainForm::mnuShowDriveBarClick()
{
    // The drive bar still shows only while it has buttons.
    SetBandWanted(2, !m_bandWanted[2]);
    SyncViewChecks();
}

void TMainForm::mnuShowLinkBarClick()
{
    SetBandWanted(4, !m_bandWanted[4]);
    // Keeps the record's link-bar flag in step, as ShowLinkBar does at start.
    m_TypeIni.bIsLinkBar = m_bandWanted[4];
    SyncViewChecks();
}

void TMainForm::SyncViewChecks()
{
    // Runs before the view menus open and after each toggle, setting every check from the live
    // state; a command that is not found is skipped.
    auto check = [this](const char *name, bool on) {
        if (QAction *a = FindCommand(QString::fromLatin1(name))) a->setChecked(on);
    };
    check("mnuShowTreeVisible", IsSidePaneVisible());
    check("mnuShowHidden", ShellTreeViewEx->IncludeHidden());
    check("mnuShowtBarTree", !tBarTree->isHidden());
    check("mnuShowToolBarAddress", m_bandWanted[0]);
    check("mnuShowToolBarMoji", m_bToolBarCaptions);
    check("mnuShowToolBarImage", m_bToolBarImages);
    check("mnuShowtBarCustomMoji", m_bCustomCaptions);
    check("mnuShowtBarCustomImage", m_bCustomImages);
    check("mnuShowDriveBar", m_bandWanted[2]);
    check("mnuShowLinkBar", m_bandWanted[4]);
    check("mnuShowGrid", m_bShowGridLines);
    // The sort and view items need the file list and are skipped until it exists.
    if (ShellListViewEx) {
        const TShellFileList *list = ShellListViewEx->FileList();
        check("mnuSortByName", list->SortType() == hcName);
        check("mnuSortBySize", list->SortType() == hcSize);
        check("mnuSortByType", list->SortType() == hcType);
        check("mnuSortByDate", list->SortType() == hcLastWrite);
        check("mnuSortCheck", list->SortDirection(list->SortType()) >= 1);
        // The four view-style actions each update their own check.
        for (const char *name : {"LargeIcon1", "IconSmall1", "ListIcon1", "ReportIcon1"})
            if (auto *a = qobject_cast<TShellActionBase *>(m_mainMenu->FindAction(QString::fromLatin1(name))))
                a->Update();
    }
    // The custom toolbar's view items act only on a bar in use that has buttons.
    const bool custom = m_TypeIni.CustomToolBar && !tBarCustom->actions().isEmpty();
    // Unlike the checks above, these two lookups are not tested for null, so both commands must
    // exist in the menu.
    FindCommand(QStringLiteral("mnuShowtBarCustomMoji"))->setEnabled(custom);
    FindCommand(QStringLiteral("mnuShowtBarCustomImage"))->setEnabled(custom);
}
