/*
 * Tests TShellFileList, the model behind a file list view, through a fake owner that records what
 * the model asks of the view. Each test builds folders under the private home root and lists them.
 * NavigateNow and RefillNow list on the calling thread; Navigate and Refill list on a worker and
 * post the result. The checks cover sort order, selection and focus across re-sorts and refills,
 * filters, columns, watchers, and folders that vanish, are unreadable or hold odd entries. The
 * fake view calls IsConsistent at every list change and repaint. Enumeration and disk-space probes
 * slow or block the background work so that tests can act in the middle of it.
 */
#include "shell/ShellFileList.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"
#include "shell/ListGuard.h"
#include "shell/ShFilesWatcher.h"
#include "shell/ShellNamespace.h"
#include "util/PathText.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A view with rows, focus, selection and columns, as the list view keeps
// them, that counts what the model tells it.
class TFakeView : public TShellFileListOwner
{
public:
    // Set by each test after it constructs the list; while it is null, no consistency checks run.
    const TShellFileList *model = nullptr; // checked after every step
    bool ready = true;
    bool includeHidden = true;
    // The virtual desktop items to show; the default holds the bit bucket and the network, and the
    // desktop test empties it.
    TShVirtuaItems virtua{itBitBucket, itNetWork};
    bool dragging = false;
    int rows = 0;
    // -1 means no focused row.
    int focused = -1;
    // One flag per row, resized along with the row count; new rows start unselected.
    QList<bool> selected;
    // Nesting depth of BeginUpdate/EndUpdate; tests expect it back at zero after every model step.
    int updateDepth = 0;
    // Counts closed outermost update brackets, which the resort test uses as one selection change
    // per re-sort.
    int selChanges = 0;
    int repaints = 0;
    int listChanges = 0;
    int gone = 0;
    // The layout last passed to RebuildColumns. Tests overwrite order and widths to stand for a
    // user who reorders or resizes columns.
    QList<TListColumn> columns;
    QList<int> order;
    QList<int> widths;
    int viewWidth = 600;
    std::function<void(TShellFileItem *, bool &)> filter;

    bool WindowReady() const override { return ready; }
    bool IncludeHidden() const override { return includeHidden; }
    TShVirtuaItems ShVirtuaItems() const override { return virtua; }
    bool DragInProgress() const override { return dragging; }
    // Shrinking the row count drops a focus past the end to -1 instead of leaving it on a row that
    // no longer exists.
    void SetRowCount(int count) override
    {
        rows = count;
        selected.resize(count);
        if (focused >= count) focused = -1;
    }
    int appends = 0;
    // Rows may only be added at the end of the current rows, so an append that starts anywhere
    // else fails the test.
    void RowsAppended(int first, int count) override
    {
        EXPECT_EQ(first, rows);
        EXPECT_GT(count, 0);
        ++appends;
        rows = first + count;
        selected.resize(rows);
    }
    int FocusedRow() const override { return focused; }
    void SetFocusedRow(int row) override { focused = row; }
    bool IsRowSelected(int row) const override { return row >= 0 && row < selected.size() && selected[row]; }
    // Fails the test on a row outside the current row count.
    void SetRowSelected(int row, bool on) override
    {
        ASSERT_TRUE(row >= 0 && row < selected.size()) << row;
        selected[row] = on;
    }
    void SetAllRowsSelected(bool on) override { selected.fill(on); }
    void BeginUpdate() override { ++updateDepth; }
    // Clamps at zero, so an unmatched EndUpdate cannot drive the depth negative; each close that
    // reaches zero counts as one selection change.
    void EndUpdate() override
    {
        if (--updateDepth <= 0) {
            updateDepth = 0;
            ++selChanges;
        }
    }
    void Repaint() override
    {
        ++repaints;
        if (model) {
            EXPECT_TRUE(model->IsConsistent());
        }
    }
    int ColumnCount() const override { return int(columns.size()); }
    QList<int> ColumnOrder() const override { return order; }
    // Columns beyond the known widths report zero.
    int ColumnWidth(int column) const override { return column < widths.size() ? widths[column] : 0; }
    int ViewWidth() const override { return viewWidth; }
    // The widths reset to the captioned defaults, so a later save reads what the model asked for
    // unless the test has changed them.
    void RebuildColumns(const QList<TListColumn> &c, const QList<int> &o) override
    {
        columns = c;
        order = o;
        widths.clear();
        for (const TListColumn &col : c) widths.append(col.Width);
    }
    // Without a test filter, accept keeps the value the model passed in.
    void ShFilter(TShellFileItem *item, bool &accept) override
    {
        if (filter) filter(item, accept);
    }
    // Every list change and repaint ends a step of the model: it must hold
    // together then.
    void ShListChange() override
    {
        ++listChanges;
        if (model) {
            EXPECT_TRUE(model->IsConsistent());
        }
    }
    void ShFolderGone() override { ++gone; }

    int SelectedCount() const { return int(selected.count(true)); }
};

// Creates or truncates the file. A nonzero size is set with ftruncate, without writing data. A
// nonzero mtime sets both the access and modification times; 0 leaves the times as they are, so
// the epoch case uses SetTime.
void WriteFile(const QByteArray &path, qint64 size = 0, time_t mtime = 0)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    if (size) {
        ASSERT_EQ(::ftruncate(fd, size), 0);
    }
    if (mtime) {
        timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::futimens(fd, times);
    }
    ::close(fd);
}

// Sets both times without following a symlink; used for folders and for time 0, which WriteFile
// cannot set.
void SetTime(const QByteArray &path, time_t mtime)
{
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

class ShellFileListTest : public PrivateHomeTest
{
protected:
    QByteArray Dir(const QByteArray &relative)
    {
        const QByteArray path = FRoot + '/' + relative;
        EXPECT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData();
        return path;
    }
    // The caller owns the returned list; the tests wrap it in a TListGuard.
    static PItemIDList IdOf(const QByteArray &path) { return PathToItemID(DecodeFileName(path)); }

    // Raw element names in row order, which makes order checks independent of caption decoding.
    static QList<QByteArray> Names(const TShellFileList &list)
    {
        QList<QByteArray> out;
        for (int i = 0; i < list.Count(); ++i) out.append(ElementName(list.FileItem(i)->PartItemID()));
        return out;
    }
};

// The order the folder's CompareIDs gives, with the column choice, the old
// rule's date bias and the direction.
int ReferenceCompare(const TShellFileList &list, TShellFileItem *a, TShellFileItem *b, THeaderCaption column)
{
    // The direction is 1 or -1 and multiplies the folder's answer.
    const int dir = list.SortDirection(column);
    // The old rule applies only when it is switched on and the folder is not My Computer.
    const bool newRule = !list.OldSort() || list.FolderType() == itMyComputer;
    // Under the old rule on the last-write column, a folder compares after a file with a magnitude
    // of 20, which is then multiplied by the direction; descending therefore puts folders first.
    if (!newRule && column == hcLastWrite && a->IsFolder() != b->IsFolder()) return (a->IsFolder() ? 20 : -20) * dir;
    bool ok = false;
    // The new rule sorts the attribute column by CompareIDs column 6. The result is read as a
    // signed 16-bit value from its low bits, so 0xFFFF means -1. A failed call counts as equal and
    // so fails the strict ASSERT_LT below.
    const int r = list.ShellFolder()->CompareIDs(newRule && column == hcAttr ? 6 : int(column), a->PartItemID(),
                                                 b->PartItemID(), &ok);
    return (ok ? int(qint16(quint16(r))) : 0) * dir;
}

} // namespace

