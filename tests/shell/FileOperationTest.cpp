// The file-operation engine on real temporary folders: copies and moves of
// trees, conflicts, cancel, errors, trash and restore, undo, leftovers.

#include "common/FileTree.h"
#include "common/PrivateHome.h"

#include "shell/FileOperation.h"
#include "shell/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QThread>

#include <sys/statfs.h>
#include <sys/wait.h>

namespace {

// A tree with what copies must keep: nested folders, modes, times with
// nanoseconds, a relative and a dangling link, a FIFO, a name that is not UTF-8.
void MakeTree(const QByteArray &root)
{
    ::mkdir(root.constData(), 0755);
    ::mkdir(root + "/sub", 0750);
    ::mkdir(root + "/sub/deeper", 0700);
    // Each file gets its own mode (0640, 0600, 0644, 0755), so losing the mode of any single file
    // shows up as a separate difference.
    WriteBytes(root + "/a.txt", "alpha", 0640);
    WriteBytes(root + "/sub/b.bin", QByteArray(300000, 'b'), 0600);
    // The byte 0xE9 standing alone is not valid UTF-8, so this name only survives if the code
    // handles names as raw bytes and never converts them through QString.
    WriteBytes(root + "/sub/deeper/caf\xe9.txt", "latin-1 name", 0644);
    WriteBytes(root + "/sub/run.sh", "#!/bin/sh\n", 0755);
    ::symlink("a.txt", (root + "/link").constData());
    ::symlink("/nonexistent/target", (root + "/sub/dangling").constData());
    ::mkfifo((root + "/sub/pipe").constData(), 0620);
    // Times are set last, after everything has been made, and the root ("") is included. Each
    // entry gets 1600000000 plus its path's hash modulo 1000000 seconds, so the times differ per
    // entry within about 11.6 days, and every one carries 123456789 nanoseconds.
    for (const char *p : {"/a.txt", "/sub/b.bin", "/sub/deeper/caf\xe9.txt", "/sub/run.sh", "/link", "/sub/dangling",
                          "/sub/pipe", "/sub/deeper", "/sub", ""})
        SetMTime(root + p, 1600000000 + qint64(qHash(QByteArray(p)) % 1000000), 123456789);
}

// Builds a question handler that gives the same answer to every question. When asked is not null,
// it also appends each question, so the list must outlive the job's run.
TFileJob::TQuestionHandler Always(TFileAnswer a, QList<TFileQuestion> *asked = nullptr)
{
    return [a, asked](const TFileQuestion &q) {
        if (asked) asked->append(q);
        return a;
    };
}

// A QTemporaryDir outside the private home, removed by bytes (QDir cannot
// remove names that are not UTF-8).
struct ShmDir
{
    // The destructor body runs before the member is destroyed, so TDeleteJob removes the directory
    // by bytes first. QTemporaryDir's own removal then has nothing left to do.
    QTemporaryDir dir{QStringLiteral("/dev/shm/brellin-test-XXXXXX")};
    ~ShmDir()
    {
        if (dir.isValid()) TDeleteJob({EncodeFileName(dir.path())}).Run();
    }
};

// If either stat fails, this returns false. The callers then treat the paths as one device and
// skip their test.
bool OnDifferentDevices(const QByteArray &a, const QByteArray &b)
{
    struct stat x, y;
    return ::stat(a.constData(), &x) == 0 && ::stat(b.constData(), &y) == 0 && x.st_dev != y.st_dev;
}

} // namespace

// PrivateHomeTest supplies FRoot. ClearUndo runs in SetUp so that GetUndo checks never see an
// entry left by an earlier test.
class FileOperationTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        ClearUndo();
        FSrc = FRoot + "/src";
        FDst = FRoot + "/dst";
        ::mkdir(FDst.constData(), 0755);
    }
    // Only FDst is created, empty, in SetUp. Each test makes FSrc itself, with MakeTree or mkdir.
    QByteArray FSrc, FDst;
};

