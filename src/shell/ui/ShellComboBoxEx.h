#pragma once
// The address combo box: a drop-down of the namespace (the desktop, its
// children and the volumes) with the path of the current folder inserted
// below its ancestors. Rows hold TShellComboItem; the hierarchy lies in the
// row order (an item's children follow it directly, one level deeper).
// Items made by InitData form the fixed skeleton; items made to show a path
// are "inserted" and are trimmed when the user leaves that path.
//
// Linking: a folder tree may be linked through SetShellTreeView; picking a
// row points the tree at the item (the file list follows the tree). Without
// a tree the box raises folderPicked and nothing else.
//
// Threads: user-interface thread only.

#include "shell/ShellDataItem.h"

#include <QComboBox>

#include <memory>
#include <vector>

class QMimeData;
class TShellComboBoxEx;
class TShellTreeViewEx;

class TShellComboItem : public TShellDataItem
{
public:
    // Takes ownership of both lists (part relative, root absolute).
    TShellComboItem(TShellComboBoxEx *owner, bool inserted, PItemIDList part, PItemIDList root,
                    TShellComboItem *parent);
    ~TShellComboItem() override;

    int GetLevel() const override;
    PCItemIDList GetParentItemID() const override;
    PCItemIDList GetRootItemID() const override { return FOwnRootItemID; }
    bool IsValid() const override { return FPartItemID && FOwnRootItemID; }
    TShellComboBoxEx *Owner() const { return FOwner; }

    bool Inserted() const { return FInserted; }
    TShellComboItem *Parent() const { return FParent; }
    // Indentation in the drop-down: 12 pixels per level.
    int Indent() const { return GetLevel() * 12; }

private:
    TShellComboBoxEx *FOwner;
    TShellComboItem *FParent;
    bool FInserted;
    PItemIDList FOwnRootItemID;
};

// The rows of the box, in order; every insertion or removal is mirrored in
// the box's item strings at the same index.
class TShellComboList
{
public:
    explicit TShellComboList(TShellComboBoxEx *owner) : FOwner(owner) {}
    ~TShellComboList();
    TShellComboList(const TShellComboList &) = delete;
    TShellComboList &operator=(const TShellComboList &) = delete;

    int Count() const { return int(FItems.size()); }
    TShellComboItem *ComboItem(int index) const;
    int IndexOf(const TShellComboItem *item) const;

    // Hierarchy walks over the order.
    int FirstChild(int index) const;
    int NextSibling(int index) const;
    int PrevSibling(int index) const;
    int LastChild(int index) const;
    // The row after the item's whole subtree.
    int SubtreeEnd(int index) const;

    void Add(TShellComboItem *item);
    // Inserts as the parent's last child (parent -1: at the end); returns the row.
    int InsertAsLastChild(int parent, TShellComboItem *item);
    int InsertBefore(int index, TShellComboItem *item);
    void Remove(int index);
    // Removes the item's descendants.
    void RemoveChildren(int index);
    // Removes every inserted item, from the end backwards.
    void RemoveInserted();
    void Clear();

private:
    TShellComboBoxEx *FOwner;
    std::vector<TShellComboItem *> FItems;
};

class TShellComboBoxEx : public QComboBox
{
    Q_OBJECT
public:
    explicit TShellComboBoxEx(QWidget *parent = nullptr);
    ~TShellComboBoxEx() override;

    TShellComboList *ShellComboList() const { return FShellComboList.get(); }

    // Rebuilds the skeleton: the desktop, its children and the children of
    // its first child.
    void InitData();
    bool Initialized() const { return FInitialized; }

    // The selected item's folder.
    PCItemIDList NameSpace() const;
    // Shows the folder: inserts its path below the skeleton and selects it.
    void SetNameSpace(PCItemIDList absolute);
    QString Path() const;
    void SetPath(const QString &path);
    // Finds the row of a folder, inserting the missing path items; -1 when
    // the list is missing, names the desktop or the walk stops.
    int FindOrInsert(PCItemIDList absolute);

    TShellTreeViewEx *ShellTreeView() const { return FShellTreeView; }
    // The back reference the tree sets when it links the box.
    void SetShellTreeView(TShellTreeViewEx *tree) { FShellTreeView = tree; }
    bool IncludeHidden() const { return FIncludeHidden; }
    void SetIncludeHidden(bool value) { FIncludeHidden = value; }
    TShVirtuaItems ShVirtuaItems() const { return FShVirtuaItems; }
    void SetShVirtuaItems(TShVirtuaItems value) { FShVirtuaItems = value; }

    // Left, Top and Width in a section of the option file.
    void LoadSetting(const QString &section);
    void SaveSetting(const QString &section);
    void SetOptionFile(const QString &fileName) { FOptionFile = fileName; }
    QString OptionFile() const;
    bool CanClose() const { return true; }

    // The row height: 1.2 times the font height, at least 18.
    int RowHeight() const;

    // What a pick of a row does (also run by the activated signal).
    void PickRow(int row);
    // The folder files dropped on the box go to: the selected item's, when
    // it takes drops or is the desktop (its directory); empty otherwise.
    QByteArray DropFolder() const;

Q_SIGNALS:
    // A row was picked (NameSpace is its folder); with a linked tree the
    // tree has been pointed at it.
    void folderPicked();
    // Before files dropped on the box are copied, moved or linked into
    // DropFolder; DefaultAction false keeps it from running.
    void OnShDragDrop(QObject *Sender, const QMimeData *Data, TShellComboItem *Item, Qt::KeyboardModifiers Shift, int X,
                      int Y, bool &DefaultAction);
    // Files came over the box; Accept false refuses them until they leave.
    void OnShDragEnter(QObject *Sender, const QMimeData *Data, Qt::KeyboardModifiers Shift, int X, int Y, bool &Accept);
    // Files move over the box; Item is the selected item they would go to.
    void OnShDragOver(QObject *Sender, TShellComboItem *Item, Qt::KeyboardModifiers Shift, int X, int Y);
    // The files left the box without being dropped.
    void OnShDragLeave(QObject *Sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class TShellComboList;
    void MergeChildren(int parentRow);

    bool FIncludeHidden = true;
    bool FInitialized = false;
    // The drag over the box was refused by OnShDragEnter.
    bool FDragRefused = false;
    TShVirtuaItems FShVirtuaItems{itBitBucket, itNetWork};
    std::unique_ptr<TShellComboList> FShellComboList;
    TShellTreeViewEx *FShellTreeView = nullptr;
    QString FOptionFile;
};