// The keys made once per item must give exactly the folder's order, in
// every column, both directions and both rules, including names that are
// not ASCII or not UTF-8, case and leading-zero twins, equal sizes and
// times, folders and links.
TEST_F(ShellFileListTest, SortAgreesWithTheFolderOrderInEveryColumn)
{
    // The table holds pairs that differ only in case, leading zeros, Unicode composition (cafe
    // plus a combining accent against café), or full-width letters, as well as invalid UTF-8, a
    // newline, a hidden name, and ties in size and time.
    const QByteArray dir = Dir("mix");
    struct
    {
        const char *name;
        qint64 size;
        time_t time;
    } files[] = {{"file2.txt", 10, 1000},
                 {"file10.txt", 10, 1000},
                 {"File2.TXT", 5, 2000},
                 {"file007.txt", 7, 3000},
                 {"file7.txt", 7, 3000},
                 {"写真_1.jpg", 300, 500},
                 {"写真_10.jpg", 2, 400},
                 {"Ärger.pdf", 0, 100},
                 {"ärger.pdf", 4096, 100},
                 {"bad\xff\xfe.bin", 1, 50},
                 {"no_extension", 1025, 60},
                 {".hidden", 3, 70},
                 {"two\nlines.c", 9, 80},
                 {"Makefile", 8, 90},
                 {"a", 1, 1},
                 {"A", 1, 1},
                 {"b.tar.gz", 1024, 2},
                 {"ñandú.txt", 3, 5},
                 {"Nandus.txt", 3, 5},
                 {"cafe\xcc\x81.txt", 2, 6},
                 {"café.txt", 2, 6},
                 {"ｚ.txt", 1, 7}};
    for (const auto &f : files) WriteFile(dir + '/' + f.name, f.size, f.time);
    // Three folders sharing one time make a tie that the last-write column has to break.
    for (const char *sub : {"Folder10", "folder9", "ディレクトリ"}) {
        ASSERT_EQ(::mkdir(dir + '/' + sub, 0755), 0);
        SetTime(dir + '/' + sub, 1500);
    }
    // One link to a folder and one dangling link; chmod makes "a" read-only so that the attribute
    // column has more than one value.
    ASSERT_EQ(::symlink("Folder10", dir + "/link-to-folder"), 0);
    ASSERT_EQ(::symlink("nowhere", dir + "/dangling"), 0);
    ::chmod(dir + "/a", 0444);

    TListGuard id(IdOf(dir));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    // The files plus three folders and two links give size+5 rows.
    ASSERT_EQ(list.NavigateNow(id.p), int(std::size(files)) + 5);
    // Covers two rules, every column and both directions. ASSERT_LT needs every adjacent pair
    // strictly ordered, so the folder's comparison must break every tie among these entries.
    for (bool oldSort : {false, true}) {
        list.SetOldSort(oldSort);
        for (int c = 0; c < kHeaderCaptionCount; ++c) {
            const auto column = THeaderCaption(c);
            for (int direction : {1, -1}) {
                list.SetSortDirection(column, direction);
                list.Sort(column);
                EXPECT_EQ(list.SortType(), column);
                // The re-sort of the rows, then the sort of a refill (records
                // made while listing).
                for (int pass = 0; pass < 2; ++pass) {
                    if (pass == 1) {
                        // The second pass relists the folder, so sort keys built while listing
                        // must agree with the keys built by the re-sort.
                        ASSERT_EQ(list.RefillNow(), int(std::size(files)) + 5);
                    }
                    for (int i = 0; i + 1 < list.Count(); ++i) {
                        TShellFileItem *a = list.FileItem(i), *b = list.FileItem(i + 1);
                        ASSERT_LT(ReferenceCompare(list, a, b, column), 0)
                            << "column " << c << " dir " << direction << " old " << oldSort << " pass " << pass << ": "
                            << a->Caption().toStdString() << " before " << b->Caption().toStdString();
                        // Each item's cached index must follow its row after every sort.
                        ASSERT_EQ(a->Index(), i);
                    }
                }
            }
        }
    }
    // Accented names beside their base letter, not after every ASCII name.
    list.SetOldSort(false);
    list.SetSortDirection(hcName, 1);
    list.Sort(hcName);
    // These compare accented, n-tilde and full-width names against their ASCII neighbours, and
    // full-width against CJK.
    const QList<QByteArray> names = Names(list);
    EXPECT_LT(names.indexOf("Ärger.pdf"), names.indexOf("b.tar.gz"));
    EXPECT_LT(names.indexOf("ñandú.txt"), names.indexOf("Nandus.txt"));
    EXPECT_LT(names.indexOf("ñandú.txt"), names.indexOf("no_extension"));
    EXPECT_LT(names.indexOf("ｚ.txt"), names.indexOf("写真_1.jpg"));
}

TEST_F(ShellFileListTest, OldSortPutsFoldersAfterFilesByDateAscending)
{
    const QByteArray dir = Dir("dates");
    // The files get times 1000 and 3000 and the folder 2000, so the old rule's folders-last
    // placement cannot come from the date.
    WriteFile(dir + "/new.txt", 1, 3000);
    WriteFile(dir + "/old.txt", 1, 1000);
    ASSERT_EQ(::mkdir(dir + "/mid", 0755), 0);
    SetTime(dir + "/mid", 2000);
    TListGuard id(IdOf(dir));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    list.NavigateNow(id.p);

    list.Sort(hcLastWrite); // new rule: folders first in both directions
    EXPECT_EQ(Names(list), (QList<QByteArray>{"mid", "old.txt", "new.txt"}));
    list.SetOldSort(true);
    list.Sort(hcLastWrite);
    EXPECT_EQ(Names(list), (QList<QByteArray>{"old.txt", "new.txt", "mid"}));
    list.SetSortDirection(hcLastWrite, -1);
    // Descending reverses the whole old-rule order, putting the folder first.
    list.Sort(hcLastWrite);
    EXPECT_EQ(Names(list), (QList<QByteArray>{"mid", "new.txt", "old.txt"}));
}