// The copy round and the move round use the same paths. The cleanup at the end of each round lets
// the next MakeTree start from nothing.
TEST_F(FileOperationTest, CopyAndMoveKeepTreesWhole)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        MakeTree(FSrc);
        const auto before = Snapshot(FSrc);
        TCopyJob job({FSrc}, FDst, move);
        (void)job.Progress(); // watched from the start: the totals are counted
        EXPECT_TRUE(job.Run());
        EXPECT_EQ(Snapshot(FDst + "/src"), before);
        EXPECT_EQ(Exists(FSrc), !move);
        // Results holds one path per source item: the name it got at the destination.
        EXPECT_EQ(job.Results(), QList<QByteArray>{FDst + "/src"});
        // The totals are complete at the end.
        const TFileProgress p = job.Progress();
        EXPECT_FALSE(p.counting);
        EXPECT_EQ(p.itemsDone, p.itemsTotal);
        EXPECT_EQ(p.bytesDone, p.bytesTotal);
        EXPECT_TRUE(TempLeftovers(FDst + "/src/sub").isEmpty());
        // In the move round FSrc is already gone, yet the delete job is still expected to succeed.
        TDeleteJob cleanup({FSrc, FDst + "/src"});
        EXPECT_TRUE(cleanup.Run());
        EXPECT_FALSE(Exists(FDst + "/src"));
    }
}

TEST_F(FileOperationTest, MoveAcrossFileSystems)
{
    ShmDir holder;
    QTemporaryDir &shm = holder.dir;
    struct statfs fs;
    // The test skips unless /dev/shm gives a usable temporary folder on a device other than FRoot,
    // since only then is the move a cross-device one.
    if (!shm.isValid() || ::statfs("/dev/shm", &fs) != 0 || !OnDifferentDevices("/dev/shm", FRoot))
        GTEST_SKIP() << "no tmpfs beside the disk here";
    const QByteArray other = EncodeFileName(shm.path());
    // Disk to tmpfs and back again: contents, modes, times and links arrive,
    // the source goes only after the copy.
    MakeTree(FSrc);
    const auto before = Snapshot(FSrc);
    TCopyJob out({FSrc}, other, true);
    ASSERT_TRUE(out.Run());
    EXPECT_FALSE(Exists(FSrc));
    EXPECT_EQ(Snapshot(other + "/src"), before);
    // Moving the tree into FRoot puts it back under its own name "src", that is, at FSrc again.
    TCopyJob back({other + "/src"}, FRoot, true);
    ASSERT_TRUE(back.Run());
    EXPECT_FALSE(Exists(other + "/src"));
    EXPECT_EQ(Snapshot(FSrc), before);

    // A cancelled cross-device move keeps its source and takes back its copy.
    MakeTree(other + "/big");
    // The 32 MiB file keeps the move busy long enough for the cancel below to land part-way
    // through.
    WriteBytes(other + "/big/z-large", QByteArray(32 << 20, 'z'));
    TCopyJob cancelled({other + "/big"}, FDst, true);
    cancelled.Start();
    while (cancelled.Progress().bytesDone == 0 && cancelled.State() != TFileJobState::jsFinished) QThread::usleep(50);
    cancelled.Cancel();
    cancelled.Wait();
    if (cancelled.State() == TFileJobState::jsFinished) GTEST_SKIP() << "the move ended before the cancel";
    EXPECT_FALSE(cancelled.Succeeded());
    // After the cancel, the large source file must still be complete at its full size.
    EXPECT_EQ(ReadBytes(other + "/big/z-large").size(), 32 << 20);
    EXPECT_FALSE(Exists(FDst + "/big"));
    EXPECT_TRUE(TempLeftovers(FDst).isEmpty());
}

