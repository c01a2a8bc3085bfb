#include "PageOrder.h"

#include <algorithm>
#include <numeric>

// Why the result is the exchange sort's.
//
// Pass i of the exchange sort walks the entries from i on and exchanges
// whenever it meets a key below the one at i: the entries it moves are the
// running minima c0 (at i), c1, …, ck of the rest. ck, the first of the
// smallest keys, ends at i; every other cj moves to where c(j+1) was; all
// other entries keep their places. So the keys come out in ascending order,
// and only the order among equal keys needs working out.
//
// Take the entries of one key K. Call a pass "early" while keys below K
// remain; there are as many early passes as keys below K.
// - In an early pass, the set of places holding keys below K loses just its
//   lowest place (a larger running minimum fills it, or it is place i,
//   which the pass completes). So in early pass t, the lowest place holding
//   a key below K is the t-th lowest place the keys below K had at the start.
// - Among the K entries only the first can be a running minimum (the others
//   have an equal key before them). It is one exactly when no key below K
//   lies between i and it, and then it moves to the next key below K, which
//   is that lowest place. The other K entries never move.
// - Once the smallest key left is K, each pass takes the first K entry and
//   moves no other one: the K entries come out in the order of their places.
// Sweep the places in ascending order with the K entries seen so far in the
// order of their places: a K entry's own place adds it at the end; a place
// of a key below K moves the first one to the end (it jumps to that place,
// past every K entry seen so far, before every K entry not seen yet). The
// order after the sweep is the order the entries come out in.
//
// The sweep keeps the seen entries on a circle with a marked first one: a
// run of r smaller keys moves the mark r steps on, a new entry goes in just
// before the mark. Recording each entry's insertion index and placing the
// entries from the last one back, each into the free slot of its index,
// gives the final circle in O(m log m) for m equal keys.

namespace {

// Counts over the places 0 … n − 1: add to a place, count below a place, and
// find the place where the running count passes a number.
class TPlaceCounts {
public:
    explicit TPlaceCounts(int size) : FTree(size + 1, 0) {}

    void Add(int place, int delta)
    {
        for (int p = place + 1; p < FTree.size(); p += p & -p)
            FTree[p] += delta;
    }
    // Sum over the places below place.
    int Below(int place) const
    {
        int sum = 0;
        for (int p = place; p > 0; p -= p & -p)
            sum += FTree[p];
        return sum;
    }
    // The lowest place whose count, added to those below it, exceeds n.
    int Find(int n) const
    {
        int place = 0;
        int step = 1;
        while (step * 2 < FTree.size())
            step *= 2;
        for (; step > 0; step /= 2)
            if (place + step < FTree.size() && FTree[place + step] <= n) {
                place += step;
                n -= FTree[place];
            }
        return place;
    }

private:
    QVector<int> FTree;
};

// The order in which equal keys at these ascending places come out.
// smallerBefore[j]: keys below theirs between places[j − 1] and places[j];
// smallerAfter: keys below theirs after the last place.
QVector<int> TieOrder(const QVector<int> &places, const QVector<int> &smallerBefore, int smallerAfter)
{
    const int m = places.size();
    QVector<int> insertAt(m, 0);
    int first = 0;  // index of the marked entry in the list as it grows
    for (int j = 1; j < m; ++j) {
        first = (first + smallerBefore[j]) % j;
        insertAt[j] = first;
        ++first;
    }
    first = (first + smallerAfter) % m;
    // The last entry put in sits at its index; each earlier one takes the
    // free slot of its own index among those left.
    TPlaceCounts free(m);
    for (int s = 0; s < m; ++s)
        free.Add(s, 1);
    QVector<int> circle(m);
    for (int j = m - 1; j >= 0; --j) {
        const int slot = free.Find(insertAt[j]);
        circle[slot] = places[j];
        free.Add(slot, -1);
    }
    std::rotate(circle.begin(), circle.begin() + first, circle.end());
    return circle;
}

} // namespace

QVector<int> PageOrder(const QVector<int> &keys)
{
    const int n = keys.size();
    QVector<int> byKey(n);
    std::iota(byKey.begin(), byKey.end(), 0);
    std::stable_sort(byKey.begin(), byKey.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
    QVector<int> order;
    order.reserve(n);
    // Places of the keys below the current one.
    TPlaceCounts smaller(n);
    for (int start = 0; start < n;) {
        int end = start + 1;
        while (end < n && keys[byKey[end]] == keys[byKey[start]])
            ++end;
        if (end - start == 1) {
            order << byKey[start];
        } else {
            const QVector<int> places(byKey.cbegin() + start, byKey.cbegin() + end);
            QVector<int> smallerBefore(places.size(), 0);
            for (int j = 1; j < places.size(); ++j)
                smallerBefore[j] = smaller.Below(places[j]) - smaller.Below(places[j - 1] + 1);
            const int smallerAfter = start - smaller.Below(places.last() + 1);
            order << TieOrder(places, smallerBefore, smallerAfter);
        }
        for (int k = start; k < end; ++k)
            smaller.Add(byKey[k], 1);
        start = end;
    }
    return order;
}
