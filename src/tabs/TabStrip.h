#pragma once
// The tab strip: the program's own widget, because the toolkit's tab bar
// has neither several rows nor button styles. It shows a TTabSet and
// follows its signals; every decision about what a click, the wheel or a
// drop does is the main window's, reached through the signals below.
//
// Styles: tabs, buttons, flat buttons; tabs at the top or bottom edge; a
// fixed tab width or the width of the captions; one row (scrolled so the
// active tab shows) or as many rows as the width needs. With owner drawing
// the look of each tab (colours, font styles) comes from the look callback.
// Screen readers see a page-tab list with one page tab per tab.
//
// User-interface thread only.

#include "util/ColorText.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class TTabSet;

// What one tab shows.
struct TTabLook
{
    QString caption;
    QColor text;       // used with owner drawing
    QColor background; // used with owner drawing
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// A stored colour as the palette shows it: system colours map to the
// palette's roles.
QColor ToQColor(TColor color, const QPalette &palette);
TColor FromQColor(const QColor &color);

class TTabControlEx : public QWidget
{
    Q_OBJECT
public:
    enum TTabStyle { tsTabs = 0, tsButtons = 1, tsFlatButtons = 2 };

    TTabControlEx(TTabSet *tabs, QWidget *parent = nullptr);

    TTabSet *Tabs() const { return m_tabs; }
    // The look of the tab at a position; without it the caption is the path.
    void SetLookFunction(std::function<TTabLook(int)> look);

    void SetOwnerDraw(bool on);
    bool OwnerDraw() const { return m_ownerDraw; }
    void SetTabStyle(int style);
    int TabStyle() const { return m_style; }
    // Tabs along the bottom edge (style tabs only; buttons always sit at the top).
    void SetTabsAtBottom(bool bottom);
    bool TabsAtBottom() const { return m_bottom && m_style == tsTabs; }
    // 0: each tab as wide as its caption.
    void SetFixedTabWidth(int width);
    int FixedTabWidth() const { return m_fixedWidth; }
    void SetMultiLine(bool on);
    bool MultiLine() const { return m_multiLine; }
    void SetWheelSwitching(bool on) { m_wheel = on; }
    // TabDnD: 0 no drops, 1 hovering activates, 2 a menu on drop.
    void SetDropMode(int mode);
    int DropMode() const { return m_dropMode; }
    // Interval of the hover timer while files are dragged over a tab.
    void SetHoverDelay(int ms) { m_hoverDelay = ms; }
    int DragOverIndex() const { return m_dragOver; }
    bool HoverTimerActive() const { return m_hoverTimer.isActive(); }

    // Position of the tab under a point in widget coordinates; -1 if none.
    int TabAt(const QPoint &pos) const;
    QRect TabRect(int index) const;
    int RowCount() const { return m_rows; }
    QString Caption(int index) const;

    // Recomputes captions and geometry and sets the strip's height: 25
    // pixels on one row; on several rows the span of the tab rectangles
    // plus 2. Returns the height.
    int UpdateStripHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void TabClicked(int index); // left press on a tab
    void MouseDown(const QPoint &pos, Qt::MouseButton button);
    void DoubleClicked(const QPoint &pos);
    void MouseUp(Qt::MouseButton button, const QPoint &pos);
    void WheelStep(int step); // +1 next tab, -1 previous tab
    void HoverActivate(int index);
    void FilesDropped(int index, const QStringList &paths, const QPoint &globalPos);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void Relayout();
    void HoverTimerFired();
    TTabLook Look(int index) const;
    int RowHeight() const;

    TTabSet *m_tabs;
    std::function<TTabLook(int)> m_look;
    QList<QRect> m_rects;
    QStringList m_captions;
    int m_rows = 1;
    int m_scroll = 0; // one-row mode: pixels scrolled to the left
    bool m_ownerDraw = false;
    int m_style = tsButtons;
    bool m_bottom = true;
    int m_fixedWidth = 80;
    bool m_multiLine = true;
    bool m_wheel = false;
    int m_dropMode = 0;
    int m_hoverDelay = 1000;
    int m_dragOver = -1;
    QPoint m_dragPos;
    bool m_dragInside = false;
    int m_hot = -1;
    QTimer m_hoverTimer;
};
