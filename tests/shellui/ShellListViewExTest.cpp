/*
 * Tests the file list view against real folders in a private home. It covers the texts each view
 * style shows, sorting by column and header clicks, type-ahead search, selection size under the
 * nested update counter, focus kept across refills, stored column settings, renaming, activation,
 * the trash folder's columns, and a listing that runs in the background. A worker does the
 * listing, so every test waits for IsBusy to turn false before it reads rows. An enumeration probe
 * set on the file list lets tests slow or block that worker, either to watch rows arrive in
 * batches or to cancel the listing.
 */
#include "shell/ui/ShellListViewEx.h"

#include "common/PrivateHome.h"
#include "common/TestWait.h"
#include "shell/ShellFileItem.h"
#include "shell/ui/ShellListModel.h"
#include "util/IniFile.h"
#include "util/PathText.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a fresh view, shown at 640x400 so the geometry checks have a real viewport.
// TearDown destroys the view before the private home is torn down.
class ShellListViewExTest : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        PrivateHomeTest::SetUp();
        FBase = FRoot + "/base";
        ASSERT_EQ(::mkdir(FBase, 0755), 0);
        FView = std::make_unique<TShellListViewEx>();
        FView->SetOptionFile(DecodeFileName(FRoot) + "/brellin.ini");
        FView->resize(640, 400);
        FView->show();
    }
    void TearDown() override
    {
        FView.reset();
        PrivateHomeTest::TearDown();
    }

    // Writes exactly size bytes of 'x', so the size columns and SelSize totals are predictable.
    // The default is 10 bytes.
    QByteArray File(const QByteArray &name, int size = 10)
    {
        const QByteArray path = FBase + '/' + name;
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        const QByteArray data(size, 'x');
        EXPECT_EQ(::write(fd, data.constData(), size), size);
        ::close(fd);
        return path;
    }
    // Shows a folder and waits until its rows are in.
    void Show(const QByteArray &path)
    {
        PItemIDList id = PathToItemID(DecodeFileName(path));
        ASSERT_TRUE(id);
        FView->SetNameSpace(id);
        FreeItemID(id);
        // An ASSERT inside a void helper returns only from the helper. The calling test then goes
        // on with whatever rows it has.
        ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy(); }));
    }
    // Finds a row by linear search, returning -1 if no row has the caption. Sorting moves rows, so
    // tests look rows up by name instead of keeping indices.
    int RowOf(const QString &caption) const
    {
        for (int row = 0; row < FView->FileList()->Count(); ++row)
            if (FView->FileList()->FileItem(row)->Caption() == caption) return row;
        return -1;
    }
    QString Cell(int row, int column) const { return FView->Model()->CellText(row, column); }

    QByteArray FBase;
    std::unique_ptr<TShellListViewEx> FView;
};

TEST_F(ShellListViewExTest, RowTextsFollowTheViewStyle)
{
    File("a.txt", 10);
    // 2000 bytes and mode 0444 give the "2KB" size and the "R" attribute checked below.
    const QByteArray ro = File("ro.txt", 2000);
    ::chmod(ro, 0444);
    ::mkdir(FBase + "/sub", 0755);
    Show(FBase);
    EXPECT_EQ(FView->Path(), DecodeFileName(FBase));
    // Showing a folder also makes it the process's current directory.
    EXPECT_EQ(QDir::currentPath(), DecodeFileName(FBase));
    // Three entries: a.txt, ro.txt and the sub folder.
    ASSERT_EQ(FView->FileList()->Count(), 3);
    EXPECT_EQ(FView->Model()->rowCount(), 3);
    EXPECT_EQ(FView->Model()->columnCount(), 5);

    const int row = RowOf("ro.txt");
    ASSERT_GE(row, 0);
    // The type column fills in once the type names are loaded.
    ASSERT_TRUE(WaitUntil([] { return TShellListModel::TypesReady(); }));
    FView->SetViewStyle(vsReport);
    const QStringList report = FView->RowTexts(row);
    ASSERT_EQ(report.size(), 5);
    EXPECT_EQ(report[0], "ro.txt");
    EXPECT_EQ(report[1], "2KB");
    EXPECT_FALSE(report[2].isEmpty());
    EXPECT_EQ(report[3], FView->FileList()->FileItem(row)->LastWrite());
    EXPECT_EQ(report[4], "R");
    // The size column is right-aligned in the model, not only in the view.
    EXPECT_EQ(FView->Model()->data(FView->Model()->index(row, hcSize), Qt::TextAlignmentRole).value<Qt::Alignment>()
                  & Qt::AlignRight,
              Qt::AlignRight);
    FView->SetViewStyle(vsIcon);
    // The icon style shows only the name, while the report style gives all five cells.
    EXPECT_EQ(FView->RowTexts(row), QStringList({"ro.txt"}));
    // Folders show no size.
    EXPECT_EQ(Cell(RowOf("sub"), hcSize), "");
}

