// The three dialogs: their settings sections, enable rules, the batch
// rename's test run and its closing rules, the attribute dialog's input
// check, and the multi-level folder dialog's lines and messages.

#include "common/FileTree.h"
#include "common/PrivateHome.h"
#include "common/TestWait.h"

#include "base/MsgBox.h"
#include "filetools/frmAttribute.h"
#include "filetools/frmChgFileName.h"
#include "filetools/frmCreateDir.h"
#include "shell/FileOperation.h"
#include "util/IniFile.h"
#include "util/PathText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

// Fixture for the dialog tests: a work folder under the private root, an ini path, and a
// message-box handler that records each message's text and answers Yes, with the undo history
// cleared before and after each test.
class Dialogs : public PrivateHomeTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because FRoot, which the work folder is built under, comes
        // from it.
        PrivateHomeTest::SetUp();
        FWork = FRoot + "/work";
        ::mkdir(FWork.constData(), 0755);
        // Only the name is set here; tests that need stored settings write the file themselves
        // through TMemIniFile before building a dialog.
        FIni = DecodeFileName(FRoot + "/brellin.ini");
        // Replacing the box keeps a modal message from blocking the test. The recorded texts let
        // tests check what was said, and the Yes answer is what lets the rename test go on past
        // the taken-name question. The previous handler is kept for TearDown.
        FOldBox =
            SetMsgBoxHandler([this](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
                FBoxes.append(text);
                return QMessageBox::Yes;
            });
        // Starting from an empty history means GetUndo and CurrentUndo see only the steps this
        // test made.
        ClearUndo();
    }
    void TearDown() override
    {
        // Restored before the base TearDown, since the installed lambda captures this fixture.
        SetMsgBoxHandler(FOldBox);
        ClearUndo();
        PrivateHomeTest::TearDown();
    }
    QByteArray FWork;
    QString FIni;
    QStringList FBoxes;
    TMsgBoxHandler FOldBox;
};

TEST_F(Dialogs, BatchRenameSettingsEnableRulesAndTestRun)
{
    {
        // Scoped so that UpdateFile has written the settings to disk before the dialog reads them
        // in its constructor.
        TMemIniFile ini(FIni);
        ini.WriteString("frmChgFileName", "chkFileName", "1");
        ini.WriteString("frmChgFileName", "edtBefore", "img_");
        ini.WriteString("frmChgFileName", "spedKeta", "3");
        ini.WriteString("frmChgFileName", "spedStartNum", "9");
        ini.WriteString("frmChgFileName", "rdoChange", "7"); // no such choice
        // A key in another section, used at the end to show the dialog rewrites only its own
        // section.
        ini.WriteString("Other", "key", "kept");
        ASSERT_TRUE(ini.UpdateFile());
    }
    TfrmChgFileName dialog(DecodeFileName(FWork), {"b.txt", "a.doc", "c"}, FIni);
    EXPECT_EQ(dialog.windowTitle(), "ファイル名一括変更");
    EXPECT_TRUE(dialog.chkFileName->isChecked());
    EXPECT_EQ(dialog.edtBefore->text(), "img_");
    EXPECT_EQ(dialog.spedStartNum->value(), 9);
    EXPECT_TRUE(dialog.rdoChange1->isChecked());
    // Enable rules: the prefix box follows chkFileName, which is on; the extension box follows
    // chkExt, which is unset.
    EXPECT_TRUE(dialog.edtBefore->isEnabled());
    EXPECT_FALSE(dialog.edtExt->isEnabled());
    ASSERT_EQ(dialog.ListFile->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.ListFile->headerItem()->text(0), "元ファイル名");
    EXPECT_EQ(dialog.ListFile->headerItem()->text(1), "変更後ファイル名");
    // The new-name column stays empty until a test run fills it.
    EXPECT_TRUE(dialog.ListFile->topLevelItem(0)->text(1).isEmpty());

    // The test run only fills column 1 and renames nothing. Numbering starts at spedStartNum and
    // pads to spedKeta digits, in list order: b.txt becomes img_009.txt, a.doc img_010.doc, and c,
    // which has no extension, becomes img_011.
    dialog.btnTest->click();
    EXPECT_EQ(dialog.ListFile->topLevelItem(0)->text(1), "img_009.txt");
    EXPECT_EQ(dialog.ListFile->topLevelItem(1)->text(1), "img_010.doc");
    EXPECT_EQ(dialog.ListFile->topLevelItem(2)->text(1), "img_011");

    // Turning the numbered name off disables all five of its controls at once.
    dialog.chkFileName->setChecked(false);
    for (QWidget *w : std::initializer_list<QWidget *>{dialog.edtBefore, dialog.edtBack, dialog.spedKeta,
                                                       dialog.spedStartNum, dialog.chkOldFileName})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    dialog.chkExt->setChecked(true);
    EXPECT_TRUE(dialog.edtExt->isEnabled());
    dialog.edtExt->setText("jpg");
    dialog.rdoChange3->setChecked(true);
    // Cancel still saves the options, as the reads below show.
    dialog.CancelBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Closing wrote every option, the others' keys kept.
    const TMemIniFile ini(FIni);
    EXPECT_EQ(ini.ReadString("frmChgFileName", "chkFileName", ""), "0");
    EXPECT_EQ(ini.ReadString("frmChgFileName", "chkExt", ""), "1");
    EXPECT_EQ(ini.ReadString("frmChgFileName", "edtExt", ""), "jpg");
    EXPECT_EQ(ini.ReadString("frmChgFileName", "spedStartNum", ""), "9");
    EXPECT_EQ(ini.ReadString("frmChgFileName", "spedKeta", ""), "3");
    // The radio choice is stored as the number of the checked button, so rdoChange3 becomes "3".
    EXPECT_EQ(ini.ReadString("frmChgFileName", "rdoChange", ""), "3");
    EXPECT_EQ(ini.ReadString("Other", "key", ""), "kept");
}

