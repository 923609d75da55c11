/*
 * Connects the file commands (batch rename, attributes, single rename, new entries, folder
 * creation, copying paths and names) to handlers in the host's table, and keeps their enabled
 * state in step with the list's folder and selection. Dialog commands hold the list's change
 * notifications while the dialog runs, then refresh the list and the tree. New entries are made
 * off the interface thread, recorded for undo and handed to in-place renaming, with the folder
 * monitor paused until editing ends. The copy commands put both file URLs and CR LF separated text
 * on the clipboard.
 */
#include "filetools/FileToolsCommands.h"

#include "base/MsgBox.h"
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
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

QByteArray FolderOfPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A path with no slash or only a leading one, such as "a" or "/a", yields "/".
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QString NameOfPath(const QString &path)
{
    // With no slash, lastIndexOf gives -1 and the whole string is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void SetClipboard(QMimeData *data)
{
    // setMimeData takes ownership of data, so every caller passes a freshly made object and never
    // deletes it.
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setMimeData(data);
}

} // namespace

QMimeData *PathsMimeData(const QString &text, const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths) urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    data->setText(text); // after setUrls, which sets a text of its own
    return data;
}

TFileTools::TFileTools(TFileToolsHost host, QObject *parent) : QObject(parent), FHost(std::move(host))
{
    setObjectName(QStringLiteral("FileTools"));
    // handle stores a call to a member function under a command name; the host runs it when that
    // command fires.
    auto handle = [this](const char *name, void (TFileTools::*command)()) {
        FHost.setHandler(QString::fromLatin1(name), [this, command] { (this->*command)(); });
    };
    handle("mnuFileChgName2", &TFileTools::BatchRename);
    handle("mnuFileAttribute", &TFileTools::ChangeAttributes);
    handle("mnuFileChgName", &TFileTools::SingleRename);
    handle("mnuFileCreateText", &TFileTools::NewTextFile);
    handle("mnuFileCreateDir2", &TFileTools::CreateDirs);
    handle("mnuFileClipPath", &TFileTools::CopyPaths);
    handle("mnuFileClipFile", &TFileTools::CopyNames);

    // The enabled states are recomputed just before the File menu opens, so its items match the
    // current selection.
    if (QMenu *file = FHost.findMenu(QStringLiteral("mnuFile")))
        connect(file, &QMenu::aboutToShow, this, &TFileTools::UpdateEnabled);
    if (QMenu *create = FHost.findMenu(QStringLiteral("mnuFileCreate")))
        connect(create, &QMenu::aboutToShow, this, [this, create] {
            UpdateEnabled();
            // The template items are rebuilt every time the sub-menu opens, so they match the
            // template folder at that moment.
            FillTemplateItems(create);
        });
    // The list's popup menu has its own create sub-menu; only its template items are refilled
    // there.
    if (FHost.viewPopup)
        if (QMenu *create = FHost.viewPopup->findChild<QMenu *>(QStringLiteral("mnuListCreate")))
            connect(create, &QMenu::aboutToShow, this, [this, create] { FillTemplateItems(create); });
    // The keys of the commands act as their items would in a menu opened now.
    connect(FHost.list, &TShellListViewEx::OnShSelChange, this, &TFileTools::UpdateEnabled);
    connect(FHost.list, &TShellListViewEx::OnShListChange, this, &TFileTools::UpdateEnabled);
    // This sets the states before any signal has arrived.
    UpdateEnabled();
}

QList<QByteArray> TFileTools::SelectedPaths() const
{
    QList<QByteArray> paths;
    TShellListViewEx *list = FHost.list;
    // Outside a file-system folder no paths are returned, so every command that relies on them
    // does nothing.
    if (!list->FileList()->HasFileSystemPath()) return paths;
    TShellFileList *files = list->FileList();
    // Items without a byte path are left out, so the result can be shorter than the selection.
    for (int row : list->SelectedRows(files->Count()))
        if (TShellFileItem *item = files->FileItem(row))
            if (QByteArray p = item->PathBytes(); !p.isEmpty()) paths.append(p);
    return paths;
}

void TFileTools::UpdateEnabled()
{
    const bool fileSystem = FHost.list->FileList()->HasFileSystemPath();
    const bool selected = fileSystem && FHost.list->SelCount() > 0;
    // Attributes and batch rename need a selection inside a file-system folder; the new-folder and
    // text-file commands need only the folder.
    for (const char *name : {"mnuFileAttribute", "mnuFileChgName2"})
        if (QAction *a = FHost.findCommand(QString::fromLatin1(name))) a->setEnabled(selected);
    for (const char *name : {"mnuFileCreateDir", "mnuFileCreateText"})
        if (QAction *a = FHost.findCommand(QString::fromLatin1(name))) a->setEnabled(fileSystem);
}

