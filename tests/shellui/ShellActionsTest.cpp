// The file-list actions on their own: which control they work on without a
// Control, creation by name, the style cycle, and inverting the selection
// of a list that is not the file list.

#include "shell/ui/ShellActions.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

TEST(ShellActions, TargetIsTheFocusedListElseTheFirstVisibleOne)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new TShellListViewEx(&window);
    auto *second = new TShellListViewEx(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    QTest::qWaitForWindowActive(&window);

    std::unique_ptr<TShellActionBase> sort(CreateShellAction(QStringLiteral("ShellFileSortBySize1"), &window));
    ASSERT_TRUE(qobject_cast<TShellFileSortBySize *>(sort.get()));
    EXPECT_EQ(sort->objectName(), "ShellFileSortBySize1");
    EXPECT_EQ(sort->text(), "サイズ順(&Z)");
    EXPECT_EQ(sort->statusTip(), "オブジェクトをサイズ順に並び替えます。");
    EXPECT_EQ(CreateShellAction(QStringLiteral("NoSuchAction1"), &window), nullptr);

    second->ItemView()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(sort->Target(), second); // through the item view inside it
    second->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(sort->Target(), first);
    sort->SetControl(second);
    EXPECT_EQ(sort->Target(), second);

    // Switching styles goes round all four.
    TSwitchViewStyle next(&window);
    next.SetControl(first);
    first->SetViewStyle(vsIcon);
    for (TViewStyle expected : {vsSmallIcon, vsList, vsReport, vsIcon}) {
        next.trigger();
        EXPECT_EQ(first->ViewStyle(), expected);
    }
}

TEST(ShellActions, InvertingAnotherListTogglesEachRow)
{
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < 10; ++i) list.addItem(QString::number(i));
    for (int row : {1, 4, 7}) list.item(row)->setSelected(true);
    TReverseSelectedItem invert(&list);
    invert.SetControl(&list);
    ASSERT_TRUE(invert.isEnabled());
    invert.trigger();
    QList<int> selected;
    for (int row = 0; row < 10; ++row)
        if (list.item(row)->isSelected()) selected.append(row);
    EXPECT_EQ(selected, QList<int>({0, 2, 3, 5, 6, 8, 9}));
    TSelectAllItem all(&list);
    all.SetControl(&list);
    all.trigger();
    EXPECT_EQ(list.selectedItems().size(), 10);
}
