// The options dialog: every control's option and stored value, the tab
// colour, tool and user-menu pages, OK/Apply/Cancel in the main window, and
// the main window's behaviour after the dialog.

#include "options/frmOption.h"
#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "common/MsgBoxCatcher.h"
#include "common/TestWait.h"
#include "custom/MouseGesturePage.h"
#include "shell/ShellFileItem.h"
#include "shell/ShellFileList.h"
#include "shell/ui/ShellListViewEx.h"
#include "tabs/TabSet.h"
#include "tabs/TabStrip.h"
#include "tabs/frmSetTabColor.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Fixture for each options test: a temporary folder, a bare main window with a menu built on it,
// default settings for that folder, and a catcher for message boxes. Every test gets new
// instances, so a file or setting written in one test is not seen by the next.
struct OptionFixture : ::testing::Test
{
    // Holds every file the dialog or main form reads or writes in a test; Base() hands out its
    // path.
    QTemporaryDir dir;
    QMainWindow window;
    // Created in SetUp on the window; Dialog() passes its menu bar's actions, from which the
    // dialog fills its command lists and menu tree.
    std::unique_ptr<TMainMenu> menu;
    // The record the dialog loads from and StoreControls writes into; Dialog() passes it by
    // pointer, so tests read the stored values straight from here.
    TTypeIni settings;
    TMsgBoxCatcher boxes;
    // Texts of the message boxes the catcher took, in the order shown; tests check the first or
    // last and clear it between steps.
    QStringList &questions = boxes.texts;
    // The button the catcher answers every box with; set it before an action that asks a question.
    QMessageBox::StandardButton &answer = boxes.answer;

    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any dialog is built on a folder that does not
        // exist.
        ASSERT_TRUE(dir.isValid());
        menu = std::make_unique<TMainMenu>(&window, &window);
        // Defaults are built for this test's folder, so file paths in them point into the
        // temporary folder.
        settings = DefaultTypeIni(Base());
    }
    void TearDown() override
    {
        // Both choosers are static and tests replace them with stubs; resetting them here keeps
        // one test's stub from answering in the next.
        TfrmSetTabColor::SetColorChooser({});
        TfrmOption::SetPathChooser({});
    }
    // Ends in "/", so callers append file names directly.
    QString Base() const { return dir.path() + "/"; }
    std::unique_ptr<TfrmOption> Dialog()
    {
        // Each call builds a new dialog on the current settings; tests call it again after
        // StoreControls to check that the stored values load back.
        return std::make_unique<TfrmOption>(menu->MenuBar()->actions(), Base(), &settings);
    }
};

// One control, the option key it edits and the value stored for a change.
struct Row
{
    // The dialog child's objectName, looked up with findChild.
    const char *control;
    const char *section;
    const char *key;
    // Check boxes use "1" or "0", spin boxes a number, plain choice lists an index, command lists
    // a command name, colour buttons a colour string.
    QString value; // what the control is set to, and the text stored
};

// What a screen reader announces as a control's caption: its name, or for a
// choice list (whose name is its current entry on Linux) the label that
// labels it.
QString AccessibleCaption(QAccessibleInterface *a)
{
    // A choice list's name is its current entry, so the name of the first Label relation is
    // returned instead; with no label relation the result is empty and the caption check fails.
    if (a->role() == QAccessible::ComboBox) {
        for (const auto &[other, relation] : a->relations(QAccessible::Label)) return other->text(QAccessible::Name);
        return {};
    }
    return a->text(QAccessible::Name);
}

// Sets a control the way a user would leave it.
void SetControl(TfrmOption &dialog, const Row &row)
{
    // An ASSERT or FAIL here returns from this helper only; the calling test goes on and reports
    // the failure with the row's trace.
    QWidget *w = dialog.findChild<QWidget *>(row.control);
    ASSERT_TRUE(w) << row.control;
    if (auto *check = qobject_cast<QCheckBox *>(w)) {
        // Any value but "1" leaves the box unchecked.
        check->setChecked(row.value == "1");
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        spin->setValue(row.value.toInt());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setText(row.value);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // A command list has a hidden twin, named with an "M" added, holding command names in the
        // same order as the visible captions; the index of the name in the twin is set on the
        // visible list. An unknown name gives -1 and clears the choice.
        auto *twin = dialog.findChild<QComboBox *>(QString(row.control) + "M");
        if (twin) combo->setCurrentIndex(twin->findText(row.value)); // a command list: pick by name
        else combo->setCurrentIndex(row.value.toInt());
    } else if (auto *button = qobject_cast<QPushButton *>(w)) {
        // A colour button has no value of its own: the stubbed chooser hands back the parsed
        // colour and reports acceptance, and the click runs the button's choose-a-colour path as a
        // user would.
        TColor color = 0;
        ASSERT_TRUE(StringToColor(row.value, &color));
        TfrmSetTabColor::SetColorChooser([color](QWidget *, TColor *c) {
            *c = color;
            return true;
        });
        button->click();
    } else {
        // Any other kind of control has no way to be set here, so the row fails.
        FAIL() << row.control;
    }
}

