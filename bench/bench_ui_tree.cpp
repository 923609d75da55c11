// The folder tree: expanding a folder of 10,000 sub-folders beside the raw
// listing loop (the tree also asks each sub-folder whether it has
// sub-folders of its own, one more directory read per child), merging an
// unchanged listing again (what a watcher report costs), the longest time
// the interface thread is held while a listing arrives from its worker, and
// the memory per node.
//
// Prints "name: value" lines; runs on the offscreen platform.

#include "BenchCommon.h"

#include "shell/ShellNamespace.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/PathText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    constexpr int N = 10000;
    const QByteArray dir = EncodeFileName(tmp.path()) + "/many";
    ::mkdir(dir, 0755);
    for (int i = 0; i < N; ++i) {
        const QByteArray sub = dir + "/folder" + QByteArray::number(i);
        ::mkdir(sub, 0755);
        if (i % 10 == 0) ::mkdir(sub + "/inner", 0755);
    }
    const QString path = DecodeFileName(dir);
    TShellTreeViewEx::SetWaitMilliseconds(60000); // synchronous: the whole expansion is timed

    const double raw = BestOf(5, [&] { RawLoop(dir); });
    std::printf("raw_loop_ms_%d (baseline): %.2f\n", N, raw);

    const double expand = BestOf(5, [&] {
        TShellTreeViewEx tree;
        tree.SetPath(path);
        tree.Selected()->setExpanded(true);
    });
    std::printf("expand_ms_%d: %.2f\n", N, expand);

    size_t before = HeapInUse();
    auto *tree = new TShellTreeViewEx;
    tree->SetPath(path);
    TShellTreeNode *node = tree->Selected();
    const size_t base = HeapInUse();
    node->setExpanded(true);
    std::printf("bytes_per_node_%d: %.0f\n", N, double(HeapInUse() - base) / N);
    (void)before;

    const double again = BestOf(5, [&] { tree->UpDateFolder(node); });
    std::printf("merge_unchanged_ms_%d: %.2f\n", N, again);

    // The listing on its worker: how long does one turn of the event loop
    // hold the interface thread when the result is merged?
    TShellTreeViewEx::SetWaitMilliseconds(0);
    double held = 0;
    for (int run = 0; run < 3; ++run) {
        tree->UpDateFolder(node);
        while (tree->IsBusy()) {
            QElapsedTimer t;
            t.start();
            QCoreApplication::processEvents();
            held = std::max(held, t.nsecsElapsed() / 1e6);
        }
    }
    std::printf("ui_held_ms_%d: %.2f\n", N, held);
    delete tree;
    return 0;
}
