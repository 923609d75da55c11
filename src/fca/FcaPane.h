#pragma once
// The file copy assistance page of the side pane ("FCA", "File Copy
// Assistance"): Copy/Move, the destination list lstFCADir with its pop-up
// menu, and the log memHistory. Files dropped on a destination are copied or
// moved there through the file-operation engine (progress, questions,
// undo); folders dropped on the log become destinations. The destination
// pop-up of the hidden move/copy commands is built here too.
//
// The page knows nothing of the main window: the host gives it the file
// list's folder and selection, the tabs' folders, a way to open a tab and
// to pause the list around an operation.
//
// Threads: user-interface thread only.

#include "fca/FcaList.h"

#include <QPoint>
#include <QWidget>

#include <functional>

class QAction;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QSplitter;
class TFileDropTarget;

// Copies or moves the sources into the folder with the engine and the
// program's windows (progress, questions), recorded for undo; true only when
// every source arrived (nothing skipped, failed or cancelled).
bool RunCopyOrMove(const QStringList &sources, const QString &destination, bool move, QWidget *owner);

class TFcaPane : public QWidget
{
    Q_OBJECT
public:
    // baseDir: where FolderList.lst lives (read here) and the dialogs start.
    TFcaPane(const QString &baseDir, QWidget *parent = nullptr);

    QRadioButton *rdoModeCopy = nullptr;
    QRadioButton *rdoModeMove = nullptr;
    QListWidget *lstFCADir = nullptr;
    QSplitter *splitter = nullptr;
    QPlainTextEdit *memHistory = nullptr;
    QMenu *mnuPoplstFca = nullptr;
    QAction *mnuFcaDelete = nullptr, *mnuFcaDelSpaceAll = nullptr, *mnuFcaSave = nullptr, *mnuFcaLoad = nullptr,
            *mnuFcaAddLoad = nullptr, *mnuFcaAddPath = nullptr, *mnuFcaAddSpace = nullptr, *mnuFcaAddAllSpace = nullptr,
            *mnuFcaClear = nullptr;
    TFileDropTarget *fdtListDir = nullptr;
    TFileDropTarget *fdtAddList = nullptr;

    // ---- host ----
    std::function<QString()> CurrentFolder;
    std::function<QStringList()> SelectedPaths; // full paths, list order
    std::function<QStringList()> TabFolders;
    std::function<void(const QString &)> OpenTab;
    // Around a command's copy or move: monitor off and list updates held,
    // then both back (also when the operation throws).
    std::function<void()> BeginListWork, EndListWork;
    // The copy or move itself; true only when everything was done. By
    // default the engine with the program's windows.
    std::function<bool(const QStringList &sources, const QString &destination, bool move)> RunOperation;
    // The index last clicked or hovered (the main window's m_iDragOverNum).
    int *DragOverNum = nullptr;

    // ---- state ----
    TFcaList &List() { return FList; }
    bool MoveMode() const;
    void SetMoveMode(bool move);
    // The highest selected row, -1 for none.
    int SelectedRow() const;
    void SelectRow(int row);
    // Fills the list box from the entries (display texts for the current
    // width), keeping the selected row where it still exists.
    void Rebuild();
    QStringList LogLines() const;
    void AppendLog(const QStringList &lines);

    // ---- commands ----
    // A drop on the selected destination; the sources in drop order.
    void DropOnDestination(const QStringList &sources);
    // Files hovering at a point of the list's viewport.
    void HoverAt(QPoint viewportPos);
    // Folders dropped on the log.
    void AddDroppedFolders(const QStringList &paths);
    void AddCurrentPath();
    void DeleteSelected(bool byKey);
    void AddSpace();
    void AddAllSpace();
    void DeleteAllSpaces();
    void Clear();
    bool SaveListFile(const QString &fileName) const;
    void LoadListFile(const QString &fileName);
    void AddLoadListFile(const QString &fileName);
    QString FolderListFile() const;
    bool SaveFolderList() const;

    // The destination pop-up of mnuHdnMove (move) and mnuHdnCopy; nullptr
    // when no file is selected. Its items carry the path as data.
    QMenu *BuildDestinationMenu(bool move, QWidget *parent);
    void ShowDestinationMenu(bool move, QPoint globalPos);
    // A path chosen in that pop-up.
    void RunToDestination(bool move, const QString &destination);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    void BuildDropTargets();
    void Operate(const QStringList &sources, const QString &destination, bool move);
    void Reattach();

    QString m_sBaseDir;
    TFcaList FList;
    int FOwnDragOver = -1;
};