// The undo command follows the journal at once, so that its key undoes
// what was just done without the Edit menu being opened first.
void TFileTools::SyncUndoCommand()
{
    if (QAction *undo = FHost.findCommand(QStringLiteral("mnuEditUndo"))) {
        const QString caption = GetUndo();
        // An empty caption from GetUndo means there is nothing to undo: the default caption shows
        // and the command is disabled.
        undo->setText(caption.isEmpty() ? QStringLiteral("元に戻す(&U)") : caption);
        undo->setEnabled(!caption.isEmpty());
    }
}

void TFileTools::RefreshViews()
{
    FHost.list->RefreshFiles();
    // A folder renamed or made shows in the tree as well.
    if (FHost.tree) FHost.tree->RefreshFolder();
}

// Creates one new entry on a worker; the new entry is then selected for
// renaming and one undo step removes it again.
void TFileTools::CreateNewEntry(const QString &what, const std::function<TNewItem(const QByteArray &)> &create)
{
    TShellListViewEx *list = FHost.list;
    if (!list->FileList()->HasFileSystemPath()) return;
    const QByteArray dir = EncodeFileName(list->Path());
    TNewItem made;
    // Notifications are held while the entry is created and resumed before the one explicit
    // refresh that follows.
    list->SuspendChangeNotify();
    // made is captured by reference, filled by the worker and read only after this call returns.
    RunOffInterfaceThread([&] { made = create(dir); });
    list->ResumeChangeNotify();
    list->RefreshFiles();
    // An empty path means failure; an error of 0 is reported as EIO, so the message always names a
    // reason.
    if (made.path.isEmpty()) {
        MsgBox(
            FHost.window, QMessageBox::Warning,
            QStringLiteral("%1を作成できませんでした。\r\n%2").arg(what, FileErrorText(made.error ? made.error : EIO)));
        return;
    }
    RecordNewFolderUndo(made.path);
    SyncUndoCommand();
    if (FHost.tree) FHost.tree->RefreshFolder();
    // The monitor is paused before the rename editor opens, so its refresh cannot close the
    // editor.
    HoldMonitorWhileEditing();
    FHost.selectForRename(made.name);
}

// The folder monitor's refresh would close the editor of a name: it rests
// until the editor has come and gone (or has not come within a while).
void TFileTools::HoldMonitorWhileEditing()
{
    TDirMonitor *monitor = FHost.monitor;
    if (!monitor || !monitor->Active()) return;
    monitor->SetActive(false);
    const QString folder = monitor->Directory(), shown = FHost.list->Path();
    // The QPointer becomes null if the monitor is deleted in the meantime, so the timer never
    // touches a destroyed object.
    QPointer<TDirMonitor> guard = monitor;
    auto *timer = new QTimer(this);
    timer->setInterval(100);
    // Every 100 ms it checks both views. Once an editor has been seen, the timer ends when editing
    // stops; if none is seen within 50 ticks (about 5 seconds), it ends anyway.
    connect(timer, &QTimer::timeout, this, [this, timer, guard, folder, shown, started = false, ticks = 0]() mutable {
        if (FHost.list->IsEditing() || (FHost.tree && FHost.tree->IsEditing())) {
            started = true;
            return;
        }
        if (!started && ++ticks < 50) return;
        // deleteLater is used because the timer is being deleted from inside its own timeout.
        timer->deleteLater();
        // Only the same folder, still shown, is watched again.
        if (guard && !guard->Active() && guard->Directory() == folder && FHost.list->Path() == shown)
            guard->SetActive(true);
    });
    timer->start();
}

void TFileTools::NewFolder()
{
    CreateNewEntry(QStringLiteral("フォルダ"), CreateNewFolder);
}

void TFileTools::NewTextFile()
{
    CreateNewEntry(QStringLiteral("ファイル"), CreateNewTextFile);
}

void TFileTools::NewFromTemplate(const QString &templatePath)
{
    CreateNewEntry(QStringLiteral("ファイル"), [templatePath](const QByteArray &dir) {
        return CreateFromTemplate(dir, EncodeFileName(templatePath));
    });
}

// The template items after the fixed items of a "新規作成" sub-menu.
void TFileTools::FillTemplateItems(QMenu *menu)
{
    constexpr int kFixedItems = 4; // folder, text file, separator, multi-level
    const QList<QAction *> items = menu->actions();
    for (int i = kFixedItems; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        // Only actions owned by the menu are deleted; actions owned elsewhere are merely removed
        // from it.
        if (items[i]->parent() == menu) items[i]->deleteLater();
    }
    // The template folder is the program's own, beside it: read here.
    const QString folder = FHost.baseDir + QStringLiteral("template");
    const bool canCreate = FHost.list->FileList()->HasFileSystemPath();
    for (const QString &name : TemplateFiles(folder)) {
        // Ampersands are doubled, so a name like "A&B" shows its "&" rather than turning B into a
        // shortcut key.
        QAction *item = menu->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        const QString path = folder + QLatin1Char('/') + name;
        item->setStatusTip(path); // the hint: which template it copies
        item->setToolTip(path);
        item->setEnabled(canCreate);
        // path is captured by value, so each item copies its own template.
        connect(item, &QAction::triggered, this, [this, path] { NewFromTemplate(path); });
    }
}