TEST_F(ShellFileListTest, ResortKeepsSelectionThroughTheSmallerSetAndFocus)
{
    const QByteArray dir = Dir("sel");
    // Sizes fall from 100 to 30 as the name number rises, so a size sort is the reverse of the
    // name sort.
    for (int i = 0; i < 8; ++i) WriteFile(dir + "/f" + QByteArray::number(i), 100 - i * 10);
    TListGuard id(IdOf(dir));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    ASSERT_EQ(list.NavigateNow(id.p), 8);

    // Two passes: every row selected except f2, then f2 alone selected.
    for (int keep : {1, 7}) { // all but one selected; then one selected
        list.SetSortDirection(hcName, 1);
        list.Sort(hcName);
        view.SetAllRowsSelected(keep == 1);
        view.selected[2] = keep != 1; // "f2" is the odd one out
        view.focused = 5;             // "f5"
        const int selChanges = view.selChanges;
        // f2 sits at row 2 of 8 by name, and the reversal moves it to row 7-2 = 5.
        list.Sort(hcSize); // sizes fall with the name: the order reverses
        EXPECT_EQ(Names(list).first(), "f7");
        const int row = int(Names(list).indexOf("f2"));
        EXPECT_EQ(row, 5);
        EXPECT_EQ(view.selected[row], keep != 1);
        EXPECT_EQ(view.SelectedCount(), keep == 1 ? 7 : 1);
        EXPECT_EQ(ElementName(list.FileItem(view.focused)->PartItemID()), "f5");
        // A re-sort runs inside one update bracket, so the view sees exactly one selection change.
        EXPECT_EQ(view.selChanges, selChanges + 1);
        EXPECT_EQ(view.updateDepth, 0);
    }

    // The selection as item ID lists, in row order, under the folder.
    view.SetAllRowsSelected(false);
    view.selected[1] = view.selected[4] = true;
    // Returns the selected rows' items under the list's root, in row order.
    TShellIDList *sel = list.SelectedIDList();
    ASSERT_EQ(sel->Count(), 2);
    EXPECT_TRUE(ItemIDsEqualBytes(sel->ParentID(), list.RootItemID()));
    EXPECT_TRUE(ItemIDsEqualBytes(sel->ItemID(0), list.FileItem(1)->PartItemID()));
    EXPECT_EQ(sel->Path(1), DecodeFileName(dir + '/' + ElementName(list.FileItem(4)->PartItemID())));

    // Removing them frees the items and tells the view.
    const int changes = view.listChanges;
    // Removes the two selected rows, leaving 6, and reports them to the view as one list change.
    list.RemoveSelected();
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(view.rows, 6);
    EXPECT_EQ(view.SelectedCount(), 0);
    EXPECT_EQ(view.listChanges, changes + 1);
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.FileItem(i)->Index(), i);
}

TEST_F(ShellFileListTest, EmptyAndSingleFoldersAndFocusAfterRefill)
{
    const QByteArray empty = Dir("empty"), one = Dir("one"), many = Dir("many");
    WriteFile(one + "/only");
    for (int i = 0; i < 6; ++i) WriteFile(many + "/m" + QByteArray::number(i));
    TListGuard emptyId(IdOf(empty)), oneId(IdOf(one)), manyId(IdOf(many));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;

    // An empty folder leaves focus off, while a folder with one item focuses its only row.
    EXPECT_EQ(list.NavigateNow(emptyId.p), 0);
    EXPECT_EQ(view.focused, -1); // focus stays off
    EXPECT_EQ(list.NavigateNow(oneId.p), 1);
    EXPECT_EQ(view.focused, 0);

    EXPECT_EQ(list.NavigateNow(manyId.p), 6);
    // Focus set by the user survives a refill while its row still exists.
    view.focused = 3;
    EXPECT_EQ(list.RefillNow(), 6);
    EXPECT_EQ(view.focused, 3); // the row still exists
    ::unlink(many + "/m4");
    ::unlink(many + "/m5");
    ::unlink(many + "/m3");
    // Deleting m3 to m5 leaves m0 to m2, so the old focus of 3 now lies past the end.
    EXPECT_EQ(list.RefillNow(), 3);
    EXPECT_EQ(view.focused, 2); // the list became shorter: the last row
    EXPECT_EQ(view.updateDepth, 0);
}

TEST_F(ShellFileListTest, FilterEventHiddenFilesAndTotalSize)
{
    const QByteArray dir = Dir("filter");
    WriteFile(dir + "/keep1.txt", 1000);
    WriteFile(dir + "/keep2.txt", 2500);
    WriteFile(dir + "/drop.log", 7);
    WriteFile(dir + "/.dot", 11);
    ASSERT_EQ(::mkdir(dir + "/sub", 0755), 0);
    TListGuard id(IdOf(dir));
    TFakeView view;
    // The filter drops every .log entry; the view calls it once per listed item.
    view.filter = [](TShellFileItem *item, bool &accept) { accept = !item->Caption().endsWith(u".log"); };
    TShellFileList list(&view);
    view.model = &list;

    // A new list shows no rows before its first navigation.
    EXPECT_EQ(Names(list), QList<QByteArray>{});
    list.NavigateNow(id.p);
    // Folders come first, then names in order; ".dot" is listed while hidden files are included.
    EXPECT_EQ(Names(list), (QList<QByteArray>{"sub", ".dot", "keep1.txt", "keep2.txt"}));
    EXPECT_EQ(list.GetTotalSize(), 1000 + 2500 + 11); // folders have no size
    view.includeHidden = false;
    // Hidden files are dropped on the refill after IncludeHidden turns false, so the total falls
    // by the 11 bytes of ".dot".
    list.RefillNow();
    EXPECT_EQ(Names(list), (QList<QByteArray>{"sub", "keep1.txt", "keep2.txt"}));
    EXPECT_EQ(list.GetTotalSize(), 3500);
    EXPECT_GT(list.DiskSize(), 0);
    EXPECT_GE(list.DiskSize(), list.DiskFree());

    // The computer view is virtual, so it has no path, no total size and no free space.
    TListGuard computer(MakeVirtualItemID(vfComputer));
    list.NavigateNow(computer.p);
    EXPECT_GT(list.Count(), 0); // the volumes stay
    EXPECT_EQ(list.GetTotalSize(), 0);
    EXPECT_EQ(list.DiskFree(), 0);
    EXPECT_EQ(list.Path(), QString());
}