// The value a control shows, in the stored form.
QString ControlValue(TfrmOption &dialog, const Row &row)
{
    // A missing control gives null, every cast below fails, and "<no value>" is returned.
    QWidget *w = dialog.findChild<QWidget *>(row.control);
    if (auto *check = qobject_cast<QCheckBox *>(w)) return check->isChecked() ? "1" : "0";
    if (auto *spin = qobject_cast<QSpinBox *>(w)) return QString::number(spin->value());
    if (auto *edit = qobject_cast<QLineEdit *>(w)) return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (auto *twin = dialog.findChild<QComboBox *>(QString(row.control) + "M"))
            return combo->currentIndex() == twin->currentIndex() ? twin->currentText() : "<out of step>";
        // A plain choice list stores its index, e.g. "6" for the seventh entry.
        return QString::number(combo->currentIndex());
    }
    // Colour buttons land here; their values are checked through the settings and previews
    // instead.
    return "<no value>";
}

const QList<Row> &Rows()
{
    // Built once on first use. Each value must differ from the default, which the first test
    // checks, so that setting it is a real change.
    static const QList<Row> rows = {
        // ツリー・リスト
        {"chkTreeHotTrack", "Option", "TreeHotTrack", "1"},
        {"chkTreeAutoExpand", "Option", "TreeAutoExpand", "1"},
        {"spedTreeChangeDelay", "TreeView", "ChangeDelay", "300"},
        {"chkListHotTrack", "Option", "ListHotTrack", "1"},
        {"chkListRowSelect", "Option", "ListRowSelect", "1"},
        {"chkHandPoint", "ListView", "htHandPoint", "1"},
        {"chkhtUnderlineHot", "ListView", "htUnderlineHot", "1"},
        {"chkhtUnderlineCold", "ListView", "htUnderlineCold", "1"},
        {"chkListOldSort", "Option", "ListOldSort", "1"},
        {"cmbPageActiveTab", "Option", "PageActiveTab", "6"},
        // 色設定
        {"chkActivetabBold", "TabOwnerDrawOption", "ActivetabBold", "1"},
        {"chkActiveTabItalic", "TabOwnerDrawOption", "ActiveTabItalic", "1"},
        {"chkActivetabUnderline", "TabOwnerDrawOption", "ActivetabUnderline", "1"},
        {"chkUnActivetabBold", "TabOwnerDrawOption", "UnActivetabBold", "1"},
        {"chkUnActiveTabItalic", "TabOwnerDrawOption", "UnActiveTabItalic", "1"},
        {"chkUnActivetabUnderline", "TabOwnerDrawOption", "UnActivetabUnderline", "1"},
        {"btnChangeActFontColor", "Colors", "ActiveTabStr", "clRed"},
        {"btnChangeActBackColor", "Colors", "ActiveTab", "$00123456"},
        {"btnChangeUnActFontColor", "Colors", "UnActiveTabStr", "clNavy"},
        {"btnChangeUnActBackColor", "Colors", "UnActiveTab", "clYellow"},
        {"chkTabOwnerDraw", "Colors", "TabOwnerDraw", "1"},
        {"btnHiddenFile", "Colors", "HiddenFile", "clSilver"},
        {"btnReadOnlyFile", "Colors", "ReadOnlyFile", "$00010203"},
        {"btnSystemFile", "Colors", "SystemFile", "clTeal"},
        // タブ表示
        {"chkTabWidthEnabled", "Option", "TabWidthEnabled", "0"},
        {"spedTabWidth", "Option", "TabWidth", "120"},
        {"spedPageCaptionSize", "Option", "PageCaptionSize", "12"},
        {"chkTabCaption", "Option", "TabCaption", "0"},
        {"cmbPageCaptionFixType", "Option", "PageCaptionFixType", "2"},
        {"cmbStyle", "PageOption", "Style", "2"},
        {"cmbTabPosition", "PageOption", "TabPosition", "0"},
        {"cmbTabInsertPos", "Option", "TabInsertPos", "3"},
        {"chkTabMultiLine", "Option", "TabMultiLine", "0"},
        {"chkChangeOpenTab", "Option", "ChangeOpenTab", "0"},
        // 操作
        {"cmbListDblClick", "Option", "ListDblClick", "1"},
        {"cmbListMouseRUp", "Option", "ListMouseRUp", "5"},
        {"cmbListMouseMUp", "Option", "ListMouseMUp", "4"},
        {"cmbTabDnD", "Option", "TabDnD", "2"},
        {"chkTabWheel", "Option", "TabWheel", "1"},
        {"cmbListViewMClick", "Option", "ListViewMClick", "mnuSettingKey"},
        {"cmbListViewDblClick", "ListView", "DblClick", "7"},
        {"cmbStatusWClick", "Option", "StatusWClick", "mnuShowRefresh"},
        {"cmbStatusRClick", "Option", "StatusRClick", "mnuFileProperty"},
        {"cmbStatusMClick", "Option", "StatusMClick", "mnuFile"},
        // 起動・終了
        {"optStartLogList", "Option", "StartLogList", "1"},
        {"chkCheckDir", "Option", "CheckDir", "1"},
        {"chkSortDirlist", "Option", "SortDirlist", "1"},
        {"edtText", "Option", "TextEditer", "/usr/bin/gedit"},
        {"edtBinary", "Option", "BinaryEditer", "/opt/hex editor/bin"},
        {"edtUnPack", "Option", "UnPack", "/usr/bin/file-roller"},
        // ツールバー
        {"chkChangeIcon", "Option", "ChangeIcon", "1"},
        {"edtIconDir", "Option", "IconDir", "/usr/share/icons/x"},
        {"edtCustomImgDir", "Option", "CustomImgDir", "/home/u/img"},
        // その他
        {"chkLaunchVisible", "Option", "LaunchVisible", "1"},
        {"edtLaunchDir", "Option", "LaunchDir", "/home/u/launch"},
        {"chkFavTreeAddPopUp", "Option", "FavTreeAddPopup", "1"},
        {"sedtCloseMax", "Option", "CloseMax", "99"},
        {"sedtHistMax", "Option", "HistMax", "0"},
        // マウスジェスチャ
        {"chkIsMouseGOn", "Option", "MouseGesture", "1"},
    };
    // Returned by reference to the static table, which lives for the whole run.
    return rows;
}

