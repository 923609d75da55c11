/*
 * Installs copy assistance, a find bar under the file list, a filter list and file search on the
 * main window, wiring each to the window's state through callbacks and menu handlers. The filter
 * list drives the find bar through its apply callback, and file search opens its results in tabs.
 * The lookup functions find the panes by object name among the window's descendants and return
 * null when none matches. SaveFindAndCopy writes the copy mode and the two lists back, collecting
 * the name of each file that failed to save.
 */
#include "app/FindAndCopy.h"

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "base/MsgBox.h"
#include "fca/FcaPane.h"
#include "fca/FolderProbe.h"
#include "filter/FilterListPane.h"
#include "filter/FindBar.h"
#include "search/FileSearchWindow.h"
#include "shell/DirMonitor.h"
#include "shell/ShellIDList.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellPopupMenu.h"
#include "tabs/TabSet.h"
#include "util/PathText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Only a direct child label with that name is deleted, so the installed pane has the page to
// itself; a deeper label of that name stays.
void ClearPlaceholder(QWidget *page)
{
    if (QLabel *placeholder = page->findChild<QLabel *>(QStringLiteral("placeholder"), Qt::FindDirectChildrenOnly))
        delete placeholder;
}

// Returns the list's selected items as decoded path text; empty when there is no list or no
// selection.
QStringList SelectedListPaths(TMainForm *form)
{
    QStringList paths;
    if (!form->ShellListViewEx) return paths;
    if (TShellIDList *selection = form->ShellListViewEx->FileList()->SelectedIDList())
        for (const QByteArray &p : PathsOfIDList(*selection)) paths.append(DecodeFileName(p));
    return paths;
}

// The bar goes right under the file list, whatever holds the list.
void PlaceUnderList(TMainForm *form, TFindBar *bar)
{
    QWidget *list = form->ShellListViewEx;
    QWidget *holder = list->parentWidget();
    // In a splitter the list's slot is handed to a new zero-margin box, with the list stretching
    // above the bar.
    if (auto *splitter = qobject_cast<QSplitter *>(holder)) {
        const int index = splitter->indexOf(list);
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("pnlFileList"));
        // The splitter's stretch lives in the size policy: the holder takes
        // the list's, so the side pane keeps its width when the window grows.
        box->setSizePolicy(list->sizePolicy());
        box->setMinimumSize(list->minimumSize());
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The list still sits at index in the splitter here; it moves into the box only after the
        // swap.
        splitter->replaceWidget(index, box);
        layout->addWidget(list, 1);
        layout->addWidget(bar);
        return;
    }
    // In a box layout the bar goes right after the list; in any other holder it is only
    // reparented, with no layout placing it.
    if (holder && holder->layout()) {
        if (auto *vbox = qobject_cast<QBoxLayout *>(holder->layout())) {
            const int at = vbox->indexOf(list);
            vbox->insertWidget(at + 1, bar);
            return;
        }
    }
    bar->setParent(holder);
}

} // namespace

