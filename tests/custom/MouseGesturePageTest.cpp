/*
 * Exercises the mouse-gesture settings page and the main window's gesture wiring, using a
 * temporary folder that holds mouseg.ini and the options ini. The fixture builds a main menu on a
 * throwaway window and turns its menu bar into command items for each page. Message boxes go to a
 * catcher; tests read its recorded texts and preset its answer. Tests load a page from a written
 * file, edit gestures with the arrow buttons and save through SaveOnOk. They then check that the
 * main form loads bindings, shows the stroke in progress in the status bar and ignores strokes
 * that start on a file item.
 */
#include "custom/MouseGesturePage.h"

#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "common/MsgBoxCatcher.h"
#include "custom/CommandSet.h"
#include "custom/ReportList.h"
#include "custom/TTKMouseGestures.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellStatusBar.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order and destroyed in reverse, so the menu is destroyed before
// the window and handler object it was given, and each test gets a fresh directory.
struct GesturePageFixture : ::testing::Test
{
    QTemporaryDir dir;
    QMainWindow window;
    QObject handlers;
    TMainMenu menu{&window, &handlers};
    TMsgBoxCatcher boxes; // answers the message boxes
    // These are references into the catcher, so a test can clear messages or set answer between
    // calls and the next box sees the change.
    QStringList &messages = boxes.texts;
    QMessageBox::StandardButton &answer = boxes.answer;
    // Ends in a slash so file names can be appended directly.
    QString Base() const { return dir.path() + "/"; }
    std::unique_ptr<TMouseGesturePage> Make(bool on = false)
    {
        // The command items are rebuilt from the menu bar on every call, so a second page made in
        // one test starts from the same menu.
        return std::make_unique<TMouseGesturePage>(CommandItems(menu.MenuBar()), Base(), on);
    }
    // Reads rows in their current display order, so the result follows any sorting.
    static QStringList Column(const TMouseGesturePage &p, int column)
    {
        QStringList out;
        for (int r = 0; r < p.lvMouseG->rowCount(); ++r) out << p.lvMouseG->Text(r, column);
        return out;
    }
};

} // namespace

TEST_F(GesturePageFixture, RowsOfferCommandsWithoutSubItemsOrActions)
{
    // The file mixes an upper-case name, a submenu name, a line with no separator, a line with
    // three fields, an unknown name and a plain binding.
    ASSERT_TRUE(WriteTextFile(Base() + "mouseg.ini",
                              QStringLiteral("MNUTABCLOSE|↓→\r\nmnuFile|↑\r\nnonsense\r\nmnuShowRefresh|←|x\r\n"
                                             "mnuNoSuch|→\r\nmnuTabNew|↑↑\r\n")));
    auto page = Make();
    const QStringList names = Column(*page, TMouseGesturePage::colName);
    // These names must not appear as rows; mnuFile is among them even though the file binds it.
    for (const char *absent : {"mnuFile", "mnuEditCut", "mnuShowLargeIcon", "mnuFileOpen", "mnuFileOpenTextEditer",
                               "mnuHdnMenu", "mnuHidden", "mnuShowSort"})
        EXPECT_FALSE(names.contains(absent)) << absent;
    for (const char *present :
         {"mnuFileCreateDir", "mnuEditPaste", "mnuTabClose", "mnuHdnUpDir", "mnuDmy", "mnuFileUnPack"})
        EXPECT_TRUE(names.contains(present)) << present;
    // Numbers are three-digit and zero-padded, from 001 up to the row count.
    EXPECT_EQ(page->lvMouseG->Text(0, 0), "001");
    EXPECT_EQ(page->lvMouseG->Text(names.size() - 1, 0), TReportList::NumberText(int(names.size())));
    // The row's name is mnuTabClose, so finding it with a lowercase key and showing the upper-case
    // line's gesture means both the lookup and the file match ignore case.
    const int close = page->RowOf("mnutabclose");
    ASSERT_GE(close, 0);
    EXPECT_EQ(page->lvMouseG->Text(close, TMouseGesturePage::colCommand), "タブを閉じる(&C)");
    EXPECT_EQ(page->lvMouseG->Text(close, TMouseGesturePage::colGesture), "↓→");
    EXPECT_EQ(page->lvMouseG->Text(page->RowOf("mnuTabNew"), TMouseGesturePage::colGesture), "↑↑");
    // The three-field line binds nothing.
    EXPECT_EQ(page->lvMouseG->Text(page->RowOf("mnuShowRefresh"), TMouseGesturePage::colGesture), "");
    EXPECT_EQ(page->windowTitle(), "マウスジェスチャ");
    // The sort state starts at 1; the column click later in this file turns it into -1 for
    // descending by number.
    EXPECT_EQ(page->lvMouseGSort, 1);
}

