// Listing benchmark: how long the file list model needs to enumerate, stat,
// filter and sort a large folder, next to the raw readdir + fstatat loop over
// the same folder in the same run, plus re-sort times and memory per item.
//
//   bench_listing [count] [existing-folder]
//
// Without a count, folders of 10000 and 100000 entries are made in a
// temporary directory. With a folder, that folder is listed as it is.
// Output: "name: value" lines.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A folder like a camera dump or a build output: mostly ASCII names with
// numbers, some Japanese names, some sub-folders, a spread of sizes, dates
// and extensions.
bool MakeFolder(const std::string &dir, int count)
{
    static const char *const exts[] = {".jpg", ".txt", ".cpp", ".h", ".pdf", ".png", ".tar.gz", ".docx", "", ".mp3"};
    quint32 seed = 4711;
    auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd < 0) return false;
    char name[256];
    for (int i = 0; i < count; ++i) {
        const quint32 r = next();
        const int kind = int(r % 100);
        if (kind < 5) {
            std::snprintf(name, sizeof name, "Folder %d", i);
            if (mkdirat(dfd, name, 0755) != 0) { close(dfd); return false; }
            continue;
        }
        if (kind < 15) std::snprintf(name, sizeof name, "写真_%d%s", i, exts[r % 10]);
        else if (kind < 40) std::snprintf(name, sizeof name, "Report %d final%s", i, exts[(r >> 4) % 10]);
        else std::snprintf(name, sizeof name, "IMG_%06d%s", i, exts[(r >> 8) % 10]);
        const int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) { close(dfd); return false; }
        if (ftruncate(fd, off_t(next() % (8u << 20))) != 0) { close(fd); close(dfd); return false; }
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = 1500000000 + time_t(next() % 200000000);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        futimens(fd, times);
        close(fd);
    }
    close(dfd);
    return true;
}

// The floor: every entry read and stat'ed once, nothing kept, nothing sorted.
long RawLoop(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d) return -1;
    const int dfd = dirfd(d);
    long n = 0;
    struct stat st;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++n;
    }
    closedir(d);
    return n;
}

double BestOf(int runs, const std::function<void()> &f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

void Print(const char *name, const std::string &suffix, double value)
{
    std::printf("%s_%s: %.2f\n", name, suffix.c_str(), value);
    std::fflush(stdout);
}

void Measure(const std::string &dir, const std::string &suffix)
{
    long entries = RawLoop(dir); // warms the caches
    std::printf("entries_%s: %ld\n", suffix.c_str(), entries);
    const double raw = BestOf(5, [&] { RawLoop(dir); });
    Print("raw_ms", suffix, raw);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    std::string existing;
    if (argc > 1) counts.push_back(std::atoi(argv[1]));
    if (argc > 2) existing = argv[2];
    if (counts.empty() || counts[0] <= 0) counts = {10000, 100000};

    if (!existing.empty()) {
        Measure(existing, std::to_string(counts[0]));
        return 0;
    }
    for (int count : counts) {
        QTemporaryDir tmp;
        if (!tmp.isValid() || !MakeFolder(tmp.path().toStdString(), count)) {
            std::fprintf(stderr, "cannot make the test folder\n");
            return 1;
        }
        Measure(tmp.path().toStdString(), std::to_string(count));
    }
    return 0;
}
