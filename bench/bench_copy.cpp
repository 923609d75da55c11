// Copy speed of the file-operation engine beside `cp -r` in the same run,
// on the same disk, with warm caches for both: 10,000 small files in 100
// folders, 50,000 small files selected one by one (a paste of a whole
// folder's selection; beside `xargs cp`) and one 1 GiB file. Each side
// runs three times (the large file twice); the best time counts.
// Everything is removed at the end.
//
// Usage: bench_copy [folder] [--selected-only]   (default: the temporary folder)

#include "BenchCommon.h"

#include "shell/FileOperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

// Starts the program and waits with no time limit. It counts as success only on a normal exit with
// code 0. A program that cannot start makes waitForFinished return false.
bool RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Remove(const QString &path)
{
    // The result is ignored, so a failed removal goes unreported and later runs proceed anyway.
    RunTool(QStringLiteral("rm"), {QStringLiteral("-rf"), path});
}

bool WriteFile(const QByteArray &path, qint64 size, char fill)
{
    // Writes size bytes by repeating one block of at most 1 MiB, so the 1 GiB file is 1024 writes
    // of the same block. A size of 0 leaves an empty file and returns true.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    QByteArray block(qMin<qint64>(size, 1 << 20), fill);
    // Marks the first byte of each 4 KiB page with its page number within the block (0 to 255 in a
    // full block), so pages are not all alike.
    for (int i = 0; i < block.size(); i += 4096) block[i] = char(i / 4096);
    qint64 left = size;
    bool ok = true;
    while (left > 0 && ok) {
        const qint64 n = qMin<qint64>(left, block.size());
        // A short or failed write ends the loop and makes the result false.
        ok = ::write(fd, block.constData(), size_t(n)) == n;
        left -= n;
    }
    ::close(fd);
    return ok;
}

// Runs the two sides in turns, each starting every other round (each side
// removes its copy, leaving the disk quiet, before the other runs).
template <class A, class B>
void InTurns(int runs, const A &first, const B &second)
{
    // With runs 3 the order is first-second, then second-first, then first-second, so neither side
    // always runs right after the other.
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            second();
            first();
        } else {
            first();
            second();
        }
    }
}

// Best of runs of cp and of the engine, taken in turns.
std::pair<double, double> Compare(const QString &source, const QString &work, int runs)
{
    const QString cpTarget = work + QStringLiteral("/cp"), ownTarget = work + QStringLiteral("/own");
    // Starting at 1e300 lets the first measured round replace it through std::min.
    double cp = 1e300, own = 1e300;
    const auto runCp = [&] {
        QDir().mkpath(cpTarget);
        ::sync();
        // Each BestOf(1) times a single run. The best over the rounds comes from the std::min
        // against the earlier value.
        cp = std::min(cp, BestOf(1, [&] { RunTool(QStringLiteral("cp"), {QStringLiteral("-r"), source, cpTarget}); }));
        Remove(cpTarget);
    };
    const auto runOwn = [&] {
        QDir().mkpath(ownTarget);
        ::sync();
        own = std::min(own, BestOf(1, [&] {
                           TCopyJob job({QFile::encodeName(source)}, QFile::encodeName(ownTarget), false);
                           job.SetRecordUndo(false);
                           job.Run();
                       }));
        // Removing the copy after each round means every round copies into an empty target.
        Remove(ownTarget);
    };
    InTurns(runs, runCp, runOwn);
    ::sync();
    return {cp, own};
}

