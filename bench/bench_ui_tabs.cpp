// Tabs: the cost of restoring many tabs at start (only the active tab's
// folder is listed), and of switching to a tab on a large folder until its
// first rows are there, beside the raw listing loop of that folder.
//
// Usage: bench_ui_tabs [entries of the large folder, default 100000]

#include "BenchCommon.h"

#include "app/MainFrm.h"
#include "shell/ShellFileList.h"
#include "shell/ui/ShellListViewEx.h"
#include "tabs/TabLists.h"
#include "tabs/TabSet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void WaitUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

void Fill(const QString &dir, int entries)
{
    QDir().mkpath(dir);
    const QByteArray base = QFile::encodeName(dir) + "/file";
    for (int i = 0; i < entries; ++i) {
        const int fd = ::open((base + QByteArray::number(i) + ".txt").constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) ::close(fd);
    }
}

// Milliseconds from creating the window until its first show has ended and
// the active tab's folder is listed.
double StartWith(const QString &base, const QStringList &tabs)
{
    WriteFolderList(base + QLatin1String(DirListFileName), tabs);
    return BestOf(3, [&] {
        TMainForm form(base, {});
        form.show();
        WaitUntil([&] { return form.m_bCreate && !form.ShellListViewEx->IsBusy(); });
        form.hide();
    });
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    QTemporaryDir tmp;
    const QString base = tmp.path() + "/base/";
    QDir().mkpath(base);

    // 50 folders of 2000 entries each: listing them all would show.
    QStringList folders;
    for (int i = 0; i < 50; ++i) {
        folders << tmp.path() + QString("/tab%1").arg(i);
        Fill(folders.last(), 2000);
    }
    const double raw2000 = BestOf(3, [&] { RawLoop(QFile::encodeName(folders[0]).constData()); });
    std::printf("raw_list_2000_entries_ms: %.2f\n", raw2000);
    std::printf("start_1_tab_ms: %.2f\n", StartWith(base, {folders[0]}));
    std::printf("start_50_tabs_ms: %.2f\n", StartWith(base, folders));

    // Switching to a tab on a large folder.
    const QString big = tmp.path() + "/big";
    Fill(big, entries);
    std::printf("raw_list_big_entries: %d\n", entries);
    std::printf("raw_list_big_ms: %.2f\n", BestOf(3, [&] { RawLoop(QFile::encodeName(big).constData()); }));
    WriteFolderList(base + QLatin1String(DirListFileName), {folders[0], big});
    TMainForm form(base, {});
    form.show();
    WaitUntil([&] { return form.m_bCreate && !form.ShellListViewEx->IsBusy(); });
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        form.ActivateTab(0);
        WaitUntil([&] { return !form.ShellListViewEx->IsBusy(); });
        QElapsedTimer t;
        t.start();
        form.ActivateTab(1);
        WaitUntil([&] { return form.ShellListViewEx->FileList()->Count() > 0; });
        best = std::min(best, t.nsecsElapsed() / 1e6);
        WaitUntil([&] { return !form.ShellListViewEx->IsBusy(); });
    }
    std::printf("switch_to_big_tab_first_rows_ms: %.2f\n", best);
    form.hide();
    return 0;
}
