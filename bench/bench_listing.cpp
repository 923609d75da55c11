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
//                       (the interface thread waits in its event loop)
//   model_async_ui_block_ms  how long the interface thread is held by it
//   ratio_model_to_raw  model_ms / raw_ms
//   cpu_ratio_model_to_raw  the same for the processor time of the thread
//   ratio_async_to_sync model_async_ms / model_ms
//   ratio_model_to_raw_mixed  the same as ratio_model_to_raw for a folder
//                       of mixed ASCII, accented and Japanese names
// The loops take turns round by round, so that all see the same load of the
// machine; times are medians of the rounds, ratios medians of the rounds'
// ratios.
//   resort_*_ms         re-sort of the filled model by a column, from the
//                       name order; resort_type_first_ms: the first sort by
//                       type, with the type lookups of every item
//   bytes_per_item      heap growth of the filled model per entry (items,
//                       item ID lists, name keys, array)
//   raw_bytes_per_item  heap growth of the raw loop per entry (it keeps
//                       nothing); raw_keep_bytes_per_item: a loop that keeps
//                       each name and its struct stat in a vector
// The file list view (details style, 1000x700, on the platform Qt picks;
// offscreen without a display):
//   first_paint_ms      from the folder change until the first screen of
//                       rows has been painted
//   first_paint_after_model_ms  the part of it after the model's rows were in
//   scroll_page_ms      painting one page after a jump to the middle
//   scroll_page_icons_ms  the same in the large-icon style
//   view_bytes_per_item heap a details view adds per entry beyond the model
//   view_icons_bytes_per_item  the same for the icon and list styles

#include "BenchCommon.h"
#include "shell/ShellFileList.h"
#include "shell/ui/ShellListModel.h"
#include "shell/ui/ShellListViewEx.h"
#include "util/PathText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QTemporaryDir>
#include <QTreeView>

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
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd < 0) return false;
    char name[256];
    for (int i = 0; i < count; ++i) {
        const quint32 r = next();
        const int kind = int(r % 100);
        if (kind < 5) {
            std::snprintf(name, sizeof name, "Folder %d", i);
            if (mkdirat(dfd, name, 0755) != 0) {
                close(dfd);
                return false;
            }
            continue;
        }
        if (kind < 15) std::snprintf(name, sizeof name, "写真_%d%s", i, exts[r % 10]);
        else if (kind < 40) std::snprintf(name, sizeof name, "Report %d final%s", i, exts[(r >> 4) % 10]);
        else std::snprintf(name, sizeof name, "IMG_%06d%s", i, exts[(r >> 8) % 10]);
        const int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            close(dfd);
            return false;
        }
        if (ftruncate(fd, off_t(next() % (8u << 20))) != 0) {
            close(fd);
            close(dfd);
            return false;
        }
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = 1500000000 + time_t(next() % 200000000);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        futimens(fd, times);
        close(fd);
    }
    close(dfd);
    return true;
}

