// Browsing: the file list, the address box, the status bar and the folder
// monitor of the main window, and what happens when the folder shown
// changes.

#include "app/MainFrm.h"

#include "app/MainMenu.h"
#include "app/MsgBox.h"
#include "shell/DirMonitor.h"
#include "shell/ShellFileItem.h"
#include "shell/ui/ShellActions.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellStatusBar.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/DebugTrace.h"
#include "util/PathText.h"
#include "util/uSub.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStyle>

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

// Display names the address box understands besides paths.
int SpecialFolderOfName(const QString &name)
{
    static const struct
    {
        const char16_t *name;
        int csidl;
    } kNames[] = {
        {u"マイ コンピュータ", csidlDrives}, {u"コンピューター", csidlDrives}, {u"マイ ネットワーク", csidlNetwork},
        {u"ネットワーク", csidlNetwork},     {u"ごみ箱", csidlBitBucket},
    };
    for (const auto &n : kNames)
        if (name == QString::fromUtf16(n.name)) return n.csidl;
    return csidlDesktop;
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
    // Until a tree is linked the list drives the window itself; with a tree
    // the tree's change event does.
    connect(list, &TShellListViewEx::folderActivated, this, [this] {
        if (!ShellListViewEx->ShellTreeView()) ShellTreeViewExChange(ShellListViewEx->NameSpace());
    });
    connect(list, &TShellListViewEx::renameFailed, this, [this](const QString &name, int error) {
        MsgBox(this, QMessageBox::Warning, RenameFailedText(name, error));
    });
    connect(list, &TShellListViewEx::popupRequested, this, [this](QPoint at) {
        // The list's own menu until the file commands bring the full one.
        QMenu menu(this);
        menu.addAction(QStringLiteral("更新(&R)"), this, &TMainForm::mnuShowRefreshClick);
        QAction *fit = menu.addAction(QStringLiteral("幅を自動調整(&A)"), this, &TMainForm::mnuListAdjustWidthClick);
        fit->setEnabled(ShellListViewEx->FileList()->HasFileSystemPath() && ShellListViewEx->ViewStyle() == vsReport);
        UpdateShellActions(this);
        QMenu *show = menu.addMenu(QStringLiteral("表示(&V)"));
        for (const char *name : {"LargeIcon1", "IconSmall1", "ListIcon1", "ReportIcon1"})
            if (QAction *a = m_mainMenu->FindAction(QString::fromLatin1(name))) show->addAction(a);
        QMenu *create = menu.addMenu(QStringLiteral("新規作成(&N)"));
        create->setObjectName(QStringLiteral("mnuListCreate"));
        create->addAction(QStringLiteral("フォルダ(&D)"), this, &TMainForm::mnuFileCreateDirClick)
            ->setObjectName(QStringLiteral("mnuListCreateFolder"));
        create->setEnabled(ShellListViewEx->FileList()->HasFileSystemPath());
        AddListPasteAndUndo(&menu);
        menu.exec(at);
    });

    ListCanClose = [this] { return !ShellListViewEx->IsBusy(); };
    ListCancelWork = [this] { ShellListViewEx->CancelRefill(); };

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
    connect(cmbDrive, &QComboBox::activated, this, [this](int index) { ShowFolder(cmbDrive->itemText(index)); });
    if (QLineEdit *edit = cmbDrive->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, [this] { ShowFolder(cmbDrive->currentText()); });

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

void TMainForm::ShowFolderText(const QString &text)
{
    QString path = text.trimmed();
    if (path.isEmpty()) return;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
    PItemIDList id = nullptr;
    if (path.startsWith(QLatin1Char('/'))) {
        // A path that names no folder is ignored, as a folder that cannot be
        // shown; the box keeps the text so it can be corrected.
        if (!IsFolderPath(path) || !PathToItemID(QDir::cleanPath(path), id)) return;
    } else {
        id = SpecialFolderItemID(SpecialFolderOfName(path));
        if (!id) return;
    }
    if (TShellTreeViewEx *tree = ShellListViewEx->ShellTreeView()) {
        // The list follows the tree, whose change event comes back here.
        tree->SetNameSpace(id);
    } else {
        ShellListViewEx->SetNameSpace(id);
        ShellTreeViewExChange(id);
    }
    FreeItemID(id);
}

void TMainForm::ShellTreeViewExChange(PCItemIDList absolute)
{
    if (m_bDestroy || !absolute) return;
    QString path = ItemIDToPath(absolute);
    if (!path.isEmpty() && ItemIDLevel(absolute) > 0) {
        DirMonitor->SetDirectory(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
        DirMonitor->SetActive(true);
    } else {
        // Folders without a path show their display name.
        if (PShellFolder parent = ParentFolderOf(absolute)) {
            PItemIDList last = CopyLastItemID(absolute);
            path = parent->GetDisplayNameOf(last, SHGDN_NORMAL);
            FreeItemID(last);
        }
        if (path.isEmpty()) path = QStringLiteral("デスクトップ");
        DirMonitor->SetActive(false);
    }
    SetApplicationTitle(path);
    cmbDrive->setEditText(path);
    if (cmbDrive->hasFocus() && cmbDrive->lineEdit()) cmbDrive->lineEdit()->selectAll();
    FolderShown(path);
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
    ShellListViewEx->RefreshFiles();
}

void TMainForm::mnuListAdjustWidthClick()
{
    ShellListViewEx->AutoFitColumns();
}
