/*
 * Runs the file copy assistance page: a list of destination folders held in a TFcaList and redrawn
 * by Rebuild, plus a log box. Files dropped on the list, or sent through the destination pop-up,
 * go to Operate, which calls RunOperation and then appends the result to the log. Folders dropped
 * on the log, and the list menu's commands, change FList and then rebuild the list box. The drop
 * targets bind to the two viewports through Reattach. The hover and click row is shared with the
 * host through DragOverNum when it is given; otherwise FOwnDragOver is used.
 */
#include "fca/FcaPane.h"

#include "base/MsgBox.h"
#include "dnd/FileDropTarget.h"
#include "fca/FolderProbe.h"
#include "shell/FileOperation.h"
#include "shell/ui/FileJobRunner.h"
#include "util/PathText.h"
#include "util/TextFile.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

bool RunCopyOrMove(const QStringList &sources, const QString &destination, bool move, QWidget *owner)
{
    // Blank sources are left out. With no real source, or no destination, no job starts and the
    // result is false.
    QList<QByteArray> list;
    for (const QString &source : sources)
        if (!source.isEmpty()) list.append(EncodeFileName(source));
    if (list.isEmpty() || destination.isEmpty()) return false;
    TCopyJob job(list, EncodeFileName(destination), move);
    job.SetRecordUndo(true); // the operation can be undone
    const bool done =
        RunFileJob(&job, owner, move ? QStringLiteral("移動しています...") : QStringLiteral("コピーしています..."));
    // Done means every item arrived: an item skipped at a conflict leaves
    // no result, even where the job itself counts the skip as success.
    return done && !job.WasCancelled() && job.Results().size() >= list.size();
}

namespace {
const char kListFilter[] = "ﾘｽﾄ(*.lst);;全てのファイル(*)";
const char kLogHint[] = "ここにフォルダをドラッグ＆ドロップすると、上のフォルダリストに追加されます。";
} // namespace

TFcaPane::TFcaPane(const QString &baseDir, QWidget *parent) : QWidget(parent), m_sBaseDir(baseDir)
{
    setObjectName(QStringLiteral("FcaPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(QStringLiteral("File Copy Assistance"), this);
    caption->setObjectName(QStringLiteral("pnlFCACaption"));
    layout->addWidget(caption);
    auto *modes = new QHBoxLayout;
    rdoModeCopy = new QRadioButton(QStringLiteral("Copy"), this);
    rdoModeCopy->setObjectName(QStringLiteral("rdoModeCopy"));
    rdoModeMove = new QRadioButton(QStringLiteral("Move"), this);
    rdoModeMove->setObjectName(QStringLiteral("rdoModeMove"));
    rdoModeCopy->setChecked(true);
    modes->addWidget(rdoModeCopy);
    modes->addWidget(rdoModeMove);
    modes->addStretch(1);
    layout->addLayout(modes);

    splitter = new QSplitter(Qt::Vertical, this);
    lstFCADir = new QListWidget(splitter);
    lstFCADir->setObjectName(QStringLiteral("lstFCADir"));
    lstFCADir->setAccessibleName(QStringLiteral("File Copy Assistance"));
    lstFCADir->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFCADir->setContextMenuPolicy(Qt::CustomContextMenu);
    lstFCADir->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memHistory = new QPlainTextEdit(splitter);
    memHistory->setObjectName(QStringLiteral("memHistory"));
    memHistory->setAccessibleName(QStringLiteral("ログ"));
    memHistory->setReadOnly(true);
    memHistory->setPlainText(QString::fromUtf8(kLogHint));
    splitter->addWidget(lstFCADir);
    splitter->addWidget(memHistory);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    // The default operation uses the top-level window as owner, so the engine's dialogs are placed
    // over the main window.
    RunOperation = [this](const QStringList &sources, const QString &destination, bool move) {
        return RunCopyOrMove(sources, destination, move, window());
    };

    BuildMenu();
    BuildDropTargets();
    // The list gets the key handling; the viewport gets resize events, because the shortened texts
    // depend on its width.
    lstFCADir->installEventFilter(this);
    lstFCADir->viewport()->installEventFilter(this);

    // The mode sets the effect offered to a drag over the list.
    connect(rdoModeMove, &QRadioButton::toggled, this,
            [this](bool move) { fdtListDir->SetDropEffects(DropEffectsOf({move ? ekMove : ekCopy})); });
    connect(lstFCADir, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QListWidgetItem *item = lstFCADir->itemAt(pos)) lstFCADir->setCurrentItem(item);
        mnuPoplstFca->popup(lstFCADir->viewport()->mapToGlobal(pos));
    });
    connect(lstFCADir, &QListWidget::itemClicked, this,
            [this] { *(DragOverNum ? DragOverNum : &FOwnDragOver) = SelectedRow(); });
    connect(lstFCADir, &QListWidget::itemDoubleClicked, this, [this] {
        // A double-click on a blank row, or with no row selected, gives an empty entry and opens
        // nothing.
        const QString entry = FList.At(SelectedRow());
        if (!entry.isEmpty() && OpenTab) OpenTab(entry);
    });

    // The saved list is read as it is, without sorting, so its order and blanks survive a restart.
    if (QFileInfo::exists(FolderListFile())) FList.SetEntries(ReadListFile(FolderListFile()));
    Rebuild();
}

