#pragma once
// The file list view: a virtual view over TShellFileList. The model keeps
// the items; a thin QAbstractItemModel (TShellListModel) turns a row into
// texts only when a view paints it, so a folder of 100,000 entries costs the
// view nothing per row. The details style is a QTreeView with uniform row
// heights; the icon and list styles are a QListView with uniform item sizes.
// Both share one model and one selection model.
//
// The view is the model's owner (TShellFileListOwner): the model asks it for
// row state and tells it what changed. Events are signals named as the
// program's other shell components name them (OnSh...); a Boolean reference
// in the last position starts true and lets a directly connected handler
// veto the default.
//
// Linking: a folder tree (TShellTreeViewEx) may be linked through
// SetShellTreeView; the view follows the tree and tells it where it went
// when the user opens a folder. The view never owns the tree.
//
// Hooks for file commands, context menus and drag and drop: ShowPopupMenu
// (the view's context-menu entry point) and the OnShBeginDrag family.
//
// Threads: user-interface thread only.

#include "shell/ShellFileList.h"

#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QContextMenuEvent;
class QHeaderView;
class QMouseEvent;
class QTimer;
class QItemSelectionModel;

class QTreeView;
class QListView;
class QStackedLayout;
class TShellTreeViewEx;
class TShellListModel;
class TShellListDetailsView;
class TShellListIconView;

// View styles, in the order the option file stores them.
enum TViewStyle { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

// Attribute letters "RHSAN" of the attribute bits, "" for none.
QString AttributeLetters(quint32 attributes);

// Images drawn over icons and in the attribute column for the archive,
// hidden, read-only and system attributes. Without an image list
// (ImageList empty) the attribute column shows letters.
struct TAttributesImage
{
    QList<QIcon> *ImageList = nullptr;
    int Archive = -1;
    int Hidden = -1;
    int ReadOnly = -1;
    int System = -1;
    void Assign(const TAttributesImage &source) { *this = source; }
};

// Painting state handed to the custom-draw events.
struct TShellListDrawState
{
    bool Selected = false;
    bool Focused = false;
    bool Hot = false;
    // Set by the handlers: an invalid colour keeps the default.
    QColor TextColor;
    QColor BackColor;
};

enum TShInvokeCommand : int;
class QMimeData;

class TShellListViewEx : public QWidget, public TShellFileListOwner
{
    Q_OBJECT
public:
    explicit TShellListViewEx(QWidget *parent = nullptr);
    ~TShellListViewEx() override;

    TShellFileList *FileList() const { return FShellFileList; }

    // ---- navigation ----
    // The folder shown (nothing before the first navigation).
    PCItemIDList NameSpace() const;
    // Copies the list; the same folder again does nothing. A file-system
    // folder becomes the process's current directory.
    void SetNameSpace(PCItemIDList absolute);
    // The folder's path; the desktop directory for the desktop.
    QString Path() const;
    // Shows the folder when the text names an existing directory.
    void SetPath(const QString &path);
    // Refills from the disk (on a worker; the rows follow).
    void RefreshFiles();

    // ---- the navigation owner ----
    // With an owner, a folder opened in the list is asked of the owner, who
    // shows it (in this view too, through SetNameSpace); the view neither
    // goes there by itself nor moves the linked tree. Without one (nullptr)
    // the view and its tree go there.
    using TFolderRequest = std::function<void(PCItemIDList folder)>;
    void SetFolderRequest(TFolderRequest request) { FFolderRequest = std::move(request); }

    // ---- links ----
    TShellTreeViewEx *ShellTreeView() const;
    // The back reference the tree sets when it links this view; the tree
    // sets nothing when it unlinks or goes away.
    void SetShellTreeView(TShellTreeViewEx *tree);