TEST_F(Dialogs, BatchRenameOkWithoutAnOptionRenamesNothing)
{
    // The ini is fresh, so no rename option is on when OK is pressed.
    ASSERT_TRUE(WriteBytes(FWork + "/a.txt", "a"));
    TfrmChgFileName dialog(DecodeFileName(FWork), {"a.txt"}, FIni);
    dialog.OKBtn->click();
    // With nothing to do, OK ends as Rejected and leaves no undo step.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(Exists(FWork + "/a.txt"));
    EXPECT_TRUE(GetUndo().isEmpty());
}

TEST_F(Dialogs, BatchRenameOkRenamesAsksAndClosesWithOk)
{
    // Each file holds its own name as content, so the reads below show which file ended up where.
    // img_010.doc is made ahead so that a.doc's new name is already taken.
    for (const char *n : {"b.txt", "a.doc", "c", "img_010.doc"}) ASSERT_TRUE(WriteBytes(FWork + '/' + n, n));
    TfrmChgFileName dialog(DecodeFileName(FWork), {"b.txt", "a.doc", "c"}, FIni);
    TRenameOptions o;
    o.numbered = true;
    o.before = "img_";
    o.start = 9;
    // SetOptions sets the controls directly, without clicking them.
    dialog.SetOptions(o);
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(FBoxes.size(), 1); // a.doc's new name is taken: asked, Yes goes on
    // The question begins with the old full path, then the new name, each on its own line.
    EXPECT_TRUE(FBoxes[0].startsWith("変更前：" + DecodeFileName(FWork) + "/a.doc\nimg_010.doc\n"));
    EXPECT_EQ(ReadBytes(FWork + "/img_009.txt"), "b.txt");
    // The existing img_010.doc keeps its content and a.doc keeps its name, while c still takes
    // number 11, so the number used for a.doc is not given to the next file.
    EXPECT_EQ(ReadBytes(FWork + "/img_010.doc"), "img_010.doc");
    EXPECT_EQ(ReadBytes(FWork + "/a.doc"), "a.doc");
    EXPECT_EQ(ReadBytes(FWork + "/img_011"), "c");
}

