// The custom toolbar: "ToolBar.ini", the buttons, icons by drop, and the
// dialog that edits it.

#include "ToolsFixture.h"

#include "common/MsgBoxCatcher.h"
#include "tools/CustomToolBar.h"
#include "tools/frmTBarCustom.h"
#include "util/TextFile.h"

#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

class CustomToolBarTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        FImg = Base() + "/Img/";
        ASSERT_TRUE(QDir().mkpath(FImg));
    }
    QString File() const { return Base() + "/ToolBar.ini"; }
    TMsgBoxCatcher FBoxes;
    QString FImg;
};

TEST_F(CustomToolBarTest, FileRoundTripAndButtons)
{
    ASSERT_TRUE(
        WriteListFile(File(), {"mnuTabNew,新規", ",-", "no comma line", "mnuNoSuchCommand,x", "mnuTabClose,閉,じる"}));
    const QList<TToolBarRow> rows = ReadToolBarFile(File());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1].IsSeparator());
    EXPECT_EQ(rows[3].Caption, "閉,じる");
    ASSERT_TRUE(WriteToolBarFile(Base() + "/copy.ini", rows));
    EXPECT_EQ(ReadListFile(Base() + "/copy.ini"),
              QStringList({"mnuTabNew,新規", ",-", "mnuNoSuchCommand,x", "mnuTabClose,閉,じる"}));

    int newTabs = 0;
    FMenu->SetHandler("mnuTabNew", [&] { ++newTabs; });
    QToolBar bar;
    TCustomToolBar custom(FHost, &bar);
    custom.SetImageDir(FImg);
    custom.BuildCustomToolBar();
    const QList<QAction *> buttons = bar.actions();
    ASSERT_EQ(buttons.size(), 3); // the unknown command is skipped
    EXPECT_EQ(buttons[0]->objectName(), "tBtnmnuTabNew");
    EXPECT_EQ(buttons[0]->text(), "新規");
    EXPECT_TRUE(buttons[1]->isSeparator());
    EXPECT_EQ(buttons[2]->objectName(), "tBtnmnuTabClose");
    EXPECT_FALSE(buttons[2]->isEnabled()); // its command has no handler here
    buttons[0]->trigger();
    EXPECT_EQ(newTabs, 1);
    custom.ClearCustomToolBar();
    EXPECT_TRUE(bar.actions().isEmpty());
}

TEST_F(CustomToolBarTest, IconsFromTheFolderAndByDroppingAFile)
{
    ASSERT_TRUE(WriteListFile(File(), {"mnuTabNew,新規", "mnuTabClose,閉じる"}));
    // A valid icon for the first, a damaged one for the second.
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(FImg + "mnuTabNew.ico", "ico"));
    {
        QFile bad(FImg + "mnuTabClose.ico");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not an icon");
    }
    QToolBar bar;
    TCustomToolBar custom(FHost, &bar);
    custom.SetImageDir(FImg);
    custom.BuildCustomToolBar();
    ASSERT_EQ(bar.actions().size(), 2); // still built
    EXPECT_FALSE(bar.actions()[0]->icon().isNull());
    EXPECT_EQ(FBoxes.texts, QStringList({BadIconText("mnuTabClose").replace("\r\n", "\n")}));

    // Dropping a text file: its shell icon becomes the button's ".ico".
    FBoxes.texts.clear();
    const QString text = Base() + "/note.txt";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_TRUE(QFile::remove(FImg + "mnuTabClose.ico"));
    if (custom.SetCustomIcon(bar.actions()[1], text)) {
        EXPECT_FALSE(QImageReader(FImg + "mnuTabClose.ico").read().isNull());
        EXPECT_TRUE(FBoxes.texts.isEmpty());
    } else {
        // No icon theme on this machine: told, and nothing written.
        EXPECT_FALSE(FBoxes.texts.isEmpty());
    }
    // An ".ico" that is no icon is refused with its name.
    FBoxes.texts.clear();
    {
        QFile f(Base() + "/fake.ico");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("junk");
    }
    EXPECT_FALSE(custom.SetCustomIcon(bar.actions()[0], Base() + "/fake.ico"));
    EXPECT_EQ(FBoxes.texts, QStringList({BadIconText(Base() + "/fake.ico").replace("\r\n", "\n")}));
    // No icon folder: told so.
    FBoxes.texts.clear();
    custom.SetImageDir(Base() + "/no such dir");
    EXPECT_FALSE(custom.SetCustomIcon(bar.actions()[0], Base() + "/fake.ico"));
    EXPECT_EQ(FBoxes.texts, QStringList({"カスタムツールバー画像用のディレクトリが見つかりません"}));
}

