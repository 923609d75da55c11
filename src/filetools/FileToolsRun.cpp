/*
 * Runs the file tools' blocking work while the window keeps working. RunToolJob swaps in a Yes/No
 * question box around RunFileJob. RunOffInterfaceThread runs a function on a thread of its own
 * while a local event loop keeps turning.
 */
#include "filetools/FileToolsRun.h"

#include "base/MsgBox.h"
#include "shell/FileOperation.h"
#include "shell/ui/FileJobRunner.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

bool RunToolJob(TFileJob *job, QWidget *owner, const QString &caption)
{
    QPointer<QWidget> guard(owner);
    // The guard lets the box fall back to the owner only while the owner still exists. Yes maps to
    // faSkip and No to faCancel.
    TFileQuestionDialog previous = SetFileQuestionDialog([guard](QWidget *parent, const TFileQuestion &q) {
        const auto answer = MsgBox(parent ? parent : guard.data(), QMessageBox::Question, q.message,
                                   QMessageBox::Yes | QMessageBox::No);
        return answer == QMessageBox::Yes ? TFileAnswer::faSkip : TFileAnswer::faCancel;
    });
    const bool ok = RunFileJob(job, owner, caption);
    // The previous question dialog is put back after the job, so later jobs get the dialog they
    // had before.
    SetFileQuestionDialog(std::move(previous));
    return ok;
}

void RunOffInterfaceThread(const std::function<void()> &work)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    QThread *worker = QThread::create(work);
    worker->setObjectName(QStringLiteral("FileTools"));
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // Work that ends within 20 ms never enters the loop. Otherwise the queued finished signal
    // quits it, and user input is held back until then.
    if (!worker->wait(QDeadlineTimer(20))) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
}
