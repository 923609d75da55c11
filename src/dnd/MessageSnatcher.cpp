/*
 * Keeps the snatchers of a control in a doubly linked chain, plus a process-wide table from each
 * control to its outermost snatcher (the one with no Next). SetControl hooks a control's first
 * snatcher directly and inserts later ones after the current outermost. The Linked and Unlinking
 * overrides then install or remove the event filters so that Qt's filter order matches the chain.
 * Hook also watches for the control's destruction. Each filtered event goes through WndProc:
 * HandleMessage first, then OnMessage unless the event is already handled.
 */
#include "dnd/MessageSnatcher.h"

#include <QEvent>
#include <QHash>
#include <QWidget>

namespace {
// Control -> its outermost snatcher.
QHash<QWidget *, TCustomMessageSnatcher *> &Buckets()
{
    static QHash<QWidget *, TCustomMessageSnatcher *> buckets;
    return buckets;
}
} // namespace

TLinkedComponent::~TLinkedComponent()
{
    // (a subclass's own unhooking has run in its destructor already)
    if (FPrev) FPrev->FNext = FNext;
    if (FNext) FNext->FPrev = FPrev;
    FPrev = FNext = nullptr;
}

void TLinkedComponent::InsertAfter(TLinkedComponent *other)
{
    if (!other || other == this) return;
    // Leaves any old chain first, which calls Unlinking there; example: with A and B joined,
    // C.InsertAfter(A) gives A, C, B and then Linked(A, B).
    RemoveFromLink();
    FPrev = other;
    FNext = other->FNext;
    if (FNext) FNext->FPrev = this;
    other->FNext = this;
    Linked(FPrev, FNext);
}

void TLinkedComponent::InsertBefore(TLinkedComponent *other)
{
    if (!other || other == this) return;
    RemoveFromLink();
    FNext = other;
    FPrev = other->FPrev;
    if (FPrev) FPrev->FNext = this;
    other->FPrev = this;
    Linked(FPrev, FNext);
}

void TLinkedComponent::RemoveFromLink()
{
    // A lone object returns without Unlinking, which is why SetControl unhooks a lone snatcher
    // itself.
    if (!FPrev && !FNext) return;
    Unlinking(FPrev, FNext);
    if (FPrev) FPrev->FNext = FNext;
    if (FNext) FNext->FPrev = FPrev;
    FPrev = FNext = nullptr;
}

// ---- snatchers ---------------------------------------------------------------

TCustomMessageSnatcher::~TCustomMessageSnatcher()
{
    SetControl(nullptr);
}

TCustomMessageSnatcher *TCustomMessageSnatcher::SnatcherOf(QWidget *control)
{
    return Buckets().value(control);
}

void TCustomMessageSnatcher::SetControl(QWidget *control)
{
    // Same control: nothing happens, so no second filter gets installed.
    if (control == FControl) return;
    if (FControl) {
        if (Prev() || Next()) RemoveFromLink();
        else Unhook();
    }
    if (!control) return;
    if (TCustomMessageSnatcher *outer = SnatcherOf(control)) {
        FControl = control; // Linked takes it from the neighbour as well
        // This becomes the outermost: Linked runs with the old outermost as prev and no next, so
        // Hook installs this filter last and takes over the table entry.
        InsertAfter(outer);
    } else {
        Hook(control);
    }
}

void TCustomMessageSnatcher::Linked(TLinkedComponent *prev, TLinkedComponent *next)
{
    auto *p = qobject_cast<TCustomMessageSnatcher *>(prev);
    auto *n = qobject_cast<TCustomMessageSnatcher *>(next);
    QWidget *control =
        p && p->FControl ? p->FControl.data() : (n && n->FControl ? n->FControl.data() : FControl.data());
    if (!control) return;
    if (n) {
        // Inserted inside the chain: the filters installed after this one
        // must stay outside it, so they are put on again after it.
        Hook(control);
        for (TLinkedComponent *c = next; c; c = c->Next()) {
            if (auto *s = qobject_cast<TCustomMessageSnatcher *>(c)) {
                control->removeEventFilter(s);
                control->installEventFilter(s);
            }
        }
        return;
    }
    Hook(control);
}

void TCustomMessageSnatcher::Unlinking(TLinkedComponent *prev, TLinkedComponent *next)
{
    Unhook();
    auto *p = qobject_cast<TCustomMessageSnatcher *>(prev);
    // When the outermost leaves, its inner neighbour becomes the control's outermost in the table.
    if (!next && p && p->FControl) Buckets().insert(p->FControl, p);
}

void TCustomMessageSnatcher::Hook(QWidget *control)
{
    FControl = control;
    control->installEventFilter(this);
    FDestroyed = connect(control, &QObject::destroyed, this, [this, control] {
        // The control is going: every snatcher on it lets go.
        if (Buckets().value(control) == this) Buckets().remove(control);
        ControlDetached();
        // Cleared before RemoveFromLink so that the Unhook inside Unlinking returns early and does
        // not touch the control again.
        FControl = nullptr;
        if (Prev() || Next()) RemoveFromLink();
    });
    // Only a snatcher with nothing outside it goes into the table.
    if (!Next()) Buckets().insert(control, this);
    ControlAttached();
}

void TCustomMessageSnatcher::Unhook()
{
    if (!FControl) return;
    QWidget *control = FControl;
    control->removeEventFilter(this);
    disconnect(FDestroyed);
    if (Buckets().value(control) == this) Buckets().remove(control);
    ControlDetached();
    FControl = nullptr;
}

bool TCustomMessageSnatcher::WndProc(QEvent *message)
{
    bool handled = false;
    HandleMessage(message, handled);
    if (!handled && OnMessage) OnMessage(this, message, handled);
    return handled;
}

bool TCustomMessageSnatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the event from inner filters and from the control itself.
    if (watched == FControl) return WndProc(event);
    return false;
}

void TCustomWinMessageSnatcher::ControlAttached()
{
    if (hwndInitialized_ || !Control()) return;
    // The flag pairs each HandleCreated with exactly one HandleDestroying.
    hwndInitialized_ = true;
    HandleCreated(Control());
}

void TCustomWinMessageSnatcher::ControlDetached()
{
    if (!hwndInitialized_) return;
    hwndInitialized_ = false;
    // Unhook calls this before clearing FControl, so Control() still names the widget here.
    HandleDestroying(Control());
}