TEST_F(ShellListViewExTest, AttributeLetters)
{
    const struct
    {
        quint32 bits;
        const char *text;
    } cases[] = {{0, ""}, {0x1, "R"}, {0x1 | 0x2 | 0x2000, "RHN"}, {0x20 | 0x4, "SA"}, {0x10, ""}, {0x2027, "RHSAN"}};
    for (const auto &c : cases) EXPECT_EQ(AttributeLetters(c.bits), QString::fromLatin1(c.text)) << c.bits;
}

TEST_F(ShellListViewExTest, ColumnClickSortsDescendingFirstAndMarksTheHeader)
{
    File("small.txt", 1);
    File("big.txt", 5000);
    File("mid.txt", 2500);
    Show(FBase);
    // The default sort is by name, ascending, and the ▲ mark is part of that column's header text.
    // Unsorted columns show the plain label.
    EXPECT_EQ(FView->HeaderText(hcName), "名前 ▲");
    EXPECT_EQ(FView->Model()->headerData(hcSize, Qt::Horizontal, Qt::DisplayRole).toString(), "サイズ");

    // The first click on a new column sorts it descending, so the 5000-byte file comes first and
    // the mark leaves the name column.
    FView->ColumnClick(hcSize);
    EXPECT_EQ(FView->HeaderText(hcSize), "サイズ ▼");
    EXPECT_EQ(FView->HeaderText(hcName), "名前");
    EXPECT_EQ(Cell(0, 0), "big.txt");
    EXPECT_EQ(Cell(2, 0), "small.txt");
    // A second click on the same column flips it to ascending.
    FView->ColumnClick(hcSize);
    EXPECT_EQ(FView->HeaderText(hcSize), "サイズ ▲");
    EXPECT_EQ(Cell(0, 0), "small.txt");

    // A click on the header of the details view does the same.
    FView->SetViewStyle(vsReport);
    // The details header's click is routed to ColumnClick, so name is also descending on its first
    // click: small, mid, big.
    FView->Header()->sectionClicked(hcName);
    EXPECT_EQ(FView->HeaderText(hcName), "名前 ▼");
    EXPECT_EQ(Cell(0, 0), "small.txt");
}

TEST_F(ShellListViewExTest, SortKeepsTheSelection)
{
    for (const char *name : {"a", "b", "c", "d"}) File(name, 100);
    Show(FBase);
    FView->SetAllRowsSelected(true);
    FView->SetRowSelected(RowOf("b"), false);
    // false sorts descending, giving d, c, b, a. b lands on row 2 and stays unselected, and
    // SelSize is the three remaining 100-byte files, 300.
    FView->Sort(hcName, false);
    EXPECT_EQ(FView->SelectedRows(4), QList<int>({0, 1, 3}));
    EXPECT_FALSE(FView->IsRowSelected(RowOf("b")));
    EXPECT_EQ(FView->SelSize(), 300);
}

TEST_F(ShellListViewExTest, TypeAheadFindsByPrefixOrPart)
{
    for (const char *name : {"Apple.txt", "banana.txt", "Cherry.txt", "apricot.txt"}) File(name);
    Show(FBase);
    const int apple = RowOf("Apple.txt"), apricot = RowOf("apricot.txt"), cherry = RowOf("Cherry.txt");
    const int last = FView->FileList()->Count() - 1;
    // Arguments are the text, the start row, whether to match anywhere in the name, and whether to
    // wrap past the end. Case is ignored either way: "ap" finds Apple.
    EXPECT_EQ(FView->FindCaption("ap", 0, false, true), apple);
    // Starting after Apple skips it, so the next prefix match is apricot.
    EXPECT_EQ(FView->FindCaption("AP", apple + 1, false, true), apricot);
    // "err" is only inside Cherry, so a prefix-only search finds nothing. With the match-anywhere
    // flag, as on the next line, it finds Cherry.
    EXPECT_EQ(FView->FindCaption("err", 0, false, true), -1);
    EXPECT_EQ(FView->FindCaption("ERR", 0, true, true), cherry);
    // Without wrapping, a search starting on the last row can only hit that row itself.
    EXPECT_EQ(FView->FindCaption("Ch", last, false, false), last == cherry ? cherry : -1);
    // With wrapping, the search goes past the end and back to banana.
    EXPECT_EQ(FView->FindCaption("ba", last, false, true), RowOf("banana.txt"));
    EXPECT_EQ(FView->FindCaption("zzz", 0, true, true), -1);
    // The views' own type-ahead goes through the same search.
    const QModelIndexList hits = FView->Model()->match(FView->Model()->index(0, 0), Qt::DisplayRole, "che", 1,
                                                       Qt::MatchStartsWith | Qt::MatchWrap);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].row(), cherry);
}

