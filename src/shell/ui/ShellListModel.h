#pragma once
// The thin item model between TShellFileList and the Qt views of
// TShellListViewEx. It holds no row data: every answer is made from the
// model's item when a view asks, so 100,000 rows cost nothing here. The row
// count is the one the file list last announced (SetRowCount), never read
// from the list in between, so a view never sees rows the list has dropped
// before it said so.
//
// Texts that need the MIME database (type names, icons by type) are left
// empty until the process-wide type preload is done, so the first rows show
// at once; the views repaint when it finishes, if they showed any row
// without its type meanwhile.
//
// Threads: user-interface thread only.

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>

class TShellListViewEx;
class TShellFileItem;

class TShellListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TShellListModel(TShellListViewEx *view);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // Type-ahead of the views: starts-with, or contains with MatchContains.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                          Qt::MatchFlags flags) const override;

    // Replaces every row (the list was refilled or emptied).
    void ResetRows(int count);
    // Rows were added at the end (first: the old row count).
    void AppendRows(int first, int count);
    // Replaces the columns.
    void SetColumnCount(int count);
    // Every cell changed (a re-sort, new find data).
    void AllChanged();
    void HeaderChanged();

    // The text of a cell as the view shows it.
    QString CellText(int row, int column) const;
    // The icon of an icon index of TIconCache.
    static QIcon IconOf(int index);
    // True once the type names can be looked up without waiting.
    static bool TypesReady();

Q_SIGNALS:
    // An icon was not known when asked: repaint a little later.
    void iconsPending();

private:
    QString TrashDeletionText(TShellFileItem *item) const;

    TShellListViewEx *FView;
    int FRows = 0;
    int FColumns = 5;
    mutable QHash<const TShellFileItem *, QString> FTrashDates; // until the next reset
    // A cell was answered without its type (empty text, generic icon) before
    // the types were in: the views are repainted when they are.
    mutable bool FShownWithoutTypes = false;
};