void TFcaPane::BuildMenu()
{
    mnuPoplstFca = new QMenu(this);
    mnuPoplstFca->setObjectName(QStringLiteral("mnuPoplstFca"));
    // Each menu item gets an object name and its command in one step; the QAction pointer member
    // is filled in through the reference.
    auto add = [this](QAction *&action, const char *name, const QString &caption, std::function<void()> run) {
        action = mnuPoplstFca->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, std::move(run));
    };
    add(mnuFcaDelete, "mnuFcaDelete", QStringLiteral("この行を削除(&D)"), [this] { DeleteSelected(false); });
    add(mnuFcaDelSpaceAll, "mnuFcaDelSpaceAll", QStringLiteral("リスト内全てのスペースを削除(&X)"),
        [this] { DeleteAllSpaces(); });
    mnuPoplstFca->addSeparator();
    add(mnuFcaSave, "mnuFcaSave", QStringLiteral("リストを保存(&S)"), [this] {
        const QString chosen =
            QFileDialog::getSaveFileName(this, QString(), m_sBaseDir, QString::fromUtf8(kListFilter));
        if (chosen.isEmpty()) return;
        // The extension is added only after the dialog, so the warning shows the name that was
        // actually tried.
        const QString name = FcaListFileName(chosen);
        if (!SaveListFile(name))
            MsgBox(window(), QMessageBox::Warning, name + QStringLiteral("\r\nに書き込みできませんでした"));
    });
    add(mnuFcaLoad, "mnuFcaLoad", QStringLiteral("リストを読込(&L)"), [this] {
        const QString name = QFileDialog::getOpenFileName(this, QString(), m_sBaseDir, QString::fromUtf8(kListFilter));
        if (!name.isEmpty()) LoadListFile(name);
    });
    add(mnuFcaAddLoad, "mnuFcaAddLoad", QStringLiteral("リストを追加読込(&A)"), [this] {
        const QString name = QFileDialog::getOpenFileName(this, QString(), m_sBaseDir, QString::fromUtf8(kListFilter));
        if (!name.isEmpty()) AddLoadListFile(name);
    });
    mnuPoplstFca->addSeparator();
    add(mnuFcaAddPath, "mnuFcaAddPath", QStringLiteral("現在のパスをリストに追加(&P)"), [this] { AddCurrentPath(); });
    add(mnuFcaAddSpace, "mnuFcaAddSpace", QStringLiteral("リストにスペースを追加(&F)"), [this] { AddSpace(); });
    add(mnuFcaAddAllSpace, "mnuFcaAddAllSpace", QStringLiteral("リスト全てにスペースを追加(&V)"),
        [this] { AddAllSpace(); });
    mnuPoplstFca->addSeparator();
    add(mnuFcaClear, "mnuFcaClear", QStringLiteral("リストをクリア(&E)"), [this] { Clear(); });
}

