// Find bar benchmark: typing in the condition box over a folder of many
// entries (1,000,000 by default), from a changed condition until the file
// list's rows are updated (row filter applied, the view's model reset),
// next to a plain loop matching the same names in the same run.
//
//   bench_filter [count] [existing-folder]
//
// Output ("name: value", count as suffix):
//   filter_keystroke_ms     median over a sequence of keystrokes that narrow
//                           and widen the condition, in show-only and hide mode
//   filter_keystroke_max_ms the slowest of them
//   filter_first_keystroke_ms  the first condition after the listing (the
//                           display names are gathered once per listing)
//   filter_keystroke_with_paint_ms  the same in show-only mode until the
//                           view has repainted its visible rows (its layout
//                           of the rows included)
//   highlight_keystroke_ms  median over the same keystrokes in highlight mode
//                           (no rows change; the view is only repainted)
//   plain_loop_ms           one pass of WildMatchList's matcher over the same
//                           names (already in memory), median over the same
//                           conditions
//   wildmatch_ms_100000     WildMatchList(condition, name) for 100,000 names,
//                           the condition compiled for every call
//   listing_ms              the synchronous listing of the folder (context)

#include "BenchCommon.h"
#include "filter/FindBar.h"
#include "shell/ShellFileItem.h"
#include "shell/ShellFileList.h"
#include "shell/ui/ShellListViewEx.h"
#include "util/PathText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const kWords[] = {"report", "photo", "notes", "backup", "draft", "music", "video", "data"};
const char *const kExts[] = {".txt", ".jpg", ".log", ".cpp", ".md", ".png", ".tar.gz", ""};

bool MakeFolder(const QByteArray &dir, int count)
{
    ::mkdir(dir.constData(), 0755);
    char name[128];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "%s/%s_%07d%s", dir.constData(), kWords[(i * 7) % 8], i, kExts[(i * 3) % 8]);
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        ::close(fd);
    }
    return true;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir temp(QStringLiteral("/dev/shm/brellin-bench-filter-XXXXXX"));
    QByteArray dir;
    if (argc > 2) {
        dir = argv[2];
    } else {
        dir = EncodeFileName(temp.path()) + "/files";
        if (!MakeFolder(dir, count)) {
            std::fprintf(stderr, "cannot make the folder\n");
            return 1;
        }
    }
    const QString suffix = QStringLiteral("_%1").arg(count);

    TShellListViewEx view;
    view.SetViewStyle(vsReport);
    view.resize(1000, 700);
    view.show();
    TFindBar bar(&view,
                 EncodeFileName(temp.path()).isEmpty() ? QString() : temp.path() + QStringLiteral("/search.ini"));
    PItemIDList id = PathToItemID(DecodeFileName(dir));
    QElapsedTimer t;
    t.start();
    const int listed = view.FileList()->NavigateNow(id);
    const double listingMs = t.nsecsElapsed() / 1e6;
    FreeItemID(id);
    app.processEvents();

    // The names as the list shows them, for the plain loop.
    std::vector<QString> names;
    names.reserve(size_t(listed));
    for (int r = 0; r < listed; ++r) names.push_back(view.FileList()->FileItem(r)->Caption());

    const char *const keystrokes[] = {"r",        "re",        "rep",      "repo",    "repor",  "report", "report_",
                                      "report_1", "report_12", "report_1", "report_", "report", "repo",   "re",
                                      "r",        "",          "*",        "*.",      "*.t",    "*.tx",   "*.txt",
                                      "*.tx",     "*.t",       "*.",       "*",       "5",      "55",     "555",
                                      "55",       "5",         "p",        "ph",      "pho",    "ph",     "p"};
    bar.SetShown(true);
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    std::vector<double> keystroke, highlight, plain;
    double first = -1;
    for (TFindMode mode : {TFindMode::fmDisp, TFindMode::fmUnDisp}) {
        bar.SetCondition(QString());
        bar.SetMode(mode);
        for (const char *text : keystrokes) {
            t.restart();
            bar.cmbFind->setEditText(QString::fromLatin1(text)); // as typing does: the row filter runs
            const double ms = t.nsecsElapsed() / 1e6;
            if (verbose)
                std::fprintf(stderr, "%s '%s' %.2f ms, %d rows\n", mode == TFindMode::fmDisp ? "show" : "hide", text,
                             ms, view.FileList()->Count());
            if (first < 0 && text[0]) first = ms;
            else if (text[0]) keystroke.push_back(ms);
        }
    }
    // The same in show-only mode with the view's repaint (its layout of
    // the new rows included) before the clock stops.
    std::vector<double> painted;
    bar.SetCondition(QString());
    bar.SetMode(TFindMode::fmDisp);
    app.processEvents();
    for (const char *text : keystrokes) {
        t.restart();
        bar.cmbFind->setEditText(QString::fromLatin1(text));
        view.ItemView()->viewport()->repaint();
        painted.push_back(t.nsecsElapsed() / 1e6);
    }
    bar.SetCondition(QString());
    bar.SetMode(TFindMode::fmHighLight);
    for (const char *text : keystrokes) {
        t.restart();
        bar.cmbFind->setEditText(QString::fromLatin1(text));
        app.processEvents(); // the repaint of the visible rows
        highlight.push_back(t.nsecsElapsed() / 1e6);
    }
    // The plain loop: the same conditions over the same names.
    size_t sink = 0;
    for (const char *text : keystrokes) {
        if (!text[0]) continue;
        const TWildMatchList matcher(QString::fromLatin1(text));
        t.restart();
        for (const QString &name : names) sink += matcher.Match(name);
        plain.push_back(t.nsecsElapsed() / 1e6);
    }
    // WildMatchList as a function, 100,000 names.
    const size_t n100k = std::min<size_t>(names.size(), 100000);
    t.restart();
    for (size_t i = 0; i < n100k; ++i) sink += WildMatchList(QStringLiteral("*.txt;report"), names[i]);
    const double wild100k = t.nsecsElapsed() / 1e6;

    std::printf("rows%s: %d\n", qPrintable(suffix), listed);
    std::printf("listing_ms%s: %.1f\n", qPrintable(suffix), listingMs);
    std::printf("filter_first_keystroke_ms%s: %.2f\n", qPrintable(suffix), first);
    std::printf("filter_keystroke_ms%s: %.2f\n", qPrintable(suffix), Median(keystroke));
    std::printf("filter_keystroke_max_ms%s: %.2f\n", qPrintable(suffix),
                keystroke.empty() ? 0 : *std::max_element(keystroke.begin(), keystroke.end()));
    std::printf("filter_keystroke_with_paint_ms%s: %.2f\n", qPrintable(suffix), Median(painted));
    std::printf("highlight_keystroke_ms%s: %.2f\n", qPrintable(suffix), Median(highlight));
    std::printf("plain_loop_ms%s: %.2f\n", qPrintable(suffix), Median(plain));
    std::printf("wildmatch_ms_100000: %.2f\n", wild100k);
    std::fprintf(stderr, "(%zu)\n", sink);
    return 0;
}