TEST_F(FileOperationTest, ConflictAnswers)
{
    struct Case
    {
        TFileAnswer answer;
        bool succeeded;
        QByteArray a, kept; // contents of a.txt afterwards; of "a (2).txt" ("" = none)
    };
    // Every case sees exactly one conflict question, about a.txt. faKeepBoth writes the incoming
    // file as "a (2).txt", and faCancel makes Run return false with the old contents kept.
    const Case cases[] = {
        {TFileAnswer::faOverwrite, true, "new", ""},
        {TFileAnswer::faSkip, true, "old", ""},
        {TFileAnswer::faKeepBoth, true, "old", "new"},
        {TFileAnswer::faCancel, false, "old", ""},
    };
    ::mkdir(FSrc.constData(), 0755);
    WriteBytes(FSrc + "/a.txt", "new");
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Each round restores "old" and removes "a (2).txt". Without that, a keep-both copy left
        // by an earlier round would move the next one to a different number.
        WriteBytes(FDst + "/a.txt", "old");
        ::unlink(FDst + "/a (2).txt");
        QList<TFileQuestion> asked;
        TCopyJob job({FSrc + "/a.txt"}, FDst, false);
        job.SetQuestionHandler(Always(c.answer, &asked));
        EXPECT_EQ(job.Run(), c.succeeded);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].kind, TFileQuestionKind::fqConflict);
        EXPECT_EQ(asked[0].target, FDst + "/a.txt");
        EXPECT_EQ(ReadBytes(FDst + "/a.txt"), c.a);
        EXPECT_EQ(ReadBytes(FDst + "/a (2).txt"), c.kept);
        EXPECT_TRUE(TempLeftovers(FDst).isEmpty());
    }

    // "For all" is asked once; a folder onto a folder merges; without anyone
    // to answer nothing is replaced.
    ::mkdir(FSrc + "/d", 0755);
    ::mkdir(FDst + "/d", 0755);
    WriteBytes(FSrc + "/d/x", "new x");
    WriteBytes(FSrc + "/d/y", "new y");
    WriteBytes(FDst + "/d/x", "old x");
    WriteBytes(FDst + "/d/z", "old z");
    // With no handler set, the conflicting x is left as it was and the run still counts as a
    // success.
    TCopyJob silent({FSrc + "/d"}, FDst, false);
    EXPECT_TRUE(silent.Run());
    EXPECT_EQ(ReadBytes(FDst + "/d/x"), "old x");
    QList<TFileQuestion> asked;
    TCopyJob all({FSrc + "/d"}, FDst, false);
    // After the silent run, more than one entry may be in the way. A count of one question shows
    // that faOverwriteAll covers the rest, while z, present only at the destination, survives the
    // merge.
    all.SetQuestionHandler(Always(TFileAnswer::faOverwriteAll, &asked));
    EXPECT_TRUE(all.Run());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(ReadBytes(FDst + "/d/x"), "new x");
    EXPECT_EQ(ReadBytes(FDst + "/d/y"), "new y");
    EXPECT_EQ(ReadBytes(FDst + "/d/z"), "old z");

    // Pasting into the item's own folder makes a copy beside it, unasked.
    TCopyJob same({FSrc + "/a.txt"}, FSrc, false);
    EXPECT_TRUE(same.Run());
    EXPECT_EQ(ReadBytes(FSrc + "/a (2).txt"), "new");
}

TEST_F(FileOperationTest, CancelInTheMiddleLeavesNoPartialFile)
{
    ::mkdir(FSrc.constData(), 0755);
    const QByteArray big(40 << 20, 'q');
    WriteBytes(FSrc + "/big", big);
    TCopyJob job({FSrc + "/big"}, FDst, false);
    job.Start();
    while (job.Progress().bytesDone == 0 && job.State() != TFileJobState::jsFinished) QThread::usleep(50);
    job.Cancel();
    // Wait returns true here even though the job was cancelled, not finished.
    ASSERT_TRUE(job.Wait());
    if (job.State() == TFileJobState::jsFinished) GTEST_SKIP() << "the copy ended before the cancel";
    EXPECT_EQ(job.State(), TFileJobState::jsCancelled);
    EXPECT_FALSE(job.Succeeded());
    // Nothing may appear under the final name, and no temporary part may remain in the folder.
    EXPECT_FALSE(Exists(FDst + "/big"));
    EXPECT_TRUE(TempLeftovers(FDst).isEmpty());
    EXPECT_EQ(ReadBytes(FSrc + "/big"), big);
}

