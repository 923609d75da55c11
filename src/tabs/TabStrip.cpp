/*
 * Draws the tab strip from a TTabSet and turns mouse, wheel and drag events into signals. Relayout
 * caches the captions and rectangles that painting, hit-testing, tooltips and the accessibility
 * interfaces read, so it must run after every model change, resize or setting change; the
 * constructor wires the model's signals to it. TTabDropRules decides, for each drop mode, whether
 * a drag is accepted, when hovering activates a tab and when dropped files are reported. ToQColor
 * and FromQColor convert between packed TColor values and QColor.
 */
#include "tabs/TabStrip.h"

#include "tabs/TabSet.h"
#include "util/PathText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QHash>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <QUrl>

QColor ToQColor(TColor color, const QPalette &palette)
{
    // System colours are resolved through the palette by their low byte; unlisted ones fall back
    // to the window colour.
    if (IsSystemColor(color)) {
        switch (static_cast<quint32>(color) & 0xFFu) {
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::WindowText);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        case 15: return palette.color(QPalette::Button);
        case 16: return palette.color(QPalette::Dark);
        case 17: return palette.color(QPalette::Disabled, QPalette::Text);
        case 18: return palette.color(QPalette::ButtonText);
        default: return palette.color(QPalette::Window);
        }
    }
    // clNone and clDefault give an invalid QColor, so isValid() is false for them.
    if (color == clNone || color == clDefault) return QColor();
    const quint32 v = static_cast<quint32>(color);
    // Packed with red in the low byte, then green, then blue: 0x030201 gives red 1, green 2, blue
    // 3.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TColor FromQColor(const QColor &color)
{
    // The inverse packing; alpha is dropped.
    return static_cast<TColor>(quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16));
}

// ---------------------------------------------------------------------------
// Accessibility: the strip is a page-tab list, each tab a page tab whose
// name is its caption and whose description is its full path.

namespace {

// One tab as an accessible page tab. It keeps only the strip and an index and reads the caption,
// path, rectangle and selection live, so it follows whichever tab now sits at that index.
class TTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TTabAccessible(TTabControlEx *strip, int index) : FStrip(strip), FIndex(index) {}
    // The QPointer becomes null when the strip is destroyed, which makes the interface invalid
    // instead of dangling.
    bool isValid() const override { return FStrip && FIndex < FStrip->Tabs()->Count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return FStrip ? FStrip->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FStrip); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return QString();
        if (t == QAccessible::Name) return FStrip->Caption(FIndex);
        if (t == QAccessible::Description) return FStrip->Tabs()->Path(FIndex);
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid()) return QRect();
        // Tab rectangles are in widget coordinates, so they are mapped to the screen.
        const QRect r = FStrip->TabRect(FIndex);
        return QRect(FStrip->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isValid() && FStrip->Tabs()->Active() == FIndex;
        s.invisible = !isValid() || !FStrip->isVisible();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Pressing acts like a left click on the tab.
        if (name == pressAction() && isValid()) Q_EMIT FStrip->tabClicked(FIndex);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TTabControlEx> FStrip;
    int FIndex;
};