TEST_F(ShellFileListTest, DesktopShowsTrashAndNetworkOnlyWhenAsked)
{
    WriteFile(FRoot + "/Desktop/note.txt");
    // A two-byte list is the empty list, which stands for the desktop.
    TListGuard desktop(AllocItemID(2));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    auto kinds = [&] {
        QList<int> out;
        for (int i = 0; i < list.Count(); ++i) out.append(list.FileItem(i)->ItemIDType());
        return out;
    };
    list.NavigateNow(desktop.p);
    EXPECT_EQ(list.Level(), 0);
    // The desktop's path is the Desktop folder in the home root, and its items sit one level down.
    EXPECT_EQ(list.Path(), DecodeFileName(FRoot + "/Desktop"));
    EXPECT_TRUE(kinds().contains(itBitBucket));
    EXPECT_TRUE(kinds().contains(itNetWork));
    EXPECT_TRUE(kinds().contains(itMyComputer));
    EXPECT_TRUE(Names(list).contains("note.txt"));
    EXPECT_EQ(list.FileItem(0)->Level(), 1);

    view.virtua = {};
    // With no virtual items requested, the refill drops the trash and network entries but keeps
    // the computer.
    list.RefillNow();
    EXPECT_FALSE(kinds().contains(itBitBucket));
    EXPECT_FALSE(kinds().contains(itNetWork));
    EXPECT_TRUE(kinds().contains(itMyComputer));
    EXPECT_EQ(list.Count(), 3); // home, computer, note.txt
}

TEST_F(ShellFileListTest, AttributeSortDoesNothingWithoutAPath)
{
    TListGuard computer(MakeVirtualItemID(vfComputer));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    list.NavigateNow(computer.p);
    ASSERT_EQ(list.FolderType(), itMyComputer);
    QList<QByteArray> before = Names(list);
    list.SetSortDirection(hcAttr, -1);
    // Without a path the attribute sort is ignored: the sort type stays on the name column and the
    // rows keep their order.
    list.Sort(hcAttr);
    EXPECT_EQ(list.SortType(), hcName);
    EXPECT_EQ(Names(list), before);
    // One column, captioned 名前, half the view wide.
    ASSERT_EQ(view.columns.size(), 1);
    EXPECT_EQ(view.columns[0].Caption, QStringLiteral("名前"));
    EXPECT_EQ(view.columns[0].Width, view.viewWidth / 2);
}

TEST_F(ShellFileListTest, ColumnLayoutIsKeptAcrossFolders)
{
    const QByteArray dir = Dir("cols");
    TListGuard id(IdOf(dir)), computer(MakeVirtualItemID(vfComputer));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    // With no layout saved yet, the five columns come in their default order, with the size column
    // right-aligned.
    list.NavigateNow(id.p); // never saved: five columns in their order
    ASSERT_EQ(view.columns.size(), 5);
    EXPECT_TRUE(view.columns[hcSize].RightAligned);
    EXPECT_EQ(view.columns[hcType].Caption, QStringLiteral("ファイルの種類"));

    // These stand for a user who reorders and resizes columns; the model saves them as it leaves
    // the folder.
    view.order = {0, 3, 1, 2, 4};
    view.widths = {200, 80, 120, 140, 60};
    list.NavigateNow(computer.p);
    ASSERT_EQ(view.columns.size(), 1);
    // Returning to a folder with five columns restores the order and widths saved on leaving.
    list.NavigateNow(id.p); // back to five columns in the saved layout
    EXPECT_EQ(list.ColumnOrder(), (QList<int>{0, 3, 1, 2, 4}));
    EXPECT_EQ(view.order, (QList<int>{0, 3, 1, 2, 4}));
    EXPECT_EQ(view.widths, (QList<int>{200, 80, 120, 140, 60}));

    // Column 1 is narrowed to 50 before leaving; the save keeps the earlier 80 for it.
    view.widths = {200, 50, 120, 140, 60};
    list.NavigateNow(computer.p); // a saved width brings a 50-pixel column back
    EXPECT_EQ(list.ColumnWidth(), (QList<int>{200, 80, 120, 140, 60}));
}

TEST_F(ShellFileListTest, AsyncRefillIsBusyAndANewerNavigationWins)
{
    const QByteArray slow = Dir("slow"), quick = Dir("quick");
    // 300 entries, each slowed by the probe, keep the first listing busy long enough to be
    // overtaken.
    for (int i = 0; i < 300; ++i) WriteFile(slow + "/s" + QByteArray::number(i));
    WriteFile(quick + "/q1");
    WriteFile(quick + "/q2");
    TListGuard slowId(IdOf(slow)), quickId(IdOf(quick));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    QList<bool> busy;
    QObject::connect(&list, &TShellFileList::busyChanged, [&busy](bool on) { busy.append(on); });
    std::atomic<int> probed{0};
    // The probe runs on the enumeration worker, hence the atomic counter.
    list.SetEnumerationProbe([&probed] {
        ++probed;
        QThread::msleep(2);
    });

    // Navigate returns at once; the list is busy and has no rows yet.
    list.Navigate(slowId.p);
    EXPECT_TRUE(list.IsBusy());
    EXPECT_EQ(list.Count(), 0);
    // Waits until at least five entries are read, so the slow listing is under way when the next
    // navigation comes.
    ASSERT_TRUE(WaitUntil([&] { return probed.load() >= 5; }));
    list.Navigate(quickId.p); // cancels the slow one
    ASSERT_TRUE(WaitUntil([&] { return !list.IsBusy(); }));
    RunEventsFor(100);
    EXPECT_EQ(Names(list), (QList<QByteArray>{"q1", "q2"}));
    EXPECT_EQ(view.listChanges, 1); // the slow result never arrived
    EXPECT_LT(probed.load(), 250);  // the slow enumeration stopped early
    // The busy signal goes on once and off once across both navigations, with no drop in between.
    EXPECT_EQ(busy, (QList<bool>{true, false}));

    // A refill of the same folder keeps the rows until the new ones come.
    list.SetEnumerationProbe({});
    WriteFile(quick + "/q3");
    // A refill of the same folder keeps the current 2 rows until the new listing replaces them.
    list.Refill();
    EXPECT_EQ(list.Count(), 2);
    ASSERT_TRUE(WaitUntil([&] { return !list.IsBusy(); }));
    EXPECT_EQ(list.Count(), 3);

    // A refill that does not come back can be dropped.
    std::atomic_bool release{false};
    // This probe blocks the worker until released, so the refill cannot finish by itself.
    list.SetEnumerationProbe([&release] {
        while (!release.load()) QThread::msleep(2);
    });
    list.Refill();
    EXPECT_TRUE(list.IsBusy());
    list.CancelRefill();
    EXPECT_FALSE(list.IsBusy());
    // Once released, the cancelled worker finishes; its result must be dropped, so rows and list
    // changes stay the same.
    release = true;
    RunEventsFor(100);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(view.listChanges, 2);

    // Deleting the model while a refill runs is safe.
    auto *doomed = new TShellFileList(nullptr);
    doomed->SetEnumerationProbe([] { QThread::msleep(1); });
    doomed->Navigate(slowId.p);
    delete doomed;
    RunEventsFor(50);
}