TEST_F(ShellListViewExTest, SelectionSizeAndTheUpdateCounter)
{
    File("one", 1000);
    File("two", 2000);
    File("three", 4000);
    Show(FBase);
    // The signal's second argument carries the total selected size.
    QSignalSpy changes(FView.get(), &TShellListViewEx::OnShSelChange);
    FView->SetRowSelected(RowOf("one"), true);
    EXPECT_EQ(FView->SelSize(), 1000);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.last().at(1).toLongLong(), 1000);
    FView->SetAllRowsSelected(true);
    // All three files: 1000 + 2000 + 4000 = 7000. Deselecting two leaves 5000.
    EXPECT_EQ(FView->SelSize(), 7000);
    FView->SetRowSelected(RowOf("two"), false);
    EXPECT_EQ(FView->SelSize(), 5000);

    changes.clear();
    // The updates are nested twice, so change signals are held until the outer EndUpDate. Then
    // exactly one signal carries the final size, 4000.
    FView->BeginUpDate();
    FView->BeginUpDate();
    FView->SetAllRowsSelected(false);
    FView->SetRowSelected(RowOf("three"), true);
    FView->EndUpDate();
    EXPECT_EQ(changes.size(), 0);
    FView->EndUpDate();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.last().at(1).toLongLong(), 4000);
    // Too many EndUpDate calls leave the counter at 0.
    FView->EndUpDate();
    EXPECT_EQ(FView->UpdateCount(), 0);

    // Only "three" was selected, so inverting selects one and two: 1000 + 2000 = 3000, with two
    // rows.
    FView->InvertSelection();
    EXPECT_EQ(FView->SelSize(), 3000);
    EXPECT_EQ(FView->SelCount(), 2);
    // A refill starts without a selection.
    FView->RefreshFiles();
    ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy(); }));
    EXPECT_EQ(FView->SelSize(), 0);
}

TEST_F(ShellListViewExTest, ARefillKeepsTheFocusedPositionInView)
{
    // 80 zero-padded names (f00 to f79) keep name order equal to numeric order and make the report
    // view scroll.
    for (int i = 0; i < 80; ++i) File(QString::asprintf("f%02d", i).toLatin1());
    FView->SetViewStyle(vsReport);
    Show(FBase);
    auto expectFocusedInView = [&](int row) {
        EXPECT_EQ(FView->FocusedRow(), row);
        QAbstractItemView *view = FView->ItemView();
        const QRect rect = view->visualRect(FView->Model()->index(row, 0));
        EXPECT_TRUE(rect.isValid() && view->viewport()->rect().intersects(rect)) << row;
    };
    FView->SetFocusedRow(60);
    FView->ScrollToRow(60);
    // Scrolling to the top first shows that the refill itself brings row 60 back into view.
    FView->ItemView()->scrollToTop(); // the refill brings it back into view
    FView->RefreshFiles();            // F5
    ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy(); }));
    expectFocusedInView(60);

    // Fewer rows than the focused position: the last row.
    for (int i = 30; i < 80; ++i) ::unlink(FBase + QString::asprintf("/f%02d", i).toLatin1());
    FView->RefreshFiles();
    ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy() && FView->FileList()->Count() == 30; }));
    expectFocusedInView(29);

    // The same after the watcher's refresh.
    FView->SetFocusedRow(25);
    // No RefreshFiles here: the change is picked up by the folder watcher, hence the longer 15000
    // ms wait. Focus 25 with 10 rows left becomes 9.
    for (int i = 10; i < 30; ++i) ::unlink(FBase + QString::asprintf("/f%02d", i).toLatin1());
    ASSERT_TRUE(WaitUntil([&] { return FView->FileList()->Count() == 10 && !FView->IsBusy(); }, 15000));
    expectFocusedInView(9);
}

