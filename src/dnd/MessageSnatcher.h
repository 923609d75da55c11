#pragma once
// Message snatchers: objects that see a control's events before the control
// does, without deriving from it. Several may serve one control; they form a
// chain (TLinkedComponent) and events run from the outermost (the last one
// attached) inward to the control itself. Here a snatcher is an event filter
// on the control: Qt calls the filter installed last first, which is the
// same order. A process-wide table maps each control to its outermost
// snatcher.
//
// Threads: user-interface thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QEvent;

class TLinkedComponent : public QObject
{
    Q_OBJECT
public:
    explicit TLinkedComponent(QObject *owner = nullptr) : QObject(owner) {}
    ~TLinkedComponent() override;

    TLinkedComponent *Prev() const { return FPrev; }
    TLinkedComponent *Next() const { return FNext; }
    // Joins the chain of `other` right after (before) it.
    void InsertAfter(TLinkedComponent *other);
    void InsertBefore(TLinkedComponent *other);
    void RemoveFromLink();

protected:
    // Called with the neighbours after joining a chain / before leaving it.
    virtual void Linked(TLinkedComponent *prev, TLinkedComponent *next) {}
    virtual void Unlinking(TLinkedComponent *prev, TLinkedComponent *next) {}

private:
    TLinkedComponent *FPrev = nullptr;
    TLinkedComponent *FNext = nullptr;
};

class TCustomMessageSnatcher;
using TMessageHandleEvent = std::function<void(TCustomMessageSnatcher *sender, QEvent *message, bool &handled)>;

class TCustomMessageSnatcher : public TLinkedComponent
{
    Q_OBJECT
public:
    explicit TCustomMessageSnatcher(QObject *owner = nullptr) : TLinkedComponent(owner) {}
    ~TCustomMessageSnatcher() override;

    QWidget *Control() const { return FControl; }
    // Attaches to a control (nothing: detaches). A control that already has
    // snatchers gets this one as its new outermost.
    void SetControl(QWidget *control);
    // The outermost snatcher of a control, or nothing.
    static TCustomMessageSnatcher *SnatcherOf(QWidget *control);

    TMessageHandleEvent OnMessage;

protected:
    virtual void ControlAttached() {}
    virtual void ControlDetached() {}
    // The class's own handling; set handled to keep the event from going on.
    virtual void HandleMessage(QEvent *message, bool &handled) {}
    // The "window procedure": own handling, then OnMessage; true when handled.
    virtual bool WndProc(QEvent *message);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void Linked(TLinkedComponent *prev, TLinkedComponent *next) override;
    void Unlinking(TLinkedComponent *prev, TLinkedComponent *next) override;

private:
    void Hook(QWidget *control);
    void Unhook();

    QPointer<QWidget> FControl;
    QMetaObject::Connection FDestroyed;
};

// A snatcher that also hears when the control's window comes and goes
// (attaching to a control counts as its window being made, detaching as
// its going; each only once).
class TCustomWinMessageSnatcher : public TCustomMessageSnatcher
{
    Q_OBJECT
public:
    explicit TCustomWinMessageSnatcher(QObject *owner = nullptr) : TCustomMessageSnatcher(owner) {}

protected:
    virtual void HandleCreated(QWidget *control) {}
    virtual void HandleDestroying(QWidget *control) {}
    void ControlAttached() override;
    void ControlDetached() override;

private:
    bool hwndInitialized_ = false;
};
