#include "shell/ShellNamespace.h"

#include <gtest/gtest.h>

TEST(TrashInfo, InfoFileOfAFilesEntry)
{
    EXPECT_EQ(TrashInfoFileOf("/h/.local/share/Trash/files/a b"), "/h/.local/share/Trash/info/a b.trashinfo");
    EXPECT_EQ(TrashInfoFileOf("/v/.Trash-1000/files/x"), "/v/.Trash-1000/info/x.trashinfo");
    EXPECT_EQ(TrashInfoFileOf("/h/elsewhere/x"), "");
    EXPECT_EQ(TrashInfoFileOf("/h/Trash/files/"), "");
}
