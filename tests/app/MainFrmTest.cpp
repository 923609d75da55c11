/*
 * Drives TMainForm through gtest cases that check how it reads its option file while it is built,
 * writes it back on close or on command, survives damaged or unwritable files, and reacts to menu
 * keys and pane commands. MainFormFixture gives each case a fresh temporary base folder, a
 * message-box catcher, and helpers that build, show and seed the form. Each form built here uses
 * the .ini named after the application inside that folder. Cases under BRELLIN_EXE start the real
 * program as child processes on the offscreen platform and steer it with signals, a
 * single-instance server or a full-disk run.
 */
#include "app/MainFrm.h"
#include "app/CoolBand.h"
#include "app/MainMenu.h"
#include "app/SingleInstance.h"
#include "common/FullDisk.h"
#include "common/MainFormAccess.h"
#include "common/MsgBoxCatcher.h"
#include "common/RunningProgram.h"
#include "common/StuckListing.h"
#include "common/TestWait.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/IniFile.h"
#include "util/PathText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Each test gets its own fixture instance, so the temporary folder and the caught message texts
// never carry over from one case to the next.
struct MainFormFixture : ::testing::Test
{
    // Removed together with its contents when the fixture is destroyed, so option files written by
    // one case never reach another.
    QTemporaryDir dir;
    TMsgBoxCatcher boxes; // answers the message boxes
    // Aliases into boxes: tests read the captured box texts through messages, and set answer
    // before a command that asks, as SaveAndLoadViewState does with No and then Yes.
    QStringList &messages = boxes.texts;
    QMessageBox::StandardButton &answer = boxes.answer;

    // An invalid temporary folder stops the case here, before any form is built against it.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Ends with a slash so callers can append a file name directly, as in Base() + name + ".ini".
    QString Base() const { return dir.path() + "/"; }

    // Passes the base folder and an empty argument list. The option file is already read when
    // construction ends, since some cases check BandOrder and m_TypeIni without ever calling Show.
    std::unique_ptr<TMainForm> MakeForm()
    {
        auto form = std::make_unique<TMainForm>(Base(), QStringList());
        return form;
    }

    // Waits for the window to be visible and then drains pending events, so geometry queries made
    // after Show see the settled window.
    static void Show(TMainForm &form)
    {
        form.show();
        WaitUntil([&] { return form.isVisible(); });
        QCoreApplication::processEvents();
    }

    // Seeds an option file before a form is built; each tuple is section, key, value. A failed
    // write is reported as a fatal failure inside this helper.
    void WriteIni(const QString &fileName, const QList<std::tuple<QString, QString, QString>> &values)
    {
        TMemIniFile ini(fileName);
        for (const auto &[section, key, value] : values) ini.WriteString(section, key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }
};

} // namespace

// With no .ini in the base folder the form falls back to its built-in layout, and building it
// creates a template folder under the base.
TEST_F(MainFormFixture, WithoutOptionFileStartsWithDefaults)
{
    auto form = MakeForm();
    EXPECT_EQ(form->IniFileName(), Base() + QCoreApplication::applicationName() + ".ini");
    Show(*form);
    EXPECT_EQ(form->windowTitle(), "Brellin");
    EXPECT_EQ(form->ApplicationTitle(), "/ - Brellin"); // one tab on the root folder
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    EXPECT_EQ(form->size(), QSize(800, 600));
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(form->SidePaneWidth(), 256);
    EXPECT_TRUE(form->IsSidePaneVisible());
    EXPECT_EQ(form->BandOrder(), QList<int>({0, 1, 2, 3, 4}));
    EXPECT_TRUE(form->bandAddress->isVisible());
    EXPECT_TRUE(form->ToolBar->isVisible());
    EXPECT_TRUE(form->cmbDrive->isEditable());
    // Seven pages in the side-pane tab widget; PanePage takes one of the TMainForm page values,
    // here ppFilter.
    EXPECT_EQ(form->TabTree->count(), 7);
    EXPECT_EQ(form->PanePage(TMainForm::ppFilter)->windowTitle(), "フィルター");
    EXPECT_TRUE(QDir(Base() + "template").exists());
    EXPECT_TRUE(form->m_bCreate);

    // The title rule: the caption never changes.
    form->SetApplicationTitle("/home/user");
    EXPECT_EQ(form->ApplicationTitle(), "/home/user - Brellin");
    EXPECT_EQ(form->windowTitle(), "Brellin");
}

