#include "util/NaturalCompare.h"

#include <QString>
#include <gtest/gtest.h>

TEST(NaturalCompare, OrdersNamesTheWayPeopleRead)
{
    struct Case { const char *a, *b; int sign; };
    const Case cases[] = {
        {"file2", "file10", -1},
        {"file10", "file2", 1},
        {"File2", "file10", -1},
        {"abc", "ABD", -1},
        {"a", "a", 0},
        {"a", "ab", -1},
        {"x9y", "x09z", -1},
        {"007", "7", 1},      // equal value: more leading zeros last
        {"A", "a", -1},       // equal ignoring case: decided, not equal
        {"", "a", -1},
        {"99999999999999999999", "100000000000000000000", -1}, // beyond 64 bits
    };
    for (const Case &c : cases) {
        const int r = NaturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}