    // ---- options ----
    bool IncludeHidden() const override { return FIncludeHidden; }
    // A new value is passed to the linked tree and refills the list.
    void SetIncludeHidden(bool value);
    // The field alone (used by the tree when it links the view).
    void SetIncludeHiddenField(bool value) { FIncludeHidden = value; }
    TShVirtuaItems ShVirtuaItems() const override { return FShVirtuaItems; }
    // A new value is passed to the linked tree and refills the list.
    void SetShVirtuaItems(TShVirtuaItems value);
    bool OldSort() const;
    void SetOldSort(bool value);
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle style);
    bool GridLines() const { return FGridLines; }
    void SetGridLines(bool value);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool value);
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    const TAttributesImage &AttributesImage() const { return FAttributesImage; }
    void SetAttributesImage(const TAttributesImage &value);
    // The menu shown by ShowPopupMenu (not owned; forgotten when it goes).
    QMenu *ShellPopupMenu() const { return FShellPopupMenu; }
    void SetShellPopupMenu(QMenu *menu);
    // Loading: the option setters do not refill.
    void SetLoading(bool loading) { FLoading = loading; }

    // ---- busy state ----
    // True while the model lists or re-reads the folder.
    bool IsBusy() const;
    // Drops a stuck refill (the rows stay, the watchers stay off).
    void CancelRefill();

    // ---- sorting and columns ----
    // Sets the column's direction (+1 ascending, -1 descending), re-sorts
    // keeping the selection and rewrites the header captions.
    void Sort(THeaderCaption sortType, bool ascending);
    // What a click on a header column does: negates its direction first.
    void ColumnClick(int column);
    // The caption of a column with its sort mark.
    QString HeaderText(int column) const;
    // Widths fitted to the contents of the visible rows.
    void AutoFitColumns();

    // ---- watchers and updates ----
    void SuspendChangeNotify();
    void ResumeChangeNotify();
    void BeginUpDate();
    void EndUpDate();
    int UpdateCount() const { return FUpdateCount; }
    // Byte total of the selected rows.
    qint64 SelSize() const { return FSelSize; }
    int SelCount() const;
    // Inverts the selection of every row; OnShSelChange is raised once.
    void InvertSelection();

    // ---- persistence ----
    // The column and sort state in a section of the option file.
    void LoadSetting(const QString &section);
    // False when the option file could not be written.
    bool SaveSetting(const QString &section);
    // The option file used by Load/SaveSetting; by default the base folder's.
    void SetOptionFile(const QString &fileName) { FOptionFile = fileName; }
    QString OptionFile() const;

    // ---- rows ----
    // Type-ahead: the first row at or after start whose caption starts with
    // (partial: contains) text, wrapping when asked; -1 for none.
    int FindCaption(const QString &text, int start, bool partial, bool wrap) const;
    // The texts of a row as the current style shows them (caption first).
    QStringList RowTexts(int row) const;
    // Opens the row: folders are navigated to, anything else raises
    // OnShExecute and is then opened by the desktop.
    void ActivateRow(int row, Qt::KeyboardModifiers shift = {}, QPoint at = {});
    // Starts the in-place rename of the focused row when its item may be
    // renamed; false otherwise.
    bool EditFocused();
    // Renames the row's item (the name never replaces an existing entry);
    // the watchers are off meanwhile. False when refused.
    bool RenameRow(int row, const QString &newName);
    // True while a row's caption is being edited in place.
    bool IsEditing() const;
    // The context-menu entry point (file commands plug in here).
    void ShowPopupMenu(QPoint globalPos);

    // The widget showing the rows in the current style, and the shared
    // selection.
    QAbstractItemView *ItemView() const;
    QItemSelectionModel *SelectionModel() const { return FSelection; }
    // The details style's header (column order and widths).
    QHeaderView *Header() const;
    TShellListModel *Model() const { return FModel; }

    // ---- TShellFileListOwner ----
    bool WindowReady() const override { return !FStateChange; }
    bool DragInProgress() const override { return FDragState; }
    void SetRowCount(int count) override;
    void RowsAppended(int first, int count) override;
    int FocusedRow() const override;
    void SetFocusedRow(int row) override;
    void ScrollToRow(int row) override;
    bool IsRowSelected(int row) const override;
    void SetRowSelected(int row, bool selected) override;
    void SetAllRowsSelected(bool selected) override;
    QList<int> SelectedRows(int rowCount) const override;
    // The model's bracket around a refill or re-sort: OnShSelChange is raised
    // at its end only when the selection changed inside it, so a refill
    // leaves the list-change texts in place.
    void BeginUpdate() override;
    void EndUpdate() override;
    void Repaint() override;
    int ColumnCount() const override;
    QList<int> ColumnOrder() const override;
    int ColumnWidth(int column) const override;
    int ViewWidth() const override;
    void RebuildColumns(const QList<TListColumn> &columns, const QList<int> &order) override;
    void ShFilter(TShellFileItem *item, bool &accept) override;
    void ShListChange() override;
    void ShFolderGone() override;

    // ---- file commands and drag and drop (ShellListViewExCommands.cpp) ----
    // Runs a standard command: on the selected rows, or (icPaste) on the
    // list's folder. Watchers are off meanwhile. After icLink the list is
    // refilled; after icDelete the rows of entries that are gone are taken
    // out without a refill.
    bool InvokeCommand(TShInvokeCommand command);
    // Drags the selection out (allowed effects from the entries).
    void StartShellDrag(Qt::MouseButton button);
    // The folder a drop at a point of the item view goes to: a folder row
    // under it, else the list's folder; empty when none takes drops.
    QString DropFolderAt(QPoint viewportPos, int *row = nullptr) const;

