#pragma once
// The favorites organizer ("お気に入り編集"): edits its own copy of the
// favorites as a tree (add folders and favorites, rename, re-point, delete,
// sort, move by drag and drop, take folders dropped from other programs,
// add all open tabs, load and save favorites files). OK hands the edited
// list back through OnOk. Not modal; the window frees itself when closed.
//
// The tree is the truth: titles are the node texts, structure and levels
// come from the node positions, FsFavList supplies each node's path and
// key binding (by the record position a node carries).
//
// User-interface thread only.

#include "util/RecordList.h"

#include <QDialog>
#include <QTreeWidget>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QMimeData;
class QPushButton;
class TBackgroundJobs;
class TfrmFavorite;

// The organizer's tree: in-place editing, several siblings selected at once,
// moves by drag and drop inside the tree, paths dropped from other programs.
class TOrganizerTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TOrganizerTree(TfrmFavorite *form);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    TfrmFavorite *FForm;
    bool FTrimming = false;
};

class TfrmFavorite : public QDialog
{
    Q_OBJECT
public:
    // list: the favorites to edit (copied; position 0 is the placeholder);
    // baseDir: where Favorite2.ini lives and the file dialogs start;
    // tabPaths: the open tabs' folders for "add all tabs".
    TfrmFavorite(QWidget *parent, const TRecordList &list, const QString &baseDir,
                 std::function<QStringList()> tabPaths);
    ~TfrmFavorite() override;

    // Runs on OK with the edited list.
    std::function<void(const TRecordList &list)> OnOk;

    TRecordList FsFavList;
    TOrganizerTree *FavTree = nullptr;
    QLineEdit *edtTitle = nullptr;
    QLineEdit *edtPath = nullptr;
    QPushButton *btnChange = nullptr;
    QPushButton *btnCreateFolder = nullptr;
    QPushButton *btnCreatePath = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QAction *mnuSetDrop = nullptr;

    QTreeWidgetItem *Root() const;
    // The record a node refers to; nullptr for the root and stale nodes.
    const TRecListItem *RecordOf(const QTreeWidgetItem *node) const;
    QString PathOf(const QTreeWidgetItem *node) const;

    // ----- Operations (the menu items and buttons run these) -----
    // Inserts a folder (empty path) or a favorite: before the selected node
    // when that is a favorite, else as the last child of the selected folder
    // (the root when nothing is selected). Returns the new node.
    QTreeWidgetItem *InsertItem(const QString &title, const QString &path);
    // The title a dropped or added path gets.
    QString DropTitle(const QString &path) const;
    // Inserts each path as a favorite titled by DropTitle.
    void InsertPaths(const QStringList &paths);
    // Moves the selected nodes onto `target` (before a favorite, into a
    // folder at its end). False when the target lies inside a moved node
    // (the user is told) or is itself moved.
    bool MoveSelectedTo(QTreeWidgetItem *target);
    // Folders before favorites, each by title in the locale's case-sensitive
    // order, at every level.
    void SortTree();
    // Deletes the selected nodes (never the root).
    void DeleteSelected();
    // Back to just the placeholder and the root.
    void ClearAll();
    // The tree as a record list (position 0 the placeholder), and FsFavList
    // made from it.
    TRecordList CollectList() const;
    void CollectTree();
    // Loads a favorites file in place of everything; false when it could not
    // be read (the dialog is then empty).
    bool LoadFile(const QString &fileName);
    // Appends one favorite per line of a plain list of paths.
    bool LoadOldFile(const QString &fileName);
    // Writes the tree in the favorites format. False when it failed.
    bool SaveFile(const QString &fileName);
    // The name a "save as" writes: ".ini" (first filter) or ".lst" appended
    // to a name without extension.
    static QString SaveAsFileName(const QString &chosen, bool iniFilter);
    // Adds one favorite per open tab after asking.
    void AddAllTabs();
    // Applies the edit boxes to the selected node.
    void ApplyEdits();
    // btnOK: hands the list back and closes.
    void Accept();

    // File-dialog stand-ins for tests: return the chosen name (empty:
    // cancelled) and the filter index chosen.
    std::function<QString(bool save, int *filterIndex)> ChooseFile;

private:
    void BuildMenu();
    void BuildTree(const TRecordList &list);
    void SelectionChanged();
    void RebuildFromList();
    void mnuFileLoadClick();
    void mnuFileOldLoadClick();
    void mnuFileNameSaveClick();
    void btnCreatePathClick();
    QString AskFile(bool save, int *filterIndex);

    QString FBaseDir;
    std::function<QStringList()> FTabPaths;
    std::unique_ptr<TBackgroundJobs> FJobs;
    friend class TOrganizerTree;
};
