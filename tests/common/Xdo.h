#pragma once
// Helpers for tests that drive the built program in a real X session with
// xdotool (the suite runs inside Xvfb).

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

// Runs xdotool with the arguments; its output, trimmed.
inline QString Xdo(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Polls done() until it holds; false when the time ran out.
template <typename F> bool Until(F done, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(50);
    }
    return true;
}