// Each control stores its own option (and only that one), and a dialog
// opened on the stored record shows the value again.
TEST_F(OptionFixture, EveryControlStoresAndLoadsItsOption)
{
    // Snapshot of the untouched defaults, taken once and compared with the record written after
    // each row.
    TMemIniFile defaults;
    WriteTypeIni(defaults, settings);
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.control);
        // Reset for each row so a change stored for an earlier row does not show up as an
        // unexpected difference here.
        settings = DefaultTypeIni(Base());
        auto dialog = Dialog();
        SetControl(*dialog, row);
        // Copies every control's value into settings; writing them to an in-memory ini then gives
        // the stored text form.
        dialog->StoreControls();
        TMemIniFile ini;
        WriteTypeIni(ini, settings);
        // "<missing>" as fallback makes a key that was never written fail with a visible value.
        EXPECT_EQ(ini.ReadString(row.section, row.key, "<missing>"), row.value);
        // Guards the table itself: a row equal to the default would pass the store check without
        // proving anything.
        EXPECT_NE(defaults.ReadString(row.section, row.key, "<missing>"), row.value) << "the row changes nothing";
        // Every other key of every section must keep its default, so a control that also writes a
        // neighbour's key is caught.
        for (const QString &section : ini.ReadSections()) {
            for (const QString &key : ini.ReadSection(section)) {
                if (section == row.section && key == row.key) continue;
                EXPECT_EQ(ini.ReadString(section, key, {}), defaults.ReadString(section, key, {}))
                    << qPrintable(section + "/" + key);
            }
        }
        auto again = Dialog();
        // ControlValue has no branch for buttons, so colour rows stop after the store check.
        if (qobject_cast<QPushButton *>(again->findChild<QWidget *>(row.control))) continue; // colours: below
        EXPECT_EQ(ControlValue(*again, row), row.value);
    }
}