// Waiting a little for a listing takes its rows at once, and its posted
// result then changes nothing; a listing that is late or has shown rows early
// arrives the usual way.
TEST_F(ShellFileListTest, WaitForRefillTakesAQuickListingAtOnce)
{
    const QByteArray folder = Dir("folder");
    for (int i = 0; i < 50; ++i) WriteFile(folder + "/f" + QByteArray::number(i));
    TListGuard id(IdOf(folder));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    QList<bool> busy;
    QObject::connect(&list, &TShellFileList::busyChanged, [&busy](bool on) { busy.append(on); });

    // With no listing under way, the wait reports false.
    EXPECT_FALSE(list.WaitForRefill(100)); // nothing under way
    list.Navigate(id.p);
    // True means the listing finished within the wait and its rows were taken on the spot.
    ASSERT_TRUE(list.WaitForRefill(20000));
    EXPECT_FALSE(list.IsBusy());
    EXPECT_EQ(list.Count(), 50);
    EXPECT_EQ(view.rows, 50);
    EXPECT_EQ(view.listChanges, 1);
    // The result posted by the worker arrives after the wait, and it adds no rows and no list
    // change.
    RunEventsFor(100);
    EXPECT_EQ(list.Count(), 50);
    EXPECT_EQ(view.listChanges, 1);
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_TRUE(list.IsConsistent());

    // Late: the wait gives up and the rows come through the queue.
    std::atomic_bool release{false};
    list.SetEnumerationProbe([&release] {
        while (!release.load()) QThread::msleep(1);
    });
    WriteFile(folder + "/late");
    list.Refill();
    // The blocked listing outlasts a 20 ms wait, so the rows arrive through the event queue once
    // released.
    EXPECT_FALSE(list.WaitForRefill(20));
    EXPECT_TRUE(list.IsBusy());
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !list.IsBusy(); }));
    EXPECT_EQ(list.Count(), 51);

    // Rows shown early: the wait does not take over the rest.
    std::atomic<int> probed{0};
    release = false;
    // The first 20 entries take 8 ms each so that rows show early; after that the probe blocks
    // until released.
    list.SetEnumerationProbe([&] {
        if (++probed > 20) {
            while (!release.load()) QThread::msleep(1);
        } else {
            QThread::msleep(8);
        }
    });
    list.Navigate(id.p);
    ASSERT_TRUE(WaitUntil([&] { return list.Count() > 0; }));
    release = true;
    // Rows already shown through early appends make the wait decline even though the listing is
    // free to finish.
    EXPECT_FALSE(list.WaitForRefill(20000));
    ASSERT_TRUE(WaitUntil([&] { return !list.IsBusy(); }));
    EXPECT_EQ(list.Count(), 51); // nothing lost, nothing twice
    EXPECT_TRUE(list.IsConsistent());
}

// A slow folder shows the rows found so far while it is listed and appends
// the rest; the finished list is in order with the selection and the focus
// the user gave meanwhile. A navigation away or a cancel mid-listing leaves
// no late rows behind.
TEST_F(ShellFileListTest, SlowFolderShowsRowsEarly)
{
    const QByteArray slow = Dir("slow"), other = Dir("other");
    // 37 and 80 share no factor, so i*37 % 80 runs through 0 to 79 once each: every name is
    // created once, out of order.
    for (int i = 0; i < 80; ++i) WriteFile(slow + "/f" + QByteArray::number(i * 37 % 80));
    ASSERT_EQ(::mkdir(slow + "/sub", 0755), 0);
    WriteFile(other + "/o1");
    TListGuard slowId(IdOf(slow)), otherId(IdOf(other));
    TFakeView refView;
    // A synchronous listing of the same folder gives the order that the incremental listing must
    // end with.
    TShellFileList reference(&refView);
    reference.NavigateNow(slowId.p);
    const QList<QByteArray> sorted = Names(reference);
    ASSERT_EQ(sorted.size(), 81);

    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    // Each entry takes a while; after 40 the listing waits for the test.
    std::atomic<int> probed{0};
    std::atomic_bool release{false};
    // Each of the first 40 entries takes 4 ms; after that the listing waits for release.
    list.SetEnumerationProbe([&] {
        if (++probed > 40) {
            while (!release.load()) QThread::msleep(2);
        } else {
            QThread::msleep(4);
        }
    });
    // Resets the probe state, starts the slow navigation and waits for the first rows to appear.
    auto startSlow = [&] {
        probed = 0;
        release = false;
        list.Navigate(slowId.p);
        return WaitUntil([&] { return list.Count() > 0; });
    };
    // Checks that names appear in sorted order by searching each one at or after the previous
    // match.
    auto isOrderedSubset = [&sorted](const QList<QByteArray> &names) {
        qsizetype at = 0;
        for (const QByteArray &name : names) {
            at = sorted.indexOf(name, at);
            if (at < 0) return false;
            ++at;
        }
        return true;
    };

    // The user selects and focuses rows while the rest comes in.
    ASSERT_TRUE(startSlow());
    EXPECT_TRUE(list.IsBusy());
    // The blocked probe stops the listing before more than 40 entries.
    EXPECT_LE(list.Count(), 40);
    EXPECT_EQ(view.rows, list.Count());
    EXPECT_EQ(view.focused, 0);
    const QByteArray picked = ElementName(list.FileItem(0)->PartItemID());
    const QByteArray focusedName = ElementName(list.FileItem(list.Count() - 1)->PartItemID());
    // The user selects the first row and focuses the last row shown so far.
    view.selected[0] = true;
    view.focused = list.Count() - 1;
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !list.IsBusy(); }));
    EXPECT_EQ(Names(list), sorted); // nothing lost, nothing twice
    EXPECT_EQ(view.rows, 81);
    EXPECT_GE(view.appends, 1);
    EXPECT_EQ(view.SelectedCount(), 1);
    // The selection and focus follow their items to their final rows once the rest is merged in.
    EXPECT_TRUE(view.selected[sorted.indexOf(picked)]);
    EXPECT_EQ(view.focused, sorted.indexOf(focusedName));
    EXPECT_EQ(view.updateDepth, 0);
    EXPECT_TRUE(list.IsConsistent());

    // Left alone, the finished list gets the focus rule of a refill.
    view.selected.fill(false);
    view.focused = -1;
    ASSERT_TRUE(startSlow());
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !list.IsBusy(); }));
    EXPECT_EQ(Names(list), sorted);
    EXPECT_EQ(view.focused, 0);

    // Navigating away drops the slow rows at once; none come late.
    ASSERT_TRUE(startSlow());
    // Navigating elsewhere clears the slow rows at once.
    list.Navigate(otherId.p);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(view.rows, 0);
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !list.IsBusy(); }));
    // Gives any stale posted result time to arrive; none may add rows.
    RunEventsFor(300);
    EXPECT_EQ(Names(list), QList<QByteArray>{"o1"});
    EXPECT_EQ(view.rows, 1);

    // A cancel keeps the rows found so far, in order; none come late.
    ASSERT_TRUE(startSlow());
    // A cancel keeps the rows found so far.
    list.CancelRefill();
    EXPECT_FALSE(list.IsBusy());
    const QList<QByteArray> shown = Names(list);
    EXPECT_TRUE(isOrderedSubset(shown));
    release = true;
    RunEventsFor(300);
    EXPECT_EQ(Names(list), shown);
    EXPECT_EQ(view.rows, shown.size());
    EXPECT_TRUE(list.IsConsistent());
    // The next refill of those rows replaces them with the whole list.
    list.SetEnumerationProbe({});
    list.Refill();
    ASSERT_TRUE(WaitUntil([&] { return !list.IsBusy(); }));
    EXPECT_EQ(Names(list), sorted);
}