TEST_F(FileOperationTest, RefusalsAndErrors)
{
    MakeTree(FSrc);
    const auto before = Snapshot(FSrc);
    // Into itself and into its own subfolder: refused, asked once, nothing made.
    for (const QByteArray &into : {FSrc, FSrc + "/sub/deeper"}) {
        for (const bool move : {false, true}) {
            QList<TFileQuestion> asked;
            TCopyJob job({FSrc}, into, move);
            job.SetQuestionHandler(Always(TFileAnswer::faSkip, &asked));
            EXPECT_FALSE(job.Run());
            ASSERT_EQ(asked.size(), 1);
            EXPECT_FALSE(asked[0].canRetry);
            EXPECT_TRUE(asked[0].message.contains(u"サブフォルダ"));
            EXPECT_EQ(Snapshot(FSrc), before);
        }
    }
    // A vanished source and a missing target folder are errors: retry
    // until it works, or skip and report failure.
    int calls = 0;
    // The source is missing at first. The handler creates it and answers faRetry, so the second
    // attempt succeeds after exactly one question.
    TCopyJob retry({FSrc + "/later.txt"}, FDst, false);
    retry.SetQuestionHandler([&](const TFileQuestion &q) {
        EXPECT_EQ(q.error, ENOENT);
        WriteBytes(FSrc + "/later.txt", "now here");
        ++calls;
        return TFileAnswer::faRetry;
    });
    EXPECT_TRUE(retry.Run());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ReadBytes(FDst + "/later.txt"), "now here");
    TCopyJob missing({FSrc + "/a.txt"}, FRoot + "/no/such/folder", false);
    missing.SetQuestionHandler(Always(TFileAnswer::faSkipAll));
    EXPECT_FALSE(missing.Run());
    // Root ignores permission bits, so the EACCES case only runs for other users. The mode is
    // restored afterwards so the fixture can still remove the folder.
    if (::geteuid() != 0) {
        ::chmod(FDst.constData(), 0555);
        TCopyJob denied({FSrc + "/a.txt"}, FDst, false);
        QList<TFileQuestion> asked;
        denied.SetQuestionHandler(Always(TFileAnswer::faSkip, &asked));
        EXPECT_FALSE(denied.Run());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].error, EACCES);
        ::chmod(FDst.constData(), 0755);
    }
}

TEST_F(FileOperationTest, TrashAndRestore)
{
    MakeTree(FSrc);
    const QByteArray odd = FSrc + "/sub/deeper/caf\xe9.txt";
    const auto before = Snapshot(FSrc);
    TTrashJob job({odd, FSrc + "/sub"}, nullptr);
    // (the second entry holds the first one's folder; it is gone by then)
    ASSERT_TRUE(job.Run());
    EXPECT_FALSE(Exists(FSrc + "/sub"));
    // FRoot serves as the home here, so the user trash lives below it.
    const QByteArray trash = FRoot + "/.local/share/Trash";
    EXPECT_EQ(ReadBytes(trash + "/files/caf\xe9.txt"), "latin-1 name");
    const QByteArray info = ReadBytes(trash + "/info/caf\xe9.txt.trashinfo");
    // The recorded path is percent-encoded with '/' left as it is, so the byte 0xE9 appears as
    // %E9.
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + QByteArray(FSrc + "/sub/deeper/").toPercentEncoding("/")
                                + "caf%E9.txt\n"))
        << info.constData();
    QByteArray original;
    QDateTime when;
    ASSERT_TRUE(ReadTrashInfo(trash + "/files/sub", &original, &when));
    EXPECT_EQ(original, FSrc + "/sub");
    // The deletion time read back must be within 60 seconds of now.
    EXPECT_LE(qAbs(when.secsTo(QDateTime::currentDateTime())), 60);

    // A second entry of the same name gets its own name in the trash.
    ::mkdir(FSrc + "/sub", 0755);
    WriteBytes(FSrc + "/sub/b.bin", "x");
    QByteArray second;
    // TrashPath returns 0 on success. A second "sub" gets the trash name "sub.2" instead of
    // replacing the first.
    ASSERT_EQ(TrashPath(FSrc + "/sub", &second), 0);
    EXPECT_EQ(second, trash + "/files/sub.2");

    // Restoring never replaces what took the original place meanwhile.
    ASSERT_EQ(RestoreTrashed(second), 0);
    // The restore of "sub.2" has just taken FSrc/sub, so restoring the first "sub" fails with
    // EEXIST. Once the new folder is deleted, the same restore succeeds and its info file goes
    // away.
    EXPECT_EQ(RestoreTrashed(trash + "/files/sub"), EEXIST);
    TDeleteJob({FSrc + "/sub"}).Run();
    EXPECT_EQ(RestoreTrashed(trash + "/files/sub"), 0);
    EXPECT_FALSE(Exists(trash + "/info/sub.trashinfo"));
    EXPECT_EQ(RestoreTrashed(trash + "/files/caf\xe9.txt"), 0);
    // Only the names are compared with the snapshot from before.
    EXPECT_EQ(Snapshot(FSrc).keys(), before.keys());
    EXPECT_EQ(ReadBytes(odd), "latin-1 name");
}

