/*
 * Tests TSingleInstance, where the first start of the program serves a local socket in a private
 * marker directory and later starts hand their arguments to it. StartSecond runs a second start on
 * its own thread while the test thread pumps the Qt event loop, so the blocking sender and the
 * serving instance both make progress. Recorder turns the receiver callbacks into a list of
 * strings, so one comparison checks both order and content. Frame and ServerDrops write raw bytes:
 * a 4-byte little-endian length followed by the payload, used to show that malformed or pushy
 * peers are dropped while the server keeps serving. Other tests cover the independent-start rule,
 * the marker directory's permissions, stale socket removal and the fallback directory.
 */
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Mode = TSingleInstance::TStartMode;

// Polls done between event-processing rounds of up to 20 ms each, so socket work queued on this
// thread keeps running while it waits. It returns false only when the deadline passes with done
// still false. Because done is tested before the deadline, a condition that turns true exactly at
// the deadline still counts as success.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A second start in its own thread (the hand-over blocks) while this thread
// keeps the first instance's event loop turning.
Mode StartSecond(const QString &dir, const QStringList &args, bool control = false)
{
    // finished is atomic because the worker writes it while the polling lambda reads it. mode is a
    // plain variable and is read only after join, which orders the write before the read.
    std::atomic<bool> finished = false;
    Mode mode = Mode::Failed;
    std::thread t([&] {
        // The second instance is built inside the thread, so its socket lives on that thread and
        // not on the test thread that serves.
        TSingleInstance second(QStringLiteral("brellin"), dir);
        mode = second.Start(args, control);
        finished = true;
    });
    // The limit is longer than WaitUntil's default because a hand-over may retry while stalled
    // peers occupy the server. join runs even when the wait failed, so a start that never returns
    // still blocks the test here.
    const bool ok = WaitUntil([&] { return finished.load(); }, 60000);
    t.join();
    EXPECT_TRUE(ok) << "second start did not finish";
    return mode;
}

// Logs a path as "P:" plus its text, a restore as "R" and a foreground as "F", in the order the
// receiver calls them.
struct Recorder
{
    QStringList events;
    // The lambdas capture this, so the Recorder must outlive every delivery made through the
    // returned receiver.
    TSingleInstance::TReceiver Receiver()
    {
        return {[this](const QString &p) { events << QStringLiteral("P:") + p; },
                [this] { events << QStringLiteral("R"); }, [this] { events << QStringLiteral("F"); }};
    }
};

// The length is passed separately from the payload so tests can send lengths that do not match it.
// For example, Frame(5, pathA) is the bytes 05 00 00 00 followed by the 5 payload bytes.
QByteArray Frame(quint32 length, const QByteArray &payload)
{
    QByteArray f(4, '\0');
    qToLittleEndian(length, f.data());
    return f + payload;
}

// Sends bytes from this thread and waits until the server hangs up.
bool ServerDrops(const QString &socketPath, const QByteArray &bytes)
{
    // Returns true only if the connection opens within 5 s and the server then closes it within
    // WaitUntil's default 30 s. Both ends run on this thread, and WaitUntil's event processing
    // drives them.
    QLocalSocket s;
    s.connectToServer(socketPath);
    if (!s.waitForConnected(5000)) return false;
    s.write(bytes);
    s.flush();
    return WaitUntil([&] { return s.state() == QLocalSocket::UnconnectedState; });
}

