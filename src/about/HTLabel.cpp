/*
 * Implements the hyperlink label. Free helpers turn colour text into a packed value, cut text
 * between two markers and open a link through the desktop. THTLabel draws itself on each paint
 * with colours read from the shared settings record. Mouse, key, menu and accessibility presses
 * all end in Click, which paints once in the visited colour, emits clicked and then opens the
 * text. One hover flag and one popup menu serve all labels, and the menu is rebuilt for whichever
 * label opens it.
 */
#include "about/HTLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace {

// Set by enterEvent and cleared by leaveEvent and by each constructor; the colour and underline
// tests also ask underMouse, so a flag left set does not colour another label.
bool g_hover = false; // one flag for every label, as the mouse is over one at most

// A QPointer, so the constructor's creation test sees null again if the menu is ever deleted; the
// menu has no parent, so no label owns it.
QPointer<QMenu> g_popup; // one menu for every label

// Unpacks what ParseRGBText packed, with red in the low byte: "0,0,255" packs to 0xFF0000 plus the
// flag, and the masks give red 0, green 0, blue 255 (the flag bit is masked away); text that does
// not parse gives the fallback.
QColor RgbColor(const QString &text, const QColor &fallback)
{
    TColor value = 0;
    if (!ParseRGBText(text, &value)) return fallback;
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Screen readers see a link that can be pressed.
class THTLabelAccessible : public QAccessibleWidget
{
public:
    explicit THTLabelAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Link)
    {
        addControllingSignal("clicked()");
    }
    QString text(QAccessible::Text t) const override
    {
        // The accessible name is the label's text, the same text Click opens.
        if (t == QAccessible::Name) return static_cast<QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    // Press is the only action, and doAction routes it to Click, so an assistive press marks,
    // signals and opens just like a mouse click.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction()) static_cast<THTLabel *>(widget())->Click();
    }
};

// Qt asks this factory for each object that needs an accessible interface; it answers only for
// THTLabel widgets and returns null for everything else, so the default interfaces apply to them.
QAccessibleInterface *HTLabelFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("THTLabel") && object && object->isWidgetType())
        return new THTLabelAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

// The split must give exactly three parts, each trimmed and read in base 10: " 12, 34 ,56" packs
// to 12 + 34*256 + 56*65536 = 3678732, plus 0x2000000.
bool ParseRGBText(const QString &text, TColor *color)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3) return false;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].trimmed().toInt(&ok, 10);
        // A component outside a byte would spill into its neighbour.
        if (!ok || rgb[i] < 0 || rgb[i] > 255) return false;
    }
    *color = static_cast<TColor>(rgb[0] + rgb[1] * 256 + rgb[2] * 65536 + 0x2000000);
    return true;
}

// The end is searched only from just past the start, so an end that also occurs earlier is
// ignored: start "a=" and end ";" on "x;a=5;" give "5".
QString ExtractBetween(const QString &text, const QString &start, const QString &end)
{
    const qsizetype at = text.indexOf(start);
    if (at < 0) return {};
    const qsizetype from = at + start.size();
    const qsizetype to = text.indexOf(end, from);
    if (to < 0) return {};
    return text.mid(from, to - from);
}

