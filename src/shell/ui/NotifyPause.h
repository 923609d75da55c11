#pragma once
// Keeps a view's change watching quiet while the object lives: the view's
// own change (a rename, a paste, a delete) would otherwise come back as a
// watcher report half-way. Works for any view with SuspendChangeNotify and
// ResumeChangeNotify; a view destroyed meanwhile (a nested event loop ran)
// is left alone.
//
// User-interface thread only.

#include <QPointer>

template <typename TView> class TNotifyPause
{
public:
    explicit TNotifyPause(TView *view) : FView(view)
    {
        if (FView) FView->SuspendChangeNotify();
    }
    ~TNotifyPause()
    {
        if (FView) FView->ResumeChangeNotify();
    }
    TNotifyPause(const TNotifyPause &) = delete;
    TNotifyPause &operator=(const TNotifyPause &) = delete;

private:
    QPointer<TView> FView;
};