// Uses lstat, so a link reports its own inode. A failure gives 0, so two failed lookups compare as
// equal.
ino_t Inode(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Only an exact lower-case "-new" as the first argument, or control set to true, makes a start
// independent. Other spellings, and "-new" placed later, do not.
TEST(SingleInstance, IndependentStartIsDecidedByFirstArgumentOrControl)
{
    struct Case
    {
        QStringList args;
        bool control;
        bool independent;
    };
    const Case cases[] = {
        {{}, false, false},       {{"-new"}, false, true},  {{"-new", "/tmp"}, false, true},
        {{"-NEW"}, false, false}, {{"-New"}, false, false}, {{"/tmp", "-new"}, false, false},
        {{}, true, true},         {{"/tmp"}, true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSingleInstance::IsIndependentStart(c.args, c.control), c.independent)
            << c.args.join(' ').toStdString();
}

TEST(SingleInstance, SecondStartHandsOverEveryArgumentInOrder)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("run");
    TSingleInstance first(QStringLiteral("brellin"), dir);
    // The "run" directory does not exist yet, so Start must create it before it can serve.
    ASSERT_EQ(first.Start({}, false), Mode::Serving);
    EXPECT_TRUE(first.IsServing());
    // The created directory must give no read permission to group or others and no search
    // permission to others.
    EXPECT_EQ(QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    Recorder rec;
    first.SetReceiver(rec.Receiver());

    // 600 characters go in, and the receiver gets only the first 512 UTF-16 units.
    const QString longPath = QStringLiteral("/") + QString(600, u'あ');
    // The name carries an unpaired UTF-16 surrogate and must arrive unchanged.
    const QString oddName = QStringLiteral("/tmp/bad") + QChar(0xDC80 + 0x7F) + QStringLiteral("name");
    // The empty argument produces no path event. "-NEW" is handed over as an ordinary path because
    // only an exact first "-new" is special.
    EXPECT_EQ(StartSecond(dir, {"/home/user/one", "", "-NEW", longPath, oddName, "two words"}), Mode::HandedOver);
    EXPECT_EQ(rec.events, (QStringList{"R", "P:/home/user/one", "P:-NEW", "P:" + longPath.left(512), "P:" + oddName,
                                       "P:two words", "F"}));

    // Without arguments the window only comes to the front; it is not restored.
    rec.events.clear();
    // With no arguments, only the foreground event arrives.
    EXPECT_EQ(StartSecond(dir, {}), Mode::HandedOver);
    EXPECT_EQ(rec.events, QStringList{"F"});

    // An argument list of empty texts still asks for the restore.
    rec.events.clear();
    // The argument list is not empty, so a restore is sent, but the empty text adds no path event.
    EXPECT_EQ(StartSecond(dir, {""}), Mode::HandedOver);
    EXPECT_EQ(rec.events, (QStringList{"R", "F"}));
}

TEST(SingleInstance, IndependentStartsLeaveTheMarkerAlone)
{
    QTemporaryDir tmp;
    const QString unused = tmp.filePath("never-created");
    TSingleInstance a(QStringLiteral("brellin"), unused);
    // Independent starts never create the marker directory, whether "-new" or control caused them.
    EXPECT_EQ(a.Start({"-new", "/tmp"}, false), Mode::Independent);
    TSingleInstance b(QStringLiteral("brellin"), unused);
    EXPECT_EQ(b.Start({"/tmp"}, true), Mode::Independent);
    EXPECT_FALSE(QFileInfo::exists(unused));

    const QString dir = tmp.filePath("run");
    Recorder rec;
    // The lambda scope destroys first before the checks that follow, so those checks see the state
    // after the serving instance has ended.
    const QString socketPath = [&] {
        TSingleInstance first(QStringLiteral("brellin"), dir);
        EXPECT_EQ(first.Start({}, false), Mode::Serving);
        first.SetReceiver(rec.Receiver());
        // A marker deleted and recreated at the same path would normally get a new inode, so
        // comparing inodes catches what an existence check would miss.
        const ino_t before = Inode(first.SocketPath());
        {
            TSingleInstance independent(QStringLiteral("brellin"), dir);
            EXPECT_EQ(independent.Start({"-new"}, false), Mode::Independent);
            EXPECT_FALSE(independent.IsServing());
        } // its end must not remove the first instance's marker
        EXPECT_EQ(Inode(first.SocketPath()), before);
        EXPECT_EQ(StartSecond(dir, {"/x"}), Mode::HandedOver);
        EXPECT_EQ(rec.events, (QStringList{"R", "P:/x", "F"}));
        return first.SocketPath();
    }();
    // The serving instance removes its marker when it ends.
    EXPECT_FALSE(QFileInfo::exists(socketPath));
    // QDir::System is included so that a leftover socket file would appear in the listing.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
}

TEST(SingleInstance, StaleMarkerIsRemovedAndTheProgramStarts)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("run");
    QString ready, error;
    // Creates the directory up front so that the stale socket can be placed at the marker path
    // before any instance starts.
    ASSERT_TRUE(TSingleInstance::PrepareMarkerDirectory(dir, &ready, &error)) << error.toStdString();
    const QString socketPath = dir + QStringLiteral("/brellin.") + QString::number(::getuid());
    {
        // A socket file left behind by an instance that crashed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(socketPath);
        // sun_path must also hold a terminating NUL, hence the strict comparison. The
        // zero-initialised addr supplies that NUL.
        ASSERT_LT(size_t(p.size()), sizeof(addr.sun_path));
        std::memcpy(addr.sun_path, p.constData(), p.size());
        // bind creates the socket file. Closing fd leaves the file with no listener behind it,
        // which is the state left by a crashed instance.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFileInfo::exists(socketPath));

    TSingleInstance first(QStringLiteral("brellin"), dir);
    // Start must remove the dead socket and serve instead of handing over to it.
    ASSERT_EQ(first.Start({"/some/folder"}, false), Mode::Serving);
    EXPECT_EQ(first.SocketPath(), socketPath);
    Recorder rec;
    first.SetReceiver(rec.Receiver());
    EXPECT_EQ(StartSecond(dir, {"/y"}), Mode::HandedOver);
    EXPECT_EQ(rec.events, (QStringList{"R", "P:/y", "F"}));
}

TEST(SingleInstance, SomethingElseInTheMarkersPlaceIsNotRemoved)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("run");
    QString ready, error;
    ASSERT_TRUE(TSingleInstance::PrepareMarkerDirectory(dir, &ready, &error));
    const QString path = dir + QStringLiteral("/brellin.") + QString::number(::getuid());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("user data");
    }
    TSingleInstance first(QStringLiteral("brellin"), dir);
    // A regular file at the marker path is neither removed nor reused. Start fails, leaves the
    // file in place and fills ErrorText.
    EXPECT_EQ(first.Start({}, false), Mode::Failed);
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_FALSE(first.ErrorText().isEmpty());
}