// The same count of names a user from Europe or Japan keeps: a third plain
// ASCII, a third with accented letters, a third Japanese.
bool MakeMixedFolder(const std::string &dir, int count)
{
    static const char *const words[] = {"Ärger",  "ñandú", "École",  "Straße",   "café",  "Øresund",
                                        "Łódź",   "über",  "résumé", "Ångström", "naïve", "Çay",
                                        "Zürich", "señor", "façade", "Ébène"};
    static const char *const kana[] = {"写真", "カメラ", "ひまわり", "東京", "ファイル", "資料", "さくら", "ノート"};
    static const char *const plain[] = {"Report", "IMG", "notes", "Budget", "draft", "Scan", "photo", "Invoice"};
    quint32 seed = 815;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd < 0) return false;
    char name[256];
    for (int i = 0; i < count; ++i) {
        const quint32 r = next();
        switch (r % 3) {
        case 0: std::snprintf(name, sizeof name, "%s %d.txt", plain[(r >> 4) % 8], i); break;
        case 1: std::snprintf(name, sizeof name, "%s %d.pdf", words[(r >> 4) % 16], i); break;
        default: std::snprintf(name, sizeof name, "%s_%d.jpg", kana[(r >> 4) % 8], i); break;
        }
        const int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            close(dfd);
            return false;
        }
        close(fd);
    }
    close(dfd);
    return true;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct TRawEntry
{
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

// Refills through the worker and waits in the event loop until the batch
// is in.
void RefillAsync(TShellFileList &model)
{
    QEventLoop loop;
    QObject::connect(&model, &TShellFileList::busyChanged, &loop, [&loop](bool busy) {
        if (!busy) loop.quit();
    });
    model.Refill();
    if (model.IsBusy()) loop.exec();
}

// The processor time of the calling thread, in milliseconds: on a busy
// machine it varies far less than the elapsed time.
double ThreadCpuMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Median of the model's synchronous refill against the raw loop; cpuRatio:
// the same for the processor time of the thread.
double ModelToRaw(TShellFileList &model, const std::string &dir, int rounds, double *rawMs, double *modelMs,
                  double *cpuRatio = nullptr)
{
    std::vector<double> raws, models, ratios, cpuRatios;
    for (int i = 0; i < rounds; ++i) {
        const double c0 = ThreadCpuMs();
        const double raw = BestOf(1, [&] { RawLoop(dir.c_str()); });
        const double c1 = ThreadCpuMs();
        const double m = BestOf(1, [&] { model.RefillNow(); });
        const double c2 = ThreadCpuMs();
        raws.push_back(raw);
        models.push_back(m);
        ratios.push_back(m / raw);
        cpuRatios.push_back((c2 - c1) / (c1 - c0));
    }
    if (rawMs) *rawMs = Median(raws);
    if (modelMs) *modelMs = Median(models);
    if (cpuRatio) *cpuRatio = Median(cpuRatios);
    return Median(ratios);
}

// The synchronous refill against the raw loop, printed as
// raw<tag>_ms, model<tag>_ms, ratio_model_to_raw<tag>, cpu_ratio_model_to_raw<tag>.
void PrintModelToRaw(TShellFileList &model, const std::string &dir, int rounds, const std::string &tag,
                     const std::string &suffix)
{
    double raw = 0, modelMs = 0, cpuRatio = 0;
    const double ratio = ModelToRaw(model, dir, rounds, &raw, &modelMs, &cpuRatio);
    Print(("raw" + tag + "_ms").c_str(), suffix, raw);
    Print(("model" + tag + "_ms").c_str(), suffix, modelMs);
    Print(("ratio_model_to_raw" + tag).c_str(), suffix, ratio);
    Print(("cpu_ratio_model_to_raw" + tag).c_str(), suffix, cpuRatio);
}

void MeasureMixed(const std::string &dir, const std::string &suffix)
{
    RawLoop(dir.c_str());
    PItemIDList folder = PathToItemID(DecodeFileName(QByteArray::fromStdString(dir)));
    if (!folder) return;
    TAcceptAll view;
    TShellFileList model(&view);
    model.NavigateNow(folder);
    PrintModelToRaw(model, dir, 7, "_mixed", suffix);
    FreeItemID(folder);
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
    PrintModelToRaw(model, dir, 9, "", suffix);

    // The worker refill against the synchronous one, in turns. The
    // interface thread is held only while the batch is handed over: from the
    // first filter event to the list-change event.
    std::vector<double> asyncs, uiBlocks, asyncRatios;
    view.clock.start();
    for (int i = 0; i < 7; ++i) {
        view.filtered = 0;
        const double a = BestOf(1, [&] { RefillAsync(model); });
        uiBlocks.push_back((view.applyEnd - view.applyStart) / 1e6);
        const double s = BestOf(1, [&] { model.RefillNow(); });
        asyncs.push_back(a);
        asyncRatios.push_back(a / s);
    }
    Print("model_async_ms", suffix, Median(asyncs));
    Print("model_async_ui_block_ms", suffix, Median(uiBlocks));
    Print("ratio_async_to_sync", suffix, Median(asyncRatios));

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
    Print("raw_bytes_per_item", suffix,
          entries ? double(rawAfter > rawBefore ? rawAfter - rawBefore : 0) / double(entries) : 0.0);
    const size_t keepBefore = HeapInUse();
    {
        std::vector<TRawEntry> kept = RawKeep(dir);
        const size_t keepAfter = HeapInUse();
        Print("raw_keep_bytes_per_item", suffix,
              kept.empty() ? 0.0 : double(keepAfter - keepBefore) / double(kept.size()));
    }
    FreeItemID(folder);
}

void WaitIdle(TShellListViewEx &view)
{
    while (view.IsBusy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
}

void MeasureView(const std::string &dir, const std::string &suffix)
{
    QTemporaryDir emptyDir;
    PItemIDList folder = PathToItemID(DecodeFileName(QByteArray::fromStdString(dir)));
    PItemIDList empty = PathToItemID(emptyDir.path());
    if (!folder || !empty) return;
    TShellListViewEx view;
    view.resize(1000, 700);
    view.SetViewStyle(vsReport);
    view.show();
    view.SetNameSpace(folder); // warms the caches
    WaitIdle(view);
    while (!TShellListModel::TypesReady()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    double first = 1e300, afterModel = 1e300;
    for (int i = 0; i < 3; ++i) {
        view.SetNameSpace(empty);
        WaitIdle(view);
        QElapsedTimer t;
        t.start();
        view.SetNameSpace(folder);
        WaitIdle(view);
        const double ready = t.nsecsElapsed() / 1e6;
        view.ItemView()->viewport()->repaint();
        const double painted = t.nsecsElapsed() / 1e6;
        first = std::min(first, painted);
        afterModel = std::min(afterModel, painted - ready);
    }
    Print("first_paint_ms", suffix, first);
    Print("first_paint_after_model_ms", suffix, afterModel);

    auto scrollPage = [&] {
        const int count = view.FileList()->Count();
        double best = 1e300;
        for (int row : {count / 2, count / 3, count * 2 / 3}) {
            view.ItemView()->scrollTo(view.Model()->index(row, 0), QAbstractItemView::PositionAtCenter);
            QCoreApplication::processEvents();
            best = std::min(best, BestOf(1, [&] { view.ItemView()->viewport()->repaint(); }));
        }
        return best;
    };
    Print("scroll_page_ms", suffix, scrollPage());
    view.SetViewStyle(vsIcon);
    QCoreApplication::processEvents();
    Print("scroll_page_icons_ms", suffix, scrollPage());
    view.SetViewStyle(vsReport);

    view.SetAllRowsSelected(true);
    const int count = view.FileList()->Count();
    // The view's own structures (row layout, header, selection): a second
    // details view and a second icon view set up as the list's own, shown,
    // then given the filled model, painted and scrolled; their heap growth is
    // what a view costs per row.
    auto viewCost = [&](QAbstractItemView *probe) {
        // The window and its backing store first: they cost the same for any
        // folder.
        probe->resize(1000, 700);
        probe->show();
        QCoreApplication::processEvents();
        probe->viewport()->repaint();
        const size_t start = HeapInUse();
        probe->setModel(view.Model());
        probe->setSelectionModel(view.SelectionModel());
        QCoreApplication::processEvents();
        probe->viewport()->repaint();
        probe->scrollTo(view.Model()->index(count / 2, 0), QAbstractItemView::PositionAtCenter);
        QCoreApplication::processEvents();
        probe->viewport()->repaint();
        return count ? std::max(0.0, double(HeapInUse()) - double(start)) / count : 0.0;
    };
    {
        QTreeView details;
        details.setUniformRowHeights(true);
        details.setRootIsDecorated(false);
        details.setItemsExpandable(false);
        Print("view_bytes_per_item", suffix, viewCost(&details));
    }
    {
        QListView icons;
        icons.setUniformItemSizes(true);
        icons.setLayoutMode(QListView::SinglePass);
        icons.setWrapping(true);
        icons.setFlow(QListView::LeftToRight);
        icons.setGridSize(QSize(96, 64));
        Print("view_icons_bytes_per_item", suffix, viewCost(&icons));
    }
    FreeItemID(folder);
    FreeItemID(empty);
}

} // namespace

int main(int argc, char **argv)
{
    // The view is measured on the offscreen platform unless a display is there.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> counts;
    std::string existing;
    if (argc > 1) counts.push_back(std::atoi(argv[1]));
    if (argc > 2) existing = argv[2];
    if (counts.empty() || counts[0] <= 0) counts = {10000, 100000};

    if (!existing.empty()) {
        Measure(existing, std::to_string(counts[0]));
        MeasureView(existing, std::to_string(counts[0]));
        return 0;
    }
    for (int count : counts) {
        QTemporaryDir tmp;
        if (!tmp.isValid() || !MakeFolder(tmp.path().toStdString(), count)) {
            std::fprintf(stderr, "cannot make the test folder\n");
            return 1;
        }
        Measure(tmp.path().toStdString(), std::to_string(count));
        MeasureView(tmp.path().toStdString(), std::to_string(count));
    }
    // The mixed folder at the largest count.
    const int mixed = *std::max_element(counts.begin(), counts.end());
    QTemporaryDir tmp;
    if (!tmp.isValid() || !MakeMixedFolder(tmp.path().toStdString(), mixed)) {
        std::fprintf(stderr, "cannot make the mixed test folder\n");
        return 1;
    }
    MeasureMixed(tmp.path().toStdString(), std::to_string(mixed));
    return 0;
}