TEST_F(OptionFixture, ColourPreviewsShowTheColoursAndStyles)
{
    // Set before the dialog is built so the previews show loaded values, not defaults.
    settings.ActiveTab = clYellow;
    settings.ActiveTabStr = clRed;
    settings.ActivetabBold = true;
    settings.HiddenFile = clGreen;
    auto dialog = Dialog();
    // The preview label paints the tab background with its Window role and the caption with
    // WindowText.
    EXPECT_EQ(dialog->lblActiveTab->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(dialog->lblActiveTab->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(dialog->lblActiveTab->font().bold());
    // clGreen shows as RGB (0, 128, 0), not Qt::green.
    EXPECT_EQ(dialog->lblHiddenFile->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    // The file colours change only the text; the background stays white.
    EXPECT_EQ(dialog->lblHiddenFile->palette().color(QPalette::Window), QColor(Qt::white));
    dialog->chkActiveTabItalic->setChecked(true);
    EXPECT_TRUE(dialog->lblActiveTab->font().italic()); // at once, before storing
    // The default button resets the active-tab colours and all three styles in the preview.
    dialog->btnActDefault->click();
    EXPECT_FALSE(dialog->lblActiveTab->font().bold() || dialog->lblActiveTab->font().italic());
    dialog->StoreControls();
    // The reset colours are stored as the system button face and window text; the hidden-file
    // colour, a different group, keeps its value.
    EXPECT_EQ(settings.ActiveTab, clBtnFace);
    EXPECT_EQ(settings.ActiveTabStr, clWindowText);
    EXPECT_FALSE(settings.ActivetabBold || settings.ActiveTabItalic || settings.ActivetabUnderline);
    EXPECT_EQ(settings.HiddenFile, clGreen);
}

TEST_F(OptionFixture, ChangeOpenTabForcesOpenNewTabDupOff)
{
    // Each case: ChangeOpenTab, OpenNewTabDup as checked, and OpenNewTabDup as stored. A checked
    // ChangeOpenTab stores OpenNewTabDup as off whatever its box shows; otherwise the box is
    // stored as it is.
    const struct
    {
        bool change, dup, stored;
    } cases[] = {{true, true, false}, {true, false, false}, {false, true, true}, {false, false, false}};
    for (const auto &c : cases) {
        auto dialog = Dialog();
        dialog->chkChangeOpenTab->setChecked(c.change);
        dialog->chkOpenNewTabDup->setChecked(c.dup);
        dialog->StoreControls();
        EXPECT_EQ(settings.OpenNewTabDup, c.stored) << c.change << c.dup;
        EXPECT_EQ(settings.ChangeOpenTab, c.change);
    }
}

TEST_F(OptionFixture, CommandListsKeepTheirTwinsInStep)
{
    // A stored name that has no entry in the list.
    settings.ListViewMClick = "mnuGone"; // no longer in the menu
    settings.StatusRClick = "mnuSettingOption";
    auto dialog = Dialog();
    // An unknown name selects entry 0, the empty one, instead of failing.
    EXPECT_EQ(dialog->cmbListViewMClick->currentIndex(), 0);
    EXPECT_EQ(dialog->cmbListViewMClick->currentText(), "");
    // The visible list shows the menu caption while its hidden twin holds the command name at the
    // same index.
    EXPECT_EQ(dialog->cmbStatusRClick->currentText(), "オプション(&O)...");
    EXPECT_EQ(dialog->cmbStatusRClickM->currentText(), "mnuSettingOption");
    EXPECT_FALSE(dialog->cmbStatusRClickM->isVisible());
    // Same entries, same order: the empty one, then the menu depth first.
    ASSERT_EQ(dialog->cmbStatusRClick->count(), dialog->cmbStatusRClickM->count());
    EXPECT_EQ(dialog->cmbStatusRClickM->itemText(1), "mnuFile");
    EXPECT_EQ(dialog->cmbStatusRClick->itemText(1), "ファイル(&F)");
    // Menu separators are left out of the command lists.
    for (int i = 0; i < dialog->cmbStatusRClickM->count(); ++i) EXPECT_NE(dialog->cmbStatusRClick->itemText(i), "-");
    dialog->StoreControls();
    // Storing after loading an unknown name clears it to the empty command.
    EXPECT_EQ(settings.ListViewMClick, "");
    EXPECT_EQ(settings.StatusRClick, "mnuSettingOption");
}

TEST_F(OptionFixture, PagesInOrderReachableByKeyboardAndNamed)
{
    auto dialog = Dialog();
    dialog->show();
    // Visibility and widget sizes used below are only settled once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTabWidget *pages = dialog->PageControl;
    // Eleven pages, titled as PageTitles gives them.
    ASSERT_EQ(pages->count(), 11);
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i) titles << pages->tabText(i);
    EXPECT_EQ(titles, TfrmOption::PageTitles());
    EXPECT_EQ(titles.last(), "マウスジェスチャ");
    EXPECT_EQ(pages->currentIndex(), 0);
    // Ctrl+Tab walks every page.
    for (int i = 1; i <= 11; ++i) {
        QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
        // From the last page Ctrl+Tab wraps to the first: the eleventh press gives 11 % 11 = 0.
        EXPECT_EQ(pages->currentIndex(), i % 11);
    }
    // Every control can take the keyboard focus and has a name to be read
    // by; no caption is cut.
    for (int p = 0; p < pages->count(); ++p) {
        pages->setCurrentIndex(p);
        // Lets the newly shown page lay out so its children report visibility and size.
        QApplication::processEvents();
        for (QWidget *w : pages->widget(p)->findChildren<QWidget *>()) {
            // Controls on other pages or hidden on this one are skipped.
            if (!w->isVisible()) continue;
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QSpinBox *>(w)
                || qobject_cast<QLineEdit *>(w) || qobject_cast<QTreeWidget *>(w)
                || qobject_cast<QPlainTextEdit *>(w)) {
                // The edit inside a spin box is part of that spin box, which is checked on its
                // own.
                if (qobject_cast<QLineEdit *>(w) && qobject_cast<QSpinBox *>(w->parentWidget())) continue;
                // TabFocus is one bit of the policy, so StrongFocus and WheelFocus also pass.
                EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << qPrintable(w->objectName());
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
                ASSERT_TRUE(a);
                EXPECT_FALSE(AccessibleCaption(a).isEmpty()) << qPrintable(w->objectName());
            }
            // The button must be wider than its text without the "&" that only marks the access
            // key.
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                EXPECT_GT(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&')))
                    << qPrintable(b->text());
            // Labels that wrap can be narrower than their one-line hint, so only non-wrapping ones
            // are checked.
            if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap())
                EXPECT_GE(l->width(), l->minimumSizeHint().width()) << qPrintable(l->text());
        }
    }
    // A spin box's caption is its own accessible name; the two lists below take theirs from their
    // labels.
    EXPECT_EQ(AccessibleCaption(QAccessible::queryAccessibleInterface(dialog->spedTabWidth)), "幅");
    EXPECT_EQ(AccessibleCaption(QAccessible::queryAccessibleInterface(dialog->cmbTabDnD)), "タブへのD&D");
    EXPECT_EQ(AccessibleCaption(QAccessible::queryAccessibleInterface(dialog->cmbStatusWClick)), "左ダブルクリック");
    EXPECT_TRUE(dialog->chkListOldSort->isEnabled());
    // Fixed size.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
}

TEST_F(OptionFixture, TabColourPageMovesChangesAndDeletes)
{
    auto dialog = Dialog();
    // Three entries with red and yellow colours; only "/b" has its only-flag set.
    for (const char *path : {"/a", "/b", "/c"}) dialog->m_recTab.Add({path, clRed, clYellow, path[1] == 'b'});
    dialog->show();
    QTreeWidget *list = dialog->lvTabColor;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The second column shows "○" for an only-entry and a full-width space otherwise.
    EXPECT_EQ(list->topLevelItem(1)->text(1), "○");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "　");
    // The first column's background shows the entry's second colour.
    EXPECT_EQ(list->topLevelItem(0)->background(0).color(), QColor(Qt::yellow));
    auto paths = [&] {
        QStringList out;
        for (int i = 0; i < dialog->m_recTab.GetCount(); ++i) out << dialog->m_recTab.GetItem(i).sPath;
        return out;
    };
    list->setCurrentItem(list->topLevelItem(0));
    dialog->btnUpTab->click(); // first: nothing
    EXPECT_EQ(paths(), QStringList({"/a", "/b", "/c"}));
    dialog->btnDownTab->click();
    EXPECT_EQ(paths(), QStringList({"/b", "/a", "/c"}));
    EXPECT_EQ(list->currentIndex().row(), 1); // the moved entry stays focused
    dialog->btnDownTab->click();
    dialog->btnDownTab->click(); // last: nothing
    EXPECT_EQ(paths(), QStringList({"/b", "/c", "/a"}));
    // Replaces the modal run of the edit form; it gets the selected entry, which is "/a" after the
    // moves, and returning true accepts the change.
    dialog->ExecTabColor = [](TfrmSetTabColor &form) {
        EXPECT_EQ(form.edtPath->text(), "/a");
        form.chkOnly->setChecked(true);
        return true;
    };
    dialog->btnChangeTab->click();
    // The change is written back to the same position, index 2, and the list row is redrawn.
    EXPECT_TRUE(dialog->m_recTab.GetItem(2).bIsOnly);
    EXPECT_EQ(list->topLevelItem(2)->text(1), "○");
    list->setCurrentItem(list->topLevelItem(0));
    // Deletes "/b" at row 0; the selection stays on row 0, now "/c".
    dialog->btnDelTab->click();
    EXPECT_EQ(paths(), QStringList({"/c", "/a"}));
    EXPECT_EQ(list->currentIndex().row(), 0);
}

