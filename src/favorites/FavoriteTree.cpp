/*
 * Implements the side-pane favorites tree on QTreeWidget. The root is kept expanded, a left click
 * on a node's label folds or unfolds it and then tries to open it, and Enter opens the current
 * node. Looking up records and acting on them are left to three callbacks the owner sets: PathOf
 * gives a node's path, OnOpen opens it, and OnPopup shows the context menu. A node's missing state
 * lives in an extra data role beside the record-index role; it drives the greying, the hint text
 * and whether the node opens.
 */
#include "favorites/FavoriteTree.h"

#include "favorites/FavoriteBuild.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace {
// The next role after the index role, so the two values kept on column 0 never overwrite each
// other.
constexpr int kMissingRole = kFavoriteIndexRole + 1;
}

TFavTreeView::TFavTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("FavTree"));
    setAccessibleName(QStringLiteral("お気に入り"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setMouseTracking(true); // hot tracking
    setSelectionMode(SingleSelection);
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) {
        // Whatever collapses the root, it is expanded again at once.
        if (node == Root()) node->setExpanded(true);
    });
}

QTreeWidgetItem *TFavTreeView::ResetRoot()
{
    clear();
    auto *root = new QTreeWidgetItem(this, {QStringLiteral("お気に入り")});
    // Position 0 is the placeholder, so PathOf yields an empty path for the root and it never
    // opens.
    root->setData(0, kFavoriteIndexRole, 0);
    SetFavoriteNodeIcon(root, true);
    return root;
}

void TFavTreeView::SetMissing(QTreeWidgetItem *node, bool missing)
{
    // An unchanged state returns early, so repeated check results leave the colour role alone.
    if (IsMissing(node) == missing) return;
    node->setData(0, kMissingRole, missing);
    if (missing) node->setForeground(0, QApplication::palette().brush(QPalette::Disabled, QPalette::Text));
    else node->setData(0, Qt::ForegroundRole, QVariant());
}

bool TFavTreeView::IsMissing(const QTreeWidgetItem *node)
{
    return node && node->data(0, kMissingRole).toBool();
}

QString TFavTreeView::HintOf(const QTreeWidgetItem *node) const
{
    if (!node || node->childCount() > 0) return {};
    const QString title = node->text(0);
    const QString path = PathOf ? PathOf(node) : QString();
    if (IsMissing(node)) return path;
    // Example: title "Work" with path "/home/u/work" gives "Work" and the path on a second line; a
    // title equal to its path is shown once.
    if (path.isEmpty() || path == title) return title;
    return title + QLatin1Char('\n') + path;
}

void TFavTreeView::OpenNode(QTreeWidgetItem *node)
{
    if (!node || node->childCount() > 0 || IsMissing(node)) return;
    // A folder without children passes the childCount test but has no path, so it stops here.
    if (PathOf && PathOf(node).isEmpty()) return;
    if (OnOpen) OnOpen(node);
}

void TFavTreeView::mousePressEvent(QMouseEvent *event)
{
    QTreeWidgetItem *node = itemAt(event->position().toPoint());
    // Only a press inside the node's own rectangle counts as a click on the label.
    const bool onLabel = node && visualItemRect(node).contains(event->position().toPoint())
                         && event->position().x() >= visualItemRect(node).left();
    if (event->button() == Qt::RightButton) {
        // The right button only selects and never reaches the base class; the menu comes from
        // contextMenuEvent.
        if (node) setCurrentItem(node);
        event->accept();
        return;
    }
    // The base class runs first, so the clicked node is current before it is folded or opened.
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !onLabel) return;
    // A click on the label folds an unfolded folder and unfolds anything else.
    if (node->isExpanded() && node->childCount() > 0) {
        if (node != Root()) node->setExpanded(false);
    } else {
        node->setExpanded(true);
    }
    OpenNode(node);
}

void TFavTreeView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        OpenNode(currentItem());
        event->accept(); // no beep
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TFavTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        if (QTreeWidgetItem *node = itemAt(event->pos())) setCurrentItem(node);
    }
    QPoint at = event->globalPos();
    // For a keyboard request the menu opens under the current node instead of at the reported
    // position.
    if (event->reason() != QContextMenuEvent::Mouse && currentItem())
        at = viewport()->mapToGlobal(visualItemRect(currentItem()).bottomLeft());
    if (OnPopup) OnPopup(at);
    event->accept();
}

bool TFavTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QTreeWidgetItem *node = itemAt(help->pos());
        const QRect rect = node ? visualItemRect(node) : QRect();
        const QString hint = (node && rect.contains(help->pos())) ? HintOf(node) : QString();
        if (hint.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(viewport()->mapToGlobal(rect.topLeft()), hint, viewport(), rect);
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}