TEST_F(ShellFileListTest, WatchersRefillReReadAndLetGo)
{
    const QByteArray names = Dir("names"), info = Dir("info"), doomed = Dir("doomed");
    WriteFile(names + "/a");
    WriteFile(info + "/grows", 10);
    WriteFile(doomed + "/x");
    TListGuard namesId(IdOf(names)), infoId(IdOf(info)), doomedId(IdOf(doomed));
    TFakeView namesView, infoView, doomedView;
    // Three lists, one for each kind of change: new names, a changed size, and a removed folder.
    TShellFileList namesList(&namesView), infoList(&infoView), doomedList(&doomedView);
    namesList.NavigateNow(namesId.p);
    infoList.NavigateNow(infoId.p);
    doomedList.NavigateNow(doomedId.p);
    EXPECT_EQ(namesList.ShFilesWatcher()->Path(), DecodeFileName(names));
    EXPECT_EQ(infoList.FilesInfoWatcher()->Path(), DecodeFileName(info));
    // The changes are made only after every watcher is open, so none is made before watching
    // starts.
    ASSERT_TRUE(WaitUntil([&] {
        return namesList.ShFilesWatcher()->OpenCount() > 0 && infoList.FilesInfoWatcher()->OpenCount() > 0
               && doomedList.ShFilesWatcher()->OpenCount() > 0;
    }));
    // Kept to show that a size change updates this same item instead of making a new one.
    TShellFileItem *grows = infoList.FileItem(0);
    EXPECT_EQ(infoList.GetTotalSize(), 10);

    // Five new files in a burst must cause a single refill, giving two list changes in all with
    // the first listing.
    for (int i = 0; i < 5; ++i) WriteFile(names + "/new" + QByteArray::number(i));
    WriteFile(info + "/grows", 5000);
    ::unlink(doomed + "/x");
    ::rmdir(doomed.constData());

    ASSERT_TRUE(WaitUntil([&] { return namesList.Count() == 6 && !namesList.IsBusy(); }));
    EXPECT_EQ(namesView.listChanges, 2); // one refill for the burst
    // A size change is re-read in place, followed by a repaint rather than a refill.
    ASSERT_TRUE(WaitUntil([&] { return infoList.FileItem(0)->Size() == 5000 && !infoList.IsBusy(); }));
    EXPECT_EQ(infoList.FileItem(0), grows); // re-read in place, no refill
    EXPECT_EQ(infoList.GetTotalSize(), 5000);
    EXPECT_GT(infoView.repaints, 0);
    // Removing the watched folder clears the list and its root and tells the view once.
    ASSERT_TRUE(WaitUntil([&] { return doomedView.gone == 1; }));
    EXPECT_EQ(doomedList.Count(), 0);
    EXPECT_EQ(doomedList.RootItemID(), nullptr);
    EXPECT_EQ(doomedView.rows, 0);

    // While a drag is under way reports are ignored.
    namesView.dragging = true;
    WriteFile(names + "/during-drag");
    RunEventsFor(2600);
    EXPECT_EQ(namesList.Count(), 6);
    namesView.dragging = false;
    // Stopping the watchers clears their path.
    namesList.StopWatchers();
    EXPECT_EQ(namesList.ShFilesWatcher()->Path(), QString());
}

// A folder removed while it is read is gone whatever started the refill: a
// navigation, a refill on request, on a worker or on the calling thread.
TEST_F(ShellFileListTest, FolderRemovedWhileListedIsGone)
{
    // Mode 0 lists on the calling thread, mode 1 refills on a worker, and mode 2 navigates on a
    // worker.
    for (int mode = 0; mode < 3; ++mode) {
        const QByteArray dir = Dir("vanishing" + QByteArray::number(mode));
        for (int i = 0; i < 20; ++i) WriteFile(dir + "/f" + QByteArray::number(i));
        TListGuard id(IdOf(dir));
        TFakeView view;
        TShellFileList list(&view);
        list.NavigateNow(id.p);
        ASSERT_EQ(list.Count(), 20);
        bool removed = false;
        // On its first call the probe deletes every file and then the folder, in the middle of the
        // listing.
        list.SetEnumerationProbe([&] {
            if (removed) return;
            removed = true;
            for (int i = 0; i < 20; ++i) ::unlink(dir + "/f" + QByteArray::number(i));
            ::rmdir(dir.constData());
        });
        if (mode == 0) list.RefillNow();
        if (mode == 1) list.Refill();
        if (mode == 2) list.Navigate(id.p);
        ASSERT_TRUE(WaitUntil([&] { return view.gone == 1; })) << mode;
        EXPECT_TRUE(removed);
        EXPECT_EQ(list.Count(), 0) << mode;
        EXPECT_EQ(view.rows, 0) << mode;
        EXPECT_FALSE(list.IsBusy());
    }
}