void TFcaPane::BuildDropTargets()
{
    fdtListDir = new TFileDropTarget(this);
    fdtListDir->setObjectName(QStringLiteral("fdtListDir"));
    fdtListDir->SetDropEffects(DropEffectsOf({ekCopy}));
    fdtAddList = new TFileDropTarget(this);
    fdtAddList->setObjectName(QStringLiteral("fdtAddList"));
    fdtAddList->SetDropEffects(DropEffectsOf({ekCopy, ekMove, ekLink}));
    Reattach();
    // Hovering moves the selection, so the drop later goes to the row under the pointer.
    fdtListDir->OnFileDragOver = [this](QObject *, TDragContext &context) { HoverAt(context.Point); };
    fdtListDir->OnFileDrop = [this](QObject *, TDragContext &context) {
        // The copy or move runs once the drop has returned (its windows run
        // an event loop); the source is told "copy" so it deletes nothing.
        const QStringList sources = fdtListDir->DroppedFiles();
        // The sources are copied into the deferred call because the drop target's data may be gone
        // once the drop returns.
        context.DropEffect = DROPEFFECT_COPY;
        QTimer::singleShot(0, this, [this, sources] { DropOnDestination(sources); });
    };
    fdtAddList->OnFileDrop = [this](QObject *, TDragContext &context) {
        const QStringList paths = fdtAddList->DroppedFiles();
        context.DropEffect = DROPEFFECT_COPY;
        QTimer::singleShot(0, this, [this, paths] { AddDroppedFolders(paths); });
    };
}

void TFcaPane::Reattach()
{
    fdtAddList->SetWinControl(memHistory->viewport());
    fdtListDir->SetWinControl(lstFCADir->viewport());
}

bool TFcaPane::MoveMode() const
{
    // The list box draws the copy mode by default; the Move button decides.
    return rdoModeMove->isChecked();
}

void TFcaPane::SetMoveMode(bool move)
{
    (move ? rdoModeMove : rdoModeCopy)->setChecked(true);
    fdtListDir->SetDropEffects(DropEffectsOf({move ? ekMove : ekCopy}));
}

int TFcaPane::SelectedRow() const
{
    int highest = -1;
    // With single selection this is the one selected row; an empty selection gives -1.
    for (QListWidgetItem *item : lstFCADir->selectedItems()) highest = std::max(highest, lstFCADir->row(item));
    return highest;
}

void TFcaPane::SelectRow(int row)
{
    // A row out of range clears the selection instead of selecting nothing in particular.
    if (row < 0 || row >= lstFCADir->count()) {
        lstFCADir->clearSelection();
        return;
    }
    lstFCADir->setCurrentRow(row);
    lstFCADir->item(row)->setSelected(true);
}

void TFcaPane::Rebuild()
{
    // The row is read before the clear, and Rebuild restores the selection at the same index.
    const int selected = SelectedRow();
    // pointSizeF is -1 when the font was sized in pixels, so 9 points is used then.
    const double points = lstFCADir->font().pointSizeF() > 0 ? lstFCADir->font().pointSizeF() : 9;
    const QStringList texts = FList.DisplayTexts(lstFCADir->viewport()->width(), points);
    // Clearing and refilling the list would otherwise send selection signals for every step.
    const QSignalBlocker block(lstFCADir);
    lstFCADir->clear();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto *item = new QListWidgetItem(texts[i], lstFCADir);
        // The tooltip and the spoken text give the full path even when the shown text is
        // shortened; a blank row is announced by a word of its own.
        item->setToolTip(FList.At(int(i)));
        item->setData(Qt::AccessibleTextRole, FList.At(int(i)).isEmpty() ? QStringLiteral("スペース") : texts[i]);
    }
    if (selected >= 0 && selected < lstFCADir->count()) SelectRow(selected);
}

QStringList TFcaPane::LogLines() const
{
    return memHistory->toPlainText().split(QLatin1Char('\n'));
}

