/*
 * Recognises right-button mouse gestures across the whole application through an event filter on
 * qApp, and runs the command bound to the drawn string. A press over an allowed widget starts a
 * stroke, each move of at least FGestureLength pixels appends an arrow symbol, and the release
 * ends the stroke. When stop recognition is on, a 10 ms timer detects pauses of
 * FGestureStopLength, after which the same direction can be added again. A non-empty stroke runs
 * its command through a queued call and its release is kept from the widget. An empty stroke
 * re-posts the context menu that was held back during it. Only the most recently constructed
 * instance reacts.
 */
#include "custom/TTKMouseGestures.h"

#include "util/TextFile.h"
#include "util/uSub.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// A QPointer, so Active() returns null once the latest instance is destroyed; an older live
// instance does not take over.
QPointer<TTTKMouseGestures> g_active;

quint32 MonotonicMs()
{
    // The clock starts on first use. Its elapsed milliseconds are truncated to 32 bits.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

// The widget under a screen point, looked for first in the window the
// event came to (which keeps the mouse while a button is held).
QWidget *WidgetAt(QObject *window, const QPoint &globalPos)
{
    // Finds the top-level widget whose native window received the event. If the point lies outside
    // it, the loop stops and the widget under the point is looked up anywhere.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window) continue;
        const QPoint local = top->mapFromGlobal(globalPos);
        if (top->rect().contains(local)) {
            QWidget *child = top->childAt(local);
            return child ? child : top;
        }
        break;
    }
    return QApplication::widgetAt(globalPos);
}

} // namespace

const QString TTTKMouseGestures::Right = QStringLiteral("→");
const QString TTTKMouseGestures::Left = QStringLiteral("←");
const QString TTTKMouseGestures::Down = QStringLiteral("↓");
const QString TTTKMouseGestures::Up = QStringLiteral("↑");

TTTKMouseGestures::TTTKMouseGestures(QObject *owner) : QObject(owner), TickCount(MonotonicMs)
{
    FGestureStopTimer = new QTimer(this);
    // The 10 ms interval sets how finely a pause is measured. UpdateStopTimer runs the timer only
    // during a stroke.
    FGestureStopTimer->setInterval(10);
    connect(FGestureStopTimer, &QTimer::timeout, this, &TTTKMouseGestures::StopTick);
    // Each new instance becomes the active one.
    g_active = this;
}

TTTKMouseGestures::~TTTKMouseGestures()
{
    // The filter is removed only if this instance installed it.
    if (FHooked && qApp) qApp->removeEventFilter(this);
    ClearGesture();
}

TTTKMouseGestures *TTTKMouseGestures::Active()
{
    return g_active.data();
}

void TTTKMouseGestures::SetGestureStopRecognition(bool on)
{
    FGestureStopRecognition = on;
    UpdateStopTimer();
}

void TTTKMouseGestures::UpdateStopTimer()
{
    // Ticking only matters while a stroke can pause; an idle program does
    // not wake up a hundred times a second.
    const bool run = FGestureStopRecognition && FGestureMode;
    if (run && !FGestureStopTimer->isActive()) FGestureStopTimer->start();
    else if (!run) FGestureStopTimer->stop();
}

void TTTKMouseGestures::AddGesture(const QString &gestureString, QAction *menuItem)
{
    FMouseGestures.append(TTKMouseGestureItem{gestureString, menuItem});
}

void TTTKMouseGestures::ClearGesture()
{
    FMouseGestures.clear();
}

QString TTTKMouseGestures::GestureCaption(const QString &gesture) const
{
    for (const TTKMouseGestureItem &item : FMouseGestures) {
        // The first entry with that gesture decides. The caption is empty when its item is null or
        // gestures are disabled.
        if (item.GestureString == gesture) return (item.GestureItem && FEnabled) ? item.GestureItem->text() : QString();
    }
    return QString();
}

bool TTTKMouseGestures::ExecuteGesture(const QString &gesture)
{
    if (gesture.isEmpty() || !FEnabled) return false;
    for (const TTKMouseGestureItem &item : FMouseGestures) {
        if (item.GestureString != gesture) continue;
        QAction *action = item.GestureItem;
        // A matching gesture whose command is null or disabled ends the search, so a later entry
        // with the same gesture is never tried.
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        if (OnGestureExec && FEnabled) OnGestureExec(this);
        return true;
    }
    return false;
}