// Seeds every layout key with values that differ from the defaults, then starts and closes a form.
// The file must come back with the same values plus the keys written only at close, and a second
// form must read the same layout back.
TEST_F(MainFormFixture, LayoutKeysRoundTrip)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    // Every key ReadLayout reads, with values other than the defaults.
    const QList<std::tuple<QString, QString, QString>> values = {
        {"Form", "WindowState", "0"},
        {"Form", "Top", "40"},
        {"Form", "Left", "30"},
        {"Form", "Height", "500"},
        {"Form", "Width", "700"},
        {"Form", "Splitter1", "180"},
        {"Form", "FavTreeHeight", "100"},
        {"Form", "lstCloseHeight", "120"},
        {"Form", "memHistoryHeight", "44"},
        // Bands: custom bar, link bar and drive bar are hidden (empty), so
        // their widths come back exactly.
        {"Form", "CoolBarID0", "1"},
        {"Form", "CoolBarBreak0", "1"},
        {"Form", "CoolBarWidth0", "300"},
        {"Form", "CoolBarID1", "0"},
        {"Form", "CoolBarBreak1", "0"},
        {"Form", "CoolBarWidth1", "400"},
        {"Form", "CoolBarID2", "4"},
        {"Form", "CoolBarBreak2", "1"},
        {"Form", "CoolBarWidth2", "222"},
        {"Form", "CoolBarID3", "3"},
        {"Form", "CoolBarBreak3", "0"},
        {"Form", "CoolBarWidth3", "333"},
        {"Form", "CoolBarID4", "2"},
        {"Form", "CoolBarBreak4", "1"},
        {"Form", "CoolBarWidth4", "444"},
        {"ToolBar", "AddressVisible", "1"},
        {"ToolBar", "ShowCaptions", "0"},
        {"ToolBar", "ShowImages", "1"},
        {"ToolBar", "DriveVisible", "0"},
        {"ToolBar", "LinkVisible", "0"},
        {"ToolBar", "tBtnTreeVisible", "1"},
        {"ToolBar", "tBtnFavVisible", "0"},
        {"ToolBar", "tBtnTabVisible", "1"},
        {"ToolBar", "tBtnHistVisible", "0"},
        {"ToolBar", "tBtnCloseVisible", "1"},
        {"ToolBar", "tBtnFCAVisible", "0"},
        {"ToolBar", "tBtnFilterVisible", "1"},
        {"ToolBar", "tBtnViewPainVisible", "0"},
        {"ToolBar", "tBarTreeVisible", "1"},
        {"TBarCustom", "ShowCaptions", "0"},
        {"TBarCustom", "ShowImages", "0"},
    };
    // Written before the form is built, because the layout is read during construction.
    WriteIni(ini, values);

    {
        auto form = MakeForm();
        Show(*form);
        EXPECT_EQ(form->pos(), QPoint(30, 40));
        EXPECT_EQ(form->size(), QSize(700, 500));
        EXPECT_EQ(form->SidePaneWidth(), 180);
        // CoolBarIDn names the band at position n, so IDs 1, 0, 4, 3, 2 from the file give exactly
        // this order.
        EXPECT_EQ(form->BandOrder(), QList<int>({1, 0, 4, 3, 2}));
        // Address band shares the tool bar's row.
        EXPECT_EQ(form->bandAddress->y(), form->ToolBar->y());
        // Matches CoolBarBreak1=0 from the file: no new row at that position.
        EXPECT_FALSE(form->BandBreak(1));
        EXPECT_EQ(form->ToolBar->width(), 300);
        // ShowCaptions=0 together with ShowImages=1 gives icons without text.
        EXPECT_EQ(form->ToolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(form->tBtnFav->isVisible());
        EXPECT_TRUE(form->tBtnTab->isVisible());
        EXPECT_FALSE(form->FindCommand("mnuShowToolBarMoji")->isChecked());
        EXPECT_FALSE(form->FindCommand("mnuShowDriveBar")->isChecked());

        // Close keys that only the layout writer writes.
        form->ShellTreeViewEx->SetIncludeHidden(false);
        form->m_bShowGridLines = true;
        form->m_iFCAMode = 1;
        form->m_TypeIni.ShortCut = true;
        form->m_TypeIni.CustomToolBar = true;
        form->FindCommand("mnuFav2Standard")->setChecked(true);
        form->FindCommand("mnuShowGrid")->setChecked(true);
        form->mnulstHistDbl->setChecked(true);
        // The pane is hidden before the close, yet the file must still keep Splitter1=180, which
        // the second form below checks.
        form->SetSidePaneVisible(false);
        // The close writes the option file; the form is then destroyed at the end of this scope.
        form->close();
    }

    TMemIniFile written(ini);
    for (const auto &[section, key, value] : values) {
        // Visible bands take the width the layout gives them.
        if (key == "CoolBarWidth1") continue;
        // The "missing" default makes an absent key fail with its section/key in the message,
        // instead of matching an empty value.
        EXPECT_EQ(written.ReadString(section, key, "missing"), value) << qPrintable(section + "/" + key);
    }
    // None of these keys was seeded. ShowHiddenItem 0 follows SetIncludeHidden(false),
    // ShowGridLines 1 follows m_bShowGridLines, TabTree 0 follows the hidden side pane, and
    // rdoMode 1 follows m_iFCAMode.
    const QList<std::tuple<QString, QString, QString>> closeKeys = {
        {"Option", "ShowHiddenItem", "0"},    {"Option", "ShowGridLines", "1"}, {"Option", "TabTree", "0"},
        {"Menu", "mnuFavoriteStandard", "1"}, {"Menu", "mnuFavTreeDbl", "0"},   {"Menu", "mnulstCloseDbl", "0"},
        {"Menu", "mnulstHistDbl", "1"},       {"Menu", "mnuShowGrid", "1"},     {"FCA", "rdoMode", "1"},
        {"Option", "ShortCut", "1"},          {"Option", "CustomToolBar", "1"},
    };
    for (const auto &[section, key, value] : closeKeys)
        EXPECT_EQ(written.ReadString(section, key, "missing"), value) << qPrintable(section + "/" + key);

    // The hidden pane keeps its width for the next start.
    auto again = MakeForm();
    Show(*again);
    EXPECT_EQ(again->SidePaneWidth(), 180);
    EXPECT_EQ(again->BandOrder(), QList<int>({1, 0, 4, 3, 2}));
}