TEST_F(OptionFixture, UserMenuEditorLoadsEditsAndSaves)
{
    // A user menu file is one line per entry, "command|caption", with "-" for a separator; 2 is
    // the menu number in the name.
    ASSERT_TRUE(WriteListFile(Base() + "mnuHdnMenu2.ini", {"mnuFileExit|終わる", "-", "mnuSettingKey|キー"}));
    auto dialog = Dialog();
    // Ten user menus, numbered 0 to 9.
    EXPECT_EQ(dialog->cmbSelectMenu->count(), 10);
    EXPECT_EQ(dialog->cmbSelectMenu->itemText(9), "ユーザーメニュー9");
    EXPECT_TRUE(dialog->MenuRows().isEmpty()); // menu 0 has no file
    dialog->SelectMenu(2);
    using Rows = QList<QPair<QString, QString>>;
    // A separator row has an empty command name and "-" as caption.
    EXPECT_EQ(dialog->MenuRows(), Rows({{"mnuFileExit", "終わる"}, {"", "-"}, {"mnuSettingKey", "キー"}}));

    // Adding picks leaf commands only, once each.
    auto node = [&](const QString &name) -> QTreeWidgetItem * {
        // Tree items keep an index into m_sNameList under UserRole, from which the command name is
        // found.
        for (QTreeWidgetItemIterator it(dialog->tvMenu); *it; ++it)
            if (dialog->m_sNameList.value((*it)->data(0, Qt::UserRole).toInt()) == name) return *it;
        return nullptr;
    };
    ASSERT_TRUE(node("mnuFileAbout") && node("mnuFile") && node("mnuSettingKey"));
    EXPECT_EQ(node("mnuFileAbout")->parent(), node("mnuFile"));
    // Of the three selected, mnuFile has children and mnuSettingKey is already in the menu, so
    // only mnuFileAbout is added: three rows become four.
    for (const char *name : {"mnuFile", "mnuSettingKey", "mnuFileAbout"}) node(name)->setSelected(true);
    dialog->btnAddClick();
    EXPECT_TRUE(dialog->m_bIsChangeMenu);
    EXPECT_EQ(dialog->MenuRows().size(), 4);
    EXPECT_EQ(dialog->MenuRows().last(), (QPair<QString, QString>{"mnuFileAbout", "バージョン情報(&V)"}));

    // Separator before the selected row; moving a selected block.
    dialog->ListView->topLevelItem(0)->setSelected(true);
    // The separator goes before the selected first row, making five rows.
    dialog->btnInsertSepClick();
    EXPECT_EQ(dialog->MenuRows().first().second, "-");
    dialog->ListView->clearSelection();
    dialog->ListView->topLevelItem(3)->setSelected(true); // mnuSettingKey
    dialog->ListView->topLevelItem(4)->setSelected(true); // mnuFileAbout
    // The selected block at rows 3 and 4 moves up past the separator at row 2, which ends up last.
    dialog->btnUPClick();
    QStringList names;
    for (const auto &row : dialog->MenuRows()) names << row.first;
    EXPECT_EQ(names, QStringList({"", "mnuFileExit", "mnuSettingKey", "mnuFileAbout", ""}));
    // The first press moves the block back to rows 3 and 4; the second finds nothing below and
    // changes nothing.
    dialog->btnDownClick();
    dialog->btnDownClick(); // the block is last already
    names.clear();
    for (const auto &row : dialog->MenuRows()) names << row.first;
    EXPECT_EQ(names, QStringList({"", "mnuFileExit", "", "mnuSettingKey", "mnuFileAbout"}));

    // 保存 asks first; No writes nothing.
    answer = QMessageBox::No;
    // No leaves the file as it was and the save reports false.
    EXPECT_FALSE(dialog->btnSaveClick());
    EXPECT_EQ(questions.last(), "ユーザーメニューを保存します\nよろしいですか？");
    answer = QMessageBox::Yes;
    EXPECT_TRUE(dialog->btnSaveClick());
    EXPECT_FALSE(dialog->m_bIsChangeMenu);
    QFile file(Base() + "mnuHdnMenu2.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file is written as UTF-16 with a little-endian byte order mark, one entry per CRLF-ended
    // line.
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(DecodeTextBytes(bytes),
              "-\r\nmnuFileExit|終わる\r\n-\r\nmnuSettingKey|キー\r\nmnuFileAbout|バージョン情報(&V)\r\n");

    // Changes to menu 3 are dropped without a question when menu 4 is chosen.
    dialog->SelectMenu(3);
    node("mnuFileExit")->setSelected(true);
    dialog->btnAddClick();
    questions.clear();
    // Switching menus drops the unsaved addition with no question and clears the changed flag.
    dialog->SelectMenu(4);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(dialog->m_bIsChangeMenu);
    dialog->SelectMenu(3);
    EXPECT_TRUE(dialog->MenuRows().isEmpty());
    // The dropped change never reached disk: menu 3 has no file.
    EXPECT_FALSE(QFile::exists(Base() + "mnuHdnMenu3.ini"));
}

TEST_F(OptionFixture, OkAsksForAChangedUserMenuAndWritesTools)
{
    // One pass answers No, the next Yes; each builds a new dialog, and only the Yes pass leaves
    // menu 5's file on disk.
    for (auto reply : {QMessageBox::No, QMessageBox::Yes}) {
        answer = reply;
        questions.clear();
        auto dialog = Dialog();
        dialog->SelectMenu(5);
        // Picks the first item with no children in tree order, so one command is added.
        for (QTreeWidgetItemIterator it(dialog->tvMenu); *it; ++it)
            if ((*it)->childCount() == 0) {
                (*it)->setSelected(true);
                break;
            }
        dialog->btnAddClick();
        // OK asks about the unsaved menu, but the dialog is accepted whatever the answer.
        dialog->btnOKClick();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        ASSERT_FALSE(questions.isEmpty());
        EXPECT_EQ(questions.first(), "ユーザーメニューが変更されています。\n保存しますか？");
        EXPECT_EQ(QFile::exists(Base() + "mnuHdnMenu5.ini"), reply == QMessageBox::Yes);
    }

    // Tools.ini: loaded into the text, written on OK only when edited.
    ASSERT_TRUE(WriteListFile(Base() + "Tools.ini", {"Editor|/usr/bin/gedit %1"}));
    {
        auto dialog = Dialog();
        // Trimmed because the loaded text may end in a line break.
        EXPECT_EQ(dialog->memTools->toPlainText().trimmed(), "Editor|/usr/bin/gedit %1");
        EXPECT_FALSE(dialog->ToolsEdited());
        dialog->edtToolName->setText("Hex");
        dialog->btnAddToolsClick(); // no path: nothing
        EXPECT_FALSE(dialog->ToolsEdited());
        // Folder requests and file requests get different answers, so each test can tell which
        // kind a button asked for.
        TfrmOption::SetPathChooser([](QWidget *, const QString &, bool folder) {
            return folder ? QString("/srv/launch") : QString("/opt/tools/ghex.bin");
        });
        dialog->btnLoadTool->click(); // the name without its extension, and the path
        EXPECT_EQ(dialog->edtToolName->text(), "ghex");
        EXPECT_EQ(dialog->edtToolFileName->text(), "/opt/tools/ghex.bin");
        // With name and path filled, adding now changes the tools text.
        dialog->btnAddTools->click();
        EXPECT_TRUE(dialog->ToolsEdited());
        // Cancel drops the edited tools; the file below still has its one line.
        dialog->btnCancelClick();
    }
    EXPECT_EQ(ReadListFile(Base() + "Tools.ini"), QStringList({"Editor|/usr/bin/gedit %1"}));
    {
        auto dialog = Dialog();
        dialog->memTools->appendPlainText("Hex|/opt/tools/ghex.bin");
        // An edited tools text is written on OK, one line per entry.
        dialog->btnOKClick();
    }
    EXPECT_EQ(ReadListFile(Base() + "Tools.ini"), QStringList({"Editor|/usr/bin/gedit %1", "Hex|/opt/tools/ghex.bin"}));
}

TEST_F(OptionFixture, BrowseButtonsFillTheirBoxes)
{
    auto dialog = Dialog();
    QStringList asked;
    // Records each request as its kind and start path, in click order.
    TfrmOption::SetPathChooser([&](QWidget *, const QString &start, bool folder) {
        asked << (folder ? "folder:" : "file:") + start;
        return folder ? QString("/picked/dir") : QString("/picked/prog");
    });
    dialog->edtLaunchDir->setText("/start/here");
    // Clicked in this order, so the fourth request, index 3, is btnLaunch's.
    for (QPushButton *b :
         {dialog->btnText, dialog->btnBinary, dialog->btnUnPack, dialog->btnLaunch, dialog->Button1, dialog->Button2})
        b->click();
    EXPECT_EQ(dialog->edtText->text(), "/picked/prog");
    EXPECT_EQ(dialog->edtBinary->text(), "/picked/prog");
    EXPECT_EQ(dialog->edtUnPack->text(), "/picked/prog");
    EXPECT_EQ(dialog->edtLaunchDir->text(), "/picked/dir");
    EXPECT_EQ(dialog->edtIconDir->text(), "/picked/dir");
    EXPECT_EQ(dialog->edtCustomImgDir->text(), "/picked/dir");
    EXPECT_EQ(asked.at(3), "folder:/start/here"); // starts at the box's folder
    // A cancelled choice leaves the box alone.
    TfrmOption::SetPathChooser([](QWidget *, const QString &, bool) { return QString(); });
    // An empty answer counts as a cancelled choice.
    dialog->btnText->click();
    EXPECT_EQ(dialog->edtText->text(), "/picked/prog");
}

// ---------------------------------------------------------------------------
// In the main window

struct MainFormOptions : OptionFixture
{
    std::unique_ptr<TMainForm> form;
    // The settings file sits in the base folder, named after the test program's file name with
    // ".ini" added.
    QString IniFile() const { return Base() + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ".ini"; }
    void Start(const QString &folder)
    {
        QDir().mkpath(Base() + "home");
        // The folder list file holds the one folder given, which the form opens on start.
        ASSERT_TRUE(WriteListFile(Base() + "DirList.ini", {folder}));
        form = std::make_unique<TMainForm>(Base(), QStringList());
        form->show();
        // The form sets m_bCreate once it has finished starting; checks before that would see a
        // half-built window.
        ASSERT_TRUE(WaitUntil([&] { return form->m_bCreate; }));
    }
    // Runs the options command; `act` works on the open dialog, then the
    // dialog is closed by the button it names unless `act` closed it.
    void RunOptions(const std::function<void(TfrmOption &)> &act, bool viaKey = false)
    {
        bool ran = false;
        // The options command shows the dialog modally and returns only when it closes, so this
        // timer runs inside the dialog's event loop to find it.
        QTimer poll; // finds the dialog once it is up
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TfrmOption *>(QApplication::activeModalWidget());
            // Not up yet: the next tick tries again.
            if (!dialog) return;
            // Stopped before act runs, so later ticks cannot start act a second time while it
            // works on the dialog.
            poll.stop();
            ran = true;
            act(*dialog);
            // Cancel closes a dialog act left open, so the modal loop ends and the command
            // returns.
            if (dialog->isVisible()) dialog->btnCancelClick();
        });
        poll.start();
        if (viaKey) {
            QApplication::setActiveWindow(form.get());
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
            // Ctrl+O goes to the focused widget, or the form when nothing has focus, as a user's
            // key press would.
            QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
        } else {
            form->FindCommand("mnuSettingOption")->trigger();
        }
        poll.stop();
        // Fails when the dialog never came up as the active modal widget.
        EXPECT_TRUE(ran);
    }
};