bool IsWebAddress(const QString &text)
{
    // The secure scheme is a web address as well.
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool OpenLinkText(const QString &text, bool isMail)
{
    // Blank text fails at once, without asking the desktop.
    const QString address = text.trimmed();
    if (address.isEmpty()) return false;
    QUrl url;
    if (isMail) {
        // A mail address gets the mailto: scheme only when it lacks one (checked without case), so
        // "a@b" and "MAILTO:a@b" both become mail links.
        url = address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
                  ? QUrl(address)
                  : QUrl(QStringLiteral("mailto:") + address);
    } else {
        // Strict parsing makes a malformed web address invalid, so the function returns false
        // before the desktop is asked.
        url = QUrl(address, QUrl::StrictMode);
    }
    if (!url.isValid()) return false;
    return QDesktopServices::openUrl(url);
}

THTLabel::TSettings &THTLabel::Settings()
{
    // Created on the first call and shared by every label, so a changed colour shows on all labels
    // at their next paint.
    static TSettings settings;
    return settings;
}

bool THTLabel::Hover()
{
    return g_hover;
}

THTLabel::THTLabel(QWidget *owner) : QLabel(owner)
{
    // The lambda runs once per process, on the first label built, so the factory is installed only
    // once.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(HTLabelFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Clears the shared flag, which another label may have left set.
    g_hover = false;
    // The first label creates the menu and later labels reuse it; having no parent, it outlives
    // any single label.
    if (!g_popup) {
        g_popup = new QMenu;
        g_popup->setObjectName(QStringLiteral("HTLabelPopup"));
    }
}

QMenu *THTLabel::PopupMenu() const
{
    // The menu is shared; its items act on the label it was opened for.
    g_popup->clear();
    // The const is cast away because the menu items call Click, which changes the label.
    auto *self = const_cast<THTLabel *>(this);
    // Open is the bold default item and runs the same Click as a mouse click.
    QAction *open = g_popup->addAction(QStringLiteral("開く(&O)"), self, &THTLabel::Click);
    open->setObjectName(QStringLiteral("mnuOpen"));
    QFont bold = open->font();
    bold.setBold(true); // the default item
    open->setFont(bold);
    g_popup->setDefaultAction(open);
    // Copy puts the label's text, which is the link itself, on the clipboard.
    QAction *copy = g_popup->addAction(QStringLiteral("コピー(&C)"), self,
                                       [self] { QApplication::clipboard()->setText(self->text()); });
    copy->setObjectName(QStringLiteral("mnuCopy"));
    return g_popup;
}

QColor THTLabel::LinkColor() const
{
    const TSettings &s = Settings();
    // The hover colour only while the shared flag is set and this label is under the mouse; red
    // and blue are the fallbacks when a setting does not parse.
    return g_hover && underMouse() ? RgbColor(s.AColorHover, Qt::red) : RgbColor(s.AColor, Qt::blue);
}

bool THTLabel::LinkUnderlined() const
{
    // Hovered: underlined with the hover setting, and without it the link
    // keeps the underline it always has.
    if (g_hover && underMouse()) return true;
    // Not hovered: the underline is off only when UseHover is exactly "yes", so with the default
    // "no" every link is underlined.
    return Settings().UseHover != QLatin1String("yes");
}

void THTLabel::paintEvent(QPaintEvent *)
{
    // Drawn here rather than through the label's palette and font, so that
    // painting never changes the widget.
    QPainter painter(this);
    QFont f = font();
    f.setUnderline(LinkUnderlined());
    painter.setFont(f);
    // FVisited is true only during Click's synchronous repaint, so the visited colour lasts for
    // that one paint.
    painter.setPen(FVisited ? RgbColor(Settings().AColorVisited, Qt::magenta) : LinkColor());
    painter.drawText(contentsRect(), int(alignment()), text());
    // Focus is shown as a dotted rectangle in the highlight colour, pulled in by one pixel so its
    // right and bottom edges lie inside the widget.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void THTLabel::Click()
{
    FVisited = true; // until the next paint chooses the colour again
    // repaint() paints before it returns, unlike update(), so the visited colour is drawn before
    // the flag is cleared on the next line.
    repaint();
    FVisited = false;
    Q_EMIT clicked();
    const QString link = text();
    // The link opens after the signal, so clicked handlers run first; whether the desktop could
    // open it is not checked.
    OpenLinkText(link, !IsWebAddress(link));
}

void THTLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    // Only a left press arms a click; a right press opens the shared menu at the cursor at once.
    FPressed = event->button() == Qt::LeftButton;
    if (event->button() == Qt::RightButton) PopupMenu()->popup(event->globalPosition().toPoint());
}

void THTLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A click needs a left release after a left press, inside the label: pressing, dragging off
    // and releasing outside does nothing.
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click) Click();
}

void THTLabel::keyPressEvent(QKeyEvent *event)
{
    // Enter, Return and Space act as a click, which goes with the strong focus policy set in the
    // constructor; other keys go to QLabel.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: Click(); return;
    default: QLabel::keyPressEvent(event);
    }
}

void THTLabel::contextMenuEvent(QContextMenuEvent *event)
{
    // The right button opens the menu on its press; the menu key here.
    if (event->reason() == QContextMenuEvent::Mouse) return;
    // From the keyboard the menu opens at the label's centre.
    PopupMenu()->popup(mapToGlobal(rect().center()));
}

void THTLabel::enterEvent(QEnterEvent *event)
{
    // Sets the shared flag and schedules a repaint, so the hover colour and underline show.
    g_hover = true;
    update();
    QLabel::enterEvent(event);
}

void THTLabel::leaveEvent(QEvent *event)
{
    g_hover = false;
    update();
    QLabel::leaveEvent(event);
}
