/*
 * Gives the tool tests a plain main window carrying the application's main menu, and a TToolHost
 * whose callbacks read and write fixture fields in place of a real file view. A test sets
 * FSelected, whose first entry also serves as the focused path, and FFolder; it then inspects
 * FOpened, FShownItems and FStatus to see what the tools asked of the host. FStarts is filled only
 * by the StartProgram hooks that tests install, so no real process is launched. The base folder is
 * a temporary directory that is removed together with the fixture.
 */
#pragma once
// A main menu on a plain window with a host whose file list is a list of
// paths the test sets, and a record of every program start.

#include "common/TestWait.h"

#include "app/MainMenu.h"
#include "tools/ToolHost.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

struct TStarted
{
    QString Program;
    QStringList Args;
    QString WorkingDir;
};

class ToolsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FBase.isValid());
        FWindow = std::make_unique<QMainWindow>();
        FHandlers = std::make_unique<QObject>();
        FMenu = new TMainMenu(FWindow.get(), FHandlers.get());
        FHost.Window = FWindow.get();
        FHost.BaseDir = FBase.path() + "/";
        FHost.FindCommand = [this](const QString &name) -> QAction * {
            if (QAction *a = FMenu->FindCommand(name)) return a;
            // Items built at run time.
            for (QAction *a : FWindow->findChildren<QAction *>())
                if (a->objectName() == name) return a;
            return nullptr;
        };
        FHost.SelectedPaths = [this] { return FSelected; };
        FHost.FocusedPath = [this] { return FSelected.value(0); };
        FHost.CurrentFolder = [this] { return FFolder; };
        FHost.OpenTab = [this](const QString &p) { FOpened.append(p); };
        FHost.OpenFolderShowingItem = [this](const QString &p) { FShownItems.append(p); };
        FHost.StatusMessage = [this](const QString &t) { FStatus.append(t); };
        FHost.PopupPoint = [] { return QPoint(100, 100); };
        FHost.IncludeHidden = [] { return false; };
    }
    void TearDown() override
    {
        FWindow.reset();
        FHandlers.reset();
    }
    QString Base() const { return FBase.path(); }
    QMenu *Menu(const char *name) const { return FMenu->FindMenu(QString::fromLatin1(name)); }

    QTemporaryDir FBase;
    std::unique_ptr<QMainWindow> FWindow;
    std::unique_ptr<QObject> FHandlers;
    TMainMenu *FMenu = nullptr;
    TToolHost FHost;
    QStringList FSelected;
    QString FFolder = "/work dir";
    QStringList FOpened, FShownItems, FStatus;
    QList<TStarted> FStarts;
};