// Ctrl+O shows the eleven pages; screen readers see them as page tabs with
// their titles.
TEST_F(MainFormOptions, CtrlOShowsTheElevenPagesToScreenReaders)
{
    Start(QDir::homePath());
    QStringList seen;
    RunOptions(
        [&](TfrmOption &dialog) {
            EXPECT_EQ(dialog.windowTitle(), "オプション");
            // The tab bar's accessible children are walked; only those with the page-tab role are
            // counted.
            QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(dialog.PageControl->tabBar());
            ASSERT_TRUE(bar);
            for (int i = 0; i < bar->childCount(); ++i) {
                QAccessibleInterface *tab = bar->child(i);
                if (tab->role() == QAccessible::PageTab) seen << tab->text(QAccessible::Name);
            }
        },
        true);
    EXPECT_EQ(seen, TfrmOption::PageTitles());
}

TEST_F(MainFormOptions, ApplyChangesTheProgramNotTheFileAndCancelKeepsIt)
{
    Start(QDir::homePath());
    // Snapshot of the settings file, compared after Apply and Cancel.
    const QString before = TMemIniFile(IniFile()).Text();
    RunOptions([&](TfrmOption &dialog) {
        dialog.cmbStyle->setCurrentIndex(0);
        dialog.sedtHistMax->setValue(3);
        dialog.GesturePage->chkIsMouseGOn->setChecked(true);
        dialog.btnTekiyoClick();
        EXPECT_TRUE(dialog.isVisible()); // Apply keeps the dialog open
        // Apply changes the running window at once: style 0 gives plain tabs.
        EXPECT_EQ(form->TabControlEx->TabStyle(), TTabControlEx::tsTabs);
        dialog.btnCancelClick();
    });
    // Cancel after Apply does not undo the applied values in the window's settings.
    EXPECT_EQ(form->m_TypeIni.Style, 0);
    EXPECT_EQ(form->m_TypeIni.HistMax, 3);
    EXPECT_TRUE(form->m_TypeIni.bIsMouseG_ON);
    EXPECT_EQ(form->TabControlEx->TabStyle(), TTabControlEx::tsTabs);
    EXPECT_EQ(TMemIniFile(IniFile()).Text(), before); // nothing written

    // OK writes the file, and the tab colours come back to the window.
    int tools = 0, launcher = 0;
    // Counters stand in for the reload and refresh the form runs after OK.
    form->ToolsReload = [&] { ++tools; };
    form->LauncherRefresh = [&] { ++launcher; };
    RunOptions([&](TfrmOption &dialog) {
        // The next dialog opens on the values applied before.
        EXPECT_EQ(dialog.cmbStyle->currentIndex(), 0); // the applied values
        dialog.cmbTabPosition->setCurrentIndex(0);
        dialog.m_recTab.Add({"/x", clRed, clBlue, true});
        dialog.btnOKClick();
    });
    TMemIniFile ini(IniFile());
    EXPECT_EQ(ini.ReadString("PageOption", "TabPosition", ""), "0");
    EXPECT_EQ(ini.ReadString("PageOption", "Style", ""), "0");
    EXPECT_EQ(ini.ReadString("Option", "HistMax", ""), "3");
    // The tab colour entry added in the dialog reaches the window's own record on OK.
    EXPECT_EQ(form->m_recTabColor.GetCount(), 1);
    // Neither the tools text nor the launcher folder changed, so neither hook runs.
    EXPECT_EQ(tools, 0);
    EXPECT_EQ(launcher, 0);

    // Tools edited: reloaded; the launcher folder changed: refreshed.
    RunOptions([&](TfrmOption &dialog) {
        dialog.memTools->setPlainText("T|/bin/true");
        dialog.edtLaunchDir->setText(Base());
        dialog.btnOKClick();
    });
    // Each hook runs once: one for the edited tools, one for the changed launcher folder.
    EXPECT_EQ(tools, 1);
    EXPECT_EQ(launcher, 1);
    // Cancel after edits: nothing runs, nothing is written.
    RunOptions([&](TfrmOption &dialog) {
        // act leaves the dialog open, so RunOptions closes it with Cancel.
        dialog.memTools->setPlainText("U|/bin/false");
        dialog.chkLaunchVisible->setChecked(true);
    });
    EXPECT_EQ(tools, 1);
    EXPECT_EQ(launcher, 1);
    // The text set before Cancel never reaches the file.
    EXPECT_EQ(ReadListFile(Base() + "Tools.ini"), QStringList({"T|/bin/true"}));
}