TEST_F(FileOperationTest, TrashOnAnotherVolume)
{
    ShmDir holder;
    QTemporaryDir &shm = holder.dir;
    if (!shm.isValid() || !OnDifferentDevices("/dev/shm", FRoot)) GTEST_SKIP() << "no second file system";
    const QByteArray file = EncodeFileName(shm.path()) + "/v.txt";
    WriteBytes(file, "volume");
    QByteArray trashed;
    const int err = TrashPath(file, &trashed);
    // EXDEV means the volume has no usable trash, and the test skips rather than fails.
    if (err == EXDEV) GTEST_SKIP() << "no trash on /dev/shm";
    ASSERT_EQ(err, 0);
    EXPECT_TRUE(trashed.startsWith("/dev/shm/.Trash")) << trashed.constData();
    QByteArray original;
    ASSERT_TRUE(ReadTrashInfo(trashed, &original));
    EXPECT_EQ(original, file);
    // The volume trash records the path relative to the volume's top.
    EXPECT_TRUE(ReadBytes(TrashInfoFileOf(trashed)).contains("\nPath=" + file.mid(9).toPercentEncoding("/") + '\n'));
    EXPECT_EQ(RestoreTrashed(trashed), 0);
    EXPECT_EQ(ReadBytes(file), "volume");
}

TEST_F(FileOperationTest, UndoEachKind)
{
    MakeTree(FSrc);
    const auto srcBefore = Snapshot(FSrc), dstBefore = Snapshot(FDst);
    struct Step
    {
        const char *caption;
        std::function<void()> run;
    };
    // There is one step per kind of undo entry, each paired with the caption GetUndo must show.
    // Rename and new folder are done by hand and then recorded explicitly.
    const Step steps[] = {
        {"元に戻す - コピー(&U)",
         [&] {
             TCopyJob({FSrc + "/a.txt", FSrc + "/sub"}, FDst, false).Run();
         }},
        {"元に戻す - 移動(&U)",
         [&] {
             TCopyJob({FSrc + "/a.txt", FSrc + "/sub"}, FDst, true).Run();
         }},
        {"元に戻す - 名前の変更(&U)",
         [&] {
             ::rename(FSrc + "/a.txt", FSrc + "/renamed.txt");
             RecordRenameUndo(FSrc + "/a.txt", FSrc + "/renamed.txt");
         }},
        {"元に戻す - 削除(&U)",
         [&] {
             TTrashJob({FSrc + "/sub", FSrc + "/link"}).Run();
         }},
        {"元に戻す - 新規作成(&U)",
         [&] {
             ::mkdir(FDst + "/新しいフォルダ", 0755);
             RecordNewFolderUndo(FDst + "/新しいフォルダ");
         }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.caption);
        s.run();
        EXPECT_EQ(GetUndo(), QString::fromUtf8(s.caption));
        // After each undo the caption is empty again, so each step is undone by itself before the
        // next runs.
        EXPECT_TRUE(DoUndo());
        EXPECT_TRUE(GetUndo().isEmpty());
        // (the two folders' own times change with their entries)
        EXPECT_EQ(Snapshot(FSrc).values().mid(1), srcBefore.values().mid(1));
        EXPECT_EQ(Snapshot(FDst).keys(), dstBefore.keys());
    }
    // Once all steps are undone, nothing is left to undo and DoUndo returns false.
    EXPECT_FALSE(DoUndo());
}

TEST_F(FileOperationTest, DeleteAndLink)
{
    MakeTree(FSrc);
    TLinkJob link({FSrc + "/a.txt", FSrc + "/a.txt"}, FDst);
    EXPECT_TRUE(link.Run());
    // Linking the same item twice into one folder gives the second link the next numbered name.
    EXPECT_EQ(link.Results(), (QList<QByteArray>{FDst + "/a.txt", FDst + "/a (2).txt"}));
    EXPECT_EQ(ReadBytes(FDst + "/a (2).txt"), "alpha");
    // Deleting a tree with a name that is not UTF-8 and a link deletes the
    // link, never its target.
    TDeleteJob del({FSrc + "/sub", FDst + "/a.txt"});
    EXPECT_TRUE(del.Run());
    EXPECT_FALSE(Exists(FSrc + "/sub"));
    EXPECT_EQ(ReadBytes(FSrc + "/a.txt"), "alpha");
}

