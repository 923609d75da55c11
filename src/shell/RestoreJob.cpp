/*
 * Restores each trashed item in turn and records where it went. A failed item is retried for as
 * long as the user answers retry, and a cancel is honoured only between items.
 */
#include "shell/FileJobPrivate.h"
#include "shell/FsPrimitives.h"

#include "shell/Trash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileJobs;

TRestoreJob::TRestoreJob(const QList<QByteArray> &trashed, QObject *parent) : TFileJob(parent), FTrashed(trashed)
{
    SetRecordUndo(false);
}

void TRestoreJob::Execute()
{
    AddTotals(FTrashed.size(), 0);
    for (const QByteArray &p : FTrashed) {
        if (Cancelled()) break;
        SetCurrent(p);
        // Repeats the same item until it is restored or the answer is anything but retry.
        for (;;) {
            QByteArray to;
            const int err = RestoreTrashed(p, &to);
            if (!err) {
                AddResult(to);
                AddDone(1, 0);
                break;
            }
            QByteArray original;
            ReadTrashInfo(p, &original);
            const QString what = err == EEXIST
                                     ? QStringLiteral("'%1' を元に戻せません。元の場所に同じ名前の項目があります。")
                                     : QStringLiteral("'%1' を元に戻せません。");
            // The question names the original path when the trash info gives one. A name clash
            // passes 0 as the error and lets the message give the reason.
            if (AskError(original.isEmpty() ? p : original, err == EEXIST ? 0 : err, what) != ecRetry) break;
        }
    }
}

