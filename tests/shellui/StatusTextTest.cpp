/*
 * Checks how the shell status bar turns byte counts and object counts into Japanese text, and how
 * the status bar widget behaves. The three table tests each loop over a local array of inputs and
 * expected strings, so a new case only needs a new row. The last test builds a TShellStatusBar
 * inside an owner widget and drives its panels, hint, mouse signals and font-based height in that
 * order.
 */
#include "shell/ui/ShellStatusBar.h"
#include "util/FormatFloat.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(StatusText, SelectionSizeTable)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0バイト"},       {1023, "1023バイト"},  {1024, "1KB"},       {1536, "1.5KB"},         {16383, "16KB"},
        {16384, "16KB"},      {20000, "19.5KB"},     {131071, "128KB"},   {131072, "128KB"},       {200000, "195KB"},
        {1048575, "1,024KB"}, {1048576, "1MB"},      {1500000, "1.43MB"}, {1073741823, "1,024MB"}, {1073741824, "1GB"},
        {5368709120, "5GB"},  {1610612736, "1.5GB"},
    };
    // Streaming the byte count into the failure message names the failing row; for example 1048575
    // bytes is 1023.999 KiB, which rounds up to "1,024KB" instead of switching to MB.
    for (const auto &c : cases) EXPECT_EQ(SelectionSizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(StatusText, FolderSizeAndFreeSpace)
{
    const struct
    {
        qint64 total, free;
        const char *text;
    } cases[] = {
        {0, 0, "0KB （空ディスク領域 ： 0KB）"},
        // 1536 bytes = 1.5 KiB rounds to even: 2KB; 2560 = 2.5 KiB: 2KB.
        {1536, 1024 * 1024, "2KB （空ディスク領域 ： 1,024KB）"},
        {2560, 1024 * 1025, "2KB （空ディスク領域 ： 1.00MB）"},
        {1023 * 1024, 1024LL * 1024 * 1024, "1,023KB （空ディスク領域 ： 1,024.00MB）"},
        {1024 * 1024, 1024LL * 1024 * 1025, "1.00MB （空ディスク領域 ： 1.00GB）"},
        {1024LL * 1024 * 1024, 5LL * 1024 * 1024 * 1024 + 512LL * 1024 * 1024, "1GB （空ディスク領域 ： 5.50GB）"},
        {1536LL * 1024 * 1024, 0, "1.5GB （空ディスク領域 ： 0KB）"},
    };
    // Only the total is streamed into the message, so rows that share a total need a distinct free
    // value to be told apart.
    for (const auto &c : cases) EXPECT_EQ(FolderSizeText(c.total, c.free), QString::fromUtf8(c.text)) << c.total;
    EXPECT_EQ(ObjectCountText(12), "12 個のオブジェクト");
    EXPECT_EQ(SelectedCountText(3), "3 個のオブジェクトを選択");
}

TEST(StatusText, FormatFloatPictures)
{
    const struct
    {
        const char *picture;
        double value;
        const char *text;
    } cases[] = {
        {"#,##0\"KB\"", 0, "0KB"},
        {"#,##0\"KB\"", 1234567, "1,234,567KB"},
        {"###.##\"GB\"", 1.005, "1.01GB"},
        {"###.##", 0.5, ".5"},
        {"#,##0.00\"MB\"", 2, "2.00MB"},
        {"###.#", 19.53, "19.5"},
        {"#,###", 999.5, "1,000"},
        {"0.00", -1.234, "-1.23"},
        {"'x'0", 7, "x7"},
    };
    // The quoted or apostrophed parts of a picture are copied literally, as "KB" and 'x' show,
    // while # drops a leading zero (0.5 gives ".5").
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.picture), c.value), QString::fromUtf8(c.text)) << c.picture;
}

TEST(StatusBar, PanelsHintsProgressAndMouseCommands)
{
    QWidget owner;
    owner.resize(300, 100);
    TShellStatusBar bar(&owner);
    bar.resize(500, 24);
    QProgressBar *progress = bar.ProgressBar();
    ASSERT_TRUE(progress);
    EXPECT_EQ(bar.ProgressBar(), progress);
    // A new bar has two panels and a hidden progress bar.
    EXPECT_EQ(bar.PanelCount(), 2);
    EXPECT_FALSE(progress->isVisibleTo(&bar));
    bar.SetPanelText(0, "a");
    bar.SetPanelText(1, "b");
    EXPECT_EQ(bar.PanelText(1), "b");
    bar.SetPanelWidth(0, 120);

    bar.ShowHint("a long hint");
    EXPECT_TRUE(bar.HintShowing());
    bar.ShowHint("");
    EXPECT_FALSE(bar.HintShowing());
    // Showing and then clearing a hint must leave panel 0 at the 120 width set before.
    EXPECT_EQ(bar.PanelWidth(0), 120);

    QSignalSpy dbl(&bar, &TShellStatusBar::doubleClicked);
    QSignalSpy released(&bar, &TShellStatusBar::buttonReleased);
    QTest::mouseDClick(&bar, Qt::LeftButton);
    QTest::mouseRelease(&bar, Qt::RightButton);
    QTest::mouseRelease(&bar, Qt::MiddleButton);
    EXPECT_EQ(dbl.size(), 1);
    // Both non-left releases are reported, and the first one carries the right button.
    ASSERT_EQ(released.size(), 2);
    EXPECT_EQ(released[0][0].value<Qt::MouseButton>(), Qt::RightButton);

    // Small fonts give the fixed height, larger ones follow the font.
    QFont f = bar.font();
    f.setPointSize(8);
    bar.setFont(f);
    EXPECT_EQ(bar.minimumHeight(), 23);
    f.setPointSize(20);
    bar.setFont(f);
    EXPECT_EQ(bar.minimumHeight(), QFontMetrics(f).height() + 6);
}
