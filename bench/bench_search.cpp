// File search benchmark: the search worker over a tree of many entries
// (100,000 by default) next to `find <tree> -name <pattern>` over the same
// tree in the same run, taking turns round by round.
//
//   bench_search [count]
//
// Output: search_ms (the worker's walk until its end, results taken as the
// window takes them), find_ms, ratio_search_to_find (median of the rounds'
// ratios), first_result_ms (from the start until the first result is in
// the window's hands), hits.

#include "BenchCommon.h"
#include "search/FileSearch.h"
#include "util/PathText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// 10 top folders x 10 subfolders x entries: a tree of about count entries.
bool MakeTree(const QByteArray &root, int count)
{
    ::mkdir(root.constData(), 0755);
    const int perLeaf = std::max(1, count / 100 - 1);
    char path[256];
    int made = 0;
    for (int a = 0; a < 10; ++a) {
        std::snprintf(path, sizeof path, "%s/dir%d", root.constData(), a);
        ::mkdir(path, 0755);
        for (int b = 0; b < 10; ++b) {
            std::snprintf(path, sizeof path, "%s/dir%d/sub%d", root.constData(), a, b);
            ::mkdir(path, 0755);
            for (int i = 0; i < perLeaf && made < count; ++i, ++made) {
                std::snprintf(path, sizeof path, "%s/dir%d/sub%d/file_%d%s", root.constData(), a, b, i,
                              (i % 10 == 7) ? ".log" : ".txt");
                const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0) return false;
                ::close(fd);
            }
        }
    }
    return true;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir temp;
    const QByteArray root = EncodeFileName(temp.path()) + "/tree";
    if (!MakeTree(root, count)) return 1;
    const QString pattern = QStringLiteral("*7.log");
    std::vector<double> search, find, ratio, first;
    long hits = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("find"), {QString::fromUtf8(root), QStringLiteral("-name"), pattern});
        p.waitForFinished(-1);
        const double findMs = t.nsecsElapsed() / 1e6;

        TFileSearch s;
        t.restart();
        double firstMs = -1;
        long n = 0;
        s.Start(root, pattern);
        while (true) {
            const bool running = s.IsRunning();
            const QList<TSearchHit> got = s.Take();
            if (!got.isEmpty() && firstMs < 0) firstMs = t.nsecsElapsed() / 1e6;
            n += got.size();
            if (!running) break;
            QThread::usleep(200);
        }
        const double searchMs = t.nsecsElapsed() / 1e6;
        hits = n;
        search.push_back(searchMs);
        find.push_back(findMs);
        ratio.push_back(searchMs / findMs);
        first.push_back(firstMs);
    }
    std::printf("entries_%d: %d\n", count, count + 110);
    std::printf("hits_%d: %ld\n", count, hits);
    std::printf("search_ms_%d: %.1f\n", count, Median(search));
    std::printf("find_ms_%d: %.1f\n", count, Median(find));
    std::printf("ratio_search_to_find_%d: %.2f\n", count, Median(ratio));
    std::printf("first_result_ms_%d: %.1f\n", count, Median(first));
    return 0;
}