void InstallFindAndCopy(TMainForm *form)
{
    const QString base = form->BaseDir();

    // File copy assistance.
    QWidget *fcaPage = form->PanePage(TMainForm::ppFCA);
    ClearPlaceholder(fcaPage);
    auto *fca = new TFcaPane(base, fcaPage);
    fcaPage->layout()->addWidget(fca);
    // A nonzero stored mode means move mode.
    fca->SetMoveMode(form->m_iFCAMode != 0);
    fca->lstFCADir->setFont(form->ShellListViewEx->font());
    // The page keeps its own hover index: the tab list's drop has its own
    // (sharing one made a hover over the tabs stop the next one here).
    fca->CurrentFolder = [form] { return form->CurrentFolder(); };
    fca->SelectedPaths = [form] { return SelectedListPaths(form); };
    fca->TabFolders = [form] { return form->TabSet() ? form->TabSet()->Paths() : QStringList(); };
    fca->OpenTab = [form](const QString &path) { form->OpenTab(path); };
    // BeginListWork and EndListWork must come in pairs: between them the directory monitor is off
    // and the list holds its updates.
    fca->BeginListWork = [form] {
        if (form->DirMonitor) form->DirMonitor->SetActive(false);
        form->ShellListViewEx->BeginUpDate();
    };
    fca->EndListWork = [form] {
        form->ShellListViewEx->EndUpDate();
        if (form->DirMonitor) form->DirMonitor->SetActive(true);
    };
    // Toggling the move button updates the stored mode at once, so the option file sees it even
    // without a save.
    QObject::connect(fca->rdoModeMove, &QAbstractButton::toggled, form,
                     [form](bool move) { form->m_iFCAMode = move ? 1 : 0; });
    // The log's height is a layout key of the window.
    fca->splitter->setSizes({1000, qMax(form->m_imemHistoryHeight, 1)});
    QObject::connect(fca->splitter, &QSplitter::splitterMoved, form,
                     [form, fca] { form->m_imemHistoryHeight = fca->memHistory->height(); });
    TMainMenu *menu = form->MainMenu();
    // The first argument picks move (true) or copy (false); the menu opens at the window's key
    // popup point.
    menu->SetHandler(QStringLiteral("mnuHdnMove"),
                     [form, fca] { fca->ShowDestinationMenu(true, form->KeyPopupPoint()); });
    menu->SetHandler(QStringLiteral("mnuHdnCopy"),
                     [form, fca] { fca->ShowDestinationMenu(false, form->KeyPopupPoint()); });

    // Find bar under the file list.
    auto *bar = new TFindBar(form->ShellListViewEx, base + QStringLiteral("search.ini"));
    PlaceUnderList(form, bar);
    QAction *showFind = form->FindCommand(QStringLiteral("mnuShowDispFind"));
    // Toggles the bar and keeps the menu check matching; the shownChanged connection covers shows
    // and hides from elsewhere.
    menu->SetHandler(QStringLiteral("mnuShowDispFind"), [bar, showFind] {
        bar->Toggle();
        if (showFind) showFind->setChecked(bar->IsShown());
    });
    QObject::connect(bar, &TFindBar::shownChanged, form, [showFind](bool shown) {
        if (showFind) showFind->setChecked(shown);
    });

    // Filter list.
    QWidget *filterPage = form->PanePage(TMainForm::ppFilter);
    ClearPlaceholder(filterPage);
    auto *filter = new TFilterListPane(base, filterPage);
    filterPage->layout()->addWidget(filter);
    // A folder-bounded entry hides the bar, clears its condition and opens the folder; any other
    // entry becomes the shown bar's condition in display mode.
    filter->OnApply = [form, bar](const QString &entry) {
        if (IsFolderBounded(entry)) {
            bar->SetCondition(QString());
            if (bar->Mode() == TFindMode::fmDisp) bar->Filter().SetMode(TFindMode::fmAll);
            bar->SetMode(bar->Mode());
            bar->SetShown(false);
            form->ShowFolder(entry);
        } else {
            bar->SetShown(true);
            bar->SetCondition(entry);
            bar->SetMode(TFindMode::fmDisp);
        }
    };

    // File search.
    auto search = [form] {
        auto *window = new TFileSearchWindow(form);
        // Starts in the current folder, or in the root folder when there is none.
        window->SetFolder(form->CurrentFolder().isEmpty() ? form->m_sRootDir : form->CurrentFolder());
        window->OnOpen = [form](const QString &folder, const QString &name) {
            form->OpenTab(folder);
            form->SelectItemByCaption(name);
        };
        window->show();
        // A window that show leaves hidden is deleted and a warning is shown instead.
        if (!window->isVisible()) {
            delete window;
            MsgBox(form, QMessageBox::Warning, QStringLiteral("ファイル検索ダイアログの起動に失敗しました"));
        }
    };
    // Both commands share this handler; each call makes a new search window.
    menu->SetHandler(QStringLiteral("mnuShowFileSearch"), search);
    menu->SetHandler(QStringLiteral("mnuHdnFileSearch"), search);
}

TFcaPane *FcaPaneOf(const TMainForm *form)
{
    return form->findChild<TFcaPane *>(QStringLiteral("FcaPane"));
}

TFilterListPane *FilterPaneOf(const TMainForm *form)
{
    return form->findChild<TFilterListPane *>(QStringLiteral("FilterPane"));
}

TFindBar *FindBarOf(const TMainForm *form)
{
    return form->findChild<TFindBar *>(QStringLiteral("pnlSearch"));
}

// A pane that is not there is skipped; failures is only appended to, never cleared.
void SaveFindAndCopy(TMainForm *form, QStringList &failures)
{
    if (TFcaPane *fca = FcaPaneOf(form)) {
        form->m_iFCAMode = fca->MoveMode() ? 1 : 0;
        if (!fca->SaveFolderList()) failures.append(fca->FolderListFile());
    }
    if (TFilterListPane *filter = FilterPaneOf(form))
        if (!filter->SaveFilterFile()) failures.append(filter->FilterFile());
}
