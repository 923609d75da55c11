// Namespace benchmark: EnumObjects of a large folder next to the raw
// readdir + fstatat loop over the same folder in the same run, the memory of
// the item ID lists and of bare TShellDataItem objects per entry, and a
// sort by name through CompareIDs.
//
//   bench_namespace [count]
//
// Output: "name: value" lines.

#include "BenchCommon.h"
#include "shell/ItemID.h"
#include "shell/ShellDataItem.h"
#include "shell/ShellFolder.h"
#include "util/PathText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Creates count entries in dir through one directory descriptor: indices divisible by 20 become
// subfolders, and the rest become empty files. For example, with count 41, entries 0, 20 and 40
// are "Folder 0", "Folder 20" and "Folder 40"; 7, 14, 21, 28 and 35 are text files with a
// non-ASCII name such as "写真_14.txt"; the other 33 are named like "IMG_000001.jpg". Returns false
// at the first call that fails, and O_EXCL makes an existing name a failure.
bool MakeFolder(const QByteArray &dir, int count)
{
    const int dfd = open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dfd < 0) return false;
    char name[256];
    for (int i = 0; i < count; ++i) {
        if (i % 20 == 0) {
            std::snprintf(name, sizeof name, "Folder %d", i);
            if (mkdirat(dfd, name, 0755) != 0) return false;
            continue;
        }
        std::snprintf(name, sizeof name, i % 7 ? "IMG_%06d.jpg" : "写真_%d.txt", i);
        const int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return false;
        close(fd);
    }
    close(dfd);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A given count is at least 1, so a non-numeric or negative argument still makes one entry,
    // Folder 0.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir tmp;
    const QByteArray dir = EncodeFileName(tmp.path());
    if (!tmp.isValid() || !MakeFolder(dir, count)) {
        std::fprintf(stderr, "cannot make the test folder\n");
        return 1;
    }
    PItemIDList abs = PathToItemID(tmp.path());
    PShellFolder folder = BindToFolder(abs);
    if (!folder) return 1;
    const quint32 flags = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN;

    // An untimed first pass, so that the counted and timed passes after it all meet a folder that
    // has already been read once.
    RawLoop(dir.constData());
    std::printf("entries: %ld\n", RawLoop(dir.constData()));
    std::printf("raw_readdir_fstatat_ms: %.2f\n", BestOf(5, [&] { RawLoop(dir.constData()); }));
    std::printf("enum_objects_ms: %.2f\n", BestOf(5, [&] {
                    // Each ID is freed as soon as it arrives, so the timed runs hold no lists and
                    // measure the enumeration alone.
                    folder->EnumObjects(flags, [](PItemIDList id) {
                        FreeItemID(id);
                        return true;
                    });
                }));

    // The ids vector reserves after this reading, so its pointer array counts toward
    // item_id_bytes_per_entry. The items vector reserves before beforeItems, so
    // data_item_bytes_per_entry holds only the TShellDataItem objects.
    const size_t before = HeapInUse();
    std::vector<PItemIDList> ids;
    ids.reserve(size_t(count));
    folder->EnumObjects(flags, [&](PItemIDList id) {
        ids.push_back(id);
        return true;
    });
    const size_t afterIds = HeapInUse();
    std::vector<TShellDataItem *> items;
    items.reserve(ids.size());
    const size_t beforeItems = HeapInUse();
    for (PItemIDList id : ids) items.push_back(new TShellDataItem(id, folder));
    const size_t afterItems = HeapInUse();
    std::printf("item_id_bytes_per_entry: %.1f\n", double(afterIds - before) / double(ids.size()));
    std::printf("data_item_bytes_per_entry: %.1f\n", double(afterItems - beforeItems) / double(ids.size()));
    std::printf("sizeof_TShellDataItem: %zu\n", sizeof(TShellDataItem));

    // The sort reorders only this copy of the pointers; ids and items keep the order of the
    // enumeration.
    std::vector<PCItemIDList> order(ids.begin(), ids.end());
    std::printf("sort_by_name_compare_ids_ms: %.2f\n", BestOf(1, [&] {
                    std::sort(order.begin(), order.end(),
                              [&](PCItemIDList a, PCItemIDList b) { return folder->CompareIDs(0, a, b) < 0; });
                }));
    std::printf("captions_ms: %.2f\n", BestOf(1, [&] {
                    for (TShellDataItem *item : items) item->Caption();
                }));
    for (TShellDataItem *item : items) delete item; // frees the lists
    FreeItemID(abs);
    return 0;
}