TEST_F(Dialogs, AttributeEnableRulesSettingsAndInvalidInput)
{
    ASSERT_TRUE(WriteBytes(FWork + "/f", "x"));
    // A known time, so the checks can tell whether OK touched the file.
    SetMTime(FWork + "/f", 1000000000);
    {
        TMemIniFile ini(FIni);
        ini.WriteBool("AttForm", "chkTime", true);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TfrmAttribute dialog({DecodeFileName(FWork + "/f")}, FIni);
    EXPECT_EQ(dialog.windowTitle(), "属性の変更");
    EXPECT_EQ(dialog.lstFile->count(), 1);
    EXPECT_TRUE(dialog.chkTime->isChecked());
    EXPECT_TRUE(dialog.chkNowTime->isEnabled());
    EXPECT_TRUE(dialog.sedtYear->isEnabled());
    // The year field starts at the current year, not at the year of the file's time.
    EXPECT_EQ(dialog.sedtYear->value(), QDate::currentDate().year());
    // The attribute buttons stay disabled while chkAtt is off.
    EXPECT_FALSE(dialog.rdoRead2->isEnabled());
    // Using the current time disables the date fields; unchecking it enables them again.
    dialog.chkNowTime->setChecked(true);
    EXPECT_FALSE(dialog.sedtDay->isEnabled());
    dialog.chkNowTime->setChecked(false);
    dialog.chkAtt->setChecked(true);
    EXPECT_TRUE(dialog.rdoRead2->isEnabled());
    EXPECT_TRUE(dialog.rdoHidden3->isEnabled());
    for (QRadioButton *r : {dialog.rdoArc1, dialog.rdoArc2, dialog.rdoSys2, dialog.rdoSys3})
        EXPECT_FALSE(r->isEnabled()) << r->objectName().toStdString(); // no meaning here
    // The first button of the read-only group and the first of the hidden group start checked.
    EXPECT_TRUE(dialog.rdoRead1->isChecked() && dialog.rdoHidden1->isChecked());
    dialog.sedtMonth->setValue(5);
    // The month is shown with two digits.
    EXPECT_EQ(dialog.sedtMonth->text(), "05");

    // 30 February: told, nothing changes, the dialog stays.
    dialog.SetEnteredTime(QDateTime({2020, 1, 30}, {1, 2, 3}));
    // The entered date was 30 January; setting the month to 2 makes 30 February, which does not
    // exist.
    dialog.sedtMonth->setValue(2);
    dialog.OKBtn->click();
    EXPECT_EQ(FBoxes, QStringList{"入力が不正です"});
    EXPECT_EQ(dialog.result(), 0);
    struct stat st;
    ::stat((FWork + "/f").constData(), &st);
    // The file's time is unchanged after the invalid input.
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    // 29 February 2020 is a real day, so this entry is taken.
    dialog.SetEnteredTime(QDateTime({2020, 2, 29}, {1, 2, 3}));
    dialog.rdoRead2->setChecked(true);
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ::stat((FWork + "/f").constData(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, QDateTime({2020, 2, 29}, {1, 2, 2}).toSecsSinceEpoch());
    EXPECT_EQ(st.st_mode & 0222, 0u);
    const TMemIniFile ini(FIni);
    EXPECT_TRUE(ini.ReadBool("AttForm", "chkTime", false));
    EXPECT_TRUE(ini.ReadBool("AttForm", "chkAtt", false));
    // OK saves every checkbox to the AttForm section, including the ones left off.
    EXPECT_FALSE(ini.ReadBool("AttForm", "chkNowTime", true));
    EXPECT_FALSE(ini.ReadBool("AttForm", "chkSubDir", true));
}

// With neither time nor attributes chosen, OK acts as Cancel and says nothing.
TEST_F(Dialogs, AttributeOkWithNothingChosenIsCancel)
{
    TfrmAttribute dialog({DecodeFileName(FWork)}, FIni);
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(FBoxes.isEmpty());
}

TEST_F(Dialogs, CreateDirLinesAndAccumulatingErrors)
{
    // Set before the dialog is built, because the constructor copies the clipboard text into
    // memDir.
    QApplication::clipboard()->setText("from/clipboard");
    TfrmCreateDir dialog;
    EXPECT_EQ(dialog.windowTitle(), "階層フォルダ作成");
    EXPECT_EQ(dialog.memDir->toPlainText(), "from/clipboard");
    EXPECT_TRUE(dialog.memErrMsg->toPlainText().startsWith(
        "上記欄に作成するフォルダ名を入力して下さい。「.」「..」は使用できません。\n例)"));
    // Relative lines are resolved against this folder.
    dialog.SetNowDir(DecodeFileName(FWork));
    // A plain file named file makes the line file/sub fail.
    ASSERT_TRUE(WriteBytes(FWork + "/file", "x"));
    const QString abs = DecodeFileName(FRoot + "/abs/x");
    // The lines cover a relative path, a blank line, an absolute path, a path through a file and a
    // path with "..". The blank line is skipped without an error, and the absolute path is made
    // where it points.
    dialog.memDir->setPlainText("a/b\n\n" + abs + "\nfile/sub\nc/../d\n");
    dialog.btnOK->click();
    EXPECT_TRUE(Exists(FWork + "/a/b"));
    EXPECT_TRUE(Exists(FRoot + "/abs/x"));
    // The ".." line is refused rather than resolved to work/d.
    EXPECT_FALSE(Exists(FWork + "/d"));
    const QString help = TfrmCreateDir::HelpText();
    // The error box keeps the help text and adds one line for each failed target, with its full
    // path.
    const QString first = help + "\n作成エラー「" + DecodeFileName(FWork) + "/file/sub」\n作成エラー「"
                          + DecodeFileName(FWork) + "/c/../d」";
    EXPECT_EQ(dialog.memErrMsg->toPlainText(), first);
    // The folders made by the click are one undo step.
    EXPECT_EQ(CurrentUndo().pairs.size(), 2);
    dialog.btnOK->click(); // again: existing folders are fine, the errors add up
    // Four errors after the second click: the new messages were appended after the first two.
    EXPECT_EQ(dialog.memErrMsg->toPlainText().count("作成エラー"), 4);
    // The dialog does not close after OK.
    EXPECT_TRUE(dialog.isVisible() || dialog.result() == 0);

    dialog.btnClear->click();
    EXPECT_TRUE(dialog.memDir->toPlainText().isEmpty());
    QApplication::clipboard()->setText("pasted");
    dialog.btnPaste->click();
    EXPECT_EQ(dialog.memDir->toPlainText(), "pasted");
}