// Turning "フォルダを変更した場合は、新しいタブで開く" off makes a double-clicked
// folder open in the same tab.
TEST_F(MainFormOptions, ChangeOpenTabOffKeepsADoubleClickedFolderInItsTab)
{
    const QString top = Base() + "top";
    QDir().mkpath(top + "/sub");
    Start(top);
    // The default is on; the dialog below is expected to show it checked.
    ASSERT_TRUE(form->m_TypeIni.ChangeOpenTab); // the default
    RunOptions([&](TfrmOption &dialog) {
        dialog.PageControl->setCurrentIndex(2);
        EXPECT_TRUE(dialog.chkChangeOpenTab->isChecked());
        EXPECT_EQ(dialog.chkChangeOpenTab->text(), "フォルダを変更した場合は、新しいタブで開く");
        // Clicking turns the box off, and OK then stores and writes it.
        dialog.chkChangeOpenTab->click();
        dialog.btnOK->click();
    });
    EXPECT_FALSE(form->m_TypeIni.ChangeOpenTab);
    EXPECT_EQ(TMemIniFile(IniFile()).ReadString("Option", "ChangeOpenTab", ""), "0");

    QAbstractItemView *view = form->ShellListViewEx->ItemView();
    // Waits until the list has finished loading the folder and shows at least one row.
    ASSERT_TRUE(WaitUntil([&] { return !form->ShellListViewEx->IsBusy() && view->model()->rowCount() > 0; }));
    QModelIndex sub;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == "sub") sub = view->model()->index(r, 0);
    ASSERT_TRUE(sub.isValid());
    const QPoint at = view->visualRect(sub).center();
    // Selects the row before the double click on the same point.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitUntil([&] { return form->CurrentFolder() == top + "/sub"; }));
    // Still one tab, now on the subfolder: no new tab was opened.
    EXPECT_EQ(form->TabSet()->Paths(), QStringList({top + "/sub"}));
}