void TTTKMouseGestures::StartHook()
{
    // Calling it again does nothing. It needs an application object to exist.
    if (FHooked || !qApp) return;
    qApp->installEventFilter(this);
    FHooked = true;
}

void TTTKMouseGestures::BeginGesture(const QPoint &screenPos, QObject *window)
{
    FGesturePrvPos = screenPos;
    FGestureMode = true;
    FGestureStopMode = false;
    FGestureString.clear();
    FGestureBefStr.clear();
    UpdateStopTimer();
    // Without a window, or while capture is already on, the stroke still starts, but
    // OnGestureStart is not called and no window is recorded.
    if (!window || FCapture) return;
    FWindow = window;
    bool cancel = false;
    // The start handler can set cancel to refuse the stroke, which ends gesture mode at once.
    if (OnGestureStart && FEnabled) OnGestureStart(this, cancel);
    if (cancel) {
        FGestureMode = false;
        UpdateStopTimer();
        return;
    }
    FCapture = true; // the window keeps the mouse while the button is held
}

void TTTKMouseGestures::TrackMove(const QPoint &pos)
{
    if (!FGestureMode) return;
    // Each recognised step moves the reference point to pos, so at most one
    // of these fires, horizontal first.
    if (pos.x() - FGesturePrvPos.x() >= FGestureLength) Step(Right, pos);
    // Example with a length of 20: a move of (+25, +30) steps Right and moves the reference point
    // to pos, so the Down test then sees a distance of 0.
    if (FGesturePrvPos.x() - pos.x() >= FGestureLength) Step(Left, pos);
    if (pos.y() - FGesturePrvPos.y() >= FGestureLength) Step(Down, pos);
    if (FGesturePrvPos.y() - pos.y() >= FGestureLength) Step(Up, pos);
}

void TTTKMouseGestures::Step(const QString &direction, const QPoint &pos)
{
    // The same direction twice in a row is added only after StopTick has cleared FGestureStopMode.
    // Moving right, pausing, then moving right again gives "→→", while moving right without a
    // pause keeps "→".
    if (!FGestureStopMode || direction != FGestureBefStr) {
        FGestureString += direction;
        FGestureBefStr = direction;
        FGestureStopMode = true;
    }
    FGesturePrvPos = pos;
    // Each step restarts the pause clock.
    FGestureTickCount = TickCount();
    const QString caption = GestureCaption(FGestureString);
    if (OnGestureProgress && FEnabled) OnGestureProgress(this, FGestureString, caption);
    // Turns capture on here when a window is recorded but capture was not yet set.
    if (!FGestureString.isEmpty() && FWindow && !FCapture) FCapture = true;
}

void TTTKMouseGestures::StopTick()
{
    // A pause means no step for FGestureStopLength milliseconds. Clearing stop mode lets the last
    // direction be added again.
    if (FGestureMode && FGestureStopMode && TickCount() - FGestureTickCount >= quint32(FGestureStopLength))
        FGestureStopMode = false;
}

QString TTTKMouseGestures::EndGesture()
{
    // A release outside a stroke returns empty and calls no handler.
    if (!FGestureMode) return QString();
    const QString gesture = FGestureString;
    FCapture = false;
    FGestureMode = false;
    FGestureString.clear();
    FWindow.clear();
    UpdateStopTimer();
    if (OnGestureEnd && FEnabled) OnGestureEnd(this);
    // Outside the hook, the command runs before EndGesture returns.
    if (!m_deferExecution) {
        ExecuteGesture(gesture);
    } else if (!gesture.isEmpty()) {
        // From the hook: the command runs once the release has been dealt
        // with, so a dialog it opens does not run inside mouse delivery.
        QMetaObject::invokeMethod(
            this, [this, gesture] { ExecuteGesture(gesture); }, Qt::QueuedConnection);
    }
    return gesture;
}

bool TTTKMouseGestures::ListHas(const QStringList &list, const QString &name)
{
    // Class names compare without regard to case.
    return list.contains(name, Qt::CaseInsensitive);
}

bool TTTKMouseGestures::AllowedWidget(const QWidget *widget) const
{
    // The widget's class name must be in GestureComponents. When GestureWindow is set, the widget
    // must also belong to that window.
    if (!widget || !ListHas(GestureComponents, QString::fromLatin1(widget->metaObject()->className()))) return false;
    return !GestureWindow || widget->window() == GestureWindow.data();
}

