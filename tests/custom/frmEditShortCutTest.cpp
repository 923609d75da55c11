/*
 * Drives the key-assignment dialog over five actions whose names and shortcuts SetUp assigns, with
 * a temporary directory as the settings folder. Rows show a number, a caption, the key text and a
 * hidden name column. The editor is the modifier check boxes plus a key-name list whose first
 * entry is empty. Tests cover loading a row into the editor, composing keys from it or from
 * captured key releases, duplicate checks on OK, a sort state kept across openings, and saving,
 * loading, clearing and reloading key files through replaceable file-chooser callbacks.
 */
#include "custom/frmEditShortCut.h"

#include "common/MsgBoxCatcher.h"
#include "custom/CommandSet.h"
#include "custom/ReportList.h"
#include "util/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct KeyDialogFixture : ::testing::Test
{
    QTemporaryDir dir;
    TMsgBoxCatcher boxes; // answers the message boxes
    QStringList &messages = boxes.texts;
    QMessageBox::StandardButton &answer = boxes.answer;
    std::vector<std::unique_ptr<QAction>> actions;
    QList<QAction *> commands;

    void SetUp() override
    {
        // The sort state outlives each dialog, so it is reset to keep tests independent.
        TfrmEditShortCut::ResetSortState();
        Add("mnuFile", "ファイル(&F)", 0);
        Add("mnuFileChgName", "名前の変更(&M)...", 0x71);
        Add("mnuTabNew", "新規タブ(&N)", 0x404E);
        Add("mnuTabClose", "タブを閉じる(&C)", 0x4057);
        Add("mnuHdnUpDir", "一つ上のフォルダ", 0x08);
    }

    void Add(const char *name, const char *caption, int key)
    {
        // The vector owns each action and commands holds the raw pointer; the order of Add calls
        // is the row order.
        auto a = std::make_unique<QAction>(QString::fromUtf8(caption));
        a->setObjectName(name);
        SetItemShortCut(a.get(), TShortCut(key));
        commands << a.get();
        actions.push_back(std::move(a));
    }
    std::unique_ptr<TfrmEditShortCut> Make(bool on = true)
    {
        // on is the initial state of the key-assignment option.
        return std::make_unique<TfrmEditShortCut>(nullptr, commands, nullptr, dir.path() + "/", on);
    }
    static QStringList Column(const TfrmEditShortCut &d, int column)
    {
        QStringList out;
        for (int r = 0; r < d.RowCount(); ++r) out << d.RowText(r, column);
        return out;
    }
};

} // namespace

TEST_F(KeyDialogFixture, RowsEditorAndComposing)
{
    auto d = Make();
    EXPECT_EQ(d->windowTitle(), "キー割り当て変更");
    // Key texts follow from the shortcuts given in SetUp: 0x71 is F2 and 0x404E is Ctrl+N.
    EXPECT_EQ(Column(*d, 0), QStringList({"001", "002", "003", "004", "005"}));
    EXPECT_EQ(Column(*d, 2), QStringList({"", "F2", "Ctrl+N", "Ctrl+W", "BkSp"}));
    EXPECT_EQ(Column(*d, 3), QStringList({"mnuFile", "mnuFileChgName", "mnuTabNew", "mnuTabClose", "mnuHdnUpDir"}));
    // That is 84 key names plus the empty entry.
    EXPECT_EQ(d->lstShortCut->count(), 85);
    EXPECT_EQ(d->lstShortCut->item(0)->text(), "");
    EXPECT_TRUE(d->chkShortCut->isChecked());
    EXPECT_TRUE(d->ListViewKey->isColumnHidden(3));
    EXPECT_FALSE(d->mnuEditQuick->isVisible());

    // Loading a row: modifiers and the key name after the last "+".
    d->SelectRow(2);
    // The editor loads on the cell-click signal, emitted here by hand after selecting.
    Q_EMIT d->ListViewKey->cellClicked(2, 1);
    EXPECT_TRUE(d->chkCtrl->isChecked());
    EXPECT_FALSE(d->chkShift->isChecked());
    EXPECT_EQ(d->lstShortCut->currentItem()->text(), "N");
    EXPECT_EQ(d->RowText(2, 2), "Ctrl+N"); // loading writes nothing

    // Composing from the editor.
    d->chkShift->click();
    // Each editor change rewrites the selected row at once.
    EXPECT_EQ(d->RowText(2, 2), "Shift+Ctrl+N");
    d->lstShortCut->setCurrentRow(d->lstShortCut->row(d->lstShortCut->findItems("F5", Qt::MatchExactly).first()));
    EXPECT_EQ(d->RowText(2, 2), "Shift+Ctrl+F5");
    d->lstShortCut->setCurrentRow(0);
    EXPECT_EQ(d->RowText(2, 2), "Shift+Ctrl+"); // a modifier with the empty key
    // A row with modifiers but no key is refused with a message.
    d->btnEdit->click();
    EXPECT_EQ(messages, QStringList({"ショートカットキーを選択して下さい"}));

    // Clearing empties the row, unchecks every modifier and returns the list to the empty entry.
    d->btnClear->click();
    EXPECT_EQ(d->RowText(2, 2), "");
    EXPECT_FALSE(d->chkShift->isChecked() || d->chkCtrl->isChecked() || d->chkAlt->isChecked());
    EXPECT_EQ(d->lstShortCut->currentRow(), 0);

    // A key text whose key is "+"-free at the end: "Ctrl+-".
    d->SetRowKey(1, "Ctrl+-");
    d->SelectRow(1);
    Q_EMIT d->ListViewKey->cellClicked(1, 1);
    // The key is "-" itself, not the empty text after a trailing plus.
    EXPECT_EQ(d->lstShortCut->currentItem()->text(), "-");
}

