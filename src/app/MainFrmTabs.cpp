// Tabs and navigation: the tab set and its views (strip, "タブ" pane,
// "タブ移動(&W)" menu), the tab commands, the histories and their panes, the
// tab logs and list files, the hand-over receiver and the New Window command.

#include "app/MainFrm.h"

#include "app/CoolBand.h"
#include "app/MainMenu.h"
#include "base/MsgBox.h"
#include "browse/Navigator.h"
#include "browse/TabController.h"
#include "dnd/FileDropTarget.h"
#include "shell/DirMonitor.h"
#include "shell/ItemID.h"
#include "shell/ShellFileItem.h"
#include "shell/ShellFileList.h"
#include "shell/Volumes.h"
#include "shell/ui/FolderMenu.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "tabs/TabCaption.h"
#include "tabs/TabLists.h"
#include "tabs/TabSet.h"
#include "tabs/TabStrip.h"
#include "tabs/frmSetTabColor.h"
#include "util/DebugTrace.h"
#include "util/PathText.h"
#include "util/uSub.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <climits>
#include <cmath>

namespace {

// Calls `filter` for the events of one object (all objects for the
// application, with the receiver); the owner frees it.
class TEventHook : public QObject
{
public:
    // The hook's parent is the owner when one is given, otherwise the watched object, so by
    // default it is freed together with what it watches. Passing qApp as the target lets the
    // filter see every object's events in the application; the receiver then arrives as the first
    // argument of the filter.
    TEventHook(QObject *target, std::function<bool(QObject *, QEvent *)> filter, QObject *owner = nullptr)
        : QObject(owner ? owner : target), FFilter(std::move(filter))
    {
        target->installEventFilter(this);
    }
    // Whatever the filter returns is passed straight back to Qt: true swallows the event, false
    // lets it go on to its receiver.
    bool eventFilter(QObject *watched, QEvent *event) override { return FFilter(watched, event); }

private:
    // Called once for each event of the watched object, with the actual receiver and the event.
    std::function<bool(QObject *, QEvent *)> FFilter;
};

// Builds a pane page's content as a header label above a single-selection list and returns the
// list; the page owns both. The page must already have a layout, since both widgets are added to
// it without a check.
QListWidget *MakePaneList(QWidget *page, const char *name, const char *header)
{
    // Any "placeholder" label is removed first so that the page shows only the header and the
    // list; a page without one is left as it is.
    if (QLabel *placeholder = page->findChild<QLabel *>(QStringLiteral("placeholder"))) delete placeholder;
    auto *label = new QLabel(QString::fromUtf8(header), page);
    label->setMargin(3);
    auto *list = new QListWidget(page);
    list->setObjectName(QString::fromLatin1(name));
    list->setAccessibleName(QString::fromUtf8(header));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list emits customContextMenuRequested instead of showing a default menu; BuildTabPanes
    // connects each list's own popup to it.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setUniformItemSizes(true);
    label->setBuddy(list);
    page->layout()->addWidget(label);
    page->layout()->addWidget(list);
    return list;
}

// Adds a named action that calls `run` when triggered. The connection's context is the menu, so
// the handler is dropped with the menu. The object name is how other code finds the item later, as
// ApplyTabOptions does for "mnuTabExCopy" and "mnuTabPopCopyTab".
QAction *AddItem(QMenu *menu, const char *name, const char *caption, std::function<void()> run)
{
    QAction *action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] { run(); });
    return action;
}

void SetClipboardText(const QString &text)
{
    QApplication::clipboard()->setText(text);
}

// A menu item for a path: caption, tool tip and status tip are the path.
QAction *AddPathItem(QMenu *menu, const QString &path)
{
    QAction *item = menu->addAction(path);
    item->setToolTip(path);
    item->setStatusTip(path);
    return item;
}

// Parent of an absolute slash path, or empty when there is none. Examples: "/home/a" gives
// "/home"; "/home" has its last slash at 0 and gives "/"; "/" and any path not starting with "/"
// give an empty string, which callers treat as having no parent in the file system.
QString ParentFolder(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String("/") || !path.startsWith(QLatin1Char('/'))) return QString();
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    return cut <= 0 ? QStringLiteral("/") : path.left(cut);
}

} // namespace

// ---------------------------------------------------------------------------
// Building

void TMainForm::BuildNavigation()
{
    // The order matters: the navigator is built on the tab set, and the controller needs both the
    // tab set and the navigator.
    m_TabSet = new TTabSet(this);
    m_TabSet->setObjectName(QStringLiteral("TabSet"));
    m_Navigator = new TNavigator(m_TypeIni, m_TabSet, this);
    m_Tabs = new TTabController(m_TabSet, m_Navigator, m_TypeIni, m_sRootDir, this);
    // The navigator's notifications drive the window: a folder change, the back and forward state,
    // the history pane and, through the controller, the closed-tabs pane and the strip height.
    connect(m_Navigator, &TNavigator::folderChanged, this, [this](PCItemIDList folder) { FolderChanged(folder); });
    connect(m_Navigator, &TNavigator::backForwardChanged, this, &TMainForm::UpdateBackForwardButtons);
    connect(m_Navigator, &TNavigator::folderHistoryChanged, this, &TMainForm::RefillHistoryPane);
    connect(m_Tabs, &TTabController::closedTabsChanged, this, &TMainForm::RefillClosePane);
    // A change in the number of tabs can change how many rows a multi-line strip needs, so the
    // height is recomputed.
    connect(m_Tabs, &TTabController::countChanged, this, &TMainForm::UpdateStripHeight);
}