// Three runs share one file. A maximized close records WindowState 2, but Top, Left, Width, Height
// and Splitter1 keep the values from the normal geometry.
TEST_F(MainFormFixture, ClosingMaximizedKeepsTheNormalGeometry)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    WriteIni(ini, {{"Form", "Top", "20"},
                   {"Form", "Left", "10"},
                   {"Form", "Width", "640"},
                   {"Form", "Height", "480"},
                   {"Form", "Splitter1", "150"}});
    {
        auto form = MakeForm();
        Show(*form);
        form->showMaximized();
        WaitUntil([&] { return form->isMaximized(); });
        form->close();
    }
    // The file keeps the geometry written while the window was normal.
    const auto expectKept = [&ini](const char *when) {
        TMemIniFile written(ini);
        EXPECT_EQ(written.ReadInteger("Form", "WindowState", -1), 2) << when;
        EXPECT_EQ(written.ReadInteger("Form", "Top", -1), 20) << when;
        EXPECT_EQ(written.ReadInteger("Form", "Left", -1), 10) << when;
        EXPECT_EQ(written.ReadInteger("Form", "Width", -1), 640) << when;
        EXPECT_EQ(written.ReadInteger("Form", "Height", -1), 480) << when;
        EXPECT_EQ(written.ReadInteger("Form", "Splitter1", -1), 150) << when;
    };
    expectKept("maximized");

    // Resized, then maximized and closed: the file keeps the values it had.
    {
        auto form = MakeForm();
        Show(*form);
        // This start opens maximized because of the previous run, so it is first brought back to
        // normal before the resize and the move.
        form->showNormal();
        WaitUntil([&] { return !form->isMaximized(); });
        form->resize(700, 500);
        form->move(30, 40);
        // Lets the resize and the move take effect before the window is maximized.
        QCoreApplication::processEvents();
        form->showMaximized();
        WaitUntil([&] { return form->isMaximized(); });
        form->close();
    }
    // Still 640x480 at 10,20: the 700x500 at 30,40 that was set while normal is not written.
    expectKept("resized, then maximized");

    // The next start is maximized; closed again without ever being normal,
    // it still keeps that geometry.
    {
        auto form = MakeForm();
        Show(*form);
        EXPECT_TRUE(form->isMaximized());
        // The normal geometry comes from the file even though the window opens maximized, so a
        // later restore returns to 640x480.
        EXPECT_EQ(form->normalGeometry().size(), QSize(640, 480));
        form->close();
    }
    expectKept("never normal");
}

// IDs 7 and -1 lie outside the bands and leave their positions at the default. The valid pair 4, 3
// at positions 3 and 4 is applied, so the defaults 0,1,2,3,4 become 0,1,2,4,3.
TEST_F(MainFormFixture, BandIdsOutsideTheBandsLeaveTheOrder)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    WriteIni(ini, {{"Form", "CoolBarID0", "7"},
                   {"Form", "CoolBarID1", "-1"},
                   {"Form", "CoolBarID2", "x"},
                   {"Form", "CoolBarID3", "4"},
                   {"Form", "CoolBarID4", "3"}});
    // No Show is needed here: the order is already set when construction ends.
    auto form = MakeForm();
    // "x" reads as the default ID 2, which is already there.
    EXPECT_EQ(form->BandOrder(), QList<int>({0, 1, 2, 4, 3}));
}

