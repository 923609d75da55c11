#pragma once
// Runs a piece of file-system work on a thread of its own and hands the
// result to the user-interface thread, where `done` runs unless `context`
// has been deleted meanwhile. Work that hangs on a dead mount keeps only its
// own thread; the window never waits for it.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <thread>
#include <utility>

template <typename T> void RunInBackground(QObject *context, std::function<T()> work, std::function<void(T)> done)
{
    QPointer<QObject> guard(context);
    std::thread([guard, work = std::move(work), done = std::move(done)]() mutable {
        T result = work();
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard) done(std::move(result));
            },
            Qt::QueuedConnection);
    }).detach();
}
