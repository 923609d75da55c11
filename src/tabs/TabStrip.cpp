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
    if (color == clNone || color == clDefault)
        return QColor();
    const quint32 v = static_cast<quint32>(color);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TColor FromQColor(const QColor &color)
{
    return static_cast<TColor>(quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16));
}

// ---------------------------------------------------------------------------
// Accessibility: the strip is a page-tab list, each tab a page tab whose
// name is its caption and whose description is its full path.

namespace {

class TTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TTabAccessible(TTabControlEx *strip, int index) : m_strip(strip), m_index(index) {}
    bool isValid() const override { return m_strip && m_index < m_strip->Tabs()->Count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_strip ? m_strip->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_strip); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        if (t == QAccessible::Name)
            return m_strip->Caption(m_index);
        if (t == QAccessible::Description)
            return m_strip->Tabs()->Path(m_index);
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect r = m_strip->TabRect(m_index);
        return QRect(m_strip->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isValid() && m_strip->Tabs()->Active() == m_index;
        s.invisible = !isValid() || !m_strip->isVisible();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid())
            Q_EMIT m_strip->TabClicked(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TTabControlEx> m_strip;
    int m_index;
};

class TTabStripAccessible : public QAccessibleWidget
{
public:
    explicit TTabStripAccessible(TTabControlEx *strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}
    ~TTabStripAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }
    TTabControlEx *Strip() const { return static_cast<TTabControlEx *>(widget()); }
    int childCount() const override { return Strip()->Tabs()->Count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto it = m_children.constFind(index);
        if (it != m_children.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto *iface = new TTabAccessible(Strip(), index);
        m_children.insert(index, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const int index = Strip()->TabAt(Strip()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("タブ");
        return QAccessibleWidget::text(t);
    }

private:
    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface *TabStripAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TTabControlEx") && object && object->isWidgetType())
        return new TTabStripAccessible(static_cast<TTabControlEx *>(object));
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------

TTabControlEx::TTabControlEx(TTabSet *tabs, QWidget *parent)
    : QWidget(parent), m_tabs(tabs)
{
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
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setObjectName(QStringLiteral("TabOverTimer"));
    connect(&m_hoverTimer, &QTimer::timeout, this, &TTabControlEx::HoverTimerFired);

    auto relayout = [this] { UpdateStripHeight(); };
    connect(m_tabs, &TTabSet::Inserted, this, relayout);
    connect(m_tabs, &TTabSet::Removed, this, relayout);
    connect(m_tabs, &TTabSet::Changed, this, relayout);
    connect(m_tabs, &TTabSet::ResetDone, this, relayout);
    connect(m_tabs, &TTabSet::ActiveChanged, this, [this](int index) {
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
    m_look = std::move(look);
    UpdateStripHeight();
}

void TTabControlEx::SetOwnerDraw(bool on)
{
    m_ownerDraw = on;
    update();
}

void TTabControlEx::SetTabStyle(int style)
{
    m_style = (style >= tsTabs && style <= tsFlatButtons) ? style : tsTabs;
    UpdateStripHeight();
}

void TTabControlEx::SetTabsAtBottom(bool bottom)
{
    m_bottom = bottom;
    update();
}

void TTabControlEx::SetFixedTabWidth(int width)
{
    m_fixedWidth = qMax(0, width);
    UpdateStripHeight();
}

void TTabControlEx::SetMultiLine(bool on)
{
    m_multiLine = on;
    m_scroll = 0;
    UpdateStripHeight();
}

void TTabControlEx::SetDropMode(int mode)
{
    m_dropMode = (mode >= 0 && mode <= 2) ? mode : 0;
    setAcceptDrops(m_dropMode != 0);
    m_hoverTimer.stop();
    m_dragOver = -1;
}

TTabLook TTabControlEx::Look(int index) const
{
    if (m_look)
        return m_look(index);
    TTabLook look;
    look.caption = m_tabs->Path(index);
    return look;
}

QString TTabControlEx::Caption(int index) const
{
    return (index >= 0 && index < m_captions.size()) ? m_captions[index] : QString();
}

int TTabControlEx::RowHeight() const
{
    return fontMetrics().height() + 8;
}

int TTabControlEx::TabAt(const QPoint &pos) const
{
    for (int i = 0; i < m_rects.size(); ++i) {
        if (m_rects[i].contains(pos))
            return i;
    }
    return -1;
}

QRect TTabControlEx::TabRect(int index) const
{
    return (index >= 0 && index < m_rects.size()) ? m_rects[index] : QRect();
}

void TTabControlEx::Relayout()
{
    const int count = m_tabs->Count();
    m_captions.clear();
    m_rects.clear();
    const int h = RowHeight();
    const int avail = qMax(1, width() - 2);
    int x = 0, row = 0;
    QList<int> widths;
    for (int i = 0; i < count; ++i) {
        const QString caption = Look(i).caption;
        m_captions.append(caption);
        int w = m_fixedWidth > 0 ? m_fixedWidth : fontMetrics().horizontalAdvance(caption) + 16;
        widths.append(qMax(w, 24));
    }
    for (int i = 0; i < count; ++i) {
        const int w = widths[i];
        if (m_multiLine && x > 0 && x + w > avail) {
            x = 0;
            ++row;
        }
        m_rects.append(QRect(1 + x, 1 + row * h, w, h));
        x += w;
    }
    m_rows = count > 0 ? row + 1 : 1;
    if (!m_multiLine) {
        // Keep the active tab in view; the tabs centre vertically on the 25 pixel strip.
        const int active = m_tabs->Active();
        if (active >= 0 && active < m_rects.size()) {
            const QRect r = m_rects[active];
            if (r.left() - m_scroll < 0)
                m_scroll = r.left() - 1;
            else if (r.right() - m_scroll > avail)
                m_scroll = r.right() - avail;
        }
        const int total = m_rects.isEmpty() ? 0 : m_rects.last().right();
        m_scroll = qBound(0, m_scroll, qMax(0, total - avail));
        const int dy = qMax(0, (25 - h) / 2);
        for (QRect &r : m_rects)
            r.translate(-m_scroll, dy - 1 + (25 - h < 2 ? 1 : 0));
    }
    if (m_hot >= count)
        m_hot = -1;
}

int TTabControlEx::UpdateStripHeight()
{
    Relayout();
    int height = 25;
    if (m_multiLine && !m_rects.isEmpty()) {
        int top = m_rects.first().top(), bottom = m_rects.first().bottom();
        for (const QRect &r : std::as_const(m_rects)) {
            top = qMin(top, r.top());
            bottom = qMax(bottom, r.bottom() + 1);
        }
        height = bottom - top + 2;
    }
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
    updateGeometry();
    update();
    return height;
}

QSize TTabControlEx::sizeHint() const
{
    return QSize(400, height());
}

QSize TTabControlEx::minimumSizeHint() const
{
    return QSize(50, height());
}

void TTabControlEx::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    UpdateStripHeight();
}

void TTabControlEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int active = m_tabs->Active();
    for (int i = 0; i < m_rects.size(); ++i) {
        const QRect r = m_rects[i];
        if (!r.intersects(rect()))
            continue;
        const bool selected = i == active;
        const TTabLook look = m_ownerDraw ? Look(i) : TTabLook();
        if (m_style == tsTabs) {
            QStyleOptionTab opt;
            opt.initFrom(this);
            opt.rect = r;
            opt.shape = TabsAtBottom() ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
            opt.position = QStyleOptionTab::Middle;
            if (selected)
                opt.state |= QStyle::State_Selected;
            if (i == m_hot)
                opt.state |= QStyle::State_MouseOver;
            style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
        } else if (m_style == tsButtons || selected || i == m_hot) {
            QStyleOptionButton opt;
            opt.initFrom(this);
            opt.rect = r.adjusted(1, 1, -1, -1);
            opt.state |= QStyle::State_Enabled;
            opt.state |= selected ? (QStyle::State_Sunken | QStyle::State_On) : QStyle::State_Raised;
            if (i == m_hot)
                opt.state |= QStyle::State_MouseOver;
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
        }
        QFont font = p.font();
        QColor text = palette().color(QPalette::ButtonText);
        if (m_ownerDraw) {
            font.setBold(look.bold);
            font.setItalic(look.italic);
            font.setUnderline(look.underline);
            if (look.background.isValid())
                p.fillRect(r.adjusted(2, 2, -2, -2), look.background);
            if (look.text.isValid())
                text = look.text;
        }
        p.save();
        p.setFont(font);
        p.setPen(text);
        p.setClipRect(r.adjusted(2, 2, -2, -2));
        const QRect textRect = r.adjusted(6, 0, -4, 0);
        const QString caption = Caption(i);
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
        if (index >= 0 && Caption(index) != m_tabs->Path(index)) {
            QToolTip::showText(help->globalPos(), m_tabs->Path(index), this, TabRect(index));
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
    Q_EMIT MouseDown(pos, e->button());
    if (e->button() == Qt::LeftButton) {
        const int index = TabAt(pos);
        if (index >= 0)
            Q_EMIT TabClicked(index);
    }
    e->accept();
}

void TTabControlEx::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        Q_EMIT DoubleClicked(e->position().toPoint());
    e->accept();
}

void TTabControlEx::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::RightButton || e->button() == Qt::MiddleButton)
        Q_EMIT MouseUp(e->button(), e->position().toPoint());
    e->accept();
}

void TTabControlEx::mouseMoveEvent(QMouseEvent *e)
{
    const int hot = TabAt(e->position().toPoint());
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
    QWidget::mouseMoveEvent(e);
}

void TTabControlEx::leaveEvent(QEvent *e)
{
    if (m_hot != -1) {
        m_hot = -1;
        update();
    }
    QWidget::leaveEvent(e);
}

void TTabControlEx::wheelEvent(QWheelEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const bool inside = pos.x() > 0 && pos.y() > 0 && pos.x() < width() - 1 && pos.y() < height() - 1;
    const int delta = e->angleDelta().y();
    if (m_wheel && inside && delta != 0) {
        Q_EMIT WheelStep(delta < 0 ? 1 : -1);
        e->accept();
        return;
    }
    e->ignore();
}

namespace {
QStringList LocalPaths(const QMimeData *data)
{
    QStringList out;
    if (!data || !data->hasUrls())
        return out;
    // Read the raw list so names that are not UTF-8 keep their bytes.
    const QByteArray raw = data->data(QStringLiteral("text/uri-list"));
    const QList<QByteArray> lines = raw.isEmpty() ? QList<QByteArray>() : raw.split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray path = LocalPathOfFileUrl(line);
        if (!path.isEmpty())
            out.append(DecodeFileName(path));
    }
    if (out.isEmpty()) {
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile())
                out.append(url.toLocalFile());
        }
    }
    return out;
}
} // namespace