// Splitter1 values of 0, 1 and -50 all become one pixel, both in SidePaneWidth and in the
// splitter's first size.
TEST_F(MainFormFixture, TinySidePaneWidthBecomesOne)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    for (const char *value : {"0", "1", "-50"}) {
        WriteIni(ini, {{"Form", "Splitter1", value}});
        auto form = MakeForm();
        Show(*form);
        EXPECT_EQ(form->SidePaneWidth(), 1) << value;
        // value(0) yields 0 rather than reading out of range if the splitter reports no sizes.
        EXPECT_EQ(form->Splitter1->sizes().value(0), 1) << value;
    }
}

// Each blob is written raw over the option file. Whatever it holds, the form must open at least
// 100x100, keep the default band order, and its close must write a file that a fresh reader can
// parse.
TEST_F(MainFormFixture, DamagedOptionFilesStartWithDefaults)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    const QList<QByteArray> contents = {
        QByteArray("\xff\xfe[Fo", 5),                                // truncated UTF-16
        QByteArray("\xff\xfe[\0F\0o\0r\0m\0]\0\r\0\n\0T\0o\0p", 23), // odd length
        QByteArray(4096, '\0'),
        QByteArray("\x01\x02\x03garbage]]]=[[[\n==\n[Form\nWidth=abc\nHeight=\n"),
        QByteArray("[Form]\nWidth=99999999999\nHeight=-5\nTop=-100000\nLeft=1e9\nSplitter1=0x7fffffff\n"),
    };
    for (const QByteArray &content : contents) {
        QFile file(ini);
        // Truncate, so that a shorter blob does not leave tail bytes from the previous round.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        auto form = MakeForm();
        Show(*form);
        // Only a lower bound: absurd or unreadable sizes must not yield a tiny window, but exact
        // values are not pinned.
        EXPECT_GE(form->width(), 100);
        EXPECT_GE(form->height(), 100);
        EXPECT_EQ(form->BandOrder(), QList<int>({0, 1, 2, 3, 4}));
        form->close(); // writes a sound file back
        TMemIniFile written(ini);
        // CoolBarID4 is 4 in the default order, so reading it back shows that the written file
        // parses and carries the defaults.
        EXPECT_EQ(written.ReadInteger("Form", "CoolBarID4", -1), 4);
    }
}

// A stuck listing keeps the list view busy, so close must refuse, show one message and write no
// file. Once the listing is released, the exit command closes the form and writes the file.
TEST_F(MainFormFixture, BusyControlsKeepTheWindowOpen)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    auto form = MakeForm();
    Show(*form);
    TShellListViewEx *list = form->ShellListViewEx;
    // Until Release is called, IsBusy stays true after RefreshFiles, as the ASSERT and the later
    // wait require.
    TStuckListing stuck(list->FileList());
    list->RefreshFiles();
    ASSERT_TRUE(list->IsBusy());
    EXPECT_FALSE(form->close()); // answered Yes: not "drop the work"
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->m_bDestroy);
    EXPECT_EQ(messages, QStringList({"処理中のため、しばらくお待ち下さい"}));
    // No option file exists: a refused close must not write the settings.
    EXPECT_FALSE(QFile::exists(ini));

    stuck.Release();
    // Waits for the released listing to finish; otherwise the exit below would be refused the same
    // way.
    ASSERT_TRUE(WaitUntil([&] { return !list->IsBusy(); }));
    // The exit command goes through the same close path; with the list idle it completes and
    // writes the file.
    form->FindCommand("mnuFileExit")->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->m_bDestroy);
    EXPECT_TRUE(QFile::exists(ini));
}

// mnuSettingSave asks first and stores the current layout in a DefaultForm section only on Yes;
// mnuSettingLoad applies that section back to the running form.
TEST_F(MainFormFixture, SaveAndLoadViewState)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    auto form = MakeForm();
    Show(*form);
    form->SetSidePaneWidth(200);

    // Declined the first time, so no DefaultForm section may appear.
    answer = QMessageBox::No;
    form->FindCommand("mnuSettingSave")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "フォームの大きさ、ツリーの幅、リストの状態を保存します。\nよろしいですか？");
    EXPECT_FALSE(TMemIniFile(ini).SectionExists("DefaultForm"));

    answer = QMessageBox::Yes;
    form->FindCommand("mnuSettingSave")->trigger();
    EXPECT_EQ(TMemIniFile(ini).ReadInteger("DefaultForm", "Splitter1", -1), 200);

    // Moves the width and size away from the saved 200 and 800x600, so the load has something to
    // undo.
    form->SetSidePaneWidth(90);
    form->resize(500, 400);
    form->FindCommand("mnuSettingLoad")->trigger();
    // Lets the resize from the load settle before the size is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->SidePaneWidth(), 200);
    EXPECT_EQ(form->size(), QSize(800, 600));
}

