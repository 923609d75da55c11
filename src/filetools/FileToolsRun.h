#pragma once
// Running the file tools' disk work away from the interface thread.
//
// User-interface thread only.

#include <QString>

#include <functional>

class QWidget;
class TFileJob;

// Runs a job of the file tools with the program's progress window (after a
// moment) and cancel; each question of the job is a Yes/No box with the
// question's text (Yes: go on, No: stop).
bool RunToolJob(TFileJob *job, QWidget *owner, const QString &caption);

// Runs work on a thread of its own while the event loop keeps running (the
// window stays responsive, with the busy cursor), and returns when it ended.
void RunOffInterfaceThread(const std::function<void()> &work);