void TTabControlEx::dragEnterEvent(QDragEnterEvent *e)
{
    if (m_dropMode == 0 || LocalPaths(e->mimeData()).isEmpty()) {
        e->ignore();
        return;
    }
    m_dragInside = true;
    e->acceptProposedAction();
}

void TTabControlEx::dragMoveEvent(QDragMoveEvent *e)
{
    m_dragPos = e->position().toPoint();
    const int index = TabAt(m_dragPos);
    if (m_dropMode == 1 && index != m_dragOver) {
        m_dragOver = index;
        if (m_hoverDelay > 0)
            m_hoverTimer.start(m_hoverDelay);
    }
    if (m_dropMode == 2 && index < 0)
        e->ignore(TabRect(index));
    else
        e->acceptProposedAction();
}

void TTabControlEx::dragLeaveEvent(QDragLeaveEvent *e)
{
    m_dragInside = false;
    m_hoverTimer.stop();
    m_dragOver = -1;
    e->accept();
}

void TTabControlEx::HoverTimerFired()
{
    m_hoverTimer.stop();
    if (!m_dragInside)
        return;
    const int index = TabAt(m_dragPos);
    if (index >= 0 && index == m_dragOver)
        Q_EMIT HoverActivate(index);
}

void TTabControlEx::dropEvent(QDropEvent *e)
{
    m_dragInside = false;
    m_hoverTimer.stop();
    const QPoint pos = e->position().toPoint();
    if (m_dropMode != 2) {
        // Hovering mode: the drop itself does nothing, and the source is told
        // so (it must not delete what it believes was moved).
        m_dragOver = -1;
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
        return;
    }
    const int index = TabAt(pos);
    const QStringList paths = LocalPaths(e->mimeData());
    m_dragOver = index;
    if (index < 0 || paths.isEmpty()) {
        e->ignore();
        return;
    }
    // The program moves or copies itself; the source must not act on a move.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    const QPoint global = mapToGlobal(pos);
    QMetaObject::invokeMethod(this, [this, index, paths, global] { Q_EMIT FilesDropped(index, paths, global); },
                              Qt::QueuedConnection);
}
