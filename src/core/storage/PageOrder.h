#pragma once

#include <QVector>

// The page order of the files a directory lists, from the order number each
// one holds (keys[i] for the i-th file listed): the file indexes, smallest
// number first. Files with equal numbers (after hand edits, or files from
// another machine) keep the order the store has always given them, that of
// this exchange sort of the list and the keys together:
//
//   for each i, for each j > i: if keys[j] < keys[i], exchange entries i and j
//
// computed in O(n log n) instead of its O(n²) comparisons.
QVector<int> PageOrder(const QVector<int> &keys);
