#pragma once
// Pieces the benchmark programs share: the raw listing loop that serves as
// their baseline, best-of timing and the heap in use.

#include <QElapsedTimer>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <sys/stat.h>

// The floor: every entry read and stat'ed once, nothing kept, nothing sorted.
// Returns the number of entries statted, -1 when the folder cannot be opened.
inline long RawLoop(const char *dir)
{
    DIR *d = opendir(dir);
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

// The shortest of several runs, in milliseconds.
inline double BestOf(int runs, const std::function<void()> &f)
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

inline size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd; // large blocks are mapped on their own
}