TEST(SingleInstance, MarkerDirectoryMustBePrivate)
{
    QTemporaryDir tmp;
    QString dir, error;
    const QString open = tmp.filePath("open");
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    // A mode-0755 directory is rejected because others can list and enter it.
    EXPECT_FALSE(TSingleInstance::PrepareMarkerDirectory(open, &dir, &error));

    const QString link = tmp.filePath("link");
    const QString target = tmp.filePath("target");
    ASSERT_TRUE(QDir().mkdir(target));
    ::chmod(QFile::encodeName(target).constData(), 0700);
    ASSERT_TRUE(QFile::link(target, link));
    // A symlink is rejected even when it points to a private directory.
    EXPECT_FALSE(TSingleInstance::PrepareMarkerDirectory(link, &dir, &error));

    // The same target reached directly passes, which shows the link itself was the reason for the
    // refusal.
    EXPECT_TRUE(TSingleInstance::PrepareMarkerDirectory(target, &dir, &error)) << error.toStdString();

    TSingleInstance first(QStringLiteral("brellin"), open);
    // Start applies the same check, so an instance pointed at the open directory fails.
    EXPECT_EQ(first.Start({}, false), Mode::Failed);
}

TEST(SingleInstance, FramesWaitUntilTheWindowExists)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("run");
    TSingleInstance first(QStringLiteral("brellin"), dir);
    ASSERT_EQ(first.Start({}, false), Mode::Serving);

    std::atomic<bool> finished = false;
    Mode mode = Mode::Failed;
    std::thread t([&] {
        TSingleInstance second(QStringLiteral("brellin"), dir);
        mode = second.Start({"/late"}, false);
        finished = true;
    });
    // Let the sender connect and send its first frame; nothing is answered yet.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(finished.load());
    Recorder rec;
    // Setting the receiver releases the frame that was queued, and the blocked start then
    // completes.
    first.SetReceiver(rec.Receiver());
    EXPECT_TRUE(WaitUntil([&] { return finished.load(); }));
    t.join();
    EXPECT_EQ(mode, Mode::HandedOver);
    EXPECT_EQ(rec.events, (QStringList{"R", "P:/late", "F"}));
}

