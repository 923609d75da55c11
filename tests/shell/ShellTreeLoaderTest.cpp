/*
 * Checks TreeSkipsChild against a table of cases. Each row gives the tree level, the node's and
 * the child's item types, the child's attributes and the enabled virtual items, and says whether
 * the tree leaves that child out.
 */
#include "shell/ShellTreeLoader.h"

#include <gtest/gtest.h>

TEST(ShellTreeLoader, WhichChildrenTheTreeLeavesOut)
{
    const TShVirtuaItems both{itBitBucket, itNetWork}, none{};
    // For example, at level 0 a bit bucket under the desktop is kept only when the virtuals
    // include it. At level 3 a child carrying iaStream is skipped even though it also has
    // iaFolder.
    struct Case
    {
        int level;
        TShItemIDType node, child;
        quint32 attributes;
        TShVirtuaItems virtuals;
        bool skipped;
    } cases[] = {
        {0, itDeskTop, itBitBucket, 0, both, false},
        {0, itDeskTop, itBitBucket, 0, none, true},
        {0, itDeskTop, itNetWork, 0, none, true},
        {0, itDeskTop, itVirtual, 0, TShVirtuaItems{itVirtual}, true},
        {0, itDeskTop, itFolder, iaFolder, none, false},
        {1, itMyComputer, itVirtual, 0, both, true},
        {1, itMyComputer, itVirtual, 0, TShVirtuaItems{itVirtual}, false},
        {1, itMyComputer, itRootDrive, iaFolder, none, false},
        {1, itNetWork, itRootDrive, iaFolder, none, true},
        {1, itNetWork, itRootDrive, iaFolder, both, false},
        {3, itFolder, itFile, iaFolder | iaStream, both, true},
        {3, itFolder, itFolder, iaFolder, none, false},
    };
    // The streamed values name the failing row, since a bare boolean mismatch would not show which
    // case it was.
    for (const Case &c : cases)
        EXPECT_EQ(TreeSkipsChild(c.level, c.node, c.child, c.attributes, c.virtuals), c.skipped)
            << c.level << " " << c.node << " " << c.child;
}
