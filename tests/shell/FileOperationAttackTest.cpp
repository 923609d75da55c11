// The file-operation engine against hostile trees and races: sources that
// change under a copy, folders reached again through a bind mount, very
// deep trees, undo after partial work, and what copies must keep (set-id
// bits, access lists, holes, hard links). Every job that could hang runs
// on its own thread and is waited for with a deadline.

#include "common/FileTree.h"
#include "common/PrivateHome.h"

#include "shell/FileOperation.h"
#include "shell/Trash.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <mutex>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <thread>

namespace {

// Starts the job and waits for it at most seconds. A job that does not end
// (not even after a cancel) is left behind, never destroyed, so that the
// test fails instead of hanging the run.
bool FinishesWithin(std::unique_ptr<TFileJob> &job, int seconds)
{
    job->Start();
    if (job->Wait(seconds * 1000UL)) return true;
    job->Cancel();
    if (!job->Wait(5000)) (void)job.release();
    return false;
}

// A handler that records the questions (from any thread) and answers a.
struct TRecorder
{
    std::mutex lock;
    QList<TFileQuestion> asked;
    TFileJob::TQuestionHandler Handler(TFileAnswer a)
    {
        return [this, a](const TFileQuestion &q) {
            std::lock_guard l(lock);
            asked.append(q);
            return a;
        };
    }
};

QList<QByteArray> NamesIn(const QByteArray &dir)
{
    QList<QByteArray> out;
    DIR *d = ::opendir(dir.constData());
    if (!d) return out;
    while (dirent *e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..") out.append(n);
    }
    ::closedir(d);
    return out;
}

} // namespace

class FileOperationAttackTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        ClearUndo();
        FSrc = FRoot + "/src";
        FDst = FRoot + "/dst";
        ::mkdir(FSrc.constData(), 0755);
        ::mkdir(FDst.constData(), 0755);
    }
    QByteArray FSrc, FDst;
};

// Files that turn into folders while the copy runs: each such item is an
// error of its own and the job ends (it used to deadlock on the pool).
TEST_F(FileOperationAttackTest, SourceFilesTurningIntoFoldersDoNotHangTheCopy)
{
    const QByteArray dir = FSrc + "/d";
    ::mkdir(dir.constData(), 0755);
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) WriteBytes(dir + "/f" + QByteArray::number(i), "x");
    const QList<QByteArray> order = NamesIn(dir); // the order the copy lists them in
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TRecorder rec;
        auto job = std::unique_ptr<TFileJob>(new TCopyJob({dir}, FDst, false));
        job->SetQuestionHandler(rec.Handler(TFileAnswer::faSkip));
        // Folders made beforehand beside the source, swapped in for the
        // files in one step each (the name never goes missing).
        const QByteArray stage = FSrc + "/stage";
        ::mkdir(stage.constData(), 0755);
        for (const QByteArray &name : order) {
            ::mkdir(stage + '/' + name, 0755);
            WriteBytes(stage + '/' + name + "/inner", "y");
        }
        std::atomic_bool stop{false};
        std::thread racer([&] {
            // From the end of the listing backwards, to meet the copies on the way.
            for (qsizetype i = order.size() - 1; i >= 0 && !stop; --i)
                ::renameat2(AT_FDCWD, stage + '/' + order[i], AT_FDCWD, dir + '/' + order[i], RENAME_EXCHANGE);
        });
        const bool finished = FinishesWithin(job, 120);
        stop = true;
        racer.join();
        ASSERT_TRUE(finished) << "the copy hung";
        // Whatever was not copied was reported.
        for (const TFileQuestion &q : rec.asked) EXPECT_EQ(q.kind, TFileQuestionKind::fqError);
        for (const QByteArray &name : order) {
            const QByteArray copy = FDst + "/d/" + name;
            if (Exists(copy)) continue;
            bool reported = false;
            for (const TFileQuestion &q : rec.asked) reported = reported || q.source == dir + '/' + name;
            EXPECT_TRUE(reported) << name.constData();
        }
        // Back to files for the next round.
        ASSERT_TRUE(TDeleteJob({FDst + "/d", dir, stage}).Run());
        ::mkdir(dir.constData(), 0755);
        for (const QByteArray &name : order) WriteBytes(dir + '/' + name, "x");
    }
}