TEST(SingleInstance, BadPeersAreDroppedAndTheServerKeepsWorking)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("run");
    TSingleInstance first(QStringLiteral("brellin"), dir);
    ASSERT_EQ(first.Start({}, false), Mode::Serving);
    Recorder rec;
    first.SetReceiver(rec.Receiver());

    // A path frame payload: the kind byte "P" followed by "/a" in UTF-16 little-endian, 5 bytes in
    // all.
    const QByteArray pathA = QByteArray("P") + QByteArray("/\0a\0", 4);
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Each case breaks one rule: a zero length, a length far above or just above MaxFrameBytes, an
    // unknown kind byte, an odd count of UTF-16 bytes, a foreground frame with data, or bytes that
    // are not frames at all.
    const Case cases[] = {
        {"zero length", Frame(0, QByteArray())},
        {"oversize length", Frame(1u << 31, QByteArray("P"))},
        {"length just over the cap", Frame(TSingleInstance::MaxFrameBytes + 1, QByteArray("P"))},
        {"unknown kind", Frame(1, QByteArray("X"))},
        {"odd path bytes", Frame(4, QByteArray("P/\0a", 4))},
        {"data on a foreground frame", Frame(3, QByteArray("Fxx"))},
        {"text noise", QByteArray("GET / HTTP/1.0\r\n\r\n")},
    };
    // Each peer must be disconnected by the server, not left waiting.
    for (const Case &c : cases) EXPECT_TRUE(ServerDrops(first.SocketPath(), c.bytes)) << c.what;
    // Nothing reached the window from any of them, except what a valid
    // frame ahead of the garbage carried.
    EXPECT_EQ(rec.events, QStringList());

    // A valid frame followed by garbage: the frame is handled, then the peer is dropped.
    EXPECT_TRUE(ServerDrops(first.SocketPath(), Frame(5, pathA) + Frame(1, "?")));
    EXPECT_EQ(rec.events, QStringList{"P:/a"});

    rec.events.clear();
    // After all the dropped peers, a real second start still goes through.
    EXPECT_EQ(StartSecond(dir, {"/after"}), Mode::HandedOver);
    EXPECT_EQ(rec.events, (QStringList{"R", "P:/after", "F"}));
}

TEST(SingleInstance, PeerSendingAheadOfTheAnswerIsDropped)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("run");
    TSingleInstance first(QStringLiteral("brellin"), dir);
    ASSERT_EQ(first.Start({}, false), Mode::Serving);
    // No window yet, so the first frame waits unanswered; a second big frame
    // behind it is more than a sender that waits for answers ever sends.
    const QByteArray big = QByteArray("P") + QByteArray(TSingleInstance::MaxFrameBytes - 2, 'a');
    const QByteArray frame = Frame(quint32(big.size()), big);
    EXPECT_TRUE(ServerDrops(first.SocketPath(), frame + frame));
    Recorder rec;
    first.SetReceiver(rec.Receiver());
    // Even the first, valid frame is not delivered after the receiver appears, so dropping the
    // peer also discards its queued frame.
    EXPECT_EQ(rec.events, QStringList());
    EXPECT_EQ(StartSecond(dir, {"/ok"}), Mode::HandedOver);
    EXPECT_EQ(rec.events, (QStringList{"R", "P:/ok", "F"}));
}

TEST(SingleInstance, TextIsCutAtNulAndAtTheLengthLimit)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("run");
    TSingleInstance first(QStringLiteral("brellin"), dir);
    ASSERT_EQ(first.Start({}, false), Mode::Serving);
    Recorder rec;
    first.SetReceiver(rec.Receiver());

    QLocalSocket s;
    s.connectToServer(first.SocketPath());
    ASSERT_TRUE(s.waitForConnected(5000));
    // Encodes text as "P" followed by UTF-16 little-endian units. It succeeds only when the server
    // answers with the single byte 0x06.
    auto send = [&](const QString &text) {
        QByteArray data = "P";
        for (QChar c : text) {
            char b[2];
            qToLittleEndian<quint16>(c.unicode(), b);
            data.append(b, 2);
        }
        s.write(Frame(quint32(data.size()), data));
        s.flush();
        return WaitUntil([&] { return s.bytesAvailable() > 0; }) && s.read(1) == QByteArray("\x06");
    };
    // Everything from the NUL onwards is cut, so the receiver gets "/ab".
    EXPECT_TRUE(send(QStringLiteral("/ab") + QChar(0) + QStringLiteral("cd")));
    // 1000 characters arrive as 512, the same limit the hand-over test shows.
    EXPECT_TRUE(send(QString(1000, u'x')));
    EXPECT_EQ(rec.events, (QStringList{"P:/ab", "P:" + QString(512, u'x')}));
}