TEST_F(CustomToolBarTest, DialogAddsMovesAndWrites)
{
    ASSERT_TRUE(WriteListFile(File(), {"mnuTabNew,新規タブ"}));
    TfrmTBarCustom dialog(FWindow->menuBar(), File(), false);
    EXPECT_EQ(dialog.windowTitle(), "ツールバーのカスタマイズ");
    EXPECT_FALSE(dialog.chkCustomToolBar->isChecked());
    ASSERT_EQ(dialog.Rows().size(), 1);

    // The tree: menu captions cut before "(", sub-items under their menu.
    auto find = [&](const QString &name) -> QTreeWidgetItem * {
        for (QTreeWidgetItemIterator it(dialog.Tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == name) return *it;
        return nullptr;
    };
    QTreeWidgetItem *tabNew = find("mnuTabNew");
    ASSERT_NE(tabNew, nullptr);
    EXPECT_EQ(tabNew->text(0), "新規タブ");
    EXPECT_EQ(tabNew->parent()->data(0, Qt::UserRole).toString(), "mnuTab");
    QTreeWidgetItem *key = find("mnuSettingKey");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->text(0), "キー割り当ての変更");

    // The same command twice is refused unless allowed.
    tabNew->setSelected(true);
    dialog.btnAdd->click();
    EXPECT_EQ(dialog.Rows().size(), 1);
    dialog.mnuSettingOpt->setChecked(true);
    dialog.btnAdd->click();
    EXPECT_EQ(dialog.Rows().size(), 2);
    // A menu header (with children) is never added.
    dialog.Tree->clearSelection();
    tabNew->parent()->setSelected(true);
    key->setSelected(true);
    dialog.btnAdd->click();
    ASSERT_EQ(dialog.Rows().size(), 3);
    EXPECT_EQ(dialog.Rows()[2].Name, "mnuSettingKey");

    // Separator before the selected row; moving rows up and down.
    dialog.ListView->clearSelection();
    dialog.ListView->topLevelItem(2)->setSelected(true);
    dialog.btnInsertSep->click();
    EXPECT_EQ(dialog.Rows()[2], (TToolBarRow{"", "-"}));
    dialog.ListView->clearSelection();
    dialog.ListView->topLevelItem(3)->setSelected(true); // mnuSettingKey
    dialog.btnUP->click();
    dialog.btnUP->click();
    EXPECT_EQ(dialog.Rows()[1].Name, "mnuSettingKey");
    dialog.mnuEditDown->trigger();
    EXPECT_EQ(dialog.Rows()[2].Name, "mnuSettingKey");
    EXPECT_TRUE(dialog.ListView->topLevelItem(2)->isSelected());
    dialog.btnDelete->click();
    EXPECT_EQ(dialog.Rows().size(), 3);

    // OK without the check box asks; No keeps the dialog open, Yes writes.
    FBoxes.answer = QMessageBox::No;
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(ReadListFile(File()), QStringList({"mnuTabNew,新規タブ"}));
    FBoxes.answer = QMessageBox::Yes;
    dialog.chkCustomToolBar->setChecked(true);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(ReadListFile(File()), QStringList({"mnuTabNew,新規タブ", "mnuTabNew,新規タブ", ",-"}));
    EXPECT_TRUE(dialog.CustomToolBar());

    // Clearing asks first.
    FBoxes.answer = QMessageBox::No;
    dialog.mnuEditClear->trigger();
    EXPECT_EQ(dialog.Rows().size(), 3);
    FBoxes.answer = QMessageBox::Yes;
    dialog.mnuEditClear->trigger();
    EXPECT_TRUE(dialog.Rows().isEmpty());
}