// The accessible interface of the strip. Children are created lazily for each index, registered
// with Qt, cached, and unregistered when this interface is destroyed.
class TTabStripAccessible : public QAccessibleWidget
{
public:
    explicit TTabStripAccessible(TTabControlEx *strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}
    ~TTabStripAccessible() override
    {
        for (QAccessible::Id id : std::as_const(FChildren)) QAccessible::deleteAccessibleInterface(id);
    }
    TTabControlEx *Strip() const { return static_cast<TTabControlEx *>(widget()); }
    int childCount() const override { return Strip()->Tabs()->Count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        auto it = FChildren.constFind(index);
        // An index seen before reuses its registered interface, so repeated queries return the
        // same object.
        if (it != FChildren.constEnd()) return QAccessible::accessibleInterface(*it);
        auto *iface = new TTabAccessible(Strip(), index);
        FChildren.insert(index, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = FChildren.constBegin(); it != FChildren.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // childAt receives screen coordinates, but TabAt needs widget coordinates.
        const int index = Strip()->TabAt(Strip()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return QStringLiteral("タブ");
        return QAccessibleWidget::text(t);
    }

private:
    mutable QHash<int, QAccessible::Id> FChildren;
};

QAccessibleInterface *TabStripAccessibleFactory(const QString &className, QObject *object)
{
    // Only objects reporting this exact class name get the strip interface; for anything else this
    // factory returns null.
    if (className == QLatin1String("TTabControlEx") && object && object->isWidgetType())
        return new TTabStripAccessible(static_cast<TTabControlEx *>(object));
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------

TTabControlEx::TTabControlEx(TTabSet *tabs, QWidget *parent) : QWidget(parent), FTabs(tabs)
{
    // The static local installs the factory once per process, however many strips are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(TabStripAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("TabControlEx"));
    setAccessibleName(QStringLiteral("タブ"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The drop rules hit-test through TabAt, so they see the same rectangles as painting.
    FDrop = new TTabDropRules([this](const QPoint &pos) { return TabAt(pos); }, this);
    connect(FDrop, &TTabDropRules::hoverActivate, this, &TTabControlEx::hoverActivate);
    connect(FDrop, &TTabDropRules::filesDropped, this, &TTabControlEx::filesDropped);

    // Any change to the paths or their count can alter captions, widths and, in multi-line mode,
    // the strip height.
    auto relayout = [this] { UpdateStripHeight(); };
    connect(FTabs, &TTabSet::inserted, this, relayout);
    connect(FTabs, &TTabSet::removed, this, relayout);
    connect(FTabs, &TTabSet::changed, this, relayout);
    connect(FTabs, &TTabSet::resetDone, this, relayout);
    // A change of active tab needs no height change, only a relayout for scrolling and a repaint;
    // screen readers are told that the selection moved.
    connect(FTabs, &TTabSet::activeChanged, this, [this](int index) {
        Relayout(); // one row: scroll the active tab into view
        update();
        if (QAccessible::isActive() && index >= 0) {
            QAccessibleEvent ev(this, QAccessible::Selection);
            ev.setChild(index);
            QAccessible::updateAccessibility(&ev);
        }
    });
    UpdateStripHeight();
}

void TTabControlEx::SetLookFunction(std::function<TTabLook(int)> look)
{
    FLook = std::move(look);
    UpdateStripHeight();
}

void TTabControlEx::SetOwnerDraw(bool on)
{
    FOwnerDraw = on;
    update();
}

void TTabControlEx::SetTabStyle(int style)
{
    // Values outside tsTabs..tsFlatButtons fall back to tsTabs.
    FStyle = (style >= tsTabs && style <= tsFlatButtons) ? style : tsTabs;
    UpdateStripHeight();
}

void TTabControlEx::SetTabsAtBottom(bool bottom)
{
    FBottom = bottom;
    update();
}

void TTabControlEx::SetFixedTabWidth(int width)
{
    FFixedWidth = qMax(0, width);
    UpdateStripHeight();
}

void TTabControlEx::SetMultiLine(bool on)
{
    FMultiLine = on;
    // Scrolling applies only to a single row, so it restarts at 0.
    FScroll = 0;
    UpdateStripHeight();
}

void TTabControlEx::SetDropMode(int mode)
{
    FDrop->SetMode(mode);
    // The mode is read back after SetMode, which maps unknown values to 0, so an unknown mode
    // disables drops.
    setAcceptDrops(FDrop->Mode() != 0);
}

TTabLook TTabControlEx::Look(int index) const
{
    // Without a look function the caption is the full path with default styling.
    if (FLook) return FLook(index);
    TTabLook look;
    look.caption = FTabs->Path(index);
    return look;
}

QString TTabControlEx::Caption(int index) const
{
    // Reads the cache that Relayout fills, so it gives an empty string for an index beyond the
    // last relayout.
    return (index >= 0 && index < FCaptions.size()) ? FCaptions[index] : QString();
}

int TTabControlEx::RowHeight() const
{
    return fontMetrics().height() + 8;
}

int TTabControlEx::TabAt(const QPoint &pos) const
{
    for (int i = 0; i < FRects.size(); ++i) {
        if (FRects[i].contains(pos)) return i;
    }
    return -1;
}

QRect TTabControlEx::TabRect(int index) const
{
    return (index >= 0 && index < FRects.size()) ? FRects[index] : QRect();
}

void TTabControlEx::Relayout()
{
    const int count = FTabs->Count();
    FCaptions.clear();
    FRects.clear();
    const int h = RowHeight();
    // One pixel on each side is border; the minimum of 1 keeps the width positive before the
    // widget has a size.
    const int avail = qMax(1, width() - 2);
    int x = 0, row = 0;
    QList<int> widths;
    // First pass: each width is the fixed width or the caption width plus 16, never below 24.
    for (int i = 0; i < count; ++i) {
        const QString caption = Look(i).caption;
        FCaptions.append(caption);
        int w = FFixedWidth > 0 ? FFixedWidth : fontMetrics().horizontalAdvance(caption) + 16;
        widths.append(qMax(w, 24));
    }
    for (int i = 0; i < count; ++i) {
        const int w = widths[i];
        // A tab wraps only when its row already holds one, so a tab wider than the strip sits
        // alone on its row.
        if (FMultiLine && x > 0 && x + w > avail) {
            x = 0;
            ++row;
        }
        FRects.append(QRect(1 + x, 1 + row * h, w, h));
        x += w;
    }
    FRows = count > 0 ? row + 1 : 1;
    if (!FMultiLine) {
        // Keep the active tab in view; the tabs centre vertically on the 25 pixel strip.
        const int active = FTabs->Active();
        if (active >= 0 && active < FRects.size()) {
            const QRect r = FRects[active];
            // An active tab left of the view scrolls so that it starts at pixel 1; one right of
            // the view scrolls so that its right edge meets avail.
            if (r.left() - FScroll < 0) FScroll = r.left() - 1;
            else if (r.right() - FScroll > avail) FScroll = r.right() - avail;
        }
        const int total = FRects.isEmpty() ? 0 : FRects.last().right();
        // The scroll is then bounded, so the view never scrolls past the point where the last
        // tab's right edge meets the visible width.
        FScroll = qBound(0, FScroll, qMax(0, total - avail));
        const int dy = qMax(0, (25 - h) / 2);
        // Vertical centring in 25 pixels: font height 15 gives h 23, dy 1 and a shift of 0, so
        // tabs span 1..23; h 20 gives dy 2 and a shift of 1, spanning 2..21.
        for (QRect &r : FRects) r.translate(-FScroll, dy - 1 + (25 - h < 2 ? 1 : 0));
    }
    // A hover index left past the end by removed tabs is cleared.
    if (FHot >= count) FHot = -1;
}

int TTabControlEx::UpdateStripHeight()
{
    Relayout();
    int height = 25;
    // Multi-line height is the span of all rows plus 2: two rows of 23 run from 1 up to 47
    // exclusive, giving 48.
    if (FMultiLine && !FRects.isEmpty()) {
        int top = FRects.first().top(), bottom = FRects.first().bottom();
        for (const QRect &r : std::as_const(FRects)) {
            top = qMin(top, r.top());
            bottom = qMax(bottom, r.bottom() + 1);
        }
        height = bottom - top + 2;
    }
    // setFixedHeight runs only when the height or the minimum differs, so an unchanged layout sets
    // no new height.
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
    updateGeometry();
    update();
    return height;
}

QSize TTabControlEx::sizeHint() const
{
    // The hint follows the fixed height set by UpdateStripHeight; only the width is a suggestion.
    return QSize(400, height());
}

QSize TTabControlEx::minimumSizeHint() const
{
    return QSize(50, height());
}

void TTabControlEx::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Width decides wrapping and scrolling, so a resize recomputes the layout and the height.
    UpdateStripHeight();
}

void TTabControlEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int active = FTabs->Active();
    for (int i = 0; i < FRects.size(); ++i) {
        const QRect r = FRects[i];
        // Tabs scrolled off the strip are not painted.
        if (!r.intersects(rect())) continue;
        const bool selected = i == active;
        // The look is fetched only in owner draw; otherwise the cached caption is drawn with the
        // button text colour.
        const TTabLook look = FOwnerDraw ? Look(i) : TTabLook();
        // tsTabs draws a style tab shape for each tab and tsButtons a button panel for each, while
        // the flat style panels only the active or hovered tab and leaves the others as bare text.
        if (FStyle == tsTabs) {
            QStyleOptionTab opt;
            opt.initFrom(this);
            opt.rect = r;
            opt.shape = TabsAtBottom() ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
            opt.position = QStyleOptionTab::Middle;
            if (selected) opt.state |= QStyle::State_Selected;
            if (i == FHot) opt.state |= QStyle::State_MouseOver;
            style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
        } else if (FStyle == tsButtons || selected || i == FHot) {
            QStyleOptionButton opt;
            opt.initFrom(this);
            opt.rect = r.adjusted(1, 1, -1, -1);
            opt.state |= QStyle::State_Enabled;
            opt.state |= selected ? (QStyle::State_Sunken | QStyle::State_On) : QStyle::State_Raised;
            if (i == FHot) opt.state |= QStyle::State_MouseOver;
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
        }
        QFont font = p.font();
        QColor text = palette().color(QPalette::ButtonText);
        if (FOwnerDraw) {
            font.setBold(look.bold);
            font.setItalic(look.italic);
            font.setUnderline(look.underline);
            if (look.background.isValid()) p.fillRect(r.adjusted(2, 2, -2, -2), look.background);
            if (look.text.isValid()) text = look.text;
        }
        p.save();
        p.setFont(font);
        p.setPen(text);
        p.setClipRect(r.adjusted(2, 2, -2, -2));
        const QRect textRect = r.adjusted(6, 0, -4, 0);
        const QString caption = Caption(i);
        // The caption is clipped 2 pixels inside the tab and elided on the right to fit the inset
        // text rectangle.
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(caption, Qt::ElideRight, textRect.width()));
        p.restore();
    }
}

bool TTabControlEx::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const int index = TabAt(help->pos());
        // The tooltip adds information only when the caption differs from the full path; otherwise
        // any shown tip is hidden. The event is consumed either way.
        if (index >= 0 && Caption(index) != FTabs->Path(index)) {
            QToolTip::showText(help->globalPos(), FTabs->Path(index), this, TabRect(index));
        } else {
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    return QWidget::event(e);
}

void TTabControlEx::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // mouseDown goes out for every button, and a left press on a tab then also emits tabClicked.
    Q_EMIT mouseDown(pos, e->button());
    if (e->button() == Qt::LeftButton) {
        const int index = TabAt(pos);
        if (index >= 0) Q_EMIT tabClicked(index);
    }
    e->accept();
}

void TTabControlEx::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) Q_EMIT doubleClicked(e->position().toPoint());
    e->accept();
}