TEST_F(ShellListViewExTest, SettingsWithoutSectionGiveTheDefaults)
{
    File("x");
    Show(FBase);
    // Without the section, every setting falls back to its default. That means the plain column
    // order, five equal widths, the icon style, and name ascending (direction 1).
    FView->LoadSetting("ShellFileSetting");
    EXPECT_EQ(FView->ColumnOrder(), QList<int>({0, 1, 2, 3, 4}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(FView->ColumnWidth(i), FView->ViewWidth() / 5) << i;
    EXPECT_EQ(FView->ViewStyle(), vsIcon);
    EXPECT_EQ(FView->FileList()->SortType(), hcName);
    EXPECT_EQ(FView->FileList()->SortDirection(hcName), 1);
}

TEST_F(ShellListViewExTest, SettingsRoundTrip)
{
    File("x");
    Show(FBase);
    FView->SetViewStyle(vsReport);
    // Moves logical column 4, the attributes, to the first visual position. It is stored below as
    // Columns0 = 4.
    FView->Header()->moveSection(4, 0); // attributes first
    FView->Header()->resizeSection(hcType, 77);
    // Descending on the last-write column is stored as SortType 3 and SortOrder3 = -1. The report
    // style is stored as ViewStyle 3, and hcType's width is stored under ColumnsWidth2.
    FView->Sort(hcLastWrite, false);
    FView->SaveSetting("ShellFileSetting");
    const TMemIniFile ini(FView->OptionFile());
    EXPECT_EQ(ini.ReadInteger("ShellFileSetting", "ColumnsCount", 0), 5);
    EXPECT_EQ(ini.ReadInteger("ShellFileSetting", "Columns0", -1), 4);
    EXPECT_EQ(ini.ReadInteger("ShellFileSetting", "ColumnsWidth2", -1), 77);
    EXPECT_EQ(ini.ReadInteger("ShellFileSetting", "ViewStyle", -1), 3);
    EXPECT_EQ(ini.ReadInteger("ShellFileSetting", "SortOrder3", 0), -1);
    EXPECT_EQ(ini.ReadInteger("ShellFileSetting", "SortType", -1), 3);

    // A second view reading the same file must rebuild the order, width, style, sort and header
    // mark.
    TShellListViewEx other;
    other.SetOptionFile(FView->OptionFile());
    other.resize(640, 400);
    other.LoadSetting("ShellFileSetting");
    EXPECT_EQ(other.ColumnOrder(), QList<int>({4, 0, 1, 2, 3}));
    EXPECT_EQ(other.ColumnWidth(hcType), 77);
    EXPECT_EQ(other.ViewStyle(), vsReport);
    EXPECT_EQ(other.FileList()->SortType(), hcLastWrite);
    EXPECT_EQ(other.HeaderText(hcLastWrite), "更新日時 ▼");

    // A damaged order falls back to the plain one.
    TMemIniFile bad(FView->OptionFile());
    // Every column entry is 9 and the style is 42, both out of range. LoadSetting then uses the
    // plain order and the icon style.
    bad.WriteInteger("Bad", "ColumnsCount", 5);
    for (int i = 0; i < 5; ++i) bad.WriteInteger("Bad", QString("Columns%1").arg(i), 9);
    bad.WriteInteger("Bad", "ViewStyle", 42);
    ASSERT_TRUE(bad.UpdateFile());
    other.LoadSetting("Bad");
    EXPECT_EQ(other.ColumnOrder(), QList<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(other.ViewStyle(), vsIcon);
}

TEST_F(ShellListViewExTest, RenameOntoAnExistingNameIsRefused)
{
    File("a.txt", 3);
    File("b.txt", 7);
    Show(FBase);
    QSignalSpy failed(FView.get(), &TShellListViewEx::renameFailed);
    // Sizes 3 and 7 tell the two files apart afterwards. The refusal returns false, emits
    // renameFailed with EEXIST as its second argument, and leaves both files as they were.
    EXPECT_FALSE(FView->RenameRow(RowOf("a.txt"), "b.txt"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][1].toInt(), EEXIST);
    struct stat st;
    ASSERT_EQ(::stat(FBase + "/a.txt", &st), 0);
    EXPECT_EQ(st.st_size, 3);
    ASSERT_EQ(::stat(FBase + "/b.txt", &st), 0);
    EXPECT_EQ(st.st_size, 7);

    // Through the editor as a user does it.
    const QModelIndex cell = FView->Model()->index(RowOf("a.txt"), 0);
    EXPECT_TRUE(FView->Model()->flags(cell) & Qt::ItemIsEditable);
    // An edit through the model does a real rename on disk and updates the cell text.
    EXPECT_TRUE(FView->Model()->setData(cell, "c.txt", Qt::EditRole));
    EXPECT_EQ(::stat(FBase + "/c.txt", &st), 0);
    EXPECT_NE(::stat(FBase + "/a.txt", &st), 0);
    EXPECT_EQ(Cell(cell.row(), 0), "c.txt");
}

TEST_F(ShellListViewExTest, NamesThatAreNotUtf8ShowAndRename)
{
    // The 0xff byte is not valid UTF-8. The row caption is the DecodeFileName form of the raw
    // bytes, so RowOf must search for that form.
    File("bad\xff.txt");
    Show(FBase);
    const QString shown = DecodeFileName(QByteArray("bad\xff.txt"));
    const int row = RowOf(shown);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(row, 0), shown);
    EXPECT_TRUE(FView->RenameRow(row, QString::fromUtf8("goodé.txt")));
    struct stat st;
    // The new name goes to disk as its UTF-8 bytes.
    EXPECT_EQ(::stat(FBase + "/good\xc3\xa9.txt", &st), 0);
    // And back to the bytes it had.
    EXPECT_TRUE(FView->RenameRow(row, shown));
    EXPECT_EQ(::stat(FBase + "/bad\xff.txt", &st), 0);
}

TEST_F(ShellListViewExTest, ActivationOpensFoldersAndAsksBeforeOpeningFiles)
{
    ::mkdir(FBase + "/sub", 0755);
    File("sub/inner.txt");
    File("doc.txt");
    Show(FBase);
    QSignalSpy activated(FView.get(), &TShellListViewEx::folderActivated);
    int executed = 0;
    // The handler is given defaultAction set to true. Clearing it stops the file from being
    // opened.
    QObject::connect(FView.get(), &TShellListViewEx::OnShExecute,
                     [&](QObject *, TShellFileItem *item, Qt::KeyboardModifiers, int, int, int, bool &defaultAction) {
                         ++executed;
                         EXPECT_EQ(item->Caption(), "doc.txt");
                         EXPECT_TRUE(defaultAction);
                         defaultAction = false; // nothing is opened
                     });
    FView->ActivateRow(RowOf("doc.txt"));
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(FView->Path(), DecodeFileName(FBase));

    // A folder row navigates into the folder and emits folderActivated instead of OnShExecute. sub
    // holds one file.
    FView->ActivateRow(RowOf("sub"));
    ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy(); }));
    EXPECT_EQ(activated.size(), 1);
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(FView->Path(), DecodeFileName(FBase + "/sub"));
    EXPECT_EQ(FView->FileList()->Count(), 1);
}