void TMainForm::BuildTabs()
{
    // The strip is a view of m_TabSet and lives inside the cBarTab toolbar, so moving the toolbar
    // moves the strip.
    TabControlEx = new TTabControlEx(m_TabSet, cBarTab);
    cBarTab->addWidget(TabControlEx);
    // The toolbar's own context menu is suppressed; right clicks on the band are handled by the
    // strip's mouseUp and by the hook below, which both show mnuTabEx.
    cBarTab->setContextMenuPolicy(Qt::PreventContextMenu);
    // The strip asks for each tab's look when it draws. The active tab always uses the active
    // colours and styles; an inactive tab starts from the inactive colours, and TabColorFor may
    // replace them with the colours recorded for that tab's folder in m_recTabColor.
    TabControlEx->SetLookFunction([this](int i) {
        TTabLook look;
        const QString path = m_TabSet->Path(i);
        look.caption = TabCaptionFor(path, m_TypeIni, m_pFavorites);
        const bool active = i == m_TabSet->Active();
        TColor font = active ? m_TypeIni.ActiveTabStr : m_TypeIni.UnActiveTabStr;
        TColor back = active ? m_TypeIni.ActiveTab : m_TypeIni.UnActiveTab;
        if (!active) TabColorFor(path, m_recTabColor, &font, &back);
        look.text = ToQColor(font, palette());
        look.background = ToQColor(back, palette());
        look.bold = active ? m_TypeIni.ActivetabBold : m_TypeIni.UnActivetabBold;
        look.italic = active ? m_TypeIni.ActiveTabItalic : m_TypeIni.UnActiveTabItalic;
        look.underline = active ? m_TypeIni.ActivetabUnderline : m_TypeIni.UnActivetabUnderline;
        return look;
    });

    // The last mouse-down point is kept so that TabUnderMouseDown can tell which tab
    // TabPopupMenu's commands act on.
    connect(TabControlEx, &TTabControlEx::mouseDown, this, [this](const QPoint &pos, Qt::MouseButton) { m_Pos = pos; });
    connect(TabControlEx, &TTabControlEx::tabClicked, this, [this](int index) {
        // Clicks arriving while the window is being destroyed are ignored.
        if (!m_bDestroy) ActivateTab(index);
    });
    connect(TabControlEx, &TTabControlEx::doubleClicked, this, [this](const QPoint &pos) {
        // A double click beside the tabs opens the tab-switch popup there; on a tab it runs the
        // action chosen in ListDblClick.
        if (TabControlEx->TabAt(pos) < 0)
            ShowTabSwitchPopup(TabControlEx->mapToGlobal(pos)); // the band around the tabs
        else RunTabMouseAction(m_TypeIni.ListDblClick, pos, true);
    });
    connect(TabControlEx, &TTabControlEx::mouseUp, this, [this](Qt::MouseButton button, const QPoint &pos) {
        // A release beside the tabs counts as a release on the band. On a tab, a right release
        // runs the action set in ListMouseRUp and any other button the strip reports runs the one
        // in ListMouseMUp.
        if (TabControlEx->TabAt(pos) < 0) {
            // Empty strip space belongs to the band: its menu, or the last closed folder.
            if (button == Qt::RightButton) mnuTabEx->popup(TabControlEx->mapToGlobal(pos));
            else FindCommand(QStringLiteral("mnuTabLastCloseDir"))->trigger();
            return;
        }
        RunTabMouseAction(button == Qt::RightButton ? m_TypeIni.ListMouseRUp : m_TypeIni.ListMouseMUp, pos, false);
    });
    // The wheel goes through the same commands as the menu: a positive step selects the next tab,
    // anything else the previous one.
    connect(TabControlEx, &TTabControlEx::wheelStep, this, [this](int step) {
        FindCommand(QString::fromLatin1(step > 0 ? "mnuTabNext" : "mnuTabPrevious"))->trigger();
    });
    connect(TabControlEx, &TTabControlEx::hoverActivate, this, &TMainForm::TabHoverActivate);
    connect(TabControlEx, &TTabControlEx::filesDropped, this, &TMainForm::TabStripDropMenu);
    // Clicks on the toolbar outside the strip widget reach this hook instead: a right release
    // shows mnuTabEx, a middle release reopens the last closed folder, a double click shows the
    // tab-switch popup. The hook always returns false, so the toolbar still gets the events.
    new TEventHook(cBarTab, [this](QObject *, QEvent *event) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::RightButton) mnuTabEx->popup(e->globalPosition().toPoint());
            else if (e->button() == Qt::MiddleButton) FindCommand(QStringLiteral("mnuTabLastCloseDir"))->trigger();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            ShowTabSwitchPopup(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        }
        return false;
    });

    // The panes must exist before the model connections below, which write to lstTab.
    BuildTabPanes();
    BuildTabMenus();
    ConnectTabCommands();

    // The pane and the tab-switch menu follow the model.
    QMenu *switchMenu = m_mainMenu->FindMenu(QStringLiteral("mnuTab2"));
    // Each switch item activates the tab at its current position in the menu, looked up when
    // triggered, so the index stays right after tabs are inserted or removed ahead of it.
    auto makeSwitchItem = [this, switchMenu](int index) {
        auto *item = new QAction(m_TabSet->Path(index), switchMenu);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this,
                [this, switchMenu, item] { ActivateTab(int(switchMenu->actions().indexOf(item))); });
        return item;
    };
    // After a reset both views are rebuilt from scratch from the tab set.
    auto resync = [this, switchMenu, makeSwitchItem] {
        lstTab->clear();
        lstTab->addItems(m_TabSet->Paths());
        for (QAction *a : switchMenu->actions()) delete a;
        for (int i = 0; i < m_TabSet->Count(); ++i) switchMenu->addAction(makeSwitchItem(i));
    };
    // An inserted tab goes in at the same index in the pane and the menu. When the index equals
    // the menu's item count, the insert is given nullptr and the item is appended; for example
    // with three items an insert at 3 lands last.
    connect(m_TabSet, &TTabSet::inserted, this, [this, switchMenu, makeSwitchItem](int index) {
        lstTab->insertItem(index, m_TabSet->Path(index));
        const QList<QAction *> items = switchMenu->actions();
        switchMenu->insertAction(index < items.size() ? items[index] : nullptr, makeSwitchItem(index));
    });
    // The row taken from the pane and the matching action are both deleted; deleting the action
    // also removes it from the menu.
    connect(m_TabSet, &TTabSet::removed, this, [this, switchMenu](int index) {
        delete lstTab->takeItem(index);
        const QList<QAction *> items = switchMenu->actions();
        if (index < items.size()) delete items[index];
    });
    // A changed tab only renames its row and its menu item; indexes in the views stay as they are.
    connect(m_TabSet, &TTabSet::changed, this, [this, switchMenu](int index) {
        if (QListWidgetItem *item = lstTab->item(index)) item->setText(m_TabSet->Path(index));
        const QList<QAction *> items = switchMenu->actions();
        if (index < items.size()) items[index]->setText(m_TabSet->Path(index));
    });
    connect(m_TabSet, &TTabSet::resetDone, this, resync);
    // The pane's signals are blocked while its current row follows the model, so this change does
    // not reach the pane's own handlers.
    connect(m_TabSet, &TTabSet::activeChanged, this, [this](int index) {
        const QSignalBlocker block(lstTab);
        lstTab->setCurrentRow(index);
    });
    // The check marks are only set as the menu opens, from the active tab at that moment.
    connect(switchMenu, &QMenu::aboutToShow, this, [this, switchMenu] {
        const QList<QAction *> items = switchMenu->actions();
        for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == m_TabSet->Active());
    });
}