// The command of ListViewMClick runs on a middle-button release over the
// file list; an empty name runs nothing.
TEST_F(MainFormOptions, MiddleClickOnTheListRunsTheChosenCommand)
{
    const QString top = Base() + "top";
    QDir().mkpath(top);
    Start(top);
    RunOptions([&](TfrmOption &dialog) {
        // The visible list is set by the index of the command name in its hidden twin.
        dialog.cmbListViewMClick->setCurrentIndex(dialog.cmbListViewMClickM->findText("mnuTabNew"));
        dialog.btnOK->click();
    });
    ASSERT_EQ(form->m_TypeIni.ListViewMClick, "mnuTabNew");
    QWidget *viewport = form->ShellListViewEx->ItemView()->viewport();
    const int before = form->TabSet()->Count();
    // A middle-button release five pixels in from the viewport's left and bottom edges.
    QTest::mouseClick(viewport, Qt::MiddleButton, {}, QPoint(5, viewport->height() - 5));
    EXPECT_EQ(form->TabSet()->Count(), before + 1);
    // Cleared straight in the window's settings, without the dialog, so the next release finds no
    // command.
    form->m_TypeIni.ListViewMClick.clear();
    QTest::mouseClick(viewport, Qt::MiddleButton, {}, QPoint(5, viewport->height() - 5));
    // With an empty name the middle click leaves the tab count as it was.
    EXPECT_EQ(form->TabSet()->Count(), before + 1);
}

} // namespace
