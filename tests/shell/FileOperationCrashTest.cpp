// A copy or move killed with SIGKILL half-way: every file under its final
// name is complete, the source is intact (a move: every file is whole in at
// least one of the two places), the leftovers are recognisable, and the
// next operation into those folders removes them.
//
// The test binary runs itself again as the child that gets killed
// (FileOperationCrashChild.Run, which does nothing in a normal run).

#include "common/FileTree.h"

#include "shell/FileOperation.h"
#include "util/PathText.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ftw.h>

namespace {

constexpr char kSrcVar[] = "BRELLIN_CRASH_SRC";
constexpr char kDstVar[] = "BRELLIN_CRASH_DST";
constexpr char kMoveVar[] = "BRELLIN_CRASH_MOVE";

// Contents that tell every file and every offset apart.
QByteArray ContentOf(int index, int size)
{
    QByteArray out;
    out.reserve(size);
    const QByteArray unit = "file " + QByteArray::number(index) + " block ";
    for (int i = 0; out.size() < size; ++i) out += unit + QByteArray::number(i) + '\n';
    out.truncate(size);
    return out;
}

// 3 folders of 6 files of 1 MiB and one of 64 MiB: about 82 MiB.
QMap<QByteArray, QByteArray> MakeSource(const QByteArray &root)
{
    QMap<QByteArray, QByteArray> files;
    ::mkdir(root.constData(), 0755);
    int index = 0;
    for (const char *dir : {"one", "two", "two/three"}) {
        ::mkdir(root + '/' + dir, 0755);
        for (int i = 0; i < 6; ++i) {
            const QByteArray rel = QByteArray(dir) + "/f" + QByteArray::number(i);
            files.insert(rel, ContentOf(++index, 1 << 20));
        }
    }
    files.insert("big", ContentOf(++index, 64 << 20));
    for (auto it = files.cbegin(); it != files.cend(); ++it) WriteBytes(root + '/' + it.key(), it.value());
    return files;
}

// Regular files below root (relative path -> contents) and every leftover.
void Scan(const QByteArray &root, QMap<QByteArray, QByteArray> &files, QList<QByteArray> &leftovers)
{
    static thread_local QMap<QByteArray, QByteArray> *f;
    static thread_local QList<QByteArray> *l;
    static thread_local qsizetype skip;
    f = &files;
    l = &leftovers;
    skip = root.size() + 1;
    ::nftw(
        root.constData(),
        [](const char *path, const struct stat *st, int type, struct FTW *) {
            const QByteArray p(path);
            if (type != FTW_F) return 0;
            const QByteArray name = p.mid(p.lastIndexOf('/') + 1);
            if (IsFileJobTempName(name)) l->append(p);
            else if (S_ISREG(st->st_mode)) f->insert(p.mid(skip), ReadBytes(p));
            return 0;
        },
        16, FTW_PHYS);
}

void RemoveTree(const QByteArray &root)
{
    ::nftw(
        root.constData(),
        [](const char *path, const struct stat *, int, struct FTW *) {
            ::remove(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

TEST(FileOperationCrashChild, Run)
{
    const QByteArray src = qgetenv(kSrcVar), dst = qgetenv(kDstVar);
    if (src.isEmpty() || dst.isEmpty()) GTEST_SKIP() << "only run by FileOperationCrash";
    TCopyJob job({src}, dst, !qgetenv(kMoveVar).isEmpty());
    job.Start();
    for (;;) {
        const TFileProgress p = job.Progress();
        if (!p.counting && p.bytesTotal > 0 && p.bytesDone * 2 >= p.bytesTotal) ::raise(SIGKILL);
        if (job.State() == TFileJobState::jsFinished) ::_exit(3); // too fast to be killed
        QThread::usleep(20);
    }
}

TEST(FileOperationCrash, KilledCopyAndMoveLoseNothing)
{
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    // The move goes across file systems where /dev/shm is one of its own.
    QTemporaryDir shm(QStringLiteral("/dev/shm/brellin-crash-XXXXXX"));
    struct stat a, b;
    const bool crossDevice = shm.isValid() && ::stat("/dev/shm", &a) == 0
                             && ::stat(disk.path().toLocal8Bit().constData(), &b) == 0 && a.st_dev != b.st_dev;

    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        const QByteArray srcParent = move && crossDevice ? EncodeFileName(shm.path()) : EncodeFileName(disk.path());
        const QByteArray src = srcParent + "/tree", dst = EncodeFileName(disk.path()) + "/target";
        if (move && !crossDevice) GTEST_SKIP() << "no second file system for the move";
        RemoveTree(src);
        RemoveTree(dst);
        const auto original = MakeSource(src);
        ::mkdir(dst.constData(), 0755);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSrcVar, DecodeFileName(src));
        env.insert(kDstVar, DecodeFileName(dst));
        if (move) env.insert(kMoveVar, QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=FileOperationCrashChild.Run")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child finished before it was killed";

        QMap<QByteArray, QByteArray> copied, left;
        QList<QByteArray> leftovers, sourceLeftovers;
        Scan(dst + "/tree", copied, leftovers);
        Scan(src, left, sourceLeftovers);
        EXPECT_TRUE(sourceLeftovers.isEmpty());
        // Killed half-way, as a rule; on a machine too busy to poll in time
        // the kill may come late, which the checks below still cover.
        if (copied.size() == original.size())
            std::printf("note: the %s was killed after it ended\n", move ? "move" : "copy");
        for (auto it = copied.cbegin(); it != copied.cend(); ++it) {
            ASSERT_TRUE(original.contains(it.key())) << it.key().constData();
            EXPECT_TRUE(it.value() == original[it.key()]) << "damaged: " << it.key().constData();
        }
        if (!move) {
            EXPECT_EQ(left.size(), original.size());
            for (auto it = left.cbegin(); it != left.cend(); ++it)
                EXPECT_TRUE(it.value() == original[it.key()]) << "source changed: " << it.key().constData();
        } else {
            for (auto it = original.cbegin(); it != original.cend(); ++it) {
                const bool whole = copied.value(it.key()) == it.value() || left.value(it.key()) == it.value();
                EXPECT_TRUE(whole) << "lost: " << it.key().constData();
            }
        }

        // Restart: the same operation again (folders merged, files already
        // there replaced) completes the work and clears the leftovers.
        TCopyJob again({src}, dst, move);
        again.SetQuestionHandler([](const TFileQuestion &q) {
            return q.kind == TFileQuestionKind::fqConflict ? TFileAnswer::faOverwriteAll : TFileAnswer::faCancel;
        });
        EXPECT_TRUE(again.Run());
        QMap<QByteArray, QByteArray> final;
        QList<QByteArray> finalLeftovers;
        Scan(dst + "/tree", final, finalLeftovers);
        EXPECT_TRUE(finalLeftovers.isEmpty()) << finalLeftovers.value(0).constData();
        EXPECT_TRUE(final == original);
        EXPECT_EQ(Exists(src), !move);
        RemoveTree(src);
        RemoveTree(dst);
    }
}
