#include "shell/IconCache.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// The content lookup opens nothing but regular files, also through links: a
// FIFO opened for reading releases a writer that waits for a reader. An
// inotify watch on the FIFO sees every open.
TEST(IconCache, ContentLookupOpensOnlyRegularFiles)
{
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray fifo = base + "/pipe", viaLink = base + "/link.dat", plain = base + "/plain.dat";
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.constData(), viaLink.constData()), 0);
    const int fd = ::open(plain.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "%PDF-1.4\n", 9), 9);
    ::close(fd);

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.constData(), IN_OPEN), 0);
    TIconCache &cache = TIconCache::Instance();
    for (const QByteArray &path : {fifo, viaLink, QByteArray("/dev/null")})
        EXPECT_GE(cache.IndexOfFileContent(path, QFile::decodeName(path)), 0) << path.constData();
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);

    // A regular file is still sniffed, directly and through a link.
    const QByteArray plainLink = base + "/plain-link";
    ASSERT_EQ(::symlink(plain.constData(), plainLink.constData()), 0);
    const int pdf = cache.IndexOfFileContent(plain, "no-extension");
    EXPECT_EQ(cache.IndexOfFileContent(plainLink, "no-extension"), pdf);
    EXPECT_NE(pdf, cache.IndexOfFileContent("/nonexistent", "no-extension"));
}