void TMainForm::BuildTabPanes()
{
    // The tab, folder-history and closed-tabs panes each get a list on their own pane page.
    lstTab = MakePaneList(PanePage(ppTab), "lstTab", "タブ");
    lstHist = MakePaneList(PanePage(ppHist), "lstHist", "フォルダ履歴");
    lstClose = MakePaneList(PanePage(ppClose), "lstClose", "閉じた履歴");

    // "タブ": click or Enter activates.
    connect(lstTab, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { ActivateTab(lstTab->row(item)); });
    connect(lstTab, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { ActivateTab(lstTab->row(item)); });
    auto *tabMenu = new QMenu(lstTab);
    tabMenu->setObjectName(QStringLiteral("PopupTab"));
    // Read at the moment a command runs; it is -1 when no row is current. The open and copy
    // commands check it with IsValid, while close passes it on to ClosePaneTab as it is.
    auto selectedTab = [this] { return lstTab->currentRow(); };
    AddItem(tabMenu, "mnuPopTabNew", "新しいタブで開く(&O)", [this, selectedTab] {
        if (m_TabSet->IsValid(selectedTab())) OpenTab(m_TabSet->Path(selectedTab()));
    });
    AddItem(tabMenu, "mnuPopTabCopy", "パスのコピー(&C)", [this, selectedTab] {
        if (m_TabSet->IsValid(selectedTab())) SetClipboardText(m_TabSet->Path(selectedTab()));
    });
    AddItem(tabMenu, "mnuPopTabClose", "閉じる(&X)", [this, selectedTab] { m_Tabs->ClosePaneTab(selectedTab()); });
    connect(lstTab, &QWidget::customContextMenuRequested, this,
            [this, tabMenu](const QPoint &pos) { tabMenu->popup(lstTab->viewport()->mapToGlobal(pos)); });

    // Files dragged over the pane follow the strip's rules, one row a tab.
    m_TabPaneDrop = new TTabDropRules([this](const QPoint &pos) { return lstTab->indexAt(pos).row(); }, lstTab);
    connect(m_TabPaneDrop, &TTabDropRules::hoverActivate, this, &TMainForm::TabHoverActivate);
    connect(m_TabPaneDrop, &TTabDropRules::filesDropped, this, &TMainForm::TabStripDropMenu);
    // The drop target receives drags on the list's viewport and refuses them by setting
    // DROPEFFECT_NONE whenever the rules turn down the enter or the move.
    auto *fdtLstTab = new TFileDropTarget(this);
    fdtLstTab->setObjectName(QStringLiteral("fdtLstTab"));
    fdtLstTab->SetDropEffects(DropEffectsOf({ekCopy, ekMove, ekLink}));
    fdtLstTab->SetWinControl(lstTab->viewport());
    fdtLstTab->OnFileDragEnter = [this](QObject *, TDragContext &context) {
        if (!m_TabPaneDrop->Enter(true)) context.DropEffect = DROPEFFECT_NONE;
    };
    fdtLstTab->OnFileDragOver = [this](QObject *, TDragContext &context) {
        if (!m_TabPaneDrop->Over(context.Point)) context.DropEffect = DROPEFFECT_NONE;
    };
    fdtLstTab->OnFileDragLeave = [this](QObject *, qint32 &) { m_TabPaneDrop->Leave(); };
    // The effect reported back is copy on success and none otherwise.
    fdtLstTab->OnFileDrop = [this, fdtLstTab](QObject *, TDragContext &context) {
        // The program moves or copies itself: the source is told "copy" so
        // that it does not delete anything.
        const QPoint global = lstTab->viewport()->mapToGlobal(context.Point);
        context.DropEffect =
            m_TabPaneDrop->Drop(context.Point, fdtLstTab->DroppedFiles(), global) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    };

    // Folder history and closed tabs: the same commands on each.
    auto wire = [this](QListWidget *list, QAction *swap, const char *prefix) {
        // Returns the current entry's text only while that entry is also selected; otherwise it is
        // empty and every command below does nothing.
        auto selected = [list] {
            QListWidgetItem *item = list->currentItem();
            return item && item->isSelected() ? item->text() : QString();
        };
        auto openSame = [this, selected] {
            if (!selected().isEmpty()) OpenFolder(selected(), false);
        };
        auto openNew = [this, selected] {
            if (!selected().isEmpty()) OpenTab(selected());
        };
        auto *menu = new QMenu(list);
        menu->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Popup"));
        // Item names are the prefix plus a suffix, for example "mnulstHistSame" and
        // "mnulstCloseNew".
        AddItem(menu, (QByteArray(prefix) + "Same").constData(), "同じタブで開く(&N)", openSame);
        AddItem(menu, (QByteArray(prefix) + "New").constData(), "新しいタブで開く(&O)", openNew);
        AddItem(menu, (QByteArray(prefix) + "Copy").constData(), "パスのコピー(&C)", [selected] {
            if (!selected().isEmpty()) SetClipboardText(selected());
        });
        menu->addSeparator();
        // The toggle itself sits in the menu, so the activation mode can be changed from there.
        menu->addAction(swap);
        // Activation (a double click or Enter) opens in the same tab while the toggle is checked
        // and in a new tab otherwise.
        connect(list, &QListWidget::itemActivated, this, [swap, openSame, openNew] {
            if (swap->isChecked()) openSame();
            else openNew();
        });
        connect(list, &QWidget::customContextMenuRequested, this,
                [list, menu](const QPoint &pos) { menu->popup(list->viewport()->mapToGlobal(pos)); });
    };
    wire(lstHist, mnulstHistDbl, "mnulstHist");
    wire(lstClose, mnulstCloseDbl, "mnulstClose");
}

void TMainForm::BuildTabMenus()
{
    // The tab under the last mouse-down on the strip, -1 when there was none. The path commands
    // check for -1; the close commands pass the index to the controller as it is.
    auto underPoint = [this] { return TabUnderMouseDown(); };
    TabPopupMenu = new QMenu(this);
    TabPopupMenu->setObjectName(QStringLiteral("TabPopupMenu"));
    AddItem(TabPopupMenu, "mnuTabPopClose", "選択されたタブを閉じる(&C)",
            [this, underPoint] { m_Tabs->CloseTab(underPoint()); });
    AddItem(TabPopupMenu, "mnuTabPopCloseOther", "選択されたタブ以外全て閉じる(&A)",
            [this, underPoint] { m_Tabs->CloseOthers(underPoint()); });
    AddItem(TabPopupMenu, "mnuTabPopCloseUnder", "選択されたタブ以下のフォルダを閉じる(&U)",
            [this, underPoint] { m_Tabs->CloseBelow(underPoint()); });
    TabPopupMenu->addSeparator();
    AddItem(TabPopupMenu, "mnuTabPopCopyPath", "パスをコピー(&P)", [this, underPoint] {
        if (underPoint() >= 0) SetClipboardText(m_TabSet->Path(underPoint()));
    });
    AddItem(TabPopupMenu, "mnuTabPopExplorer", "エクスプローラで開く(&E)", [this, underPoint] {
        if (underPoint() >= 0) QDesktopServices::openUrl(QUrl::fromLocalFile(m_TabSet->Path(underPoint())));
    });
    // Kept so that the colour command can be enabled only while more than one tab exists.
    QAction *color = AddItem(TabPopupMenu, "mnuTabPopColor", "タブ色設定(&R)", [this, underPoint] {
        if (underPoint() >= 0) SetTabColour(m_TabSet->Path(underPoint()));
    });
    TabPopupMenu->addSeparator();
    AddItem(TabPopupMenu, "mnuTabPopCopyTab", "タブのコピー(&T)", [this, underPoint] {
        if (underPoint() >= 0) OpenTab(m_TabSet->Path(underPoint()));
    });
    connect(TabPopupMenu, &QMenu::aboutToShow, this, [this, color] { color->setEnabled(m_TabSet->Count() > 1); });

    // The band's menu, shown for right clicks beside the tabs.
    mnuTabEx = new QMenu(this);
    mnuTabEx->setObjectName(QStringLiteral("mnuTabEx"));
    AddItem(mnuTabEx, "mnuTabExCopy", "アクティブタブのコピー(&A)", [this] { OpenTab(CurrentFolder()); });
    AddItem(mnuTabEx, "mnuTabExSort", "タブをソート(&S)",
            [this] { FindCommand(QStringLiteral("mnuTabSort"))->trigger(); });
    mnuTabEx->addSeparator();
    // Each submenu and its menu action share one object name; FillPathMenu uses the submenu's name
    // as the prefix of its items' names.
    QMenu *hist = mnuTabEx->addMenu(QStringLiteral("フォルダ履歴(&H)"));
    hist->setObjectName(QStringLiteral("mnuTabExHist"));
    hist->menuAction()->setObjectName(QStringLiteral("mnuTabExHist"));
    QMenu *closed = mnuTabEx->addMenu(QStringLiteral("閉じた履歴(&E)"));
    closed->setObjectName(QStringLiteral("mnuTabExClose"));
    closed->menuAction()->setObjectName(QStringLiteral("mnuTabExClose"));
    mnuTabEx->addSeparator();
    AddItem(mnuTabEx, "mnuTabExCloseOther", "現在のタブ以外全て閉じる(&A)",
            [this] { m_Tabs->CloseOthers(m_TabSet->Active()); });
    AddItem(mnuTabEx, "mnuTabExClose2", "閉じる(&C)", [this] { m_Tabs->CloseActiveTab(); });
    // Both history submenus are refilled from the current lists each time the menu opens.
    connect(mnuTabEx, &QMenu::aboutToShow, this, [this, hist, closed] {
        FillPathMenu(hist, m_Navigator->FolderHistory().Items(), hist->objectName());
        FillPathMenu(closed, m_Tabs->ClosedTabs().Items(), closed->objectName());
    });
}