// Loading a DefaultForm band order must lay the bands out again at once. WriteLayout("Form") must
// then write that order and its row breaks, not the order the form started with.
TEST_F(MainFormFixture, LoadedBandLayoutIsWrittenBackAtOnce)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    auto form = MakeForm();
    Show(*form);
    // Drive and link bars show only once they have a button, so each gets one here; the wait below
    // makes both visible before the layout is loaded.
    form->tBarDrive->addAction("/");
    form->tBarLink->addAction("リンク");
    ASSERT_TRUE(WaitUntil([&] { return form->tBarDrive->isVisible() && form->tBarLink->isVisible(); }));
    // CoolBarBreak1 0 keeps the band at position 1 on the row of position 0, which the y
    // comparison below checks.
    WriteIni(ini, {{"DefaultForm", "CoolBarID0", "4"},
                   {"DefaultForm", "CoolBarID1", "2"},
                   {"DefaultForm", "CoolBarID2", "1"},
                   {"DefaultForm", "CoolBarID3", "3"},
                   {"DefaultForm", "CoolBarID4", "0"},
                   {"DefaultForm", "CoolBarBreak1", "0"}});
    form->FindCommand("mnuSettingLoad")->trigger();
    EXPECT_EQ(form->BandOrder(), QList<int>({4, 2, 1, 3, 0}));
    EXPECT_EQ(form->tBarLink->y(), form->tBarDrive->y());
    EXPECT_LT(form->tBarLink->x(), form->tBarDrive->x());
    form->WriteLayout("Form");
    TMemIniFile written(ini);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(written.ReadInteger("Form", QString("CoolBarID%1").arg(i), -1), QList<int>({4, 2, 1, 3, 0})[i]);
    EXPECT_FALSE(written.ReadBool("Form", "CoolBarBreak1", true));
    // CoolBarBreak2 was never seeded, yet it is written true.
    EXPECT_TRUE(written.ReadBool("Form", "CoolBarBreak2", false));
}

// The close goes ahead, but the user is told that the settings were not kept.
TEST_F(MainFormFixture, UnwritableOptionFileDoesNotKeepTheWindowOpen)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    ASSERT_TRUE(QDir().mkpath(ini)); // a folder where the file should be
    auto form = MakeForm();
    Show(*form);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(messages, QStringList{ini + "\nに書き込みできませんでした"});
    // SaveFailures lists each path that could not be written, here the single ini blocked by a
    // folder.
    EXPECT_EQ(form->SaveFailures(), QStringList{ini});
}

// Seeds Option, Colors, Menu and FCA keys plus a section the form does not know. The values must
// reach the form's record, menu checks and fields, and SaveOptions must rewrite the file without
// dropping the unknown section.
TEST_F(MainFormFixture, OptionsReachRecordAndControlsAndAreWrittenBack)
{
    const QString ini = Base() + QCoreApplication::applicationName() + ".ini";
    WriteIni(ini, {{"Option", "TabTree", "0"},
                   {"Option", "ShowGridLines", "2"},
                   {"Option", "HistMax", "5"},
                   {"Colors", "HiddenFile", "clSilver"},
                   {"Menu", "mnuFavTreeDbl", "1"},
                   {"FCA", "rdoMode", "3"},
                   {"Mine", "Kept", "as it was"}});
    auto form = MakeForm();
    EXPECT_EQ(form->m_TypeIni.HistMax, 5);
    EXPECT_FALSE(form->IsSidePaneVisible());
    // ShowGridLines 2 is nonzero, so it reads as true.
    EXPECT_TRUE(form->m_bShowGridLines);
    EXPECT_TRUE(form->FindCommand("mnuShowGrid")->isChecked());
    EXPECT_TRUE(form->mnuFavTreeDbl->isChecked());
    EXPECT_FALSE(form->mnulstHistDbl->isChecked());
    EXPECT_EQ(form->m_iFCAMode, 1);

    // Only HistMax changes, so every other key read back must equal what was seeded.
    form->m_TypeIni.HistMax = 7;
    EXPECT_TRUE(form->SaveOptions());
    TMemIniFile saved(ini);
    EXPECT_EQ(saved.ReadString("Option", "HistMax", ""), "7");
    EXPECT_EQ(saved.ReadString("Colors", "HiddenFile", ""), "clSilver");
    EXPECT_EQ(saved.ReadString("Option", "ShowGridLines", ""), "2"); // a close key: not the dialog's
    EXPECT_EQ(saved.ReadString("Mine", "Kept", ""), "as it was");
    EXPECT_TRUE(messages.isEmpty());

    // A file that cannot be replaced is reported with its full path.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini));
    // Returns false and adds exactly one message naming the full path, as the joined text shows.
    EXPECT_FALSE(form->SaveOptions());
    EXPECT_EQ(messages.join('|').toStdString(), (ini + QStringLiteral("\nに書き込みできませんでした")).toStdString());
}

