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

class QMimeData;
class TTabSet;

// What files dragged over a row of tabs do (the strip and the tab pane
// share it), by the TabDnD option: 0 nothing is taken; 1 resting on a tab
// for the hover delay raises hoverActivate (also for the active tab, so the
// tree is pointed at it again) and the drop itself does nothing; 2 a drop
// on a tab raises filesDropped from the event loop, for the main window's
// move-or-copy menu. Positions are the widget's own; indexAt names the tab
// under one (-1 for none).
class TTabDropRules : public QObject
{
    Q_OBJECT
public:
    TTabDropRules(std::function<int(const QPoint &)> indexAt, QObject *parent);
    void SetMode(int mode);
    int Mode() const { return FMode; }
    void SetHoverDelay(int ms) { FHoverDelay = ms; }
    int DragOverIndex() const { return FDragOver; }
    bool HoverTimerActive() const { return FTimer.isActive(); }
    // The drag came in; false when it is refused (no files, or mode 0).
    bool Enter(bool hasFiles);
    // The drag moved; false when a drop here would not be taken.
    bool Over(const QPoint &pos);
    void Leave();
    // True when the drop is taken (mode 2 over a tab, with files).
    bool Drop(const QPoint &pos, const QStringList &paths, const QPoint &globalPos);

Q_SIGNALS:
    void hoverActivate(int index);
    void filesDropped(int index, const QStringList &paths, const QPoint &globalPos);

private:
    void TimerFired();
    std::function<int(const QPoint &)> FIndexAt;
    int FMode = 0;
    int FHoverDelay = 1000;
    int FDragOver = -1;
    QPoint FDragPos;
    bool FInside = false;
    QTimer FTimer;
};

// The local paths of dragged files, in order (names that are not UTF-8
// keep their bytes).
QStringList DraggedLocalPaths(const QMimeData *data);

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

    TTabSet *Tabs() const { return FTabs; }
    // The look of the tab at a position; without it the caption is the path.
    void SetLookFunction(std::function<TTabLook(int)> look);

    void SetOwnerDraw(bool on);
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetTabStyle(int style);
    int TabStyle() const { return FStyle; }
    // Tabs along the bottom edge (style tabs only; buttons always sit at the top).
    void SetTabsAtBottom(bool bottom);
    bool TabsAtBottom() const { return FBottom && FStyle == tsTabs; }
    // 0: each tab as wide as its caption.
    void SetFixedTabWidth(int width);
    int FixedTabWidth() const { return FFixedWidth; }
    void SetMultiLine(bool on);
    bool MultiLine() const { return FMultiLine; }
    void SetWheelSwitching(bool on) { FWheel = on; }
    // TabDnD: 0 no drops, 1 hovering activates, 2 a menu on drop.
    void SetDropMode(int mode);
    int DropMode() const { return FDrop->Mode(); }
    // Interval of the hover timer while files are dragged over a tab.
    void SetHoverDelay(int ms) { FDrop->SetHoverDelay(ms); }
    int DragOverIndex() const { return FDrop->DragOverIndex(); }
    bool HoverTimerActive() const { return FDrop->HoverTimerActive(); }

    // Position of the tab under a point in widget coordinates; -1 if none.
    int TabAt(const QPoint &pos) const;
    QRect TabRect(int index) const;
    int RowCount() const { return FRows; }
    QString Caption(int index) const;

    // Recomputes captions and geometry and sets the strip's height: 25
    // pixels on one row; on several rows the span of the tab rectangles
    // plus 2. Returns the height.
    int UpdateStripHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tabClicked(int index); // left press on a tab
    void mouseDown(const QPoint &pos, Qt::MouseButton button);
    void doubleClicked(const QPoint &pos);
    void mouseUp(Qt::MouseButton button, const QPoint &pos);
    void wheelStep(int step); // +1 next tab, -1 previous tab
    void hoverActivate(int index);
    void filesDropped(int index, const QStringList &paths, const QPoint &globalPos);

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
    TTabLook Look(int index) const;
    int RowHeight() const;

    TTabSet *FTabs;
    std::function<TTabLook(int)> FLook;
    QList<QRect> FRects;
    QStringList FCaptions;
    int FRows = 1;
    int FScroll = 0; // one-row mode: pixels scrolled to the left
    bool FOwnerDraw = false;
    int FStyle = tsButtons;
    bool FBottom = true;
    int FFixedWidth = 80;
    bool FMultiLine = true;
    bool FWheel = false;
    TTabDropRules *FDrop;
    int FHot = -1;
};
