#pragma once
// The mouse-gesture recognizer: a stroke drawn with the right button held
// is reduced to direction arrows ("→", "←", "↓", "↑"); on release the
// command bound to that string runs.
//
// The step rule works on screen points and a millisecond clock and needs no
// window (BeginGesture, TrackMove, EndGesture, StopTick), so it is tested
// directly. StartHook installs an application-wide event filter that feeds
// it from the real mouse:
//   - a right press over an allowed widget begins a gesture;
//   - every move is tracked;
//   - a right release ends it; when a stroke was drawn the release never
//     reaches the widget;
//   - a context-menu event raised by the mouse while a gesture is in
//     progress (X11 raises it on the press) is held back, and delivered
//     after the release only when no stroke was drawn.
// Only one recognizer serves the hook at a time: the last created.
//
// User-interface thread only.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QContextMenuEvent;
class QTimer;
class QWidget;

// One binding: a gesture string and the menu item it runs.
struct TTKMouseGestureItem
{
    QString GestureString;
    QPointer<QAction> GestureItem;
};

class TTTKMouseGestures : public QObject
{
    Q_OBJECT
public:
    explicit TTTKMouseGestures(QObject *owner = nullptr);
    ~TTTKMouseGestures() override;

    static TTTKMouseGestures *Active(); // the instance the hook serves

    // ----- Published properties -----
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled) { FEnabled = enabled; }
    int GestureLength() const { return FGestureLength; }
    void SetGestureLength(int pixels) { FGestureLength = pixels; }
    int GestureStopRecognitionLength() const { return FGestureStopLength; }
    void SetGestureStopRecognitionLength(int ms) { FGestureStopLength = ms; }
    // Whether a paused stroke may record its direction again. The 10 ms
    // timer behind it runs only while a gesture is in progress.
    bool GestureStopRecognition() const { return FGestureStopRecognition; }
    void SetGestureStopRecognition(bool on);
    // Class names (QMetaObject::className) of widgets over which a gesture
    // may start, compared without regard to case.
    QStringList GestureComponents;
    // Class names whose right press is withheld while a gesture starts there.
    QStringList MouseRightStopComponent;
    // When set, a gesture starts only over widgets of this window.
    QPointer<QWidget> GestureWindow;

    // ----- Events (the Boolean starts false and may be set to cancel) -----
    std::function<void(TTTKMouseGestures *sender, bool &cancel)> OnGestureStart;
    std::function<void(TTTKMouseGestures *sender, const QString &gesture, const QString &caption)> OnGestureProgress;
    std::function<void(TTTKMouseGestures *sender)> OnGestureEnd;
    std::function<void(TTTKMouseGestures *sender)> OnGestureExec;

    // ----- Bindings -----
    void AddGesture(const QString &gestureString, QAction *menuItem);
    void ClearGesture();
    const QList<TTKMouseGestureItem> &Gestures() const { return FMouseGestures; }
    // Caption of the command bound to the exact string (first binding in
    // list order); empty when unbound, when the item is gone or disabled, or
    // when the recognizer is disabled.
    QString GestureCaption(const QString &gesture) const;
    // Runs the command bound to the string; false when nothing ran.
    bool ExecuteGesture(const QString &gesture);

    // ----- The hook -----
    void StartHook();
    bool IsHooked() const { return FHooked; }

    // ----- The step rule -----
    // Milliseconds of a monotonic clock; tests replace it.
    std::function<quint32()> TickCount;
    // window: the widget the gesture begins on, nullptr when there is none.
    void BeginGesture(const QPoint &screenPos, QObject *window);
    void TrackMove(const QPoint &screenPos);
    // Ends a gesture in progress and runs its command; returns the string
    // that was drawn (empty: nothing was drawn, or no gesture was running).
    // Called by the hook, the command runs from the event loop right after.
    QString EndGesture();
    // What the stop timer does on each tick.
    void StopTick();

    bool GestureMode() const { return FGestureMode; }
    bool GestureStopMode() const { return FGestureStopMode; }
    bool Capture() const { return FCapture; }
    const QString &GestureString() const { return FGestureString; }
    // The reference point: where the gesture began, then the last step.
    QPoint GesturePoint() const { return FGesturePrvPos; }

    static const QString Right, Left, Down, Up;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Step(const QString &direction, const QPoint &pos);
    bool AllowedWidget(const QWidget *widget) const;
    static bool ListHas(const QStringList &list, const QString &name);
    void UpdateStopTimer();

    bool FEnabled = true;
    int FGestureLength = 40;
    int FGestureStopLength = 800;
    bool FGestureStopRecognition = true;
    QTimer *FGestureStopTimer = nullptr;
    bool FGestureMode = false;
    bool FGestureStopMode = false;
    bool FCapture = false;
    quint32 FGestureTickCount = 0;
    QString FGestureString;
    QString FGestureBefStr;
    QPoint FGesturePrvPos;
    QPointer<QObject> FWindow;
    bool FHooked = false;
    QList<TTKMouseGestureItem> FMouseGestures;

    // Hook state.
    bool m_deferExecution = false; // EndGesture called by the hook
    bool m_swallowRelease = false; // the widget-level copy of an ended stroke's release
    struct THeldMenu
    {
        QPointer<QWidget> receiver;
        QPoint pos, globalPos;
        Qt::KeyboardModifiers modifiers;
    };
    std::unique_ptr<THeldMenu> m_heldMenu;
};

// The binding file "mouseg.ini": one "command name|gesture" per line,
// UTF-16 with byte-order mark. Lines that do not split into exactly two
// fields at "|" are skipped; a missing file has no bindings.
inline const char *const kMouseGestureFile = "mouseg.ini";
struct TGestureLine
{
    QString name;
    QString gesture;
};
QList<TGestureLine> ReadMouseGestureFile(const QString &path);
bool WriteMouseGestureFile(const QString &path, const QList<TGestureLine> &lines);