TEST_F(ShellListViewExTest, TrashRowsShowWhereTheyCameFromAndWhen)
{
    // Builds a trash inside the private home with files/ and info/ folders and one .trashinfo
    // record for memo.txt.
    const QByteArray trash = FRoot + "/.local/share/Trash";
    ::mkdir(FRoot + "/.local", 0700);
    ::mkdir(FRoot + "/.local/share", 0700);
    ::mkdir(trash, 0700);
    ::mkdir(trash + "/files", 0700);
    ::mkdir(trash + "/info", 0700);
    const int fd = ::open(trash + "/files/memo.txt", O_WRONLY | O_CREAT, 0644);
    ::close(fd);
    QFile info(DecodeFileName(trash + "/info/memo.txt.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("[Trash Info]\nPath=/home/someone/docs/memo.txt\nDeletionDate=2024-05-01T09:30:00\n");
    info.close();

    PItemIDList bin = SpecialFolderItemID(csidlBitBucket);
    ASSERT_TRUE(bin);
    FView->SetNameSpace(bin);
    FreeItemID(bin);
    ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy(); }));
    ASSERT_EQ(FView->FileList()->Count(), 1);
    EXPECT_EQ(FView->Model()->columnCount(), 5);
    // In the trash, the last-write column is relabelled as the deletion date and the attribute
    // column as the original location. Both are filled from the .trashinfo record.
    EXPECT_EQ(FView->HeaderText(hcLastWrite), "削除日時");
    EXPECT_EQ(FView->HeaderText(hcAttr), "元の場所");
    EXPECT_EQ(Cell(0, 0), "memo.txt");
    // The original location is the folder part of the recorded Path.
    EXPECT_EQ(Cell(0, hcAttr), "/home/someone/docs");
    // FormatLastWrite is given milliseconds times 1000000.
    EXPECT_EQ(Cell(0, hcLastWrite), TShellFileItem::FormatLastWrite(
                                        QDateTime(QDate(2024, 5, 1), QTime(9, 30)).toMSecsSinceEpoch() * 1000000));
}