TEST_F(GesturePageFixture, ButtonsDrawTheSelectedGesture)
{
    auto page = Make();
    // The arrow buttons stay disabled until a row is selected.
    EXPECT_FALSE(page->btnUpM->isEnabled());
    const int row = page->RowOf("mnuShowRefresh");
    page->lvMouseG->SelectRow(row);
    for (QPushButton *b :
         {page->btnLeftM, page->btnUpM, page->btnRightM, page->btnDownM, page->btnBackSpace, page->btnClearM})
        EXPECT_TRUE(b->isEnabled());
    // Selecting a row alone does not count as a change.
    EXPECT_FALSE(page->m_bIsChangeMG);
    // Each arrow click appends its arrow to the selected row's gesture.
    page->btnDownM->click();
    page->btnRightM->click();
    page->btnUpM->click();
    page->btnLeftM->click();
    EXPECT_EQ(page->lvMouseG->Text(row, TMouseGesturePage::colGesture), "↓→↑←");
    page->btnBackSpace->click();
    EXPECT_EQ(page->lvMouseG->Text(row, TMouseGesturePage::colGesture), "↓→↑");
    EXPECT_TRUE(page->m_bIsChangeMG);
    page->btnClearM->click();
    page->btnBackSpace->click(); // on an empty gesture
    EXPECT_EQ(page->lvMouseG->Text(row, TMouseGesturePage::colGesture), "");
}

TEST_F(GesturePageFixture, DuplicatesAreRefusedAndTheFileIsWrittenInRowOrder)
{
    // The page starts with the gesture option off, so saving later asks whether to turn it on.
    auto page = Make(false);
    const int refresh = page->RowOf("mnuShowRefresh"), close = page->RowOf("mnuTabClose");
    page->lvMouseG->SelectRow(close);
    page->btnDownM->click();
    page->btnRightM->click();
    page->lvMouseG->SelectRow(refresh);
    page->btnDownM->click();
    page->btnRightM->click();
    EXPECT_FALSE(page->CheckDuplicates());
    EXPECT_EQ(messages, QStringList({"同じマウスジェスチャーを割り当てています。変更して下さい"}));
    // Of the two clashing rows, the upper one ends up selected.
    EXPECT_EQ(page->lvMouseG->SelectedRow(), std::min(refresh, close));

    page->btnBackSpace->click(); // refresh is selected: now "↓"
    messages.clear();
    EXPECT_TRUE(page->CheckDuplicates());
    page->lvMouseG->ColumnClick(0, &page->lvMouseGSort); // descending by number
    EXPECT_EQ(page->lvMouseGSort, -1);
    // With Yes to the enable question, SaveOnOk switches the option on.
    answer = QMessageBox::Yes;
    EXPECT_TRUE(page->SaveOnOk());
    EXPECT_EQ(messages, QStringList({"マウスジェスチャーを有効にしますか？"}));
    EXPECT_TRUE(page->GestureOn());
    QString text;
    ASSERT_TRUE(ReadTextFile(Base() + "mouseg.ini", &text));
    // Only rows that have a gesture are written, one CRLF-terminated line each, in the descending
    // order chosen above, which puts mnuTabClose first.
    EXPECT_EQ(text, QStringLiteral("mnuTabClose|↓→\r\nmnuShowRefresh|↓\r\n"));

    // Unchanged gestures are not written; no question either.
    QFile::remove(Base() + "mouseg.ini");
    auto again = Make(false);
    messages.clear();
    EXPECT_TRUE(again->SaveOnOk());
    EXPECT_TRUE(messages.isEmpty());
    // The file was removed before this page was made, so its absence shows that nothing was
    // written.
    EXPECT_FALSE(QFile::exists(Base() + "mouseg.ini"));
}