void TFileTools::BatchRename()
{
    const QList<QByteArray> paths = SelectedPaths();
    if (paths.isEmpty()) return;
    QStringList names;
    for (const QByteArray &p : paths) names.append(DecodeFileName(p.mid(p.lastIndexOf('/') + 1)));
    TfrmChgFileName dialog(DecodeFileName(FolderOfPath(paths.first())), names, FHost.iniFile, FHost.window);
    // Notifications are held while the dialog is open, and the views are refreshed only when it is
    // accepted.
    FHost.list->SuspendChangeNotify();
    const int result = dialog.exec();
    FHost.list->ResumeChangeNotify();
    if (result == QDialog::Accepted) RefreshViews();
    // The undo command is synced whatever the result of the dialog.
    SyncUndoCommand();
}

void TFileTools::ChangeAttributes()
{
    const QList<QByteArray> paths = SelectedPaths();
    if (paths.isEmpty()) return;
    QStringList texts;
    for (const QByteArray &p : paths) texts.append(DecodeFileName(p));
    TfrmAttribute dialog(texts, FHost.iniFile, FHost.window);
    FHost.list->SuspendChangeNotify();
    const int result = dialog.exec();
    FHost.list->ResumeChangeNotify();
    if (result == QDialog::Accepted) RefreshViews();
}

void TFileTools::CreateDirs()
{
    // The base is the tree's folder, even when the list shows another.
    QString base = FHost.tree ? FHost.tree->Path() : QString();
    // Without a tree, or with a tree that has no folder, the list's folder is used; with neither,
    // nothing happens.
    if (base.isEmpty()) base = FHost.list->Path();
    if (base.isEmpty()) return;
    TfrmCreateDir dialog(FHost.window);
    dialog.SetNowDir(base);
    dialog.exec();
    // The result of exec is ignored, so undo is synced and the views are refreshed even after a
    // cancel.
    SyncUndoCommand();
    RefreshViews();
}

void TFileTools::SingleRename()
{
    TShellListViewEx *list = FHost.list;
    TShellTreeViewEx *tree = FHost.tree;
    QWidget *focus = QApplication::focusWidget();
    // Renaming goes to the view that holds the focus; the list is chosen when it or a widget
    // inside it has focus and something is selected.
    if (focus && (focus == list || list->isAncestorOf(focus)) && list->SelCount() > 0) {
        const QList<int> rows = list->SelectedRows(list->FileList()->Count());
        // When the focused row is not selected, the first selected row is edited instead.
        if (!rows.contains(list->FocusedRow())) list->SetFocusedRow(rows.first());
        HoldMonitorWhileEditing();
        list->EditFocused();
        return;
    }
    // Unlike the list, the tree's rename does not pause the folder monitor.
    if (tree && focus && (focus == tree || tree->isAncestorOf(focus)) && tree->Selected()) tree->BeginRename();
}

void TFileTools::CopyPaths()
{
    QStringList paths;
    for (const QByteArray &p : SelectedPaths()) paths.append(DecodeFileName(p));
    // With no selection, the context folder is copied, or failing that the tree's folder.
    if (paths.isEmpty()) {
        QString folder = FHost.contextFolder ? FHost.contextFolder() : QString();
        if (folder.isEmpty() && FHost.tree) folder = FHost.tree->Path();
        if (folder.isEmpty()) return;
        paths.append(folder);
    }
    // The text is joined with CR LF, so "/a/x" and "/a/y" give "/a/x\r\n/a/y"; the URLs carry the
    // same paths.
    SetClipboard(PathsMimeData(paths.join(QStringLiteral("\r\n")), paths));
}

void TFileTools::CopyNames()
{
    QString folder = FHost.contextFolder ? FHost.contextFolder() : QString();
    // A context folder takes precedence over the selection.
    if (!folder.isEmpty()) {
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        // Trailing slashes are removed first, keeping a lone "/", so "/home/u/" gives the name
        // "u", while "/" gives an empty name.
        SetClipboard(PathsMimeData(NameOfPath(folder), {folder}));
        return;
    }
    QStringList names, paths;
    for (const QByteArray &p : SelectedPaths()) {
        paths.append(DecodeFileName(p));
        // Each name comes from its own decoded path, so names and paths stay in the same order.
        names.append(NameOfPath(paths.last()));
    }
    if (names.isEmpty()) return;
    SetClipboard(PathsMimeData(names.join(QStringLiteral("\r\n")), paths));
}
