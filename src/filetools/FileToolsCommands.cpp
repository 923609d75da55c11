#include "filetools/FileToolsCommands.h"

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "app/MsgBox.h"
#include "filetools/FileToolsRun.h"
#include "filetools/NewItems.h"
#include "filetools/frmAttribute.h"
#include "filetools/frmChgFileName.h"
#include "filetools/frmCreateDir.h"
#include "shell/DirMonitor.h"
#include "shell/FileOperation.h"
#include "shell/ShellFileItem.h"
#include "shell/ShellFileList.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/PathText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace {

// The selected entries of the file list, in list order.
QList<QByteArray> SelectedPaths(TMainForm *form)
{
    QList<QByteArray> paths;
    TShellListViewEx *list = form->ShellListViewEx;
    if (!list || !list->FileList()->HasFileSystemPath()) return paths;
    TShellFileList *files = list->FileList();
    for (int row : list->SelectedRows(files->Count()))
        if (TShellFileItem *item = files->FileItem(row))
            if (QByteArray p = item->PathBytes(); !p.isEmpty()) paths.append(p);
    return paths;
}

QByteArray FolderOfPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QString NameOfPath(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The undo command follows the journal at once, so that its key undoes
// what was just done without the Edit menu being opened first.
void SyncUndoCommand(TMainForm *form)
{
    if (QAction *undo = form->FindCommand(QStringLiteral("mnuEditUndo"))) {
        const QString caption = GetUndo();
        undo->setText(caption.isEmpty() ? QStringLiteral("元に戻す(&U)") : caption);
        undo->setEnabled(!caption.isEmpty());
    }
}

void RefreshViews(TMainForm *form)
{
    form->ShellListViewEx->RefreshFiles();
    // A folder renamed or made shows in the tree as well.
    if (form->ShellTreeViewEx) form->ShellTreeViewEx->RefreshFolder();
}

void TellCreateFailed(TMainForm *form, const QString &what, int error)
{
    MsgBox(form, QMessageBox::Warning,
           QStringLiteral("%1を作成できませんでした。\r\n%2").arg(what, FileErrorText(error ? error : EIO)));
}

// Creates one new entry on a worker; the new entry is then selected for
// renaming and one undo step removes it again.
void CreateNewEntry(TMainForm *form, const QString &what, const std::function<TNewItem(const QByteArray &)> &create)
{
    TShellListViewEx *list = form->ShellListViewEx;
    if (!list->FileList()->HasFileSystemPath()) return;
    const QByteArray dir = EncodeFileName(list->Path());
    TNewItem made;
    list->SuspendChangeNotify();
    RunOffInterfaceThread([&] { made = create(dir); });
    list->ResumeChangeNotify();
    list->RefreshFiles();
    if (made.path.isEmpty()) {
        TellCreateFailed(form, what, made.error);
        return;
    }
    RecordNewFolderUndo(made.path);
    SyncUndoCommand(form);
    if (form->ShellTreeViewEx) form->ShellTreeViewEx->RefreshFolder();
    form->SelectNewItemForRename(made.name);
}

void BatchRename(TMainForm *form)
{
    const QList<QByteArray> paths = SelectedPaths(form);
    if (paths.isEmpty()) return;
    QStringList names;
    for (const QByteArray &p : paths) names.append(DecodeFileName(p.mid(p.lastIndexOf('/') + 1)));
    TfrmChgFileName dialog(DecodeFileName(FolderOfPath(paths.first())), names, form->IniFileName(), form);
    form->ShellListViewEx->SuspendChangeNotify();
    const int result = dialog.exec();
    form->ShellListViewEx->ResumeChangeNotify();
    if (result == QDialog::Accepted) RefreshViews(form);
    SyncUndoCommand(form);
}

void ChangeAttributes(TMainForm *form)
{
    const QList<QByteArray> paths = SelectedPaths(form);
    if (paths.isEmpty()) return;
    QStringList texts;
    for (const QByteArray &p : paths) texts.append(DecodeFileName(p));
    TfrmAttribute dialog(texts, form->IniFileName(), form);
    form->ShellListViewEx->SuspendChangeNotify();
    const int result = dialog.exec();
    form->ShellListViewEx->ResumeChangeNotify();
    if (result == QDialog::Accepted) RefreshViews(form);
}

void CreateDirs(TMainForm *form)
{
    TfrmCreateDir dialog(form);
    QString base = form->ShellTreeViewEx ? form->ShellTreeViewEx->Path() : QString();
    if (base.isEmpty()) base = form->ShellListViewEx->Path();
    if (base.isEmpty()) return;
    dialog.SetNowDir(base);
    dialog.exec();
    SyncUndoCommand(form);
    RefreshViews(form);
}

void SingleRename(TMainForm *form)
{
    TShellListViewEx *list = form->ShellListViewEx;
    TShellTreeViewEx *tree = form->ShellTreeViewEx;
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == list || list->isAncestorOf(focus)) && list->SelCount() > 0) {
        const QList<int> rows = list->SelectedRows(list->FileList()->Count());
        if (!rows.contains(list->FocusedRow())) list->SetFocusedRow(rows.first());
        // The folder monitor would refresh the list under the editor.
        const bool monitoring = form->DirMonitor && form->DirMonitor->Active();
        if (monitoring) form->DirMonitor->SetActive(false);
        if (!list->EditFocused()) {
            if (monitoring) form->DirMonitor->SetActive(true);
            return;
        }
        QWidget *editor = QApplication::focusWidget();
        if (monitoring && editor && editor != list && list->isAncestorOf(editor)) {
            QPointer<TDirMonitor> monitor = form->DirMonitor;
            QObject::connect(editor, &QObject::destroyed, form, [monitor] {
                if (monitor && !monitor->Directory().isEmpty()) monitor->SetActive(true);
            });
        } else if (monitoring) {
            form->DirMonitor->SetActive(true);
        }
        return;
    }
    if (tree && focus && (focus == tree || tree->isAncestorOf(focus)) && tree->Selected()) tree->BeginRename();
}