bool TTTKMouseGestures::eventFilter(QObject *watched, QEvent *event)
{
    // Only the active instance filters; any other instance still installed on qApp passes every
    // event through.
    if (g_active.data() != this) return false;
    const QEvent::Type type = event->type();

    if (type == QEvent::ContextMenu) {
        auto *ce = static_cast<QContextMenuEvent *>(event);
        // During a stroke, a mouse-triggered context menu is held back and remembered, with only
        // the latest one kept. Keyboard-triggered context menus pass through.
        if (FGestureMode && ce->reason() == QContextMenuEvent::Mouse && watched->isWidgetType()) {
            if (!m_heldMenu) m_heldMenu = std::make_unique<THeldMenu>();
            *m_heldMenu = THeldMenu{static_cast<QWidget *>(watched), ce->pos(), ce->globalPos(), ce->modifiers()};
            return true;
        }
        return false;
    }

    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);

    // Qt passes each mouse event to the window before the widget. The decisions are made on the
    // window's copy, and the widget's copy matters only for swallowing the release.
    if (watched->isWidgetType()) {
        // The window already decided; only the release of a drawn stroke is
        // kept from the widget.
        if (type == QEvent::MouseButtonRelease && me->button() == Qt::RightButton && m_swallowRelease) {
            m_swallowRelease = false;
            return true;
        }
        return false;
    }
    if (!watched->isWindowType()) return false;

    // One copy of every real mouse event reaches the window first.
    const QPoint globalPos = me->globalPosition().toPoint();
    if (type == QEvent::MouseMove) {
        // A move without the right button held during a stroke means the release was never seen,
        // so the stroke and any held context menu are dropped.
        if (FGestureMode && !(me->buttons() & Qt::RightButton)) {
            // The release went elsewhere (another program took the pointer):
            // the stroke is dropped rather than drawn on by plain moves.
            FGestureMode = false;
            FCapture = false;
            FGestureString.clear();
            FWindow.clear();
            m_heldMenu.reset();
            UpdateStopTimer();
            return false;
        }
        TrackMove(globalPos);
        return false;
    }
    // Only right-button presses and releases go further. The swallow flag is reset here so that a
    // flag left from an earlier stroke cannot eat this event.
    if (me->button() != Qt::RightButton) return false;
    m_swallowRelease = false;
    if (type == QEvent::MouseButtonPress) {
        m_heldMenu.reset();
        QWidget *under = WidgetAt(watched, globalPos);
        if (!AllowedWidget(under)) return false;
        BeginGesture(globalPos, under);
        // The press is consumed only for widgets whose class is listed in MouseRightStopComponent,
        // and only if the stroke was not refused. Other widgets still receive the right-button
        // press.
        return FGestureMode && ListHas(MouseRightStopComponent, QString::fromLatin1(under->metaObject()->className()));
    }
    // Release, over any window.
    if (!FGestureMode) return false;
    // Setting the flag around EndGesture makes the command run from the queue rather than inside
    // this event.
    m_deferExecution = true;
    const QString gesture = EndGesture();
    m_deferExecution = false;
    std::unique_ptr<THeldMenu> held = std::move(m_heldMenu);
    // For a drawn stroke, the widget's copy of the release is swallowed through m_swallowRelease,
    // and the held context menu is discarded with held.
    if (!gesture.isEmpty()) {
        m_swallowRelease = true; // the widget never sees it; the window does its bookkeeping
        return false;
    }
    // For an empty stroke, the context menu held back during the press is posted again, so a plain
    // right click still opens it.
    if (held && held->receiver) {
        QCoreApplication::postEvent(held->receiver, new QContextMenuEvent(QContextMenuEvent::Mouse, held->pos,
                                                                          held->globalPos, held->modifiers));
    }
    return false;
}

QList<TGestureLine> ReadMouseGestureFile(const QString &path)
{
    QList<TGestureLine> out;
    for (const QString &line : ReadListFile(path)) {
        const QStringList fields = SplitText(line, QStringLiteral("|"));
        // Lines that do not give exactly two fields are skipped.
        if (fields.size() == 2) out.append(TGestureLine{fields[0], fields[1]});
    }
    return out;
}

bool WriteMouseGestureFile(const QString &path, const QList<TGestureLine> &lines)
{
    QStringList text;
    // Writes one "name|gesture" line per entry, in the given order.
    for (const TGestureLine &line : lines) text << line.name + QLatin1Char('|') + line.gesture;
    return WriteListFile(path, text);
}