void TTabControlEx::mouseReleaseEvent(QMouseEvent *e)
{
    // Only right and middle releases are reported; a left release emits no signal.
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton)
        Q_EMIT mouseUp(e->button(), e->position().toPoint());
    e->accept();
}

void TTabControlEx::mouseMoveEvent(QMouseEvent *e)
{
    const int hot = TabAt(e->position().toPoint());
    // The strip repaints only when the hovered tab changes, not on every move.
    if (hot != FHot) {
        FHot = hot;
        update();
    }
    QWidget::mouseMoveEvent(e);
}

void TTabControlEx::leaveEvent(QEvent *e)
{
    if (FHot != -1) {
        FHot = -1;
        update();
    }
    QWidget::leaveEvent(e);
}

void TTabControlEx::wheelEvent(QWheelEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // The one-pixel border does not count as inside.
    const bool inside = pos.x() > 0 && pos.y() > 0 && pos.x() < width() - 1 && pos.y() < height() - 1;
    const int delta = e->angleDelta().y();
    if (FWheel && inside && delta != 0) {
        // Wheel down (negative delta) steps +1 and wheel up steps -1; wheels that are not handled
        // are ignored so the parent may take them.
        Q_EMIT wheelStep(delta < 0 ? 1 : -1);
        e->accept();
        return;
    }
    e->ignore();
}

