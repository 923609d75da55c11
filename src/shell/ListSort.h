#pragma once
// The file list's sort: an in-place quicksort with the middle element as
// pivot (Hoare partition). It is not stable; equal items keep no defined
// order. The smaller part is sorted by recursion and the larger one by the
// loop, which gives the same result as any other order of the parts (they
// are disjoint) while keeping the stack depth logarithmic.
//
// Cmp(a, b) returns <0, 0 or >0. The scans are bounded by the range, so a
// comparison that is not a consistent order (a failing shell call counted as
// "equal" while another pair is not) cannot run off the array.

#include <QtGlobal>
#include <utility>

template <class T, class Cmp> void ListQuickSort(T *items, qsizetype left, qsizetype right, Cmp &&cmp)
{
    while (left < right) {
        qsizetype i = left, j = right;
        const T pivot = items[left + (right - left) / 2];
        do {
            while (i < right && cmp(items[i], pivot) < 0) ++i;
            while (j > left && cmp(items[j], pivot) > 0) --j;
            if (i <= j) {
                if (i != j) std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Now [left, j] and [i, right] remain.
        if (j - left < right - i) {
            if (left < j) ListQuickSort(items, left, j, cmp);
            left = i;
        } else {
            if (i < right) ListQuickSort(items, i, right, cmp);
            right = j;
        }
    }
}

// Sorts the whole array; arrays of fewer than two items are left alone.
template <class T, class Cmp> void ListQuickSort(T *items, qsizetype count, Cmp &&cmp)
{
    if (count >= 2) ListQuickSort(items, 0, count - 1, cmp);
}