TEST_F(KeyDialogFixture, KeyCaptureAndModifierReleases)
{
    auto d = Make();
    d->show();
    // Key capture needs real keyboard focus, so the dialog is shown and activated.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    d->activateWindow();
    d->ListViewKey->setFocus();
    d->SelectRow(1);

    // Releasing Shift alone toggles it and rewrites the row, capture or not.
    QTest::keyRelease(d->ListViewKey, Qt::Key_Shift);
    EXPECT_TRUE(d->chkShift->isChecked());
    EXPECT_EQ(d->RowText(1, 2), "Shift+");

    // Without capture a released key names nothing.
    QTest::keyClick(d->ListViewKey, Qt::Key_K);
    EXPECT_EQ(d->RowText(1, 2), "Shift+");

    // With capture on, the Ctrl release toggles Ctrl on in the same way Shift was.
    d->chkInput->setChecked(true);
    QTest::keyRelease(d->ListViewKey, Qt::Key_Control);
    QTest::keyClick(d->ListViewKey, Qt::Key_K);
    EXPECT_EQ(d->RowText(1, 2), "Shift+Ctrl+K");
    QTest::keyClick(d->ListViewKey, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(d->RowText(1, 2), "Shift+Ctrl+Num5");
    // "/" is not in the list: the empty entry, only the prefixes remain.
    QTest::keyClick(d->ListViewKey, Qt::Key_Slash);
    EXPECT_EQ(d->RowText(1, 2), "Shift+Ctrl+");
    // Del is captured, not passed to the list; Down still moves and loads.
    QTest::keyClick(d->ListViewKey, Qt::Key_Delete);
    EXPECT_EQ(d->RowText(1, 2), "Shift+Ctrl+Del");
    QTest::keyClick(d->ListViewKey, Qt::Key_Down);
    // Moving to row 2 loads Ctrl+N, so Shift from row 1 is unchecked.
    EXPECT_EQ(d->SelectedRow(), 2);
    EXPECT_TRUE(d->chkCtrl->isChecked());
    EXPECT_FALSE(d->chkShift->isChecked());
    EXPECT_EQ(d->lstShortCut->currentItem()->text(), "N");
}

TEST_F(KeyDialogFixture, DuplicatesBlockOk)
{
    // The option is off, so a clean OK will ask a question.
    auto d = Make(false);
    d->SetRowKey(1, "Ctrl+K");
    d->SetRowKey(3, "Ctrl+K");
    d->SetRowKey(0, "");
    d->btnOKClick();
    EXPECT_EQ(messages, QStringList({"同じキーを割り当てています。別のキーにして下さい"}));
    // The upper of the two clashing rows, row 1, is selected.
    EXPECT_EQ(d->SelectedRow(), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("ShortCut.ini")));

    // Case matters; two empty rows are no duplicate. With the option off
    // the question comes; No keeps the dialog open.
    d->SetRowKey(3, "ctrl+K");
    // With rows 0 and 2 empty, only the case-differing pair could clash.
    d->SetRowKey(2, "");
    messages.clear();
    answer = QMessageBox::No;
    d->btnOKClick();
    EXPECT_EQ(messages,
              QStringList({"キー割り当てを有効にしないと、キー割り当てが反映されません。\nよろしいですか？"}));
    // No leaves the dialog unaccepted and writes no file.
    EXPECT_EQ(d->result(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("ShortCut.ini")));

    answer = QMessageBox::Yes;
    d->btnOKClick();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    // The Yes answer accepts the dialog but leaves the option off.
    EXPECT_FALSE(d->ShortCutOn());
    const TMemIniFile ini(dir.filePath("ShortCut.ini"));
    EXPECT_EQ(ini.ReadString("ShortCut", "mnuFileChgName", "?"), "Ctrl+K");
    // An empty row is written as an empty value, so the default "?" is not returned.
    EXPECT_EQ(ini.ReadString("ShortCut", "mnuTabNew", "?"), "");
    // New keys in descending row order.
    EXPECT_EQ(ini.ReadSection("ShortCut"),
              QStringList({"mnuHdnUpDir", "mnuTabClose", "mnuTabNew", "mnuFileChgName", "mnuFile"}));
}