TEST_F(ShellFileListTest, BadEntriesAreListedWithoutHanging)
{
    const QByteArray dir = Dir("bad");
    const QByteArray notUtf8("bad\xff\xfe.txt");
    WriteFile(dir + '/' + notUtf8, 3);
    WriteFile(dir + "/two\nlines");
    // A FIFO, a pair of looping links, a link to its own folder and a dangling link, each of which
    // can block or loop if opened or followed.
    ASSERT_EQ(::mkfifo(dir + "/pipe", 0644), 0);
    ASSERT_EQ(::symlink("loop2", dir + "/loop1"), 0);
    ASSERT_EQ(::symlink("loop1", dir + "/loop2"), 0);
    ASSERT_EQ(::symlink(".", dir + "/self"), 0);
    ASSERT_EQ(::symlink("nowhere", dir + "/dangling"), 0);
    ::mknod(dir + "/null", S_IFCHR | 0666, makedev(1, 3)); // may be refused; fine either way
    TListGuard id(IdOf(dir));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    const int count = list.NavigateNow(id.p);
    // The named file, the newline name, the FIFO, two loop links, the self link and the dangling
    // link make seven; the device node may be missing.
    EXPECT_GE(count, 7);
    QList<QByteArray> names = Names(list);
    EXPECT_TRUE(names.contains(notUtf8));
    EXPECT_TRUE(names.contains("two\nlines"));
    // "self" points at its own folder, so it is listed as a folder, and folders come first.
    EXPECT_EQ(names.first(), "self"); // a link to a folder is a folder
    // Sorting by every column and calling each formatter must finish on all of these entries.
    for (int c = 0; c < kHeaderCaptionCount; ++c) list.Sort(THeaderCaption(c));
    for (int i = 0; i < list.Count(); ++i) {
        TShellFileItem *item = list.FileItem(i);
        EXPECT_FALSE(item->Caption().isEmpty());
        item->TypeName();
        item->LastWrite();
        item->SizeText();
    }
    const int row = int(Names(list).indexOf(notUtf8));
    EXPECT_EQ(list.FileItem(row)->Path(), DecodeFileName(dir + '/' + notUtf8));
    // Three bytes round up to one whole KB.
    EXPECT_EQ(list.FileItem(row)->SizeText(), QStringLiteral("1KB"));

    // A folder deleted before a refill gives an empty list and is gone,
    // whoever asked for the refill.
    const QByteArray gone = Dir("gone");
    WriteFile(gone + "/f");
    TListGuard goneId(IdOf(gone));
    list.NavigateNow(goneId.p);
    ::unlink(gone + "/f");
    ::rmdir(gone.constData());
    // The folder vanished before the refill, so the refill lists nothing and reports the folder
    // gone.
    EXPECT_EQ(list.RefillNow(), 0);
    EXPECT_EQ(view.gone, 1);

    // Entries and the folder itself vanish while they are listed.
    const QByteArray going = Dir("going");
    for (int i = 0; i < 50; ++i) WriteFile(going + "/g" + QByteArray::number(i));
    TListGuard goingId(IdOf(going));
    list.NavigateNow(goingId.p);
    ASSERT_EQ(list.Count(), 50);
    int seen = 0;
    // The probe deletes everything at the tenth entry, so the listing ends with an empty list and
    // a second gone report.
    list.SetEnumerationProbe([&] {
        if (++seen != 10) return;
        for (int i = 0; i < 50; ++i) ::unlink(going + "/g" + QByteArray::number(i));
        ::rmdir(going.constData());
    });
    EXPECT_EQ(list.RefillNow(), 0);
    EXPECT_EQ(view.gone, 2);
}

// Permissions do not stop root: the unreadable cases run in a child that
// gives up root first.
TEST_F(ShellFileListTest, UnreadableFolderAndUnsearchableEntries)
{
    const QByteArray locked = Dir("locked"), blind = Dir("blind");
    WriteFile(locked + "/inside");
    WriteFile(blind + "/file", 100);
    ASSERT_EQ(::mkdir(blind + "/sub", 0755), 0);
    ::chmod(FRoot.constData(), 0755);
    ::chmod(locked.constData(), 0700);
    ::chmod(blind.constData(), 0744); // readable, not searchable: names without stat data
    TListGuard lockedId(IdOf(locked)), blindId(IdOf(blind));

    // Returns a code for the first step that failed, because in the forked child only the exit
    // status reaches the parent.
    auto check = [&]() -> int {
        TFakeView view;
        TShellFileList list(&view, true);
        view.model = &list;
        // An unreadable folder lists nothing.
        if (list.NavigateNow(lockedId.p) != 0) return 1;
        if (list.NavigateNow(blindId.p) != 2) return 2;
        if (Names(list) != QList<QByteArray>{"sub", "file"}) return 3;
        // Without search permission, a name is known but has no stat data: its size is 0 and its
        // find data is not valid.
        if (list.FileItem(1)->Size() != 0 || list.FileItem(1)->GetFindData().Valid) return 4;
        // The time of such an entry formats as the unknown time.
        if (list.FileItem(1)->LastWrite() != TShellFileItem::FormatLastWrite(TShellFileItem::kUnknownTime)) return 5;
        for (int c = 0; c < kHeaderCaptionCount; ++c) list.Sort(THeaderCaption(c));
        return 0;
    };
    // A user without root is already bound by the permissions, so the check runs in this process.
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 0);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is dropped before the user, because once the user is dropped the group can no
        // longer be changed; a failure exits with 99, which fails the test.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        // Exit 77 means the dropped user cannot enter the root, and the parent turns that into a
        // skip.
        if (::access(FRoot.constData(), X_OK) != 0) ::_exit(77); // the temporary folder is private
        ::_exit(check());
    }
    int status = 0;
    // Polls the child every 10 ms and kills it after 30 seconds, so that a hang fails the test
    // instead of stalling it.
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; waited += 10) {
        if (waited > 30000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the child hung";
        }
        QThread::msleep(10);
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the temporary folder cannot be reached by another user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A volume that does not answer (a dead network mount) must not hold the
// interface thread: the last answer is given after a short wait.
TEST_F(ShellFileListTest, FreeSpaceOfAStuckVolumeDoesNotBlock)
{
    const QByteArray dir = Dir("disk");
    TListGuard id(IdOf(dir));
    TShellFileList list(nullptr, true);
    list.NavigateNow(id.p); // the refill reads the figures too
    // These are the figures taken during the refill.
    const qint64 free = list.DiskFree(), size = list.DiskSize();
    ASSERT_GT(size, 0);

    std::atomic_bool release{false};
    // The disk-space probe blocks every later read of the figures until it is released.
    list.SetDiskSpaceProbe([&release] {
        while (!release.load()) QThread::msleep(5);
    });
    int late = 0;
    QObject::connect(&list, &TShellFileList::diskSpaceChanged, [&late] { ++late; });
    RunEventsFor(2100); // the figures are kept for two seconds
    QElapsedTimer clock;
    clock.start();
    // The cached figures have expired, yet the answer comes in under a second and is the last one
    // known.
    EXPECT_GT(list.DiskFree(), 0);
    EXPECT_EQ(list.DiskSize(), size);
    EXPECT_LT(clock.elapsed(), 1000);
    // No change is signalled while the read is still blocked.
    EXPECT_EQ(late, 0);
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return late == 1; }));
    // Once released, the new reading arrives with one signal and lies within a tenth of the volume
    // size of the first reading, allowing for other writes.
    EXPECT_NEAR(double(list.DiskFree()), double(free), double(size) / 10);
}