// Triggering the show command of the page that is already active hides the pane. Another page's
// command shows the pane and switches to that page. Turning off both captions and images hides the
// tool bar.
TEST_F(MainFormFixture, PaneCommandsAndBarToggles)
{
    auto form = MakeForm();
    Show(*form);
    // The first trigger switches to the FCA page and checks its tool button.
    form->FindCommand("mnuShowFca")->trigger();
    EXPECT_EQ(form->TabTree->currentIndex(), int(TMainForm::ppFCA));
    EXPECT_TRUE(form->tBtnFCA->isChecked());
    // The active page's command hides and shows the pane.
    form->FindCommand("mnuShowFca")->trigger();
    EXPECT_FALSE(form->IsSidePaneVisible());
    form->FindCommand("mnuShowTree")->trigger();
    EXPECT_TRUE(form->IsSidePaneVisible());
    EXPECT_EQ(form->TabTree->currentIndex(), int(TMainForm::ppTree));

    form->FindCommand("mnuShowToolBarAddress")->trigger();
    EXPECT_FALSE(form->bandAddress->isVisible());
    EXPECT_FALSE(form->FindCommand("mnuShowToolBarAddress")->isChecked());
    // Each trigger toggles one setting, captions first and then images.
    form->FindCommand("mnuShowToolBarMoji")->trigger();
    form->FindCommand("mnuShowToolBarImage")->trigger();
    EXPECT_FALSE(form->ToolBar->isVisible()); // neither captions nor images

    // A bar filled at run time shows once it has a button (the link bar's
    // come from the favorites' link folder; the drive bar has the volumes).
    EXPECT_TRUE(form->tBarDrive->isVisible());
    // Holds whether or not the link folder supplied buttons.
    EXPECT_EQ(form->tBarLink->isVisible(), !form->tBarLink->actions().isEmpty());
    form->tBarLink->addAction("/");
    // Visibility follows the added action later, so the test waits for it.
    EXPECT_TRUE(WaitUntil([&] { return form->tBarLink->isVisible(); }));
}

// Key events need an active window, so the case skips on platforms that never activate it.
TEST_F(MainFormFixture, MenuKeysWorkAlsoForTheHiddenMenu)
{
    auto form = MakeForm();
    Show(*form);
    form->activateWindow();
    // Waits up to 5000 ms; the result is checked on the next line rather than asserted.
    WaitUntil([&] { return QApplication::activeWindow() == form.get(); }, 5000);
    if (QApplication::activeWindow() != form.get()) GTEST_SKIP() << "the platform does not activate windows";
    // Key clicks go to the list view, so the window's action shortcuts receive them rather than an
    // open menu.
    form->ShellListViewEx->setFocus();

    // Ctrl+0 of the visible menu toggles the side pane.
    QTest::keyClick(form->ShellListViewEx, Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(form->IsSidePaneVisible());
    QTest::keyClick(form->ShellListViewEx, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(form->IsSidePaneVisible());

    // BkSp of the hidden menu runs although that menu is never shown.
    int runs = 0;
    // Replaces the handler, so BkSp is counted instead of moving up a folder.
    form->MainMenu()->SetHandler("mnuHdnUpDir", [&] { ++runs; });
    QTest::keyClick(form->ShellListViewEx, Qt::Key_Backspace);
    EXPECT_EQ(runs, 1);

    // A disabled command does not run.
    int undos = 0;
    // Connected directly to triggered, so it would count even without a handler; a count of 0
    // shows that the shortcut did not fire.
    QObject::connect(form->FindCommand("mnuEditUndo"), &QAction::triggered, [&] { ++undos; });
    QTest::keyClick(form->ShellListViewEx, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 0);
}

// OpenHandedOverPath records each path in call order, and no Show is needed for that.
TEST_F(MainFormFixture, HandOverPathsAreRecorded)
{
    auto form = MakeForm();
    form->OpenHandedOverPath("/tmp");
    form->OpenHandedOverPath("/usr");
    EXPECT_EQ(TMainFormTestAccess::HandedOverPaths(*form), QStringList({"/tmp", "/usr"}));
}

#ifdef BRELLIN_EXE

// Each of SIGTERM, SIGINT and SIGHUP goes to a fresh child with its own base folder. The child
// must end with code 0 after writing its option file with the default width of 800.
TEST_F(MainFormFixture, TerminationSignalsWriteTheOptionFile)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        QTemporaryDir base;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BRELLIN_BASE_DIR", base.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(BRELLIN_EXE, {"-new"});
        ASSERT_TRUE(program.waitForStarted(30000));
        // A signal sent before the handler is installed would kill the child with the default
        // action, so the test waits until CatchesSignal reports that it is caught.
        ASSERT_TRUE(WaitUntil([&] { return CatchesSignal(program.processId(), sig); }, 30000));
        ::kill(program.processId(), sig);
        ASSERT_TRUE(program.waitForFinished(30000)) << sig;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(program.exitCode(), 0) << sig;
        // The child names its option file after its executable, inside BRELLIN_BASE_DIR.
        const QString ini = base.path() + "/" + QFileInfo(BRELLIN_EXE).fileName() + ".ini";
        ASSERT_TRUE(QFile::exists(ini)) << sig;
        EXPECT_EQ(TMemIniFile(ini).ReadInteger("Form", "Width", -1), 800) << sig;
    }
}