TEST_F(KeyDialogFixture, SortingKeepsItsStateAcrossOpenings)
{
    {
        auto d = Make();
        // The state is the column index plus one, and a second click on the same column negates
        // it.
        d->ColumnClick(2); // by key text
        EXPECT_EQ(TfrmEditShortCut::SortState(), 3);
        EXPECT_EQ(Column(*d, 2), QStringList({"", "BkSp", "Ctrl+N", "Ctrl+W", "F2"}));
        d->ColumnClick(2);
        EXPECT_EQ(TfrmEditShortCut::SortState(), -3);
        EXPECT_EQ(Column(*d, 2).first(), "F2");
        d->ColumnClick(0);
        // Clicking another column starts ascending, which restores the number order.
        EXPECT_EQ(Column(*d, 0), QStringList({"001", "002", "003", "004", "005"}));
    }
    auto d = Make(); // opened again: rows in menu order, the state kept
    EXPECT_EQ(TfrmEditShortCut::SortState(), 1);
    EXPECT_EQ(Column(*d, 0).first(), "001");
    d->ColumnClick(0);
    // A second click on the number column sorts descending.
    EXPECT_EQ(Column(*d, 0).first(), "005");
}

TEST_F(KeyDialogFixture, SaveLoadClearAndReload)
{
    auto d = Make();
    // Filter 2 adds ".Key", every other filter adds ".txt", and a name with an extension keeps it.
    EXPECT_EQ(TfrmEditShortCut::SaveFileNameFor("/x/keys", 2), "/x/keys.Key");
    EXPECT_EQ(TfrmEditShortCut::SaveFileNameFor("/x/keys", 1), "/x/keys.txt");
    EXPECT_EQ(TfrmEditShortCut::SaveFileNameFor("/x/keys", 3), "/x/keys.txt");
    EXPECT_EQ(TfrmEditShortCut::SaveFileNameFor("/x/keys.ini", 2), "/x/keys.ini");

    // The callback stands in for the file dialog; returning true means a file was chosen.
    d->ChooseSaveFile = [&](QString *path, int *filter) {
        *path = dir.filePath("keys");
        *filter = 2;
        return true;
    };
    d->SetRowKey(0, "Ctrl+K");
    d->SetRowKey(1, "Ctrl+K"); // saving under a name does not check duplicates
    d->mnuFileSaveClick();
    ASSERT_TRUE(QFile::exists(dir.filePath("keys.Key")));
    // Saving leaves the rows sorted by number in descending order.
    EXPECT_EQ(Column(*d, 0), QStringList({"005", "004", "003", "002", "001"}));
    EXPECT_TRUE(messages.isEmpty());

    // No to the clear question leaves every row as it was.
    answer = QMessageBox::No;
    d->mnuEditClearClick();
    EXPECT_EQ(d->RowText(2, 2), "Ctrl+N"); // "005" row first now; nothing cleared
    answer = QMessageBox::Yes;
    d->mnuEditClearClick();
    EXPECT_EQ(Column(*d, 2), QStringList({"", "", "", "", ""}));

    d->ChooseOpenFile = [&](QString *path) {
        *path = dir.filePath("keys.Key");
        return true;
    };
    d->mnuFileLoadClick();
    // Keys are matched by command name, so the two Ctrl+K rows return at the bottom of the
    // descending list.
    EXPECT_EQ(Column(*d, 2), QStringList({"BkSp", "Ctrl+W", "Ctrl+N", "Ctrl+K", "Ctrl+K"}));

    // Reload asks first and, with the answer still Yes, restores menu order and each action's own
    // shortcut.
    d->mnuEditReLoadClick();
    EXPECT_EQ(Column(*d, 0).first(), "001");
    EXPECT_EQ(Column(*d, 2), QStringList({"", "F2", "Ctrl+N", "Ctrl+W", "BkSp"}));
    EXPECT_EQ(messages.last(), "最初からやり直します。よろしいですか？");
}