Q_SIGNALS:
    void OnShListChange(QObject *Sender, TShellFileList *FileList);
    void OnShSelChange(QObject *Sender, qint64 SelSize);
    void OnShExecute(QObject *Sender, TShellFileItem *Item, Qt::KeyboardModifiers Shift, int SubItem, int X, int Y,
                     bool &DefaultAction);
    void OnShFilter(QObject *Sender, TShellFileItem *Item, bool &Accept);
    void OnShClipboard(QObject *Sender, bool Contented);
    void OnCustomDrawItem(QObject *Sender, int Item, TShellListDrawState &State, bool &DefaultDraw, bool &SubItemDraw);
    void OnCustomDrawSubItem(QObject *Sender, int Item, int SubItem, TShellListDrawState &State, bool &DefaultDraw);
    // A drag is about to start with the button (CanDrag false stops it).
    void OnShBeginDrag(QObject *Sender, Qt::MouseButton Button, bool &CanDrag);
    // A folder was opened in the list: without an owner, NameSpace is the
    // new folder; with one, it was asked to show it.
    void folderActivated();
    void busyChanged(bool busy);
    // IncludeHidden or ShVirtuaItems got a new value: the linked tree takes it.
    void linkedOptionChanged();
    // The folder shown went away; with a tree the list follows the tree.
    void folderGone();
    // An in-place rename was refused (error: an errno value, EEXIST when the
    // name is taken); the entry is untouched.
    void renameFailed(const QString &newName, int error);
    // The context menu was asked for and no ShellPopupMenu is set.
    void popupRequested(QPoint globalPos);
    // Before a drop is carried out; DefaultAction false keeps it from running.
    void OnShDragDrop(QObject *Sender, const QMimeData *Data, TShellFileItem *Item, Qt::KeyboardModifiers Shift, int X,
                      int Y, bool &DefaultAction);
    // Files came over the list; Accept false refuses them until they leave.
    void OnShDragEnter(QObject *Sender, const QMimeData *Data, Qt::KeyboardModifiers Shift, int X, int Y, bool &Accept);
    // Files move over the list; Item is the folder row they would go to
    // (nothing for the list's own folder or no target).
    void OnShDragOver(QObject *Sender, TShellFileItem *Item, Qt::KeyboardModifiers Shift, int X, int Y);
    // The files left the list without being dropped.
    void OnShDragLeave(QObject *Sender);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The mouse of the item views. A left or right press on a row waits
    // for a drag; a move past the threshold with that button still down
    // starts it (Drag), smaller moves are the row's (Wait); anything else
    // is the view's own (Pass). A context menu raised by the right press
    // is held back until the release, so that a right drag can start.
    enum class TPressMove { Pass, Wait, Drag };
    void ViewMousePress(QAbstractItemView *view, QMouseEvent *event);
    TPressMove ViewMouseMove(QMouseEvent *event, Qt::MouseButton &button);
    void ViewMouseRelease(QMouseEvent *event);
    void ViewContextMenu(QContextMenuEvent *event);
    // Raises OnShBeginDrag and drags the selection out.
    void BeginDrag(Qt::MouseButton button);
    Qt::MouseButton FPressButton = Qt::NoButton;
    QPoint FPressPoint;
    bool FMenuHeld = false;
    QPoint FHeldMenuPos;

    void InstallDropHandling();
    bool HandleDragEvent(QWidget *viewport, QEvent *event);
    bool PopupForSelection(QPoint globalPos);
    class TListDropFilter *FDropFilter = nullptr;
    int FDropRow = -1;
    // The drag over the list was refused by OnShDragEnter.
    bool FDragRefused = false;

    friend class TShellListModel;
    friend class TShellListDetailsView;
    friend class TShellListIconView;
    friend class TShellListDelegate;
    template <class View> friend class TShellListMouse;

    void MakeViews();
    void UpdateHeader();
    void OnSelectionChanged();
    void RaiseSelChange();
    void OnClipboardChanged();
    void OnBusyChanged(bool busy);
    qint64 RecountSelSize() const;
    QSize IconCellSize() const;
    void ApplyColumnOrder(const QList<int> &order);
    void OpenItem(TShellFileItem *item);

    bool FIncludeHidden = true;
    bool FStateChange = false;
    bool FDragState = false;
    bool FLoading = false;
    bool FGridLines = false;
    bool FHotTrack = false;
    bool FRowSelect = true;
    bool FReadOnly = false;
    TViewStyle FViewStyle = vsIcon;
    TShVirtuaItems FShVirtuaItems{itBitBucket, itNetWork};
    qint64 FSelSize = 0;
    int FUpdateCount = 0;
    int FRowUpdateCount = 0;
    bool FSelChangedInUpdate = false;
    TAttributesImage FAttributesImage;
    TShellFileList *FShellFileList = nullptr;
    TShellTreeViewEx *FShellTreeView = nullptr;
    TFolderRequest FFolderRequest;
    QPointer<QMenu> FShellPopupMenu;
    QString FOptionFile;

    TShellListModel *FModel = nullptr;
    QItemSelectionModel *FSelection = nullptr;
    TShellListDetailsView *FDetails = nullptr;
    TShellListIconView *FIcons = nullptr;
    QStackedLayout *FStack = nullptr;
    QTimer *FIconTimer = nullptr;
};
