#pragma once
// Test fixture base: a home folder of our own (HOME and the XDG folders point
// into a temporary folder), so the desktop, its directory and the trash are
// the test's. The folder is removed by bytes at the end, since QDir cannot
// remove names that are not UTF-8, after giving back the permissions a test
// may have taken away.

#include "shell/ShellNamespace.h"
#include "util/PathText.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>

class PrivateHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FRoot = EncodeFileName(FDir.path());
        for (const char *name : kVariables) FSaved.append(qgetenv(name));
        qputenv("HOME", FRoot);
        qputenv("XDG_CONFIG_HOME", FRoot + "/.config");
        qputenv("XDG_DATA_HOME", FRoot + "/.local/share");
        ::mkdir(FRoot + "/Desktop", 0755);
        ReloadNamespaceSettings();
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i) {
            if (FSaved[i].isNull()) qunsetenv(kVariables[i]);
            else qputenv(kVariables[i], FSaved[i]);
        }
        ReloadNamespaceSettings();
        ::nftw(
            FRoot.constData(),
            [](const char *path, const struct stat *, int type, struct FTW *) {
                if (type == FTW_DP || type == FTW_D) ::chmod(path, 0700);
                ::remove(path);
                return 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }

    static constexpr const char *kVariables[3] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

    QTemporaryDir FDir;
    QByteArray FRoot;
    QList<QByteArray> FSaved;
};
