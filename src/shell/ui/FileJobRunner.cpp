/*
 * Runs file jobs modally on the user-interface thread and answers their questions. RunFileJob
 * starts the job, spins a nested event loop until it finishes, routes each question through
 * AskFileQuestion and shows a progress dialog after a delay. The globals track nesting: g_running
 * counts active calls, g_jobs lists their jobs for CancelFileJobs, and g_dialog, when set,
 * replaces the built-in question dialogs.
 */
#include "shell/ui/FileJobRunner.h"

#include "shell/ui/FileConflictDialog.h"
#include "shell/ui/FileProgressDialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

int g_running = 0;
QList<QPointer<TFileJob>> g_jobs; // the jobs RunFileJob runs, innermost last
TFileQuestionDialog g_dialog;

// Error and no-trash questions: a message box with the job's answers.
TFileAnswer AskInBox(QWidget *owner, const TFileQuestion &q)
{
    // Changed-file and no-trash questions get the question icon; every other kind is a warning.
    QMessageBox box(q.kind == TFileQuestionKind::fqNoTrash || q.kind == TFileQuestionKind::fqChanged
                        ? QMessageBox::Question
                        : QMessageBox::Warning,
                    QApplication::applicationDisplayName(), q.message, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QList<QPair<QPushButton *, TFileAnswer>> answers;
    auto add = [&](const QString &text, TFileAnswer a, QMessageBox::ButtonRole role) {
        answers.append({box.addButton(text, role), a});
        return answers.last().first;
    };
    if (q.kind == TFileQuestionKind::fqChanged) {
        add(QStringLiteral("続行(&Y)"), TFileAnswer::faOverwrite, QMessageBox::AcceptRole);
        add(QStringLiteral("以降すべて続行(&A)"), TFileAnswer::faOverwriteAll, QMessageBox::AcceptRole);
        box.setDefaultButton(add(QStringLiteral("スキップ(&S)"), TFileAnswer::faSkip, QMessageBox::RejectRole));
    } else if (q.kind == TFileQuestionKind::fqNoTrash) {
        add(QStringLiteral("完全に削除(&D)"), TFileAnswer::faDelete, QMessageBox::AcceptRole);
        add(QStringLiteral("以降すべて完全に削除(&A)"), TFileAnswer::faDeleteAll, QMessageBox::AcceptRole);
        box.setDefaultButton(add(QStringLiteral("スキップ(&S)"), TFileAnswer::faSkip, QMessageBox::RejectRole));
    } else {
        // Retry and skip-all appear only when the step can be retried; plain skip is always
        // present and is the default.
        if (q.canRetry) add(QStringLiteral("再試行(&R)"), TFileAnswer::faRetry, QMessageBox::AcceptRole);
        box.setDefaultButton(add(QStringLiteral("スキップ(&S)"), TFileAnswer::faSkip, QMessageBox::RejectRole));
        if (q.canRetry) add(QStringLiteral("すべてスキップ(&A)"), TFileAnswer::faSkipAll, QMessageBox::RejectRole);
    }
    // Escape and closing the box map to the cancel button.
    box.setEscapeButton(add(QStringLiteral("キャンセル"), TFileAnswer::faCancel, QMessageBox::RejectRole));
    box.exec();
    for (const auto &a : answers)
        if (box.clickedButton() == a.first) return a.second;
    // No listed button was clicked, so the answer is cancel.
    return TFileAnswer::faCancel;
}

} // namespace

TFileAnswer AskFileQuestion(QWidget *owner, const TFileQuestion &question)
{
    // An installed handler takes precedence over both built-in dialogs.
    if (g_dialog) return g_dialog(owner, question);
    if (question.kind == TFileQuestionKind::fqConflict) return TfrmFileConflict::Ask(owner, question);
    return AskInBox(owner, question);
}

TFileQuestionDialog SetFileQuestionDialog(TFileQuestionDialog handler)
{
    // Returns the previous handler so a caller can put it back.
    TFileQuestionDialog old = std::move(g_dialog);
    g_dialog = std::move(handler);
    return old;
}

bool FileJobsRunning()
{
    return g_running > 0;
}

void CancelFileJobs()
{
    // Works on a copy so the loops are unaffected if g_jobs changes meanwhile; a QPointer to a
    // deleted job reads as null and is skipped.
    const QList<QPointer<TFileJob>> jobs = g_jobs;
    // Every job is asked to cancel before any is waited on, so they wind down together rather than
    // one after another.
    for (const QPointer<TFileJob> &job : jobs)
        if (job) job->Cancel();
    for (const QPointer<TFileJob> &job : jobs)
        if (job) job->Wait();
}

bool RunFileJob(TFileJob *job, QWidget *owner, const QString &caption, bool silent)
{
    if (!job) return false;
    ++g_running;
    g_jobs.append(job);
    // The owner may be destroyed during the nested loop; guard then yields null.
    QPointer<QWidget> guard(owner);
    QPointer<TfrmFileProgress> progress;
    QEventLoop loop;
    QObject::connect(
        job, &TFileJob::questionAsked, &loop,
        [&](const TFileQuestion &q) {
            // Once the progress dialog exists it becomes the parent, so the question appears above
            // it.
            job->Answer(AskFileQuestion(progress ? static_cast<QWidget *>(progress) : guard.data(), q));
        },
        Qt::QueuedConnection);
    QObject::connect(job, &TFileJob::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer later;
    later.setSingleShot(true);
    // Silent jobs never show progress; otherwise the dialog appears only if the job still runs
    // after kProgressDelayMs.
    if (!silent) {
        QObject::connect(&later, &QTimer::timeout, &loop, [&] {
            progress = new TfrmFileProgress(job, caption, guard);
            // Closing the window keeps the object, so the delete below is what frees it.
            progress->setAttribute(Qt::WA_DeleteOnClose, false);
            progress->show();
        });
        later.start(kProgressDelayMs);
    }
    job->Start();
    // The nested loop is skipped when Start has already brought the job to an end state.
    if (job->State() != TFileJobState::jsFinished && job->State() != TFileJobState::jsCancelled) loop.exec();
    job->Wait();
    // progress is null when the dialog was never created, and deleting null does nothing.
    delete progress.data();
    g_jobs.removeOne(job);
    --g_running;
    return job->Succeeded();
}