TEST_F(GesturePageFixture, TheMainWindowLoadsAndSwitchesGestures)
{
    // One valid binding and one unknown name.
    ASSERT_TRUE(WriteTextFile(Base() + "mouseg.ini", QStringLiteral("mnuTabClose|↓→\r\nmnuNoSuch|↑\r\n")));
    {
        // The first form is scoped so it is gone before the options file is written and the second
        // form is built.
        auto form = std::make_unique<TMainForm>(Base(), QStringList());
        EXPECT_FALSE(form->mgList->Enabled()); // the option is off by default
        EXPECT_FALSE(form->mgList->IsHooked());
        EXPECT_TRUE(form->mgList->Gestures().isEmpty());
    }
    // The options file is named after the application and lives in the same folder.
    TMemIniFile options(Base() + QCoreApplication::applicationName() + ".ini");
    options.WriteBool("Option", "MouseGesture", true);
    ASSERT_TRUE(options.UpdateFile());
    auto form = std::make_unique<TMainForm>(Base(), QStringList());
    ASSERT_TRUE(form->mgList->IsHooked());
    // The unknown name is dropped, leaving one binding.
    ASSERT_EQ(form->mgList->Gestures().size(), 1);
    EXPECT_EQ(form->mgList->Gestures()[0].GestureItem, form->FindCommand("mnuTabClose"));
    EXPECT_TRUE(form->mgList->GestureComponents.contains("TMainForm"));

    // The stroke in progress is shown in the status bar.
    QObject target;
    form->mgList->BeginGesture(QPoint(0, 0), &target);
    form->mgList->TrackMove(QPoint(0, 50));
    form->mgList->TrackMove(QPoint(50, 50));
    // Panel 0 shows the stroke so far, a colon and the bound command's caption.
    EXPECT_EQ(form->ShellStatusBar->PanelText(0), "↓→:タブを閉じる(&C)");
    form->mgList->EndGesture();

    // Options: off clears the bindings, on again reloads them.
    form->m_TypeIni.bIsMouseG_ON = false;
    // Turning the option off disables the recognizer and empties its bindings, and turning it back
    // on reloads the single binding from mouseg.ini.
    form->ApplyMouseGestureOption(true);
    EXPECT_FALSE(form->mgList->Enabled());
    EXPECT_TRUE(form->mgList->Gestures().isEmpty());
    form->m_TypeIni.bIsMouseG_ON = true;
    form->ApplyMouseGestureOption(false);
    EXPECT_TRUE(form->mgList->Enabled());
    EXPECT_EQ(form->mgList->Gestures().size(), 1);
}

TEST_F(GesturePageFixture, AStrokeStartingOnAFileItemIsNoGesture)
{
    QTemporaryDir folder;
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TMemIniFile options(Base() + QCoreApplication::applicationName() + ".ini");
    options.WriteBool("Option", "MouseGesture", true);
    ASSERT_TRUE(options.UpdateFile());
    auto form = std::make_unique<TMainForm>(Base(), QStringList());
    // The form is shown so the list view has a real layout for visualRect and the mapping to
    // screen points.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->ShellListViewEx->SetPath(folder.path());
    // The folder loads without blocking, so the test waits up to ten seconds for both files to be
    // listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ShellListViewEx->FileList()->Count() == 2; }, 10000));
    QAbstractItemView *view = form->ShellListViewEx->ItemView();
    QApplication::processEvents();
    const QRect item = view->visualRect(view->model()->index(0, 0));
    ASSERT_TRUE(item.isValid());
    QObject target;

    form->mgList->BeginGesture(view->viewport()->mapToGlobal(item.center()), &target);
    EXPECT_FALSE(form->mgList->GestureMode()); // the item's own right-drag
    // Below the last item: a gesture.
    const QPoint empty(item.center().x(), view->viewport()->height() - 5);
    ASSERT_FALSE(view->indexAt(empty).isValid());
    form->mgList->BeginGesture(view->viewport()->mapToGlobal(empty), &target);
    EXPECT_TRUE(form->mgList->GestureMode());
    form->mgList->EndGesture();
}