QStringList DraggedLocalPaths(const QMimeData *data)
{
    QStringList out;
    if (!data || !data->hasUrls()) return out;
    // Read the raw list so names that are not UTF-8 keep their bytes.
    const QByteArray raw = data->data(QStringLiteral("text/uri-list"));
    const QList<QByteArray> lines = raw.isEmpty() ? QList<QByteArray>() : raw.split('\n');
    for (QByteArray line : lines) {
        // Trimming also strips the CR of CR LF lines, and lines starting with "#" are comments in
        // a URI list.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QByteArray path = LocalPathOfFileUrl(line);
        if (!path.isEmpty()) out.append(DecodeFileName(path));
    }
    // When the raw list yields nothing, QUrl's own local-file conversion is used instead.
    if (out.isEmpty()) {
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile()) out.append(url.toLocalFile());
        }
    }
    return out;
}

// ---- drops -------------------------------------------------------------------------

TTabDropRules::TTabDropRules(std::function<int(const QPoint &)> indexAt, QObject *parent)
    : QObject(parent), FIndexAt(std::move(indexAt))
{
    // A single-shot timer measures how long the drag rests over one tab.
    FTimer.setSingleShot(true);
    FTimer.setObjectName(QStringLiteral("TabOverTimer"));
    connect(&FTimer, &QTimer::timeout, this, &TTabDropRules::TimerFired);
}