// Peers of the same user that connect and send nothing fill the receiver;
// a real second start still gets through: silent peers go soon, and the
// sender tries again meanwhile.
TEST(SingleInstance, StalledPeersDoNotKeepASecondStartOut)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("run");
    TSingleInstance first(QStringLiteral("brellin"), dir);
    ASSERT_EQ(first.Start({}, false), Mode::Serving);
    Recorder rec;
    first.SetReceiver(rec.Receiver());

    std::vector<std::unique_ptr<QLocalSocket>> stalled;
    // Opens four more silent connections than MaxConnections, so the server is full when the real
    // start arrives.
    for (int i = 0; i < TSingleInstance::MaxConnections + 4; ++i) {
        stalled.push_back(std::make_unique<QLocalSocket>());
        stalled.back()->connectToServer(first.SocketPath());
        ASSERT_TRUE(stalled.back()->waitForConnected(5000));
    }
    // Lets the server accept the silent connections before the real start begins.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(StartSecond(dir, {"/through"}), Mode::HandedOver);
    EXPECT_EQ(rec.events, (QStringList{"R", "P:/through", "F"}));
}

// Without XDG_RUNTIME_DIR, a folder of the fallback name that another user
// made first does not block the user's start: the next name is taken.
TEST(SingleInstance, FallbackMarkerDirectoryCannotBeTakenByAnotherUser)
{
    QTemporaryDir tmp;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldTmp = qgetenv("TMPDIR"),
                     oldCache = qgetenv("XDG_CACHE_HOME");
    // Unsets the runtime directory and points TMPDIR and XDG_CACHE_HOME into the temporary
    // directory, so the fallback search stays inside the test.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.filePath("tmp")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(tmp.filePath("cache")));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("tmp")));
    // The first fallback name, TMPDIR/brellin-<uid>, is created in advance and then made unusable.
    const QString taken = tmp.filePath("tmp") + QStringLiteral("/brellin-%1").arg(::getuid());
    ASSERT_TRUE(QDir().mkdir(taken));
    // Another user's folder (root can make one); else one that is open to all.
    if (::getuid() != 0 || ::chown(QFile::encodeName(taken).constData(), 65534, 65534) != 0)
        ::chmod(QFile::encodeName(taken).constData(), 0777);

    QString dir, error;
    const bool ok = TSingleInstance::PrepareMarkerDirectory(QString(), &dir, &error);
    // A second call must also succeed, so a directory already made by the first call is accepted
    // again.
    const bool again = TSingleInstance::PrepareMarkerDirectory(QString(), &dir, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_TRUE(again);
    EXPECT_NE(dir, taken);
    // After the taken TMPDIR name, the next candidate lies under XDG_CACHE_HOME.
    EXPECT_TRUE(dir.startsWith(tmp.filePath("cache"))) << dir.toStdString();
    EXPECT_EQ(QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);

    // When nothing can be used, the error says what is wrong with each.
    QFile file(tmp.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // XDG_CACHE_HOME now names a regular file, so no candidate is usable.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(file.fileName()));
    EXPECT_FALSE(TSingleInstance::PrepareMarkerDirectory(QString(), &dir, &error));
    EXPECT_TRUE(error.contains(taken)) << error.toStdString();

    // qgetenv returns a null array for an unset variable, so isNull tells an unset variable apart
    // from an empty one.
    auto restore = [](const char *name, const QByteArray &value) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    };
    restore("XDG_RUNTIME_DIR", oldRuntime);
    restore("TMPDIR", oldTmp);
    restore("XDG_CACHE_HOME", oldCache);
}