void TFcaPane::AppendLog(const QStringList &lines)
{
    for (const QString &line : lines) memHistory->appendPlainText(line);
    // Each append is scrolled into view, so the latest result stays visible.
    memHistory->verticalScrollBar()->setValue(memHistory->verticalScrollBar()->maximum());
}

void TFcaPane::Operate(const QStringList &sources, const QString &destination, bool move)
{
    // Without an operation, the attempt is logged as failed.
    const bool ok = RunOperation ? RunOperation(sources, destination, move) : false;
    AppendLog(FcaLogLines(sources, destination, move ? QStringLiteral("移動") : QStringLiteral("コピー"), ok));
}

void TFcaPane::DropOnDestination(const QStringList &sources)
{
    const int row = SelectedRow();
    // The checks run in this order: first a destination must be selected, then it must pass
    // IsFolderBounded, and only then is an empty drop ignored without a message.
    if (row < 0) {
        MsgBox(window(), QMessageBox::Information, QStringLiteral("送り先を指定して下さい。"));
        return;
    }
    const QString destination = FList.At(row);
    if (!IsFolderBounded(destination)) {
        MsgBox(window(), QMessageBox::Warning, QStringLiteral("フォルダが見つかりません。：") + destination);
        return;
    }
    if (sources.isEmpty()) return;
    Operate(sources, destination, MoveMode());
}

void TFcaPane::HoverAt(QPoint viewportPos)
{
    QListWidgetItem *item = lstFCADir->itemAt(viewportPos);
    if (!item) return;
    const int row = lstFCADir->row(item);
    int &last = *(DragOverNum ? DragOverNum : &FOwnDragOver);
    // Blank rows and the row already stored are skipped, so a hover neither lands on a separator
    // nor reselects the row on every move.
    if (row == last || item->text().isEmpty()) return;
    SelectRow(row);
    last = row;
}

void TFcaPane::AddDroppedFolders(const QStringList &paths)
{
    const QList<TFolderState> states = ProbeFolders(paths);
    FList.AddFolders(paths,
                     [&](const QString &path) { return states.value(paths.indexOf(path)) == TFolderState::fsFolder; });
    Rebuild();
    Reattach();
}

void TFcaPane::AddCurrentPath()
{
    // Without a host folder, an empty path is added. Sort then removes it, unless it is now the
    // only entry.
    const QString path = CurrentFolder ? CurrentFolder() : QString();
    FList.AddPath(path);
    Rebuild();
    Reattach();
}

void TFcaPane::DeleteSelected(bool byKey)
{
    int row = -1;
    for (QListWidgetItem *item : lstFCADir->selectedItems()) {
        const int r = lstFCADir->row(item);
        // The lowest selected row is taken here, whereas SelectedRow gives the highest.
        if (row < 0 || r < row) row = r;
    }
    if (row >= 0) FList.Delete(row);
    Rebuild();
    if (!byKey) return;
    // Deleting by key keeps a row selected: the same index, or the last row when the deleted one
    // was last. For example, deleting row 4 of 5 selects row 3, and an emptied list clears the
    // selection.
    if (row < 0 || row >= FList.Count()) SelectRow(FList.Count() - 1);
    else SelectRow(row);
}

void TFcaPane::AddSpace()
{
    const int row = SelectedRow();
    // The blank goes before the selected row, and Rebuild then selects it, since it now holds that
    // index.
    if (row < 0) return;
    FList.InsertBlank(row);
    Rebuild();
}

void TFcaPane::AddAllSpace()
{
    FList.InsertBlanksBetweenAll();
    Rebuild();
}

void TFcaPane::DeleteAllSpaces()
{
    FList.DeleteBlanks();
    Rebuild();
}

void TFcaPane::Clear()
{
    FList.Clear();
    Rebuild();
}

bool TFcaPane::SaveListFile(const QString &fileName) const
{
    return WriteListFile(fileName, FList.Entries());
}

void TFcaPane::LoadListFile(const QString &fileName)
{
    FList.SetEntries(ReadListFile(fileName));
    Rebuild();
}