void TTabDropRules::SetMode(int mode)
{
    // Mode 0 takes no drops, 1 activates a tab by hovering, 2 reports files dropped on a tab; any
    // other value becomes 0.
    FMode = (mode >= 0 && mode <= 2) ? mode : 0;
    FTimer.stop();
    FDragOver = -1;
}

bool TTabDropRules::Enter(bool hasFiles)
{
    // Only drags that carry local files are tracked.
    if (FMode == 0 || !hasFiles) return false;
    FInside = true;
    return true;
}

bool TTabDropRules::Over(const QPoint &pos)
{
    FDragPos = pos;
    const int index = FIndexAt(pos);
    // In hover mode the timer restarts whenever the tab under the cursor changes, including to no
    // tab; a delay of 0 or less starts no timer.
    if (FMode == 1 && index != FDragOver) {
        FDragOver = index;
        if (FHoverDelay > 0) FTimer.start(FHoverDelay);
    }
    // Hover mode accepts anywhere on the strip; drop mode accepts only over a tab.
    return FMode != 0 && (FMode != 2 || index >= 0);
}

void TTabDropRules::Leave()
{
    FInside = false;
    FTimer.stop();
    FDragOver = -1;
}

void TTabDropRules::TimerFired()
{
    FTimer.stop();
    if (!FInside) return;
    // The drag must still be inside, and the tab under the last drag position must still be the
    // one the timer was started for.
    const int index = FIndexAt(FDragPos);
    if (index >= 0 && index == FDragOver) Q_EMIT hoverActivate(index);
}

bool TTabDropRules::Drop(const QPoint &pos, const QStringList &paths, const QPoint &globalPos)
{
    FInside = false;
    FTimer.stop();
    if (FMode != 2) {
        // Hovering mode: the drop itself does nothing.
        FDragOver = -1;
        return false;
    }
    const int index = FIndexAt(pos);
    FDragOver = index;
    if (index < 0 || paths.isEmpty()) return false;
    // The signal is queued, so filesDropped handlers run only after dropEvent has returned.
    QMetaObject::invokeMethod(
        this, [this, index, paths, globalPos] { Q_EMIT filesDropped(index, paths, globalPos); }, Qt::QueuedConnection);
    return true;
}

void TTabControlEx::dragEnterEvent(QDragEnterEvent *e)
{
    if (FDrop->Enter(!DraggedLocalPaths(e->mimeData()).isEmpty())) e->acceptProposedAction();
    else e->ignore();
}

void TTabControlEx::dragMoveEvent(QDragMoveEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (FDrop->Over(pos)) e->acceptProposedAction();
    else e->ignore(TabRect(TabAt(pos)));
}

void TTabControlEx::dragLeaveEvent(QDragLeaveEvent *e)
{
    FDrop->Leave();
    e->accept();
}

void TTabControlEx::dropEvent(QDropEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (!FDrop->Drop(pos, DraggedLocalPaths(e->mimeData()), mapToGlobal(pos))) {
        // The source is told that nothing happened (it must not delete what
        // it believes was moved).
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
        return;
    }
    // The program moves or copies itself; the source must not act on a move.
    e->setDropAction(Qt::CopyAction);
    e->accept();
}