TEST_F(FileOperationTest, LeftoversOfDeadProcessesAreCleaned)
{
    // A process id that surely does not run any more: a child that has ended.
    const pid_t dead = ::fork();
    // The child exits at once, and waitpid reaps it, so its pid names no running process.
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const QByteArray stale = ".brellin-" + QByteArray::number(dead) + "-7.part";
    // The same pattern with this process's own pid counts as work in progress and must be kept. A
    // name outside the pattern must never be touched.
    const QByteArray mine = ".brellin-" + QByteArray::number(::getpid()) + "-999999.part";
    WriteBytes(FDst + "/" + stale, "half");
    WriteBytes(FDst + "/" + mine, "in progress");
    WriteBytes(FDst + "/.brellin-notes.part", "not ours");
    EXPECT_TRUE(IsFileJobTempName(stale));
    EXPECT_FALSE(IsFileJobTempName(".brellin-notes.part"));
    ::mkdir(FSrc.constData(), 0755);
    WriteBytes(FSrc + "/f", "f");
    // The copy into FDst is what triggers the cleanup of the stale part file.
    EXPECT_TRUE(TCopyJob({FSrc + "/f"}, FDst, false).Run());
    EXPECT_FALSE(Exists(FDst + "/" + stale));
    EXPECT_TRUE(Exists(FDst + "/" + mine));
    EXPECT_TRUE(Exists(FDst + "/.brellin-notes.part"));
}

TEST_F(FileOperationTest, QuestionsGoThroughTheSignalWhenNoHandlerIsSet)
{
    ::mkdir(FSrc.constData(), 0755);
    WriteBytes(FSrc + "/a", "new");
    WriteBytes(FDst + "/a", "old");
    TCopyJob job({FSrc + "/a"}, FDst, false);
    // DirectConnection runs the slot in the emitting job thread while that thread waits. That is
    // why the state reads jsWaiting and Answer can resume the job.
    QObject::connect(
        &job, &TFileJob::questionAsked, &job,
        [&](const TFileQuestion &q) {
            EXPECT_EQ(job.State(), TFileJobState::jsWaiting);
            job.Answer(TFileAnswer::faOverwrite);
        },
        Qt::DirectConnection);
    job.Start();
    ASSERT_TRUE(job.Wait());
    EXPECT_TRUE(job.Succeeded());
    EXPECT_EQ(ReadBytes(FDst + "/a"), "new");
}

TEST_F(FileOperationTest, NumberedNewFolders)
{
    const QString base = QStringLiteral("新しいフォルダ");
    const struct
    {
        QList<QByteArray> folders, files; // entries there before
        const char *expected;             // "" when none is made
    } cases[] = {
        {{}, {}, "新しいフォルダ"},
        {{"新しいフォルダ", "新しいフォルダ（1）"}, {}, "新しいフォルダ（2）"},
        {{"新しいフォルダ", "新しいフォルダ（2）"}, {}, "新しいフォルダ（1）"}, // a gap is filled first
        {{}, {"新しいフォルダ"}, ""},                                           // a file in the way is never touched
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const QByteArray dir = FDst + "/case";
        ::mkdir(dir.constData(), 0755);
        for (const QByteArray &f : c.folders) ::mkdir((dir + '/' + f).constData(), 0755);
        for (const QByteArray &f : c.files) WriteBytes(dir + '/' + f, "keep");
        QString name;
        const QByteArray made = CreateNumberedFolder(dir, base, &name);
        // An empty expected name means no folder is made, so both the path and the name come back
        // empty.
        EXPECT_EQ(made, *c.expected ? dir + '/' + c.expected : QByteArray());
        EXPECT_EQ(name, *c.expected ? QString::fromUtf8(c.expected) : QString());
        for (const QByteArray &f : c.files) EXPECT_EQ(ReadBytes(dir + '/' + f), "keep");
        // These names are all UTF-8, so QDir can remove the case folder.
        QDir(DecodeFileName(dir)).removeRecursively();
    }
}