void TFcaPane::AddLoadListFile(const QString &fileName)
{
    FList.AddLoad(ReadListFile(fileName));
    Rebuild();
}

QString TFcaPane::FolderListFile() const
{
    // The base folder is joined without a separator, so it must already end with one.
    return m_sBaseDir + QStringLiteral("FolderList.lst");
}

bool TFcaPane::SaveFolderList() const
{
    return SaveListFile(FolderListFile());
}

QMenu *TFcaPane::BuildDestinationMenu(bool move, QWidget *parent)
{
    // Without a selection provider, or with nothing selected, no menu is made and the caller shows
    // nothing.
    if (!SelectedPaths || SelectedPaths().isEmpty()) return nullptr;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnuTemp"));
    menu->setProperty("mark", move ? 1 : 2);
    QAction *title = menu->addAction(move ? QStringLiteral("移動先を指定") : QStringLiteral("コピー先を指定"));
    title->setEnabled(false);
    QStringList fca, tabs;
    for (const QString &entry : FList.Entries())
        if (!entry.isEmpty()) fca.append(entry);
    if (TabFolders)
        for (const QString &path : TabFolders())
            if (!path.isEmpty()) tabs.append(path);
    // One probe covers both groups; the tab items look up their state after the list entries, at
    // fca.size() + i.
    const QList<TFolderState> states = ProbeFolders(fca + tabs);
    const QString current = CurrentFolder ? CurrentFolder() : QString();
    auto addPath = [&](const QString &path, qsizetype probeIndex) {
        QAction *item = menu->addAction(path);
        item->setData(path);
        // A destination is enabled only when it is an existing folder and differs from the current
        // folder.
        item->setEnabled(states.value(probeIndex) == TFolderState::fsFolder && path != current);
        // Run once the menu is gone: the operation's windows run an event
        // loop, in which the menu and this item may be deleted.
        connect(item, &QAction::triggered, this, [this, move, path] {
            QTimer::singleShot(0, this, [this, move, path] { RunToDestination(move, path); });
        });
    };
    for (qsizetype i = 0; i < fca.size(); ++i) addPath(fca[i], i);
    // The separator is added even when no tab folders follow.
    menu->addSeparator();
    for (qsizetype i = 0; i < tabs.size(); ++i) addPath(tabs[i], fca.size() + i);
    return menu;
}

void TFcaPane::ShowDestinationMenu(bool move, QPoint globalPos)
{
    QMenu *menu = BuildDestinationMenu(move, this);
    if (!menu) return;
    // The menu frees itself once closed, so each call to Show builds a new one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void TFcaPane::RunToDestination(bool move, const QString &destination)
{
    // The selection is read when the command runs, which is after the menu has closed.
    const QStringList sources = SelectedPaths ? SelectedPaths() : QStringList();
    if (sources.isEmpty()) return;
    if (BeginListWork) BeginListWork();
    // The destructor calls EndListWork on every way out of Operate, exceptions included; it does
    // so even when no BeginListWork was given.
    struct TResume
    {
        TFcaPane *pane;
        ~TResume()
        {
            if (pane->EndListWork) pane->EndListWork();
        }
    } resume{this};
    Operate(sources, destination, move);
}

bool TFcaPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstFCADir && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out, so the Space on the numeric keypad acts the same as the
        // main one.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Space && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            AddAllSpace();
            return true;
        }
        if (key->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
            AddSpace();
            return true;
        }
        // Ctrl+Space with other modifiers is swallowed, so the list's own Ctrl+Space handling
        // never runs.
        if (key->key() == Qt::Key_Space && (mods & Qt::ControlModifier)) return true; // no other Ctrl+Space
        if (key->key() == Qt::Key_Delete) {
            DeleteSelected(true);
            return true;
        }
    }
    // Resizing changes how many characters fit, so the texts are rebuilt; the event still passes
    // on to the viewport.
    if (watched == lstFCADir->viewport() && event->type() == QEvent::Resize) {
        Rebuild();
    }
    return QWidget::eventFilter(watched, event);
}