// Rebuilds `menu` with one item per path, named prefix, underscore and a three-digit index: entry
// 7 under "mnuTabExHist" becomes "mnuTabExHist_007". Each item captures its own path by value.
// With no paths the submenu's entry is hidden.
void TMainForm::FillPathMenu(QMenu *menu, const QStringList &paths, const QString &prefix)
{
    menu->clear();
    for (int i = 0; i < paths.size(); ++i) {
        QAction *item = AddPathItem(menu, paths[i]);
        item->setObjectName(QString::asprintf("%s_%3.3d", prefix.toLatin1().constData(), i));
        const QString path = paths[i];
        connect(item, &QAction::triggered, this, [this, path] { OpenLikeFavorite(path); });
    }
    menu->menuAction()->setVisible(!paths.isEmpty());
}

// Opens in a new tab, unless the "mnuFav2Standard" command exists and is checked, in which case
// the current tab navigates.
void TMainForm::OpenLikeFavorite(const QString &path)
{
    QAction *standard = FindCommand(QStringLiteral("mnuFav2Standard"));
    OpenFolder(path, !(standard && standard->isChecked()));
}

// A new tab is asked for even with an empty path; navigating the current tab needs a non-empty
// path.
void TMainForm::OpenFolder(const QString &path, bool inNewTab)
{
    if (inNewTab) m_Tabs->OpenTab(path);
    else if (!path.isEmpty()) m_Navigator->NavigateText(path, TNavOrigin::SameTab);
}