namespace {
// The base folder and the offscreen platform are shared by the child-process cases; the offscreen
// platform lets the child run without a display.
QProcessEnvironment ProgramEnvironment(const QString &base)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRELLIN_BASE_DIR", base);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}
} // namespace

// A settings file that is no regular file (a FIFO, a link to a device)
// neither blocks nor floods the start; a signal meanwhile closes the window
// the normal way.
TEST_F(MainFormFixture, SettingsFilesThatAreNoRegularFilesDoNotStallTheStart)
{
    // Kind 0 puts a FIFO at the ini path. Kind 1 puts a symlink there to a private character
    // device or, when mknod fails, to a FIFO. DirList.ini is a FIFO in both rounds.
    for (int kind = 0; kind < 2; ++kind) {
        QTemporaryDir base;
        const QString ini = base.path() + "/" + QFileInfo(BRELLIN_EXE).fileName() + ".ini";
        // A private zero device (root only; else a FIFO) behind the link:
        // the machine's /dev/zero is never put at stake.
        const QByteArray device = QFile::encodeName(base.path() + "/zero");
        if (kind == 0) ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        else if (::mknod(device.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0
                 || ::mkfifo(device.constData(), 0600) == 0)
            ASSERT_TRUE(QFile::link(QFile::decodeName(device), ini));
        // Opening a FIFO for reading blocks until a writer appears, so a start that opened this
        // file plainly would hang.
        ASSERT_EQ(::mkfifo(QFile::encodeName(base.path() + "/DirList.ini").constData(), 0600), 0);
        QProcess program;
        program.setProcessEnvironment(ProgramEnvironment(base.path()));
        program.start(BRELLIN_EXE, {"-new"});
        ASSERT_TRUE(program.waitForStarted(30000));
        // EXPECT rather than ASSERT: even if the handler never appears, the signal is still sent
        // and the case goes on.
        EXPECT_TRUE(WaitUntil([&] { return CatchesSignal(program.processId(), SIGTERM); }, 30000)) << kind;
        ::kill(program.processId(), SIGTERM);
        // A stalled child is killed so that it does not outlive the test, and the case fails.
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished(5000);
            FAIL() << "the program did not end, kind " << kind;
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << kind;
        // Not replaced: the settings are reported as not written.
        EXPECT_FALSE(QFileInfo(ini).isFile()) << kind;
        // The nonzero exit code reports that the settings could not be written.
        EXPECT_NE(program.exitCode(), 0) << kind;
        if (kind == 1) EXPECT_FALSE(QFileInfo(QFile::decodeName(device)).isFile());
    }
}

// Closing on a full disk: the option file keeps every byte it had and the
// failure is reported (error output, exit status), never success.
TEST_F(MainFormFixture, FullDiskAtCloseKeepsTheOptionFileAndReportsIt)
{
    // The bytes of the seeded file are kept so they can be compared with the file found in out
    // after the run.
    QTemporaryDir mount, seed, out;
    const QString iniName = QFileInfo(BRELLIN_EXE).fileName() + ".ini";
    WriteIni(seed.path() + "/" + iniName, {{"Form", "Width", "640"}, {"Form", "Height", "480"}});
    QFile seeded(seed.path() + "/" + iniName);
    ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
    const QByteArray before = seeded.readAll();

    // The program is started, waits for its signal handlers, and is closed.
    const QString script = QStringLiteral("\"$0\" -new & pid=$!\n"
                                          "for i in $(seq 300); do\n"
                                          "  mask=$(sed -n 's/^SigCgt:\\t*//p' /proc/$pid/status 2>/dev/null)\n"
                                          "  [ -n \"$mask\" ] && [ $(( 0x$mask & 0x4000 )) -ne 0 ] && break\n"
                                          "  sleep 0.1\n"
                                          "done\n"
                                          "kill -TERM $pid; wait $pid");
    // The script starts the program in the background and polls its /proc status up to 300 times,
    // 0.1 s apart (about 30 s), for the caught-signal mask. It then sends TERM and waits, so the
    // shell's exit code is the program's own; $0 is BRELLIN_EXE.
    const FullDiskRun run = RunOnFullDisk(mount.path(), seed.path(), out.path(), "sh", {"-c", script, BRELLIN_EXE},
                                          ProgramEnvironment(mount.path()));
    // Mounting a tmpfs needs privileges; without them the case skips and shows the output.
    if (!run.mounted) GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << run.output.constData();
    // The nonzero code reaches the test through wait at the end of the script.
    EXPECT_NE(run.exitCode, 0) << run.output.constData();
    EXPECT_TRUE(run.output.contains(QString(mount.path() + "/" + iniName).toUtf8())) << run.output.constData();
    EXPECT_TRUE(run.output.contains("に書き込みできませんでした")) << run.output.constData();
    QFile after(out.path() + "/" + iniName);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Byte for byte the same as before: the failed write left the old file in place.
    EXPECT_EQ(after.readAll(), before);
}

// A second start hands over the exact bytes of an argument that is not
// UTF-8; Qt's own argument list would have turned them into U+FFFD. This
// process plays the running instance.
TEST_F(MainFormFixture, SecondStartHandsOverRawArgumentBytes)
{
    // The child gets runtime as its XDG_RUNTIME_DIR, the same folder in which this process serves.
    QTemporaryDir base, runtime;
    TSingleInstance running(QFileInfo(BRELLIN_EXE).fileName(), runtime.path());
    ASSERT_EQ(running.Start({}, false), TSingleInstance::TStartMode::Serving);
    QStringList received;
    TSingleInstance::TReceiver receiver;
    // Collects each handed-over path in the order it arrives.
    receiver.openPath = [&](const QString &path) { received << path; };
    running.SetReceiver(receiver);

    QProcessEnvironment env = ProgramEnvironment(base.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    const QByteArray raw = QFile::encodeName(dir.path()) + "/bad\xff\xfename";
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    // QProcess takes texts; the raw bytes go through a shell's printf.
    QProcess second;
    second.setProcessEnvironment(env);
    // $0 is the program and $1 the folder. printf's octal escapes put the same bytes as the raw
    // name into the first argument, and plain is a second, ordinary argument.
    second.start("sh",
                 {"-c", "exec \"$0\" \"$(printf '%s/bad\\377\\376name' \"$1\")\" plain", BRELLIN_EXE, dir.path()});
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    ::rmdir(raw.constData()); // QTemporaryDir cannot name it
    ASSERT_EQ(received.size(), 2);
    // EncodeFileName turns the received QString back into file-system bytes, which must equal the
    // raw name exactly.
    EXPECT_EQ(EncodeFileName(received[0]), raw);
    EXPECT_EQ(received[1], "plain");
}

// The whole start-up decision between two real processes: the second start
// hands its arguments over (a capitalised switch is just a path) and ends,
// the first one receives them in order and removes its marker when it closes.
TEST_F(MainFormFixture, SecondStartHandsItsArgumentsToTheRunningProgram)
{
    // Two real processes share the base and runtime folders. The marker named after the executable
    // and the user id shows that the first instance is serving.
    QTemporaryDir base, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRELLIN_BASE_DIR", base.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Turns on the trace category, so the first program logs each OpenHandedOverPath to standard
    // error, where the test reads it.
    env.insert("QT_LOGGING_RULES", "brellin.trace.debug=true");
    const QString marker = runtime.path() + "/" + QFileInfo(BRELLIN_EXE).fileName() + "." + QString::number(::getuid());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(BRELLIN_EXE, QStringList());
    ASSERT_TRUE(first.waitForStarted(30000));
    // The marker must exist before the second start; otherwise the second would find no running
    // instance.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 30000));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(BRELLIN_EXE, {dir.path(), "-NEW"});
    // The second start only hands over its arguments and ends, so it must finish on its own with
    // code 0.
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);

    QByteArray log;
    const QByteArray wanted = "OpenHandedOverPath: -NEW";
    // Reads standard error in 20 ms slices until the line for the last argument appears.
    EXPECT_TRUE(WaitUntil(
        [&] {
            first.waitForReadyRead(20);
            log += first.readAllStandardError();
            return log.contains(wanted);
        },
        30000))
        << log.constData();
    // The folder's line must come before the line for -NEW, which shows that the arguments arrive
    // in order.
    const qsizetype folderAt = log.indexOf("OpenHandedOverPath: " + dir.path().toUtf8());
    EXPECT_GE(folderAt, 0);
    EXPECT_LT(folderAt, log.indexOf(wanted));

    ::kill(first.processId(), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    // A normal close removes the marker.
    EXPECT_FALSE(QFile::exists(marker));
}
#endif

// Runs the real application loop: a queued close of the only window must end exec with 0 and fire
// lastWindowClosed once. The 30 s timer exits with 1 if that never happens.
TEST_F(MainFormFixture, ClosingTheLastWindowEndsTheProgram)
{
    auto form = MakeForm();
    Show(*form);
    int closed = 0;
    auto connection = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { ++closed; });
    // The application's own loop: the last window closing ends it.
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    deadline.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    // Disconnected so the lambda, which captures locals by reference, cannot run after the test.
    QObject::disconnect(connection);
    EXPECT_EQ(closed, 1);
}