void CopyPaths(TMainForm *form)
{
    const QList<QByteArray> selected = SelectedPaths(form);
    QStringList paths;
    for (const QByteArray &p : selected) paths.append(DecodeFileName(p));
    if (paths.isEmpty()) {
        QString folder = form->m_sOpenDir;
        if (folder.isEmpty() && form->ShellTreeViewEx) folder = form->ShellTreeViewEx->Path();
        if (folder.isEmpty()) return;
        paths.append(folder);
    }
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setMimeData(PathsMimeData(paths.join(QStringLiteral("\r\n")), paths));
}

void CopyNames(TMainForm *form)
{
    if (!form->m_sOpenDir.isEmpty()) {
        QString folder = form->m_sOpenDir;
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setMimeData(PathsMimeData(NameOfPath(folder), {folder}));
        return;
    }
    QStringList names, paths;
    for (const QByteArray &p : SelectedPaths(form)) {
        paths.append(DecodeFileName(p));
        names.append(NameOfPath(paths.last()));
    }
    if (names.isEmpty()) return;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setMimeData(PathsMimeData(names.join(QStringLiteral("\r\n")), paths));
}

void CreateFromTemplateCommand(TMainForm *form, const QString &templatePath)
{
    CreateNewEntry(form, QStringLiteral("ファイル"), [templatePath](const QByteArray &dir) {
        return CreateFromTemplate(dir, EncodeFileName(templatePath));
    });
}

// The template items after the fixed items of a "新規作成" sub-menu.
void FillTemplateItems(TMainForm *form, QMenu *menu)
{
    constexpr int kFixedItems = 4; // folder, text file, separator, multi-level
    const QList<QAction *> items = menu->actions();
    for (int i = kFixedItems; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        if (items[i]->parent() == menu) items[i]->deleteLater();
    }
    const QString folder = form->BaseDir() + QStringLiteral("template");
    const bool canCreate = form->ShellListViewEx->FileList()->HasFileSystemPath();
    for (const QString &name : TemplateFiles(folder)) {
        QAction *item = menu->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        const QString path = folder + QLatin1Char('/') + name;
        item->setStatusTip(path); // the hint: which template it copies
        item->setToolTip(path);
        item->setEnabled(canCreate);
        QObject::connect(item, &QAction::triggered, form, [form, path] { CreateFromTemplateCommand(form, path); });
    }
}

void UpdateEnabled(TMainForm *form)
{
    TShellListViewEx *list = form->ShellListViewEx;
    const bool fileSystem = list->FileList()->HasFileSystemPath();
    const bool selected = fileSystem && list->SelCount() > 0;
    for (const char *name : {"mnuFileAttribute", "mnuFileChgName2"})
        if (QAction *a = form->FindCommand(QString::fromLatin1(name))) a->setEnabled(selected);
    for (const char *name : {"mnuFileCreateDir", "mnuFileCreateText"})
        if (QAction *a = form->FindCommand(QString::fromLatin1(name))) a->setEnabled(fileSystem);
}

} // namespace

QMimeData *PathsMimeData(const QString &text, const QStringList &paths)
{
    auto *data = new QMimeData;
    data->setText(text);
    QList<QUrl> urls;
    for (const QString &p : paths) urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    data->setText(text); // setUrls also sets a text; the joined one wins
    return data;
}

void NewFolderCommand(TMainForm *form)
{
    CreateNewEntry(form, QStringLiteral("フォルダ"), CreateNewFolder);
}

void InstallFileTools(TMainForm *form)
{
    TMainMenu *menu = form->MainMenu();
    menu->SetHandler(QStringLiteral("mnuFileChgName2"), [form] { BatchRename(form); });
    menu->SetHandler(QStringLiteral("mnuFileAttribute"), [form] { ChangeAttributes(form); });
    menu->SetHandler(QStringLiteral("mnuFileChgName"), [form] { SingleRename(form); });
    menu->SetHandler(QStringLiteral("mnuFileCreateText"),
                     [form] { CreateNewEntry(form, QStringLiteral("ファイル"), CreateNewTextFile); });
    menu->SetHandler(QStringLiteral("mnuFileCreateDir2"), [form] { CreateDirs(form); });
    menu->SetHandler(QStringLiteral("mnuFileClipPath"), [form] { CopyPaths(form); });
    menu->SetHandler(QStringLiteral("mnuFileClipFile"), [form] { CopyNames(form); });

    if (QMenu *file = menu->FindMenu(QStringLiteral("mnuFile")))
        QObject::connect(file, &QMenu::aboutToShow, form, [form] { UpdateEnabled(form); });
    if (QMenu *create = menu->FindMenu(QStringLiteral("mnuFileCreate")))
        QObject::connect(create, &QMenu::aboutToShow, form, [form, create] {
            UpdateEnabled(form);
            FillTemplateItems(form, create);
        });
    if (form->ViewPopup)
        if (QMenu *create = form->ViewPopup->findChild<QMenu *>(QStringLiteral("mnuListCreate")))
            QObject::connect(create, &QMenu::aboutToShow, form, [form, create] { FillTemplateItems(form, create); });
    // The keys of the commands act as their items would in a menu opened now.
    TShellListViewEx *list = form->ShellListViewEx;
    QObject::connect(list, &TShellListViewEx::OnShSelChange, form, [form] { UpdateEnabled(form); });
    QObject::connect(list, &TShellListViewEx::OnShListChange, form, [form] { UpdateEnabled(form); });
    UpdateEnabled(form);
}