// Binds command names to handlers through the main menu; the "mnuHdn" names are further names for
// the same actions.
void TMainForm::ConnectTabCommands()
{
    auto set = [this](const char *name, std::function<void()> run) {
        m_mainMenu->SetHandler(QString::fromLatin1(name), std::move(run));
    };
    // `next` changes which tab is active; `swapActive` moves the active tab itself one place.
    auto next = [this](int step) { m_Tabs->StepActive(step); };
    auto swapActive = [this](int step) { m_Tabs->MoveActive(step); };
    set("mnuTabNew", [this] { OpenTab(QString()); });
    set("mnuTabSelNew", [this] { OpenSelectionInTabs(); });
    set("mnuTabNew2", [this] { OpenTab(CurrentFolder()); });
    set("mnuTabNewClip", [this] {
        // Clipboard text is only opened when IsFolderPath accepts it; anything else is ignored.
        const QString text = QApplication::clipboard()->text();
        if (IsFolderPath(text)) OpenTab(text);
    });
    set("mnuTabNext", [next] { next(1); });
    set("mnuHdnTabNext", [next] { next(1); });
    set("mnuTabPrevious", [next] { next(-1); });
    set("mnuHdnTabPrevious", [next] { next(-1); });
    set("mnuTabUnActiveClose", [this] { m_Tabs->CloseOthers(m_TabSet->Active()); });
    set("mnuTabClose", [this] { m_Tabs->CloseActiveTab(); });
    set("mnuTabSort", [this] { m_Tabs->Sort(); });
    set("mnuTabLeft", [swapActive] { swapActive(-1); });
    set("mnuTabRight", [swapActive] { swapActive(1); });
    set("mnuTabOpenExplorer", [this] {
        if (!CurrentFolder().isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(CurrentFolder()));
    });
    set("mnuTabLastCloseDir", [this] { m_Tabs->ReopenLastClosed(); });
    set("mnuTabSetColor", [this] { SetTabColour(CurrentFolder()); });
    set("mnuHdnChangeTab", [this] { ShowTabSwitchPopup(KeyPopupPoint()); });
    set("mnuHdnChangeDrive", [this] { ShowDrivePopup(KeyPopupPoint()); });
    set("mnuHdnTabUndo", [this] { m_Navigator->Back(); });
    set("mnuHdnTabRedo", [this] { m_Navigator->Forward(); });
    set("mnuHdnUpDir", [this] {
        // Up one folder. For "/home/a" this navigates to "/home" and then focuses the entry "a",
        // the folder just left. When ParentFolder has nothing, the namespace parent is used while
        // the folder is below the top level; at level 0 nothing happens.
        const QString from = CurrentFolder();
        const QString parent = ParentFolder(from);
        if (parent.isEmpty()) {
            // No folder above in the file system (its root, a virtual
            // folder): the namespace's parent, the computer for "/";
            // nothing at the desktop.
            if (ItemIDLevel(m_Navigator->Folder()) > 0) {
                // The parent's ID list is copied from the current folder's and handed to Navigate.
                const TItemIDList up = TItemIDList::Adopt(CopyParentItemID(m_Navigator->Folder()));
                m_Navigator->Navigate(up.Get(), TNavOrigin::Up);
            }
            return;
        }
        m_Navigator->NavigateText(parent, TNavOrigin::Up);
        if (from.size() > 1) FocusItemByCaption(from.mid(from.lastIndexOf(QLatin1Char('/')) + 1));
    });
    set("mnuHdnRootDir", [this] {
        // Goes to the mount point of the volume holding the current folder, with a trailing
        // separator. The path is encoded for the lookup and the mount point decoded back; a
        // non-absolute path or a path with no volume does nothing.
        TVolume volume;
        const QString current = CurrentFolder();
        if (current.startsWith(QLatin1Char('/')) && VolumeOfPath(EncodeFileName(current), volume))
            m_Navigator->NavigateText(IncludeLastBackslash(DecodeFileName(volume.mountPoint)), TNavOrigin::Up);
    });
    // Moves to a neighbouring folder in the parent's listing, hidden folders included when the
    // tree shows them, with no count limit. With names a, b, c: from b, step 1 goes to c; from c,
    // step 1 gives 3, past the end, and nothing happens; a name not found also does nothing.
    auto sibling = [this](int step) {
        const QString current = CurrentFolder();
        const QString parent = ParentFolder(current);
        if (parent.isEmpty()) return;
        const QStringList names = SubFolderNames(parent, ShellTreeViewEx->IncludeHidden(), INT_MAX);
        const int at = int(names.indexOf(current.mid(current.lastIndexOf(QLatin1Char('/')) + 1)));
        if (at < 0 || at + step < 0 || at + step >= names.size()) return;
        m_Navigator->NavigateText(IncludeLastBackslash(parent) + names[at + step], TNavOrigin::Up);
    };
    set("mnuHdnPreFolder", [sibling] { sibling(-1); });
    set("mnuHdnNextFolder", [sibling] { sibling(1); });
    set("mnuHdnChangeDir", [this] { ShowFolderHierarchyMenu(); });
    set("mnuFileLogLoad", [this] { AppendTabsFromFile(BaseDir() + QLatin1String(LogListFileName)); });
    set("mnuFileLogSave", [this] {
        // The tab list goes to the log file in BaseDir; a failed write is reported with the file
        // name.
        if (!WriteFolderList(BaseDir() + QLatin1String(LogListFileName), m_TabSet->Paths()))
            MsgBox(this, QMessageBox::Warning,
                   BaseDir() + QLatin1String(LogListFileName) + QStringLiteral("\r\nに書き込みできませんでした"));
    });
    set("mnuFileLogLoadList", [this] {
        // An empty name means the dialog was cancelled.
        const QString name = QFileDialog::getOpenFileName(this, QString(), BaseDir(), ListFileFilter());
        if (!name.isEmpty()) AppendTabsFromFile(name);
    });
    set("mnuFileLogListSave", [this] {
        QFileDialog dialog(this, QString(), BaseDir(), ListFileFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        // The filter index is 1-based for ListFileNameWithExtension: the second filter gives 2,
        // and a filter not found in the list gives 0.
        const int filter = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
        const QString name = ListFileNameWithExtension(dialog.selectedFiles().first(), filter);
        if (!WriteFolderList(name, m_TabSet->Paths()))
            MsgBox(this, QMessageBox::Warning, name + QStringLiteral("\r\nに書き込みできませんでした"));
    });
    set("mnuFileNewWindow", [this] { NewWindow(); });

    // Back and forward buttons: their drop-down lists show the tree's lists,
    // the most recent entry first.
    for (bool back : {true, false}) {
        // Both commands start disabled; UpdateBackForwardButtons enables them as the lists fill.
        // Without a toolbar button for a command the drop-down is skipped.
        QAction *command = FindCommand(QString::fromLatin1(back ? "mnuHdnTabUndo" : "mnuHdnTabRedo"));
        command->setEnabled(false);
        auto *button = qobject_cast<QToolButton *>(ToolBar->widgetForAction(command));
        if (!button) continue;
        auto *menu = new QMenu(button);
        menu->setObjectName(QString::fromLatin1(back ? "UndoPopup" : "RedoPopup"));
        // The menu is rebuilt on each opening, newest entry first: item k shows list[size - 1 - k]
        // and passes k to Back or Forward. With three entries the first item shows list[2] and
        // calls with 0.
        connect(menu, &QMenu::aboutToShow, this, [this, menu, back] {
            menu->clear();
            const QList<TNavEntry> &list = back ? m_Navigator->BackList() : m_Navigator->ForwardList();
            for (int k = 0; k < list.size(); ++k) {
                const TNavEntry &entry = list[list.size() - 1 - k];
                // The tree's icon of the folder, where it has a node for it.
                const TShellTreeNode *node = ShellTreeViewEx->FindExistingNode(entry.folder.Get());
                // A folder the tree has no node for gets no icon.
                const QIcon icon = node ? node->data(0, Qt::DecorationRole).value<QIcon>() : QIcon();
                QAction *item = menu->addAction(icon, entry.caption);
                item->setToolTip(entry.path);
                connect(item, &QAction::triggered, this, [this, back, k] {
                    if (back) m_Navigator->Back(k);
                    else m_Navigator->Forward(k);
                });
            }
        });
        button->setMenu(menu);
        // Clicking the button runs the command; its arrow opens the list.
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // "フォルダ階層メニュー表示" also by a right click on the up button.
    if (QWidget *up = ToolBar->widgetForAction(FindCommand(QStringLiteral("mnuHdnUpDir")))) {
        // A right click on the up button opens the folder hierarchy menu.
        up->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(up, &QWidget::customContextMenuRequested, this, [this] { ShowFolderHierarchyMenu(); });
    }
    // The mouse's back and forward buttons, anywhere in the application;
    // and the wheel, swallowed anywhere in this window while the address
    // box has the focus.
    new TEventHook(
        qApp,
        [this](QObject *receiver, QEvent *event) {
            // The hook is installed on the application but owned by the window, so it goes away
            // with the window. A wheel event is swallowed when its receiver is a widget of this
            // window and the focus is in cmbDrive or inside it.
            if (event->type() == QEvent::Wheel) {
                auto *widget = qobject_cast<QWidget *>(receiver);
                QWidget *focus = QApplication::focusWidget();
                return widget && widget->window() == this && focus
                       && (focus == cmbDrive || cmbDrive->isAncestorOf(focus));
            }
            // The back and forward mouse buttons are only taken while this window is active, and
            // are consumed; every other event goes on unchanged.
            if (event->type() != QEvent::MouseButtonRelease || !isActiveWindow()) return false;
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::BackButton) {
                m_Navigator->Back();
                return true;
            }
            if (e->button() == Qt::ForwardButton) {
                m_Navigator->Forward();
                return true;
            }
            return false;
        },
        this);
    // The undo of file operations comes with the operations journal.
    if (QAction *undo = FindCommand(QStringLiteral("mnuEditUndo"))) undo->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Lists at creation, the first show and shutdown

void TMainForm::LoadTabLists()
{
    // The tab colours are cleared first so that a missing file leaves none. The startup tabs are
    // only filled into the pane here; they become tabs at the first show.
    m_recTabColor.Clear();
    ReadTabColorFile(BaseDir() + QStringLiteral("TabColor.ini"), m_recTabColor);
    m_DirList = StartupFolderList(BaseDir(), m_TypeIni.StartLogList, m_TypeIni.CheckDir, m_sRootDir);
    lstTab->clear();
    lstTab->addItems(m_DirList);
    m_Tabs->SetClosedTabs(ReadFolderList(BaseDir() + QLatin1String(CloseListFileName)));
    m_Navigator->SetFolderHistory(ReadFolderList(BaseDir() + QLatin1String(HistListFileName)));
    // A window started by New Window takes its place here, at creation.
    TakePlacementFromStarter();
}

void TMainForm::ShowTabsAtStart()
{
    // The list fills in the background, so a pending caption is tried again each time the list
    // changes.
    connect(ShellListViewEx, &TShellListViewEx::OnShListChange, this, [this] { ApplyPendingCaption(); });
    QStringList argFolders;
    // Arguments with no folder to show are dropped.
    for (const QString &arg : std::as_const(m_args)) {
        const QString folder = FolderOfPath(arg);
        if (!folder.isEmpty()) argFolders.append(folder);
    }
    // One tab per folder; only the active one is shown (listed). A folder
    // given on the command line is shown straight away, without listing the
    // first tab's folder on the way.
    m_Tabs->ResetTabs(m_DirList);
    // Tab 0 is activated only when no argument folder will be opened, so the first tab's folder is
    // not listed on the way.
    if (argFolders.isEmpty()) ActivateTab(0);
    // Back and forward start at the first folder shown.
    m_Navigator->ClearBackForward();
    for (const QString &folder : std::as_const(argFolders)) OpenTab(folder);
    // When every argument folder failed, nothing is shown yet, so the first tab is activated after
    // all.
    if (!argFolders.isEmpty() && !m_Navigator->Folder()) ActivateTab(0); // none of them could be shown
    // Paths handed over before the first show are opened now. The queue is copied and emptied
    // before the loop, so the loop does not run over a list the calls could append to.
    const QStringList pending = m_HandedOverPaths;
    m_HandedOverPaths.clear();
    for (const QString &path : pending) OpenHandedOverPath(path);
    s_SetTabDropMode();
}

// Writes the tab, closed-tab, history and tab-colour files. With SortDirlist the tab paths are
// sorted case-insensitively, keeping equal ones in order; before the first show the list read at
// creation is written unsorted instead.
void TMainForm::SaveTabLists()
{
    QStringList dirs = m_TabSet->Paths();
    if (m_TypeIni.SortDirlist)
        std::stable_sort(dirs.begin(), dirs.end(),
                         [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Before the first show the tabs are still the list read at creation.
    if (!m_bCreate) dirs = m_DirList;
    // A file that cannot be written is reported when the window closes.
    auto save = [this](const QString &file, bool written) {
        // Each failed file is recorded once, however many saves fail on it.
        if (!written && !m_saveFailures.contains(file)) m_saveFailures.append(file);
    };
    const QString dirList = BaseDir() + QLatin1String(DirListFileName);
    const QString closeList = BaseDir() + QLatin1String(CloseListFileName);
    const QString histList = BaseDir() + QLatin1String(HistListFileName);
    const QString tabColor = BaseDir() + QStringLiteral("TabColor.ini");
    save(dirList, WriteFolderList(dirList, dirs));
    save(closeList, WriteFolderList(closeList, m_Tabs->ClosedTabs().Items()));
    save(histList, WriteFolderList(histList, m_Navigator->FolderHistory().Items()));
    save(tabColor, WriteTabColorFile(tabColor, m_recTabColor));
}

// Does nothing before the strip exists. TabPosition 1 puts the strip at the bottom and any other
// value at the top; a disabled fixed width is given as 0.
void TMainForm::ApplyTabOptions()
{
    if (!TabControlEx) return;
    TabControlEx->SetOwnerDraw(m_TypeIni.TabOwnerDraw);
    TabControlEx->SetTabStyle(m_TypeIni.Style);
    const bool bottom = m_TypeIni.TabPosition == 1;
    // The toolbar is only moved when its area differs, and shown again after re-adding.
    if (toolBarArea(cBarTab) != (bottom ? Qt::BottomToolBarArea : Qt::TopToolBarArea)) {
        removeToolBar(cBarTab);
        addToolBar(bottom ? Qt::BottomToolBarArea : Qt::TopToolBarArea, cBarTab);
        cBarTab->show();
    }
    TabControlEx->SetTabsAtBottom(bottom);
    if (m_TypeIni.TabWidthEnabled) TabControlEx->SetFixedTabWidth(m_TypeIni.TabWidth);
    else TabControlEx->SetFixedTabWidth(0);
    TabControlEx->SetMultiLine(m_TypeIni.TabMultiLine);
    TabControlEx->SetWheelSwitching(m_TypeIni.TabWheel);
    // The drop mode is only set here after the first show; ShowTabsAtStart sets it then.
    if (m_bCreate) s_SetTabDropMode();
    UpdateStripHeight();
    // Lowered limits trim the lists.
    m_Navigator->TrimFolderHistory();
    m_Tabs->TrimClosedTabs();
    // The tab-copy commands exist only while a folder may be open twice.
    for (const char *name : {"mnuTabNew2"})
        if (QAction *a = FindCommand(QString::fromLatin1(name))) a->setEnabled(m_TypeIni.OpenNewTabDup);
    // The same rule reaches the band menu's copy item and, below, the popup's, found by their
    // names.
    for (const char *name : {"mnuTabExCopy"})
        if (QAction *a = mnuTabEx->findChild<QAction *>(QString::fromLatin1(name)))
            a->setEnabled(m_TypeIni.OpenNewTabDup);
    if (QAction *a = TabPopupMenu->findChild<QAction *>(QStringLiteral("mnuTabPopCopyTab")))
        a->setEnabled(m_TypeIni.OpenNewTabDup);
}

void TMainForm::UpdateStripHeight()
{
    // Both this and the controller's count signal end up asking the strip to recompute its height.
    if (TabControlEx) TabControlEx->UpdateStripHeight();
}

void TMainForm::RefillHistoryPane()
{
    // The pane is refilled whole from the navigator's history.
    lstHist->clear();
    lstHist->addItems(m_Navigator->FolderHistory().Items());
}

void TMainForm::RefillClosePane()
{
    lstClose->clear();
    lstClose->addItems(m_Tabs->ClosedTabs().Items());
}

// ---------------------------------------------------------------------------
// Opening, showing and closing tabs

void TMainForm::OpenTab(const QString &path)
{
    // Opening, activating and closing tabs all go through the controller, which updates the tab
    // set and so both views.
    m_Tabs->OpenTab(path);
}

void TMainForm::OpenTabByIdList(const TItemID *idList)
{
    m_Tabs->OpenTabByIdList(idList);
}

void TMainForm::ActivateTab(int index)
{
    m_Tabs->ActivateTab(index);
}

void TMainForm::ShowFolder(const QString &path)
{
    // A folder that cannot be shown leaves everything as it was.
    m_Navigator->NavigateText(path, TNavOrigin::AddressBox);
}

QString TMainForm::CurrentFolder() const
{
    // The navigator's path for the folder shown now; callers check it for "/" or emptiness before
    // treating it as a file-system path.
    return m_Navigator->Path();
}

void TMainForm::CloseTabAt(int index)
{
    m_Tabs->CloseTabAt(index);
}

void TMainForm::RefreshCurrentFolder()
{
    // No refresh while a name is being edited in the tree or in the file list, where the editor is
    // a focused QLineEdit inside the list.
    QWidget *focus = QApplication::focusWidget();
    const bool listEditing = qobject_cast<QLineEdit *>(focus) && ShellListViewEx->isAncestorOf(focus);
    if ((ShellTreeViewEx && ShellTreeViewEx->IsEditing()) || listEditing) return;
    // The list reloads in the background and keeps its focused position.
    ShellListViewEx->RefreshFiles();
    // The drop mode is applied again after every refresh.
    s_SetTabDropMode();
}

// Select, focus and rename requests share one pending caption; the flags say what to do when it is
// found. Selecting also clears the other selections.
void TMainForm::SelectItemByCaption(const QString &name)
{
    m_sPendingCaption = name;
    m_bPendingSelect = true;
    m_bPendingRename = false;
    ApplyPendingCaption();
}

void TMainForm::FocusItemByCaption(const QString &name)
{
    m_sPendingCaption = name;
    m_bPendingSelect = false;
    m_bPendingRename = false;
    ApplyPendingCaption();
}

// A rename request gives the list the focus first; an empty name is ignored.
void TMainForm::SelectNewItemForRename(const QString &name)
{
    if (name.isEmpty()) return;
    ShellListViewEx->setFocus();
    m_sPendingCaption = name;
    m_bPendingSelect = true;
    m_bPendingRename = true;
    ApplyPendingCaption();
}

void TMainForm::ApplyPendingCaption()
{
    // The list fills in the background: the item is looked for once the
    // folder is listed.
    if (m_sPendingCaption.isEmpty() || ShellListViewEx->IsBusy()) return;
    const QString name = m_sPendingCaption;
    // The request is cleared before the search, so it is tried once: a name that is not in the
    // listing is dropped. The first row whose caption matches wins.
    m_sPendingCaption.clear();
    TShellFileList *list = ShellListViewEx->FileList();
    for (int row = 0; row < list->Count(); ++row) {
        TShellFileItem *item = list->FileItem(row);
        if (!item || item->Caption() != name) continue;
        if (m_bPendingSelect) {
            ShellListViewEx->SetAllRowsSelected(false);
            ShellListViewEx->SetRowSelected(row, true);
        }
        ShellListViewEx->SetFocusedRow(row);
        ShellListViewEx->ScrollToRow(row);
        if (m_bPendingRename) ShellListViewEx->EditFocused();
        return;
    }
}

int TMainForm::TabUnderMouseDown() const
{
    // Uses the position kept at mouse-down, not the current pointer.
    return TabControlEx->TabAt(m_Pos);
}

// Runs a tab mouse action by its number. Double clicks know 1 (close the active tab) and 2
// (refresh). Other releases: 1 closes the tab under the point, 2 shows TabPopupMenu 10 pixels to
// its right, 3 refreshes, 4 shows the tab-switch popup, 5 copies the tab's path; other numbers do
// nothing.
void TMainForm::RunTabMouseAction(int action, const QPoint &pos, bool doubleClick)
{
    const int index = TabControlEx->TabAt(pos);
    if (doubleClick) {
        // ListDblClick: 1 close the active tab, 2 refresh.
        if (action == 1) m_Tabs->CloseActiveTab();
        else if (action == 2) RefreshCurrentFolder();
        return;
    }
    switch (action) {
    case 1: m_Tabs->CloseTab(index); break;
    case 2:
        // m_Pos is set here so that the popup's commands act on the tab this release was over.
        m_Pos = pos;
        TabPopupMenu->popup(TabControlEx->mapToGlobal(pos + QPoint(10, 0)));
        break;
    case 3: RefreshCurrentFolder(); break;
    case 4: ShowTabSwitchPopup(TabControlEx->mapToGlobal(pos)); break;
    case 5:
        if (index >= 0) SetClipboardText(m_TabSet->Path(index));
        break;
    default: break;
    }
}

QPoint TMainForm::KeyPopupPoint() const
{
    // The window's horizontal centre, 100 pixels above its vertical centre, in screen coordinates;
    // popups opened by keyboard commands appear there.
    return mapToGlobal(QPoint(width() / 2, height() / 2 - 100));
}

void TMainForm::ShowTabSwitchPopup(const QPoint &globalPos)
{
    // A new menu for each call; WA_DeleteOnClose frees it once it closes. Each item captures its
    // own index and shows a check on the active tab.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("TabSelectPopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < m_TabSet->Count(); ++i) {
        QAction *item = menu->addAction(m_TabSet->Path(i));
        item->setCheckable(true);
        item->setChecked(i == m_TabSet->Active());
        connect(item, &QAction::triggered, this, [this, i] { ActivateTab(i); });
    }
    menu->popup(globalPos);
}

// A drive chosen here opens like a favourite; the drive-change menu below shows it in the active
// tab instead.
void TMainForm::ShowDrivePopup(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("DriveSelectPopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &root : DriveEntries())
        connect(AddPathItem(menu, root), &QAction::triggered, this, [this, root] { OpenLikeFavorite(root); });
    menu->popup(globalPos);
}

void TMainForm::FillDriveChangeMenu(QMenu *menu)
{
    menu->clear();
    for (const QString &root : DriveEntries()) {
        connect(AddPathItem(menu, root), &QAction::triggered, this,
                [this, root] { m_Tabs->ShowDriveInActiveTab(root); });
    }
}

void TMainForm::OpenSelectionInTabs()
{
    // A set m_sOpenDir wins over the selection and opens just its folder.
    if (!m_sOpenDir.isEmpty()) {
        const QString folder = FolderOfPath(m_sOpenDir);
        if (!folder.isEmpty()) OpenTab(folder);
        return;
    }
    // Every folder is resolved first: opening the first tab lists another
    // folder and the selection goes with it.
    QStringList folders;
    TShellFileList *list = ShellListViewEx->FileList();
    for (int row : ShellListViewEx->SelectedRows(list->Count())) {
        TShellFileItem *item = list->FileItem(row);
        const QString folder = item ? FolderOfPath(item->Path()) : QString();
        if (!folder.isEmpty()) folders.append(folder);
    }
    if (folders.isEmpty()) return;
    // The folder monitor is off and list updates are held while several tabs open, then the
    // monitor is turned back on only if the folder shown has a file-system path.
    DirMonitor->SetActive(false);
    ShellListViewEx->BeginUpDate();
    for (const QString &folder : std::as_const(folders)) OpenTab(folder);
    ShellListViewEx->EndUpDate();
    // The monitor watches the folder shown now, if it has a path.
    DirMonitor->SetActive(m_Navigator->HasFileSystemPath());
}

void TMainForm::ShowFolderHierarchyMenu()
{
    const QString current = CurrentFolder();
    // Only absolute paths get the menu.
    if (!current.startsWith(QLatin1Char('/'))) return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("DirHierarchyPopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    KeepMenuInColumns(menu);
    // One entry per folder on the way down to the current one, the root
    // first; each lists its sub-folders.
    const auto open = [this](const QString &path) { m_Navigator->NavigateText(path, TNavOrigin::Up); };
    // For "/home/a" the parts are "", "home" and "a", giving "/", "/home/" and "/home/a/": the
    // empty first part makes the root, and later empty parts, as from "//", are skipped.
    QString prefix;
    for (const QString &part : current.split(QLatin1Char('/'))) {
        if (!prefix.isEmpty() && part.isEmpty()) continue;
        prefix += part + QLatin1Char('/');
        AddFolderSubMenu(menu, prefix, prefix, ShellTreeViewEx->IncludeHidden(), open);
    }
    menu->popup(QCursor::pos());
}

void TMainForm::UpdateBackForwardButtons()
{
    // Each button is enabled exactly while its list has entries.
    FindCommand(QStringLiteral("mnuHdnTabUndo"))->setEnabled(!m_Navigator->BackList().isEmpty());
    FindCommand(QStringLiteral("mnuHdnTabRedo"))->setEnabled(!m_Navigator->ForwardList().isEmpty());
}

void TMainForm::SetTabColour(const QString &path)
{
    // An empty path is ignored, and nothing changes unless ::SetTabColour returns true.
    if (path.isEmpty()) return;
    if (!::SetTabColour(this, path, m_recTabColor, m_TypeIni.UnActiveTabStr, m_TypeIni.UnActiveTab)) return;
    // A tab colour switches owner drawing on, both in the options record and in the strip.
    m_TypeIni.TabOwnerDraw = true;
    TabControlEx->SetOwnerDraw(true);
    TabControlEx->update();
}

bool TMainForm::AppendTabsFromFile(const QString &fileName)
{
    // Returns false only when the file does not exist; otherwise its folders are appended as tabs.
    if (!QFileInfo::exists(fileName)) return false;
    m_Tabs->AppendTabs(ReadFolderList(fileName));
    return true;
}

// ---------------------------------------------------------------------------
// Hand-over and files dropped on the strip

void TMainForm::OpenHandedOverPath(const QString &path)
{
    DebugTrace(QStringLiteral("OpenHandedOverPath: ") + path);
    // Before the first show the path is queued; ShowTabsAtStart opens it.
    if (!m_bCreate) {
        m_HandedOverPaths.append(path); // opened by the first show
        return;
    }
    OpenFolderShowingItem(path);
}

bool TMainForm::OpenFolderShowingItem(const QString &path)
{
    QString name;
    // The controller opens the folder and returns the item's name, which is selected once the
    // listing is done.
    if (!m_Tabs->OpenFolderOfPath(path, name)) return false;
    if (!name.isEmpty()) SelectItemByCaption(name);
    return true;
}

void TMainForm::s_SetTabDropMode()
{
    // The same TabDnD mode goes to the strip and to the pane's rules, which are absent until
    // BuildTabPanes has run.
    TabControlEx->SetDropMode(m_TypeIni.TabDnD);
    if (m_TabPaneDrop) m_TabPaneDrop->SetMode(m_TypeIni.TabDnD);
}

void TMainForm::TabHoverActivate(int index)
{
    // The tab hovered during a drag is remembered and activated.
    m_iDragOverNum = index;
    ActivateTab(index);
}

void TMainForm::TabStripDropMenu(int index, const QStringList &paths, const QPoint &globalPos)
{
    // An invalid tab or an empty drop does nothing.
    if (!m_TabSet->IsValid(index) || paths.isEmpty()) return;
    m_iDragOverNum = index;
    const QString target = m_TabSet->Path(index);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TabDropPopup"));
    QAction *move = menu.addAction(QStringLiteral("移動( ") + target + QStringLiteral(" )"));
    menu.addAction(QStringLiteral("コピー( ") + target + QStringLiteral(" )"));
    // The menu is modal; closing it without a choice, or a target that is no folder, leaves
    // everything as it was.
    QAction *chosen = menu.exec(globalPos);
    if (!chosen || !IsFolderPath(target)) return;
    // Without a file-operation handler the drop only beeps.
    if (!FileOperation) {
        QApplication::beep();
        return;
    }
    FileOperation(paths, target, chosen == move);
    // After a move the folder shown is reloaded.
    if (chosen == move) RefreshCurrentFolder();
}

// ---------------------------------------------------------------------------
// New window

void TMainForm::NewWindow()
{
    // The current tabs are written to the tab list before the new process starts.
    WriteFolderList(BaseDir() + QLatin1String(DirListFileName), m_TabSet->Paths());
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // Half the work area each, rounded half to even: the new window below,
    // this one on top. Another process's window cannot be moved from here,
    // so the new one is told where to go and places itself.
    const int h = int(std::nearbyint(work.height() / 2.0));
    const QString placement =
        QStringLiteral("%1,%2,%3,%4").arg(work.left()).arg(work.top() + h).arg(frameGeometry().width()).arg(h);
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList args{QStringLiteral("-new")};
    // A set StartNewProcess handler starts the process; otherwise a detached process gets the
    // placement in BRELLIN_WINDOW_GEOMETRY.
    if (StartNewProcess) {
        StartNewProcess(program, args, placement);
    } else {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRELLIN_WINDOW_GEOMETRY"), placement);
        process.setProcessEnvironment(env);
        process.setProgram(program);
        process.setArguments(args);
        process.startDetached();
    }
    // A maximized or full-screen window is made normal first so that the move and resize take
    // effect.
    if (isMaximized() || isFullScreen()) showNormal();
    PlaceFrame(QRect(work.left(), work.top(), frameGeometry().width(), h));
}

void TMainForm::PlaceFrame(const QRect &frame)
{
    // `frame` includes the window decorations, so their size is taken off for resize. For example
    // an 800 by 500 frame with 16 by 39 of decorations gives a client of 784 by 461; each side is
    // at least 100.
    const int extraW = frameGeometry().width() - geometry().width();
    const int extraH = frameGeometry().height() - geometry().height();
    move(frame.topLeft());
    resize(qMax(100, frame.width() - extraW), qMax(100, frame.height() - extraH));
}

void TMainForm::TakePlacementFromStarter()
{
    // A window started by "新しいウィンドウを開く(&O)" is told its place.
    const QByteArray text = qgetenv("BRELLIN_WINDOW_GEOMETRY");
    if (text.isEmpty()) return;
    // The variable is removed so that programs started from this window do not inherit it.
    qunsetenv("BRELLIN_WINDOW_GEOMETRY"); // not for the programs it starts
    // Exactly four comma-separated integers are needed, for example "0,540,1920,540"; any other
    // text is ignored.
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() != 4) return;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return;
    }
    // A width or height below 100 is ignored and the window keeps its own place.
    if (v[2] < 100 || v[3] < 100) return;
    PlaceFrame(QRect(v[0], v[1], v[2], v[3]));
}
