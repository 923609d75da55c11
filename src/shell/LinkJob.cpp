/*
 * Creates, in one target folder, a symbolic link to each source path, named after the source. A
 * clash of names is resolved by renaming, and any other error is put to the user.
 */
#include "shell/FileJobPrivate.h"
#include "shell/FsPrimitives.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileJobs;

TLinkJob::TLinkJob(const QList<QByteArray> &sources, const QByteArray &targetDir, QObject *parent)
    : TFileJob(parent), FSources(sources), FTargetDir(targetDir)
{
    SetRecordUndo(false);
}

void TLinkJob::Execute()
{
    // Progress counts one per link and no bytes.
    AddTotals(FSources.size(), 0);
    TFd dir(OpenDir(AT_FDCWD, FTargetDir));
    for (const QByteArray &s : FSources) {
        if (Cancelled()) break;
        SetCurrent(s);
        QByteArray name = NameOf(s);
        for (;;) {
            if (dir.fd >= 0 && ::symlinkat(s.constData(), dir.fd, name.constData()) == 0) {
                AddResult(JoinPath(FTargetDir, name));
                AddDone(1, 0);
                break;
            }
            const int err = dir.fd < 0 ? errno : errno;
            if (err == EEXIST) {
                // An existing name gets a free variant from KeepBothName, and the link is tried
                // again.
                name = KeepBothName(dir.fd, name);
                continue;
            }
            if (AskError(JoinPath(FTargetDir, name), err, QStringLiteral("'%1' へのリンクを作成できません。"))
                != ecRetry)
                break;
            // A retry after the folder failed to open first opens it again.
            if (dir.fd < 0) dir.reset(OpenDir(AT_FDCWD, FTargetDir));
        }
    }
}

