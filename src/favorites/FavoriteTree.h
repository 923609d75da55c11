#pragma once
// The favorites tree of the side pane ("FavTree"): read-only, one click on a
// favorite opens it, Enter opens the selected one, a folder's click folds
// or unfolds it, the root never folds. The hint of a node without children
// is its title and, below it, its path. Favorites whose folder is known to
// be missing are drawn greyed and do not open.
//
// User-interface thread only.

#include <QTreeWidget>
#include <functional>

class TFavTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TFavTreeView(QWidget *parent = nullptr);

    // Opens the favorite of a node (a favorite without children).
    std::function<void(QTreeWidgetItem *node)> OnOpen;
    // The path of a node's record; empty for folders and the root.
    std::function<QString(const QTreeWidgetItem *node)> PathOf;
    // The pop-up menu for the selected node.
    std::function<void(const QPoint &globalPos)> OnPopup;

    // The root node "お気に入り" (a top-level item).
    QTreeWidgetItem *Root() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    // Empties the tree and adds the root.
    QTreeWidgetItem *ResetRoot();
    // Marks a node missing (greyed) or present.
    static void SetMissing(QTreeWidgetItem *node, bool missing);
    static bool IsMissing(const QTreeWidgetItem *node);
    // The hint shown over a node; empty for nodes with children.
    QString HintOf(const QTreeWidgetItem *node) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void OpenNode(QTreeWidgetItem *node);
};
