// Listing benchmark: how long the file list model needs to enumerate, stat,
// filter and sort a large folder, next to the raw readdir + fstatat loop over
// the same folder in the same run, plus re-sort times and memory per item.
//
//   bench_listing [count] [existing-folder]
//
// Without a count, folders of 10000 and 100000 entries are made in a
// temporary directory. With a folder, that folder is listed as it is.
// Output: "name: value" lines, with the entry count as suffix:
//   raw_ms              readdir + fstatat, nothing kept, nothing sorted
//   model_ms            the model's synchronous refill: enumerate, stat,
//                       filter (a handler that accepts all), sort by name
//   model_async_ms      the same through the worker, until the batch is in
//   model_async_ui_block_ms  how long the interface thread is held by it
//   ratio_model_to_raw  model_ms / raw_ms
//   resort_*_ms         re-sort of the filled model by a column, from the
//                       name order; resort_type_first_ms: the first sort by
//                       type, with the type lookups of every item
//   bytes_per_item      heap growth of the filled model per entry (items,
//                       item ID lists, name keys, array)
//   raw_bytes_per_item  heap growth of the raw loop per entry (it keeps
//                       nothing); raw_keep_bytes_per_item: a loop that keeps
//                       each name and its struct stat in a vector

#include "BenchCommon.h"
#include "shell/ShellFileList.h"
#include "util/PathText.h"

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

struct TRawEntry {
    std::string name;
    struct stat st;
};

// The raw loop that keeps what it read, as a plain program would.
std::vector<TRawEntry> RawKeep(const std::string &dir)
{
    std::vector<TRawEntry> out;
    DIR *d = opendir(dir.c_str());
    if (!d) return out;
    const int dfd = dirfd(d);
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        TRawEntry entry;
        if (fstatat(dfd, e->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.name = e->d_name;
            out.push_back(std::move(entry));
        }
    }
    closedir(d);
    return out;
}

// A view that accepts every item, so the filter event is part of the cost,
// and notes when the model starts and ends handing a batch over.
class TAcceptAll : public TShellFileListOwner
{
public:
    void ShFilter(TShellFileItem *, bool &accept) override
    {
        if (filtered++ == 0) applyStart = clock.nsecsElapsed();
        accept = true;
    }
    void ShListChange() override { applyEnd = clock.nsecsElapsed(); }
    long filtered = 0;
    QElapsedTimer clock;
    qint64 applyStart = 0;
    qint64 applyEnd = 0;
};

void Print(const char *name, const std::string &suffix, double value)
{
    std::printf("%s_%s: %.2f\n", name, suffix.c_str(), value);
    std::fflush(stdout);
}

void Measure(const std::string &dir, const std::string &suffix)
{
    long entries = RawLoop(dir.c_str()); // warms the caches
    std::printf("entries_%s: %ld\n", suffix.c_str(), entries);

    PItemIDList folder = PathToItemID(DecodeFileName(QByteArray::fromStdString(dir)));
    if (!folder) {
        std::fprintf(stderr, "cannot parse %s\n", dir.c_str());
        return;
    }
    TAcceptAll view;
    TShellFileList model(&view);
    model.NavigateNow(folder); // warms the type and icon caches
    // The two loops take turns, so that both see the same load of the
    // machine; the best run of each counts.
    double raw = 1e300, modelMs = 1e300;
    for (int i = 0; i < 6; ++i) {
        raw = std::min(raw, BestOf(1, [&] { RawLoop(dir.c_str()); }));
        modelMs = std::min(modelMs, BestOf(1, [&] { model.RefillNow(); }));
    }
    Print("raw_ms", suffix, raw);
    Print("model_ms", suffix, modelMs);
    Print("ratio_model_to_raw", suffix, modelMs / raw);

    // The interface thread is held only while the batch is handed over:
    // from the first filter event to the list-change event.
    double uiBlock = 1e300;
    view.clock.start();
    const double asyncMs = BestOf(3, [&] {
        view.filtered = 0;
        model.Refill();
        while (model.IsBusy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        uiBlock = std::min(uiBlock, (view.applyEnd - view.applyStart) / 1e6);
    });
    Print("model_async_ms", suffix, asyncMs);
    Print("model_async_ui_block_ms", suffix, uiBlock);

    // Each re-sort starts from the name order.
    auto resort = [&](THeaderCaption column) {
        double best = 1e300;
        for (int i = 0; i < 3; ++i) {
            model.Sort(hcName);
            best = std::min(best, BestOf(1, [&] { model.Sort(column); }));
        }
        return best;
    };
    model.Sort(hcName);
    Print("resort_type_first_ms", suffix, BestOf(1, [&] { model.Sort(hcType); }));
    Print("resort_type_ms", suffix, resort(hcType));
    Print("resort_size_ms", suffix, resort(hcSize));
    Print("resort_date_ms", suffix, resort(hcLastWrite));
    Print("resort_attr_ms", suffix, resort(hcAttr));
    model.SetSortDirection(hcName, -1);
    Print("resort_name_desc_ms", suffix, BestOf(1, [&] { model.Sort(hcName); }));
    model.SetSortDirection(hcName, 1);
    model.Sort(hcName);

    model.Clear();
    const size_t before = HeapInUse();
    const int count = model.RefillNow();
    const size_t after = HeapInUse();
    Print("bytes_per_item", suffix, count ? double(after - before) / count : 0.0);

    const size_t rawBefore = HeapInUse();
    RawLoop(dir.c_str());
    const size_t rawAfter = HeapInUse();
    Print("raw_bytes_per_item", suffix, entries ? double(rawAfter > rawBefore ? rawAfter - rawBefore : 0) / double(entries) : 0.0);
    const size_t keepBefore = HeapInUse();
    {
        std::vector<TRawEntry> kept = RawKeep(dir);
        const size_t keepAfter = HeapInUse();
        Print("raw_keep_bytes_per_item", suffix, kept.empty() ? 0.0 : double(keepAfter - keepBefore) / double(kept.size()));
    }
    FreeItemID(folder);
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