// 50,000 files selected one by one and pasted into a folder, beside
// `xargs cp` given the same list.
std::pair<double, double> CompareManySelected(const QString &root, int runs)
{
    const QString source = root + QStringLiteral("/selected");
    QDir().mkpath(source);
    QList<QByteArray> paths;
    QByteArray list;
    for (int f = 0; f < 50000; ++f) {
        const QByteArray path = QFile::encodeName(source + QStringLiteral("/item%1.txt").arg(f));
        // Sizes cycle from 256 bytes (f = 0, 4096, …) up to 4351 bytes (f = 4095).
        WriteFile(path, 256 + f % 4096, 'm');
        paths.append(path);
        // NUL-separated, matching the -0 given to xargs below.
        list += path + '\0';
    }
    const QString listFile = root + QStringLiteral("/selected.list");
    {
        QFile out(listFile);
        // If the list cannot be written, zeros are returned before anything is timed.
        if (!out.open(QIODevice::WriteOnly) || out.write(list) != list.size()) return {0, 0};
    }
    const QString cpTarget = root + QStringLiteral("/out-selected-cp"), ownTarget = root + QStringLiteral("/out-selected-own");
    double cp = 1e300, own = 1e300;
    const auto runCp = [&] {
        QDir().mkpath(cpTarget);
        ::sync();
        cp = std::min(cp, BestOf(1, [&] {
                          // xargs reads the paths from the list file and runs cp -t target as
                          // often as the command-line length requires.
                          RunTool(QStringLiteral("xargs"), {QStringLiteral("-0"), QStringLiteral("-a"), listFile,
                                                            QStringLiteral("cp"), QStringLiteral("-t"), cpTarget});
                      }));
        Remove(cpTarget);
    };
    const auto runOwn = [&] {
        QDir().mkpath(ownTarget);
        ::sync();
        own = std::min(own, BestOf(1, [&] {
                           TCopyJob job(paths, QFile::encodeName(ownTarget), false);
                           job.SetRecordUndo(false);
                           job.Run();
                       }));
        Remove(ownTarget);
    };
    InTurns(runs, runCp, runOwn);
    // Only the source folder is removed here; the list file goes when the whole root is removed.
    Remove(source);
    ::sync();
    return {cp, own};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The flag may appear anywhere. Whatever remains first is taken as the parent folder.
    const bool selectedOnly = args.removeAll(QStringLiteral("--selected-only")) > 0;
    // QTemporaryDir replaces the XXXXXX with a unique suffix.
    QTemporaryDir dir(!args.isEmpty() ? args.first() + QStringLiteral("/bench-copy-XXXXXX")
                                      : QDir::tempPath() + QStringLiteral("/bench-copy-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 1;
    }
    const QString root = dir.path();
    const auto printSelected = [&] {
        const auto [selectedCp, selectedOwn] = CompareManySelected(root, 3);
        std::printf("many_selected_count: 50000\n");
        std::printf("many_selected_xargs_cp_ms: %.1f\n", selectedCp);
        std::printf("many_selected_brellin_ms: %.1f\n", selectedOwn);
        std::printf("ratio_many_selected_to_cp: %.3f\n", selectedOwn / selectedCp);
        std::fflush(stdout);
    };
    if (selectedOnly) {
        printSelected();
        // The root is removed explicitly before exit.
        Remove(root);
        return 0;
    }
    const QString small = root + QStringLiteral("/small");
    for (int d = 0; d < 100; ++d) {
        // Folders are named dir000 to dir099; the zero padding keeps their names the same length.
        const QString sub = small + QStringLiteral("/dir%1").arg(d, 3, 10, QLatin1Char('0'));
        QDir().mkpath(sub);
        for (int f = 0; f < 100; ++f)
            WriteFile(QFile::encodeName(sub + QStringLiteral("/file%1.txt").arg(f)), 512 + (d * 100 + f) % 7680, 's');
    }
    const QString large = root + QStringLiteral("/large");
    QDir().mkpath(large);
    if (!WriteFile(QFile::encodeName(large + QStringLiteral("/one-gib.bin")), qint64(1) << 30, 'L')) {
        std::fprintf(stderr, "cannot write the 1 GiB file\n");
        Remove(root);
        return 1;
    }

    // Three rounds per side for the 10,000 small files.
    const auto [smallCp, smallOwn] = Compare(small, root + QStringLiteral("/out-small"), 3);
    std::printf("small_files_count: 10000\n");
    std::printf("small_files_cp_ms: %.1f\n", smallCp);
    std::printf("small_files_brellin_ms: %.1f\n", smallOwn);
    std::printf("ratio_small_files_to_cp: %.3f\n", smallOwn / smallCp);
    std::fflush(stdout);
    // The small tree is removed before the selected-files test so its data no longer occupies the
    // disk.
    Remove(small);

    printSelected();

    // The 1 GiB copy gets only two rounds per side.
    const auto [largeCp, largeOwn] = Compare(large, root + QStringLiteral("/out-large"), 2);
    std::printf("large_file_bytes: %lld\n", 1LL << 30);
    std::printf("large_file_cp_ms: %.1f\n", largeCp);
    std::printf("large_file_brellin_ms: %.1f\n", largeOwn);
    std::printf("ratio_large_file_to_cp: %.3f\n", largeOwn / largeCp);
    Remove(root);
    return 0;
}