TEST(ShellFileItem, SizeTextAndDates)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } sizes[] = {{0, "0KB"},
                 {1, "1KB"},
                 {1024, "1KB"},
                 {1025, "2KB"},
                 {1024 * 999, "999KB"},
                 {1024 * 1000, "1,000KB"},
                 {1024LL * 1234567 + 1, "1,234,568KB"}};
    // Sizes round up to whole KB and use comma thousands separators; for example, 1025 bytes gives
    // 2KB, and 1024*1234567+1 bytes gives 1,234,568KB.
    for (const auto &s : sizes)
        EXPECT_EQ(TShellFileItem::FormatSizeKB(s.bytes), QString::fromLatin1(s.text)) << s.bytes;
    // An unknown time reads as the zero date; the epoch itself is a time.
    EXPECT_TRUE(TShellFileItem::FormatLastWrite(TShellFileItem::kUnknownTime).contains(QStringLiteral("1899")));
    EXPECT_FALSE(TShellFileItem::FormatLastWrite(0).contains(QStringLiteral("1899")));
    // The value is 1700000000 seconds expressed in nanoseconds.
    EXPECT_FALSE(TShellFileItem::FormatLastWrite(1700000000LL * 1000000000).contains(QStringLiteral("1899")));
}

// Times the file system holds beyond 64-bit nanoseconds (after 2262) must
// not wrap into the past, and a file dated at the epoch is no unknown time.
TEST_F(ShellFileListTest, FarFutureAndEpochDatesShowAndSort)
{
    const time_t year2400 = 13569465600; // 2400-01-01
    const QByteArray dir = Dir("far");
    WriteFile(dir + "/epoch");
    SetTime(dir + "/epoch", 0);
    WriteFile(dir + "/now", 0, 1700000000);
    WriteFile(dir + "/future", 0, year2400);
    struct stat st;
    ASSERT_EQ(::stat((dir + "/future").constData(), &st), 0);
    // A file system that cannot store a time this late skips the test rather than failing it.
    if (st.st_mtime != year2400) GTEST_SKIP() << "the file system cannot hold the year 2400";

    TFakeView view;
    TShellFileList list(&view);
    TListGuard id(IdOf(dir));
    list.NavigateNow(id.p);
    list.Sort(hcLastWrite);
    EXPECT_EQ(Names(list), (QList<QByteArray>{"epoch", "now", "future"}));
    // At time 0 the file sorts first and formats as the epoch, not as the unknown time.
    const TShellFileItem *epoch = list.FileItem(0);
    EXPECT_EQ(epoch->LastWriteTime(), 0);
    EXPECT_FALSE(epoch->LastWrite().contains(QStringLiteral("1899")));
    EXPECT_EQ(epoch->LastWrite(), TShellFileItem::FormatLastWrite(0));
    EXPECT_GT(list.FileItem(2)->LastWriteTime(), list.FileItem(1)->LastWriteTime());
    // LastWriteTime is in nanoseconds, so dividing by 1000000 gives the milliseconds that
    // QDateTime takes.
    const QDate shown = QDateTime::fromMSecsSinceEpoch(list.FileItem(2)->LastWriteTime() / 1000000).date();
    EXPECT_GE(shown.year(), 2262);
}

TEST_F(ShellFileListTest, FileItemsAnswerFromTheirListAndRename)
{
    const QByteArray dir = Dir("items");
    WriteFile(dir + "/doc.txt", 1025);
    ASSERT_EQ(::mkdir(dir + "/folder", 0755), 0);
    TListGuard id(IdOf(dir));
    TFakeView view;
    TShellFileList list(&view);
    view.model = &list;
    list.NavigateNow(id.p);
    // The folder sorts ahead of the file.
    TShellFileItem *folder = list.FileItem(0), *doc = list.FileItem(1);
    EXPECT_TRUE(folder->IsFolder());
    // A folder shows no size text and a size of 0.
    EXPECT_EQ(folder->SizeText(), QString());
    EXPECT_EQ(folder->Size(), 0);
    // 1025 bytes round up to 2KB.
    EXPECT_EQ(doc->SizeText(), QStringLiteral("2KB"));
    EXPECT_EQ(doc->Level(), list.Level() + 1);
    // The pointers are equal, so the item answers with the list's own root ID.
    EXPECT_EQ(doc->ParentItemID(), list.RootItemID());
    EXPECT_EQ(doc->Path(), DecodeFileName(dir + "/doc.txt"));
    EXPECT_EQ(ItemIDToPath(doc->RootItemID()), DecodeFileName(dir + "/doc.txt"));
    EXPECT_EQ(doc->TypeName(), TShellFolder::TypeNameText(doc->TypeIndex()));
    EXPECT_FALSE(doc->TypeName().isEmpty());
    EXPECT_EQ(list.IndexOf(doc), 1);

    WriteFile(dir + "/b.txt");
    // After the refill b.txt sorts between the folder and doc.txt, which moves doc.txt to row 2.
    list.RefillNow();
    doc = list.FileItem(2);
    ASSERT_EQ(doc->Caption(), QStringLiteral("doc.txt"));
    // Rename changes the file on disk as well as the item's caption, path and ID.
    EXPECT_TRUE(doc->Rename(QStringLiteral("a.md")));
    EXPECT_EQ(doc->Caption(), QStringLiteral("a.md"));
    EXPECT_EQ(doc->Path(), DecodeFileName(dir + "/a.md"));
    EXPECT_EQ(ItemIDToPath(doc->RootItemID()), DecodeFileName(dir + "/a.md"));
    list.Sort(hcName); // the renamed item gets a new sort key
    EXPECT_EQ(Names(list), (QList<QByteArray>{"folder", "a.md", "b.txt"}));
    // Renaming b.txt onto the existing a.md is refused and replaces nothing.
    EXPECT_FALSE(list.FileItem(2)->Rename(QStringLiteral("a.md"))); // never replaces
}
