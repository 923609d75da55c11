#pragma once
// A thread that runs one procedure, started at once (used for background
// icon lookups and other short jobs that need no event loop of their own).
//
// Threads:
//   - the constructor, Terminate, Terminated, WaitFor, Detach and the
//     destructor may be called from any thread except the worker itself
//     (Terminate and Terminated also from the worker);
//   - Synchronize is called from the worker (from the user-interface thread
//     it simply runs the callable).
//
// Waiting rule (why WaitFor cannot deadlock against Synchronize): while the
// user-interface thread waits in WaitFor or in the destructor it runs the
// worker's pending Synchronize calls itself, so a worker blocked in
// Synchronize always gets its answer. Any OTHER wait of the user-interface
// thread on a worker that may call Synchronize must have a short time limit
// (the icon lookup waits at most 30 ms on its own event), because such a
// wait does not serve Synchronize calls.

#include <chrono>
#include <functional>
#include <memory>

class TEasyThread
{
public:
    using TThreadProc = std::function<void()>;
    using TThreadSync = std::function<void()>;

    // Starts a thread that runs proc. Exceptions leaving proc are swallowed.
    explicit TEasyThread(TThreadProc proc);

    // Runs a method of an object: TEasyThread t(this, &TFoo::ThreadProcedure);
    template <class T>
    TEasyThread(T *object, void (T::*method)()) : TEasyThread(TThreadProc([object, method] { (object->*method)(); }))
    {}

    // Sets Terminated and waits for the procedure to finish (see the waiting
    // rule above); does not wait after Detach.
    ~TEasyThread();

    TEasyThread(const TEasyThread &) = delete;
    TEasyThread &operator=(const TEasyThread &) = delete;

    // Asks the procedure to stop; it is up to the procedure to look at
    // Terminated.
    void Terminate();
    bool Terminated() const;

    // True once the procedure has returned.
    bool Finished() const;

    // Waits until the procedure has returned. Never throws.
    void WaitFor();
    // Waits at most the given time; true when the procedure has returned.
    bool WaitFor(std::chrono::milliseconds timeout);

    // Runs method on the user-interface thread (the thread of the
    // QCoreApplication) and returns when it has run. Call it from the worker
    // only. Without an application object, or when the application goes away
    // before the call is served, the method runs on the calling thread or is
    // dropped respectively; Synchronize returns in every case.
    void Synchronize(const TThreadSync &method);

    // Lets the wrapper go before the procedure ends: the thread releases
    // itself when the procedure returns. The procedure must not touch this
    // wrapper (Terminated, Synchronize) after Detach, and should be short,
    // since a detached thread still running at exit is cut off.
    void Detach();

    struct State;

private:
    std::shared_ptr<State> FState;
};
