// Browsing: the file list, the address box, the status bar and the folder
// monitor of the main window, and what happens when the folder shown
// changes.

#include "app/MainFrm.h"

#include "app/CoolBand.h"
#include "app/MainMenu.h"
#include "base/MsgBox.h"
#include "browse/Navigator.h"
#include "shell/DirMonitor.h"
#include "shell/FileOperation.h"
#include "shell/ShellFileItem.h"
#include "shell/ui/ShellActions.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellStatusBar.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "tabs/TabStrip.h"
#include "util/DebugTrace.h"
#include "util/PathText.h"
#include "util/uSub.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <cstring>

namespace {

QColor ColorOf(TColor color, const QPalette &palette)
{
    if (IsSystemColor(color)) {
        switch (color & 0xFF) {
        case 5: return palette.color(QPalette::Base);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: return palette.color(QPalette::Button);
        case 17: return palette.color(QPalette::PlaceholderText);
        case 18: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Text);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

void TMainForm::BuildBrowse()
{
    ShellListViewEx = new TShellListViewEx(this);
    ShellListViewEx->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ShellListViewEx->SetOptionFile(IniFileName());

    ShellStatusBar = new TShellStatusBar(ShellListViewEx, this);
    ShellStatusBar->SetPanelCount(2);
    ShellStatusBar->SetPanelWidth(0, 200);

    TShellListViewEx *list = ShellListViewEx;
    connect(list, &TShellListViewEx::OnShListChange, this, [this] { UpdateListStatus(); });
    connect(list, &TShellListViewEx::OnShSelChange, this, [this](QObject *, qint64 size) { UpdateSelStatus(size); });
    connect(list, &TShellListViewEx::OnShExecute, this,
            [this](QObject *, TShellFileItem *item, Qt::KeyboardModifiers, int, int, int, bool &defaultAction) {
                s_ListExecute(item, defaultAction);
            });
    connect(list, &TShellListViewEx::OnCustomDrawItem, this,
            [this](QObject *, int row, TShellListDrawState &state, bool &, bool &) { s_ListDrawItem(row, state); });
    // A folder opened in the list is asked of the navigator.
    list->SetFolderRequest([this](PCItemIDList folder) { m_Navigator->Navigate(folder, TNavOrigin::ListActivation); });
    connect(list, &TShellListViewEx::renameFailed, this, [this](const QString &name, int error) {
        MsgBox(this, QMessageBox::Warning, RenameFailedText(name, error));
    });
    BuildViewPopup();
    connect(list, &TShellListViewEx::popupRequested, this, [this](QPoint at) { ViewPopup->popup(at); });
    m_mainMenu->SetHandler(QStringLiteral("mnuHdnRPopup"), [this] { ViewPopup->popup(QCursor::pos()); });

    // The file list's actions (file commands, sorts, view styles, selection)
    // work on this list; their rules keep them enabled and checked.
    for (TShellActionBase *action : findChildren<TShellActionBase *>(Qt::FindDirectChildrenOnly)) {
        action->SetControl(ShellListViewEx);
        if (qobject_cast<TViewStyleAction *>(action) || qobject_cast<TSwitchViewStyle *>(action))
            connect(action, &QAction::triggered, this, &TMainForm::SyncViewChecks);
    }
    connect(m_mainMenu->FindMenu(QStringLiteral("mnuShow")), &QMenu::aboutToShow, this,
            [this] { UpdateShellActions(this); });
    connect(m_mainMenu->FindMenu(QStringLiteral("mnuShowSort")), &QMenu::aboutToShow, this, &TMainForm::SyncViewChecks);

    // The address box: a pick or Enter shows the folder.
    connect(cmbDrive, &QComboBox::activated, this,
            [this](int index) { m_Navigator->NavigateText(cmbDrive->itemText(index), TNavOrigin::AddressBox); });
    if (QLineEdit *edit = cmbDrive->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this,
                [this] { m_Navigator->NavigateText(cmbDrive->currentText(), TNavOrigin::AddressBox); });

    // The folder monitor: off until the first show connects it.
    DirMonitor = new TDirMonitor(this);
    DirMonitor->setObjectName(QStringLiteral("DirMonitor"));
    DirMonitor->SetActive(false);
    DirMonitor->SetFilter(TDirMonitorFilter(dmfFileName) | dmfDirName);
    DirMonitor->SetIncludeSubDir(false);
    DirMonitor->SetInterval(2000);
}

void TMainForm::BrowseFirstShow()
{
    ApplyFirstShowFonts();
    ShellListViewEx->LoadSetting(QStringLiteral("ShellFileSetting"));
    connect(ShellStatusBar, &TShellStatusBar::doubleClicked, this,
            [this] { s_RunStatusCommand(m_TypeIni.StatusWClick); });
    connect(ShellStatusBar, &TShellStatusBar::buttonReleased, this, [this](Qt::MouseButton b) {
        s_RunStatusCommand(b == Qt::RightButton ? m_TypeIni.StatusRClick : m_TypeIni.StatusMClick);
    });

    // The tabs decide the folder shown first (ShowTabsAtStart).

    connect(DirMonitor, &TDirMonitor::OnChange, this, [this] {
        if (!m_bDestroy && !ShellListViewEx->IsBusy()) ShellListViewEx->RefreshFiles();
    });
}

// Runs while the window is about to be mapped. The first listing usually
// takes a few milliseconds on its worker: waiting for it here (never longer
// than kFirstRowsWaitMs) lets the window appear with its rows and its final
// layout in one paint, instead of appearing empty and being laid out and
// painted again a moment later. A slower folder fills in after the window
// is up, as every listing does.
void TMainForm::SettleBeforeFirstPaint()
{
    constexpr int kFirstRowsWaitMs = 100;
    if (TShellFileList *list = ShellListViewEx->FileList()) list->WaitForRefill(kFirstRowsWaitMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *top = layout()) top->activate();
    ShellTreeViewEx->doItemsLayout();
    // The buttons' icons are read from their files now rather than in the
    // first paint (pixmaps made by the icon are kept with it).
    const qreal ratio = devicePixelRatioF();
    for (const QToolButton *button : findChildren<QToolButton *>()) {
        if (button->icon().isNull() || !button->isVisibleTo(this)) continue;
        button->icon().pixmap(button->iconSize(), ratio, button->isEnabled() ? QIcon::Normal : QIcon::Disabled,
                              button->isChecked() ? QIcon::On : QIcon::Off);
    }
}

void TMainForm::ApplyFirstShowFonts()
{
    // The tree and the list take the desktop's font for item views; the
    // address box, the bars, the tab strip and the pane lists take the
    // list's.
    const QFont itemFont = QApplication::font("QAbstractItemView");
    ShellTreeViewEx->setFont(itemFont);
    ShellListViewEx->setFont(itemFont);
    QList<QWidget *> others{cmbDrive, ToolBar,      tBarDrive, tBarCustom, tBarLink,
                            tBarTree, TabControlEx, lstTab,    lstHist,    lstClose};
    for (const char *name : {"FavTree", "lstFCADir", "lstFilter"})
        others.append(findChild<QWidget *>(QString::fromLatin1(name)));
    for (QWidget *widget : std::as_const(others))
        if (widget) widget->setFont(itemFont);
}

void TMainForm::FolderChanged(PCItemIDList folder)
{
    if (m_bDestroy) return;
    // The views show the navigator's folder; the tree selects its node
    // without asking again.
    ShellTreeViewEx->SetNameSpace(folder);
    ShellListViewEx->SetNameSpace(folder);
    const QString path = m_Navigator->Path();
    if (m_Navigator->HasFileSystemPath()) {
        DirMonitor->SetDirectory(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
        DirMonitor->SetActive(true);
    } else {
        DirMonitor->SetActive(false);
    }
    SetApplicationTitle(path);
    cmbDrive->setEditText(path);
    if (cmbDrive->hasFocus() && cmbDrive->lineEdit()) cmbDrive->lineEdit()->selectAll();
}

// ---- status texts ---------------------------------------------------------------

void TMainForm::UpdateListStatus()
{
    TShellFileList *list = ShellListViewEx->FileList();
    ShellStatusBar->SetPanelText(1, list->HasFileSystemPath() ? FolderSizeText(list->GetTotalSize(), list->DiskFree())
                                                              : QString());
    ShellStatusBar->SetPanelText(0, ObjectCountText(list->Count()));
}

void TMainForm::UpdateSelStatus(qint64 selSize)
{
    TShellFileList *list = ShellListViewEx->FileList();
    const int selected = ShellListViewEx->SelectionModel()->hasSelection() ? ShellListViewEx->SelCount() : 0;
    if (selected > 0) {
        ShellStatusBar->SetPanelText(1, SelectionSizeText(selSize));
        ShellStatusBar->SetPanelText(0, SelectedCountText(selected));
    } else {
        ShellStatusBar->SetPanelText(0, ObjectCountText(list->Count()));
        ShellStatusBar->SetPanelText(1, FolderSizeText(list->GetTotalSize(), list->DiskFree()));
    }
}

void TMainForm::s_RunStatusCommand(const QString &name)
{
    if (name.isEmpty()) return;
    if (QAction *a = FindCommand(name); a && a->isEnabled()) a->trigger();
}

// ---- list events ----------------------------------------------------------------

void TMainForm::s_ListExecute(TShellFileItem *item, bool &defaultAction)
{
    // A link to a folder opens the folder in a tab.
    if (!item || !item->HasShAttributesOf(iaLink)) return;
    const QFileInfo info(item->Path());
    if (!info.isSymLink() && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) != 0) return;
    const QString target = ResolveShortcut(item->Path());
    if (target.isEmpty() || !QFileInfo(target).isDir()) return;
    defaultAction = false;
    OpenTab(target);
}

void TMainForm::s_ListDrawItem(int row, TShellListDrawState &state)
{
    TShellFileItem *item = ShellListViewEx->FileList()->FileItem(row);
    if (!item) return;
    const quint32 a = item->Attributes();
    const QPalette &p = ShellListViewEx->palette();
    if (a & 0x1) state.TextColor = ColorOf(m_TypeIni.ReadOnlyFile, p);
    if (a & 0x2) state.TextColor = ColorOf(m_TypeIni.HiddenFile, p);
    if (a & 0x4) state.TextColor = ColorOf(m_TypeIni.SystemFile, p);
}

// ---- view menu ------------------------------------------------------------------

void TMainForm::mnuShowGridClick()
{
    m_bShowGridLines = !m_bShowGridLines;
    ShellListViewEx->SetGridLines(m_bShowGridLines);
    SyncViewChecks();
}

void TMainForm::s_SortBy(int column)
{
    // The ascending mark (which shows the list's direction) flips first, so
    // choosing the same item twice reverses the order.
    SyncViewChecks();
    const bool ascending = !FindCommand(QStringLiteral("mnuSortCheck"))->isChecked();
    ShellListViewEx->Sort(THeaderCaption(column), ascending);
    SyncViewChecks();
    const QList<int> selected = ShellListViewEx->SelectedRows(ShellListViewEx->FileList()->Count());
    if (!selected.isEmpty()) ShellListViewEx->ScrollToRow(selected.first());
}

void TMainForm::mnuSortByNameClick()
{
    s_SortBy(hcName);
}
void TMainForm::mnuSortBySizeClick()
{
    s_SortBy(hcSize);
}
void TMainForm::mnuSortByTypeClick()
{
    s_SortBy(hcType);
}
void TMainForm::mnuSortByDateClick()
{
    s_SortBy(hcLastWrite);
}

void TMainForm::mnuSortCheckClick()
{
    TShellFileList *list = ShellListViewEx->FileList();
    const THeaderCaption column = list->SortType();
    ShellListViewEx->Sort(column, list->SortDirection(column) < 1);
    SyncViewChecks();
}

void TMainForm::mnuShowRefreshClick()
{
    // The tree's folder, then the list keeping its focused position; not
    // while a name is being edited.
    if (InPlaceEditActive()) return;
    if (TShellTreeNode *node = ShellTreeViewEx->Selected()) ShellTreeViewEx->UpDateFolder(node);
    RefreshCurrentFolder();
}

void TMainForm::mnuListAdjustWidthClick()
{
    ShellListViewEx->AutoFitColumns();
}

// ---- the list's background menu ------------------------------------------------

void TMainForm::BuildViewPopup()
{
    ViewPopup = new QMenu(this);
    ViewPopup->setObjectName(QStringLiteral("ViewPopup"));
    auto add = [this](QMenu *menu, const char *name, const char *caption, std::function<void()> run) {
        QAction *item = menu->addAction(QString::fromUtf8(caption));
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return item;
    };
    auto sub = [](QMenu *menu, const char *name, const char *caption) {
        QMenu *child = menu->addMenu(QString::fromUtf8(caption));
        child->setObjectName(QString::fromLatin1(name));
        child->menuAction()->setObjectName(QString::fromLatin1(name));
        return child;
    };
    // An item that runs a command of the main menu (enabled as that is).
    auto command = [this, add](QMenu *menu, const char *name, const char *caption, const char *mainName) {
        QAction *item = add(menu, name, caption, [this, mainName] {
            if (QAction *main = FindCommand(QString::fromLatin1(mainName)); main && main->isEnabled()) main->trigger();
        });
        item->setProperty("mainCommand", QString::fromLatin1(mainName));
        return item;
    };
    command(ViewPopup, "mnuListBack", "戻る(&B)", "mnuHdnTabUndo");
    command(ViewPopup, "mnuListRefresh", "更新(&R)", "mnuShowRefresh");
    add(ViewPopup, "mnuListAdjustWidth", "幅を自動調整(&A)", [this] { mnuListAdjustWidthClick(); });
    add(ViewPopup, "mnuListGetFileList", "ファイル一覧の取得(&F)", [this] { mnuListGetFileListClick(); });
    ViewPopup->addSeparator();
    QMenu *drives = sub(ViewPopup, "mnuListChgDrive", "ドライブ移動(&D)");
    connect(drives, &QMenu::aboutToShow, this, [this, drives] { FillDriveChangeMenu(drives); });
    FillDriveChangeMenu(drives); // an empty sub-menu would not open
    QMenu *show = sub(ViewPopup, "mnuListShow", "表示(&V)");
    for (const char *name : {"LargeIcon1", "IconSmall1", "ListIcon1", "ReportIcon1"})
        if (QAction *a = m_mainMenu->FindAction(QString::fromLatin1(name))) show->addAction(a);
    QMenu *create = sub(ViewPopup, "mnuListCreate", "新規作成(&N)");
    command(create, "mnuListCreateFolder", "フォルダ(&D)", "mnuFileCreateDir");
    command(create, "mnuListCreateFile", "新規テキストファイル(&F)", "mnuFileCreateText");
    create->addSeparator();
    command(create, "mnuListCreateFolder2", "階層フォルダ(&K)", "mnuFileCreateDir2");
    add(ViewPopup, "mnuListCopy", "パスをコピー(&C)", [this] {
        if (!ShellListViewEx->Path().isEmpty()) QApplication::clipboard()->setText(ShellListViewEx->Path());
    });
    ViewPopup->addSeparator();
    add(ViewPopup, "mnuListPaste", "貼り付け(&P)", [this] { mnuEditPasteClick(); });
    add(ViewPopup, "mnuListUndo", "元に戻す(&U)", [this] { mnuEditUndoClick(); });
    connect(ViewPopup, &QMenu::aboutToShow, this, &TMainForm::UpdateViewPopup);
    UpdateViewPopup();
}

void TMainForm::UpdateViewPopup()
{
    auto item = [this](const char *name) { return ViewPopup->findChild<QAction *>(QString::fromLatin1(name)); };
    UpdateShellActions(this); // the view styles' checks
    // Items that run a main-menu command can do what it can.
    for (QAction *a : ViewPopup->findChildren<QAction *>()) {
        const QString mainName = a->property("mainCommand").toString();
        if (mainName.isEmpty()) continue;
        QAction *main = FindCommand(mainName);
        a->setEnabled(main && main->isEnabled());
    }
    const bool fileSystem = ShellListViewEx->FileList()->HasFileSystemPath();
    for (const char *name : {"mnuListAdjustWidth", "mnuListCreate", "mnuListCopy", "mnuListGetFileList"})
        item(name)->setEnabled(fileSystem);
    item("mnuListPaste")
        ->setVisible(fileSystem && ClipboardHasFiles() && ShellTreeViewEx && !ShellTreeViewEx->Path().isEmpty());
    const QString undo = GetUndo();
    item("mnuListUndo")->setText(undo);
    item("mnuListUndo")->setVisible(!undo.isEmpty());
}

void TMainForm::mnuListGetFileListClick()
{
    // Every file below the folder, one path per line, on the clipboard. A
    // deep folder takes a while: it is listed on a worker.
    const QString folder = ShellListViewEx->Path();
    if (folder.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QThread *worker = QThread::create([folder] {
        QStringList files;
        ListFilesRecursive(folder, files);
        QString text;
        for (const QString &file : std::as_const(files)) text += file + QLatin1String("\r\n");
        QMetaObject::invokeMethod(
            qApp,
            [text] {
                QApplication::restoreOverrideCursor();
                QApplication::clipboard()->setText(text);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}