// A folder pasted into a bind mount of itself is refused like a paste into
// its own subfolder, before anything is written (it used to recurse until
// the disk was full or the stack ran out).
TEST_F(FileOperationAttackTest, CopyIntoABindMountOfItselfIsRefused)
{
    WriteBytes(FSrc + "/a.txt", "alpha");
    const QByteArray mirror = FRoot + "/mirror";
    ::mkdir(mirror.constData(), 0755);
    if (::mount(FSrc.constData(), mirror.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need privileges here";
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        TRecorder rec;
        auto job = std::unique_ptr<TFileJob>(new TCopyJob({FSrc}, mirror, move));
        job->SetQuestionHandler(rec.Handler(TFileAnswer::faSkip));
        const bool finished = FinishesWithin(job, 60);
        EXPECT_TRUE(finished);
        if (!finished) break;
        EXPECT_FALSE(job->Succeeded());
        ASSERT_EQ(rec.asked.size(), 1);
        EXPECT_FALSE(rec.asked[0].canRetry);
        EXPECT_FALSE(Exists(FSrc + "/src"));
        EXPECT_TRUE(Exists(FSrc + "/a.txt"));
    }
    ::umount2(mirror.constData(), MNT_DETACH);
}

// A genuine tree 12,000 folders deep is copied, measured and deleted
// without running out of stack or descriptors.
TEST_F(FileOperationAttackTest, VeryDeepTreesAreCopiedAndDeleted)
{
    constexpr int kDepth = 12000;
    {
        int fd = ::open(FSrc.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < kDepth && fd >= 0; ++i) {
            ::mkdirat(fd, "d", 0755);
            if (i % 1000 == 0) {
                const int f = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                (void)!::write(f, "deep", 4);
                ::close(f);
            }
            const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Few descriptors are left to the job: it must not hold one per level.
    struct rlimit old;
    ::getrlimit(RLIMIT_NOFILE, &old);
    struct rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 1024);
    ::setrlimit(RLIMIT_NOFILE, &low);

    auto job = std::unique_ptr<TFileJob>(new TCopyJob({FSrc}, FDst, false));
    TRecorder rec;
    job->SetQuestionHandler(rec.Handler(TFileAnswer::faCancel));
    (void)job->Progress(); // counts the totals too
    const bool finished = FinishesWithin(job, 240);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(job->Succeeded());
    EXPECT_TRUE(rec.asked.isEmpty()) << (rec.asked.isEmpty() ? "" : rec.asked[0].message.toStdString());
    const TFileProgress p = job->Progress();
    EXPECT_EQ(p.itemsDone, p.itemsTotal);
    EXPECT_EQ(p.itemsDone, kDepth + 1 + kDepth / 1000);
    // The copy is as deep, with its files.
    int depth = 0, files = 0;
    int fd = ::open((FDst + "/src").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0) {
        struct stat st;
        if (::fstatat(fd, "f", &st, 0) == 0 && st.st_size == 4) ++files;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (fd >= 0) ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(files, kDepth / 1000);
    TTreeSize size;
    MeasureTreeSize(FDst + "/src", size);
    EXPECT_EQ(size.folders, kDepth + 1);
    TDeleteJob cleanup({FSrc, FDst + "/src"});
    EXPECT_TRUE(cleanup.Run());
    EXPECT_FALSE(Exists(FSrc));
    EXPECT_FALSE(Exists(FDst + "/src"));
}

// Undo after partial work: a skipped cross-device move records nothing
// (undo used to move the unrelated file in the way over the source), a
// merged move on one device brings its folder back, and undoing a copy
// asks before it takes away an entry written there since.
TEST_F(FileOperationAttackTest, UndoActsOnlyOnWhatTheOperationDid)
{
    {
        SCOPED_TRACE("skipped move across devices");
        QTemporaryDir shm(QStringLiteral("/dev/shm/brellin-test-XXXXXX"));
        struct stat a, b;
        if (shm.isValid() && ::stat("/dev/shm", &a) == 0 && ::stat(FRoot.constData(), &b) == 0
            && a.st_dev != b.st_dev) {
            const QByteArray other = EncodeFileName(shm.path());
            WriteBytes(FSrc + "/mine.txt", "mine");
            WriteBytes(other + "/mine.txt", "somebody else's");
            TCopyJob move({FSrc + "/mine.txt"}, other, true);
            move.SetQuestionHandler([](const TFileQuestion &) { return TFileAnswer::faSkip; });
            move.Run();
            EXPECT_TRUE(GetUndo().isEmpty());
            EXPECT_EQ(MakeUndoJob(), nullptr);
            EXPECT_EQ(ReadBytes(FSrc + "/mine.txt"), "mine");
            EXPECT_EQ(ReadBytes(other + "/mine.txt"), "somebody else's");
        }
    }
    {
        SCOPED_TRACE("merged move on one device");
        ::mkdir(FSrc + "/box", 0750);
        ::mkdir(FSrc + "/box/inner", 0700);
        WriteBytes(FSrc + "/box/one.txt", "1");
        WriteBytes(FSrc + "/box/inner/two.txt", "2");
        ::mkdir(FDst + "/box", 0755);
        ::mkdir(FDst + "/box/inner", 0755);
        WriteBytes(FDst + "/box/kept.txt", "there before");
        TCopyJob move({FSrc + "/box"}, FDst, true);
        move.SetQuestionHandler([](const TFileQuestion &) { return TFileAnswer::faOverwriteAll; });
        ASSERT_TRUE(move.Run());
        ASSERT_FALSE(Exists(FSrc + "/box"));
        ASSERT_TRUE(DoUndo());
        EXPECT_EQ(ReadBytes(FSrc + "/box/one.txt"), "1");
        EXPECT_EQ(ReadBytes(FSrc + "/box/inner/two.txt"), "2");
        struct stat st;
        ASSERT_EQ(::stat(FSrc + "/box", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0750u);
        EXPECT_EQ(ReadBytes(FDst + "/box/kept.txt"), "there before");
        EXPECT_FALSE(Exists(FDst + "/box/one.txt"));
    }
    {
        SCOPED_TRACE("copy undone after the copy was replaced");
        WriteBytes(FSrc + "/c.txt", "copy me");
        WriteBytes(FSrc + "/d.txt", "and me");
        TCopyJob copy({FSrc + "/c.txt", FSrc + "/d.txt"}, FDst, false);
        ASSERT_TRUE(copy.Run());
        // Somebody replaces one copy with a file of their own.
        ::unlink(FDst + "/c.txt");
        WriteBytes(FDst + "/c.txt", "written later");
        for (const TFileAnswer answer : {TFileAnswer::faSkip, TFileAnswer::faOverwrite}) {
            if (answer == TFileAnswer::faOverwrite) {
                WriteBytes(FDst + "/d.txt", "and me");
                TCopyJob again({FSrc + "/d.txt"}, FRoot, false);
                ASSERT_TRUE(again.Run());
                ::unlink(FRoot + "/d.txt");
                WriteBytes(FRoot + "/d.txt", "written later");
            }
            std::unique_ptr<TFileJob> undo(MakeUndoJob());
            ASSERT_TRUE(undo);
            QList<TFileQuestion> asked;
            undo->SetQuestionHandler([&](const TFileQuestion &q) {
                asked.append(q);
                return answer;
            });
            undo->Run();
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0].kind, TFileQuestionKind::fqChanged);
            if (answer == TFileAnswer::faSkip) {
                EXPECT_EQ(asked[0].source, FDst + "/c.txt");
                EXPECT_EQ(ReadBytes(FDst + "/c.txt"), "written later");
                EXPECT_FALSE(Exists(FDst + "/d.txt")); // the untouched copy went
            } else {
                EXPECT_FALSE(Exists(FRoot + "/d.txt")); // asked, and told to go on
            }
        }
    }
}

// A volume's trash whose files/ or info/ is a link is not used (its
// listing, deleting and restoring would reach the folder linked to), and a
// .trashinfo whose path climbs out with ".." restores nothing and makes no
// folder on the way.
TEST_F(FileOperationAttackTest, TrashesStayInsideThemselves)
{
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray top = FRoot + "/volume", trash = top + "/.Trash-" + uid;
    const QByteArray documents = FRoot + "/Documents";
    ::mkdir(top.constData(), 0755);
    ::mkdir(documents.constData(), 0755);
    WriteBytes(documents + "/precious.txt", "keep");
    for (const char *linked : {"files", "info"}) {
        SCOPED_TRACE(linked);
        ::mkdir(trash.constData(), 0700);
        for (const char *part : {"files", "info"}) {
            const QByteArray p = trash + '/' + part;
            if (qstrcmp(part, linked) == 0) ASSERT_EQ(::symlink(documents.constData(), p.constData()), 0);
            else ::mkdir(p.constData(), 0700);
        }
        EXPECT_TRUE(VolumeTrashDirs(top).isEmpty());
        ASSERT_TRUE(TDeleteJob({trash}).Run());
        EXPECT_EQ(ReadBytes(documents + "/precious.txt"), "keep");
    }
    // Sound again: the trash is used; a hostile Path= restores nothing.
    ::mkdir(trash.constData(), 0700);
    ::mkdir(trash + "/files", 0700);
    ::mkdir(trash + "/info", 0700);
    EXPECT_EQ(VolumeTrashDirs(top), QList<QByteArray>{trash});
    WriteBytes(trash + "/files/x", "trashed");
    for (const QByteArray &hostile : {QByteArray("../outside/made/x"), QByteArray("a/../../outside/made/x"),
                                      QByteArray("./x/../../outside/made/x")}) {
        SCOPED_TRACE(hostile.constData());
        WriteBytes(trash + "/info/x.trashinfo", "[Trash Info]\nPath=" + hostile + "\nDeletionDate=2024-01-01T00:00:00\n");
        QByteArray original;
        EXPECT_FALSE(ReadTrashInfo(trash + "/files/x", &original));
        EXPECT_NE(RestoreTrashed(trash + "/files/x"), 0);
        EXPECT_FALSE(Exists(FRoot + "/outside"));
        EXPECT_TRUE(Exists(trash + "/files/x"));
    }
}

namespace {

// The value of system.posix_acl_access for (tag, perm) entries.
QByteArray AclValue(std::initializer_list<std::pair<unsigned, unsigned>> entries, unsigned namedUser = 0)
{
    QByteArray v;
    const auto u16 = [&](unsigned x) { v.append(char(x & 0xff)).append(char(x >> 8)); };
    const auto u32 = [&](unsigned x) { u16(x & 0xffff), u16(x >> 16); };
    u32(2);
    for (const auto &[tag, perm] : entries) {
        u16(tag);
        u16(perm);
        u32(tag == 0x02 ? namedUser : 0xffffffffu);
    }
    return v;
}

QByteArray Xattr(const QByteArray &path, const char *name)
{
    char buf[4096];
    const ssize_t n = ::lgetxattr(path.constData(), name, buf, sizeof buf);
    return n < 0 ? QByteArray() : QByteArray(buf, n);
}

} // namespace

// What copies keep: access lists and the user's attributes (never wider
// access), holes of sparse files, hard links between the copied files,
// and a merge gives the folder the source's mode.
TEST_F(FileOperationAttackTest, CopiesKeepAccessListsHolesAndLinks)
{
    // An access list that denies the owning group (group::--- mask::r--).
    const QByteArray acl = AclValue({{0x01, 6}, {0x04, 0}, {0x10, 4}, {0x20, 0}});
    WriteBytes(FSrc + "/secret.txt", "secret", 0640);
    ::chmod(FSrc + "/secret.txt", 0640);
    const bool aclSet = ::setxattr(FSrc + "/secret.txt", "system.posix_acl_access", acl.constData(), acl.size(), 0) == 0;
    const bool userSet = ::setxattr(FSrc + "/secret.txt", "user.note", "kept", 4, 0) == 0;
    ::mkdir(FSrc + "/tree", 0755);
    ::setxattr(FSrc + "/tree", "user.folder", "f", 1, 0);
    // 64 MiB with data at three places only.
    {
        const int fd = ::open(FSrc + "/tree/sparse.img", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray chunk(256 * 1024, 'd');
        for (const off_t at : {off_t(0), off_t(20) << 20, off_t((64 << 20) - chunk.size())})
            ASSERT_EQ(::pwrite(fd, chunk.constData(), chunk.size(), at), chunk.size());
        ::close(fd);
    }
    WriteBytes(FSrc + "/tree/one", "linked");
    ::mkdir(FSrc + "/tree/sub", 0755);
    ASSERT_EQ(::link(FSrc + "/tree/one", FSrc + "/tree/sub/two"), 0);

    TCopyJob copy({FSrc + "/secret.txt", FSrc + "/tree"}, FDst, false);
    ASSERT_TRUE(copy.Run());
    struct stat st;
    ASSERT_EQ(::stat(FDst + "/secret.txt", &st), 0);
    if (aclSet) {
        EXPECT_EQ(Xattr(FDst + "/secret.txt", "system.posix_acl_access"), acl);
    }
    EXPECT_EQ(st.st_mode & 0077, 0040u); // the mask, as in the source
    if (userSet) {
        EXPECT_EQ(Xattr(FDst + "/secret.txt", "user.note"), "kept");
        EXPECT_EQ(Xattr(FDst + "/tree", "user.folder"), "f");
    }
    struct stat src, dst;
    ASSERT_EQ(::stat(FSrc + "/tree/sparse.img", &src), 0);
    ASSERT_EQ(::stat(FDst + "/tree/sparse.img", &dst), 0);
    EXPECT_EQ(ReadBytes(FDst + "/tree/sparse.img"), ReadBytes(FSrc + "/tree/sparse.img"));
    if (qint64(src.st_blocks) * 512 < src.st_size / 4) { // the disk keeps holes at all
        EXPECT_LE(qint64(dst.st_blocks) * 512, 4 * 1024 * 1024) << "holes filled";
    }
    ASSERT_EQ(::stat(FDst + "/tree/one", &st), 0);
    ASSERT_EQ(::stat(FDst + "/tree/sub/two", &dst), 0);
    EXPECT_EQ(st.st_ino, dst.st_ino);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(ReadBytes(FDst + "/tree/sub/two"), "linked");

    // Run again as a merge: the folder made by an earlier, interrupted run
    // (still private) gets the source's mode.
    ::chmod(FSrc + "/tree/sub", 0751);
    ::chmod(FDst + "/tree/sub", 0700);
    TCopyJob merge({FSrc + "/tree"}, FDst, false);
    merge.PresetConflictAnswer(TFileAnswer::faOverwrite);
    merge.Run();
    ASSERT_EQ(::stat(FDst + "/tree/sub", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
}

TEST(FileOperationNames, AccessListsThatCannotBeSetNeverWidenAccess)
{
    const unsigned named = 1234;
    const struct
    {
        QByteArray acl;
        mode_t mode, expected;
    } cases[] = {
        {AclValue({{0x01, 6}, {0x04, 0}, {0x10, 4}, {0x20, 0}}), 0640, 0600},   // group denied under the mask
        {AclValue({{0x01, 7}, {0x04, 5}, {0x10, 5}, {0x20, 5}}), 0755, 0755},   // nothing but the mode
        {AclValue({{0x01, 6}, {0x02, 0}, {0x04, 4}, {0x10, 4}, {0x20, 4}}, named), 0644, 0640}, // a user denied
    };
    for (const auto &c : cases) EXPECT_EQ(NarrowModeForAcl(c.acl, c.mode), c.expected) << std::oct << c.mode;
}

// Names cut to 255 bytes end before a character, never inside one.
TEST(FileOperationNames, LongNamesAreCutAtCharacters)
{
    const QByteArray name = QString(100, QChar(0x3042)).toUtf8() + ".txt"; // 300 bytes of "あ"
    for (qsizetype max = 240; max <= 245; ++max) {
        const QByteArray cut = CutAtCharacter(name, max);
        EXPECT_LE(cut.size(), max);
        EXPECT_GE(cut.size(), max - 2);
        EXPECT_TRUE(QString::fromUtf8(cut).toUtf8() == cut && !QString::fromUtf8(cut).contains(QChar::ReplacementCharacter));
    }
    QTemporaryDir dir;
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QByteArray taken = QString(85, QChar(0x3042)).toUtf8();
    WriteBytes(QFile::encodeName(dir.path()) + '/' + taken, "x");
    const QByteArray other = KeepBothName(fd, taken);
    ::close(fd);
    EXPECT_LE(other.size(), 255);
    EXPECT_FALSE(QString::fromUtf8(other).contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(other.endsWith(" (2)"));
}

// Set-id bits only stay with the owner and group they were given for: a
// root-owned set-uid program copied by another user, or copied into a
// folder that hands its own group on, is no set-id program of the copy's
// owner or group.
TEST(FileOperationAttackChild, CopyAsAnotherUser)
{
    const QByteArray src = qgetenv("BRELLIN_SETID_SRC"), dst = qgetenv("BRELLIN_SETID_DST");
    if (src.isEmpty()) GTEST_SKIP() << "only run by SetIdBitsStayWithTheirOwner";
    ASSERT_EQ(::setgroups(0, nullptr), 0);
    ASSERT_EQ(::setgid(65534), 0);
    ASSERT_EQ(::setuid(65534), 0);
    TCopyJob job({src}, dst, false);
    ::_exit(job.Run() ? 0 : 1);
}

TEST_F(FileOperationAttackTest, SetIdBitsStayWithTheirOwner)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's program";
    const QByteArray prog = FSrc + "/prog";
    WriteBytes(prog, "#!/bin/sh\n", 0755);
    ASSERT_EQ(::chown(prog.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(prog.constData(), 06755), 0);
    {
        SCOPED_TRACE("into a folder with the set-group bit");
        const QByteArray shared = FDst + "/shared";
        ::mkdir(shared.constData(), 0775);
        ASSERT_EQ(::chown(shared.constData(), 0, 65534), 0);
        ASSERT_EQ(::chmod(shared.constData(), 02775), 0);
        ASSERT_TRUE(TCopyJob({prog}, shared, false).Run());
        struct stat st;
        ASSERT_EQ(::stat(shared + "/prog", &st), 0);
        if (st.st_gid == 65534) {
            EXPECT_EQ(st.st_mode & 07777, 04755u);
        } else {
            EXPECT_EQ(st.st_mode & 07777, 06755u);
        }
    }
    {
        SCOPED_TRACE("by another user");
        ::chmod(FRoot.constData(), 0755);
        ::chmod(FSrc.constData(), 0755);
        const QByteArray target = FDst + "/nobody";
        ::mkdir(target.constData(), 0755);
        ASSERT_EQ(::chown(target.constData(), 65534, 65534), 0);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRELLIN_SETID_SRC"), QString::fromUtf8(prog));
        env.insert(QStringLiteral("BRELLIN_SETID_DST"), QString::fromUtf8(target));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=FileOperationAttackChild.CopyAsAnotherUser")});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        struct stat st;
        ASSERT_EQ(::stat(target + "/prog", &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_mode & 06000, 0u);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    }
}

// Paths with "." or ".." elements (a pasted "dir/.." names the parent) are
// refused before anything is written, not merged into the wrong folder.
TEST_F(FileOperationAttackTest, PathsWithDotElementsAreRefused)
{
    ::mkdir(FSrc + "/sub", 0755);
    WriteBytes(FSrc + "/sub/a.txt", "a");
    ::mkdir(FDst + "/target", 0755);
    for (const bool move : {false, true}) {
        for (const QByteArray &source : {FSrc + "/sub/..", FSrc + "/sub/.", FSrc + "/./sub"}) {
            SCOPED_TRACE(source.constData());
            TRecorder rec;
            TCopyJob job({source}, FDst + "/target", move);
            job.SetQuestionHandler(rec.Handler(TFileAnswer::faSkip));
            EXPECT_FALSE(job.Run());
            ASSERT_EQ(rec.asked.size(), 1);
            EXPECT_FALSE(rec.asked[0].canRetry);
            EXPECT_TRUE(NamesIn(FDst + "/target").isEmpty());
            EXPECT_EQ(ReadBytes(FSrc + "/sub/a.txt"), "a");
        }
    }
}
