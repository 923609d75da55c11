#pragma once
// Runs a file-operation job with the program's windows: the progress window
// after a moment, the conflict dialog, the error question (retry, skip, skip
// all, cancel) and the question for entries without a trash. The caller's
// event loop keeps running meanwhile (a local loop waits for the job).
//
// Threads: user-interface thread only.

#include "shell/FileOperation.h"

#include <QString>

#include <functional>

class QWidget;

// Runs the job (which the caller keeps owning) and returns whether it did
// everything. silent: no progress window.
bool RunFileJob(TFileJob *job, QWidget *owner, const QString &caption, bool silent = false);

// True while RunFileJob runs a job (the main window asks before closing).
bool FileJobsRunning();
// Cancels every job RunFileJob runs and waits until their workers have
// stopped; each takes away what it had written of the item it was on.
// Their RunFileJob calls return once the event loop runs again.
void CancelFileJobs();

// The answer to a question; tests replace the dialogs through this.
using TFileQuestionDialog = std::function<TFileAnswer(QWidget *owner, const TFileQuestion &question)>;
TFileAnswer AskFileQuestion(QWidget *owner, const TFileQuestion &question);
// Replaces the dialogs (an empty handler restores them); returns the previous one.
TFileQuestionDialog SetFileQuestionDialog(TFileQuestionDialog handler);

// Milliseconds an operation runs before its progress window appears.
inline constexpr int kProgressDelayMs = 600;
