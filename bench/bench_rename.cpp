// Batch rename of 10,000 files: the whole batch (names built by the rename
// rule, the job on its worker thread with its undo record) beside a plain
// loop of renameat2(RENAME_NOREPLACE) over the same files, in the same
// folder, in the same run. The two alternate three times; the best counts.
//
// Usage: bench_rename [folder]   (default: the temporary folder)

#include "BenchCommon.h"

#include "filetools/BatchRenameJob.h"
#include "filetools/RenameRule.h"
#include "util/PathText.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 10000;

QList<QByteArray> NamesOf(const QByteArray &prefix)
{
    QList<QByteArray> names;
    for (int i = 0; i < kFiles; ++i) names.append(prefix + QByteArray::number(100000 + i) + ".txt");
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench_rename-XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/bench_rename-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot make a folder\n");
        return 1;
    }
    const QByteArray dir = EncodeFileName(temp.path());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QList<QByteArray> current = NamesOf("start_");
    for (const QByteArray &name : current) {
        const int fd = ::openat(dfd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return 1;
        ::close(fd);
    }

    double best[2] = {1e300, 1e300};
    int round = 0;
    bool failed = false;
    for (int pass = 0; pass < 3; ++pass) {
        // The plain loop: names ready, one system call per file.
        {
            const QList<QByteArray> next = NamesOf("loop" + QByteArray::number(round++) + '_');
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < kFiles; ++i)
                if (::renameat2(dfd, current[i].constData(), dfd, next[i].constData(), RENAME_NOREPLACE) != 0)
                    failed = true;
            best[0] = std::min(best[0], t.nsecsElapsed() / 1e6);
            current = next;
        }
        // The batch: the rule builds the names, the job renames on its thread.
        {
            TRenameOptions o;
            o.numbered = true;
            o.before = QStringLiteral("batch%1_").arg(round++);
            o.digits = 5;
            o.start = 1;
            QElapsedTimer t;
            t.start();
            QList<TBatchRenameJob::TRow> rows;
            rows.reserve(kFiles);
            for (qsizetype i = 0; i < current.size(); ++i) {
                const QString oldName = DecodeFileName(current[i]);
                rows.append({current[i], EncodeFileName(BuildNewName(o, oldName, i))});
            }
            TBatchRenameJob job(dir, rows);
            job.Start();
            job.Wait();
            best[1] = std::min(best[1], t.nsecsElapsed() / 1e6);
            if (!job.Succeeded()) failed = true;
            current.clear();
            for (const auto &row : rows) current.append(row.newName);
        }
    }
    ::close(dfd);
    if (failed) std::fprintf(stderr, "some renames failed\n");
    std::printf("renameat2_loop_ms_10000: %.1f\n", best[0]);
    std::printf("batch_rename_ms_10000: %.1f\n", best[1]);
    std::printf("batch_rename_ratio: %.2f\n", best[1] / best[0]);
    return failed ? 1 : 0;
}
