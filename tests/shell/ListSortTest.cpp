#include "shell/ListSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(ListQuickSort, SortsLikeAnyCorrectSort)
{
    quint32 seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int n : {2, 3, 10, 100, 1000, 5000}) {
        for (int distinct : {2, 10, 1 << 30}) {
            std::vector<int> v(n);
            for (int &x : v) x = int(next() % quint32(distinct));
            std::vector<int> want = v;
            std::sort(want.begin(), want.end());
            ListQuickSort(v.data(), qsizetype(v.size()), [](int a, int b) { return (a > b) - (a < b); });
            EXPECT_EQ(v, want) << n << " " << distinct;
        }
    }
    // Already sorted and reversed input (the usual worst cases of a
    // first-element pivot) are handled too.
    std::vector<int> up(20000), down(20000);
    for (int i = 0; i < 20000; ++i) {
        up[i] = i;
        down[i] = 20000 - i;
    }
    auto cmp = [](int a, int b) { return (a > b) - (a < b); };
    ListQuickSort(up.data(), qsizetype(up.size()), cmp);
    ListQuickSort(down.data(), qsizetype(down.size()), cmp);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
}

TEST(ListQuickSort, ShortListsAreNotCompared)
{
    int calls = 0;
    auto cmp = [&calls](int, int) {
        ++calls;
        return 0;
    };
    int one[1] = {5};
    ListQuickSort(one, 0, cmp);
    ListQuickSort(one, 1, cmp);
    EXPECT_EQ(calls, 0);
}

TEST(ListQuickSort, InconsistentCompareStaysInsideTheArray)
{
    // A compare that contradicts itself must not make the scans run past the
    // ends; the result is some permutation of the input.
    quint32 seed = 99;
    auto cmp = [&seed](int, int) {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 30) - 1;
    };
    std::vector<int> v(3000);
    for (int i = 0; i < 3000; ++i) v[i] = i;
    ListQuickSort(v.data(), qsizetype(v.size()), cmp);
    std::sort(v.begin(), v.end());
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(v[i], i);
}