// A slow folder's rows show while it is listed; later rows are inserted
// after them, so a row selected meanwhile stays selected and counted, and
// the finished list is sorted without losing it.
TEST_F(ShellListViewExTest, SlowFolderRowsArriveInBatches)
{
    // Since 7 and 30 share no factor, i*7%30 hits each of 0 to 29 once in a scrambled order (i=1
    // gives f7, i=5 gives f5). Sizes 100 to 129 are all different.
    for (int i = 0; i < 30; ++i) File("f" + QByteArray::number(i * 7 % 30), 100 + i);
    ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy(); }));
    std::atomic<int> probed{0};
    std::atomic_bool release{false};
    // The first 15 probe calls sleep 10 ms each. From the 16th call on, the probe blocks until
    // release is set, so the listing stalls with only part of the rows shown.
    FView->FileList()->SetEnumerationProbe([&] {
        if (++probed > 15) {
            while (!release.load()) QThread::msleep(2);
        } else {
            QThread::msleep(10);
        }
    });
    QSignalSpy inserted(FView->Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(FView->Model(), &QAbstractItemModel::modelReset);
    QSignalSpy listChanges(FView.get(), &TShellListViewEx::OnShListChange);
    PItemIDList id = PathToItemID(DecodeFileName(FBase));
    ASSERT_TRUE(id);
    FView->SetNameSpace(id);
    FreeItemID(id);
    // The first batch is visible while the view is still busy, and the model and file list agree
    // on its size.
    ASSERT_TRUE(WaitUntil([&] { return FView->Model()->rowCount() > 0; }));
    EXPECT_TRUE(FView->IsBusy());
    EXPECT_EQ(FView->Model()->rowCount(), FView->FileList()->Count());
    EXPECT_GE(listChanges.size(), 1); // the status bar counts the rows shown
    const QString picked = Cell(0, 0);
    const qint64 size = FView->FileList()->FileItem(0)->Size();
    FView->SetRowSelected(0, true);
    EXPECT_EQ(FView->SelSize(), size);
    // Resets are counted only from here on. Rows added after release must arrive through
    // rowsInserted, not a model reset, or the selection would be lost.
    resets.clear();
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !FView->IsBusy(); }));
    FView->FileList()->SetEnumerationProbe({});
    EXPECT_EQ(FView->Model()->rowCount(), 30);
    EXPECT_GE(inserted.size(), 1);
    EXPECT_EQ(resets.size(), 0);
    // The picked row has moved in the final sort but is still the only selected row, with the same
    // size.
    EXPECT_EQ(FView->SelectedRows(30), QList<int>{RowOf(picked)});
    EXPECT_EQ(FView->SelSize(), size);
    EXPECT_TRUE(FView->FileList()->IsConsistent());
    // f29 sorts last, so names are compared in natural order: f9 before f10.
    EXPECT_EQ(Cell(0, 0), "f0");
    EXPECT_EQ(Cell(29, 0), "f29");
}

TEST_F(ShellListViewExTest, AStuckListingCanBeCancelled)
{
    File("x");
    Show(FBase);
    // Shared with the worker: it may still be in the probe when the test
    // has ended.
    auto release = std::make_shared<std::atomic_bool>(false);
    FView->FileList()->SetEnumerationProbe([release] {
        while (!*release) QThread::msleep(5);
    });
    QSignalSpy busy(FView.get(), &TShellListViewEx::busyChanged);
    // With the probe blocking, the refill is still running when RefreshFiles returns.
    // busyChanged(true) and the busy cursor show this.
    FView->RefreshFiles();
    EXPECT_TRUE(FView->IsBusy());
    ASSERT_GE(busy.size(), 1);
    EXPECT_TRUE(busy.last().at(0).toBool());
    EXPECT_EQ(FView->ItemView()->viewport()->cursor().shape(), Qt::BusyCursor);
    // Cancelling returns at once and keeps the rows already in the list.
    FView->CancelRefill();
    EXPECT_FALSE(FView->IsBusy());
    EXPECT_FALSE(busy.last().at(0).toBool());
    EXPECT_EQ(FView->FileList()->Count(), 1); // the rows stay
    *release = true;
    FView->FileList()->SetEnumerationProbe({});
}

} // namespace
