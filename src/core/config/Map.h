#pragma once

#include "ContainerError.h"
#include "MutexObject.h"

#include <functional>
#include <utility>
#include <vector>

// Three-way comparison of two keys: negative, zero or positive.
template <typename K>
using TComparer = std::function<int(const K &, const K &)>;

template <typename K, typename V>
struct TPair {
    K Key;
    V Value;
};

// A map held as two parallel arrays sorted by key under the given comparer
// and searched by binary search. It never owns what its values point to.
template <typename K, typename V>
class TMap : public TMutexObject {
public:
    explicit TMap(TComparer<K> comparer) : FComparer(std::move(comparer)) {}
    ~TMap() override { Clear(); }

    // Inserts at the sorted place; false (nothing changed) when the key is
    // already present.
    bool Add(const K &key, const V &value)
    {
        TObjectLocker guard(*this);
        int at;
        if (Find(key, at) >= 0)
            return false;
        FKeyList.insert(FKeyList.begin() + at, key);
        FValueList.insert(FValueList.begin() + at, value);
        return true;
    }

    // Replaces the value of a present key (its first spelling stays), or adds.
    void SetValues(const K &key, const V &value)
    {
        TObjectLocker guard(*this);
        int at;
        const int i = Find(key, at);
        if (i >= 0) {
            FValueList[i] = value;
            return;
        }
        FKeyList.insert(FKeyList.begin() + at, key);
        FValueList.insert(FValueList.begin() + at, value);
    }

    // The out value is left untouched when the key is missing.
    bool GetValue(const K &key, V &value)
    {
        TObjectLocker guard(*this);
        int at;
        const int i = Find(key, at);
        if (i < 0)
            return false;
        value = FValueList[i];
        return true;
    }

    int IndexOf(const K &key)
    {
        TObjectLocker guard(*this);
        int at;
        return Find(key, at);
    }

    // Position at which a key is or would be inserted.
    int InsertionPoint(const K &key)
    {
        TObjectLocker guard(*this);
        int at;
        const int i = Find(key, at);
        return i >= 0 ? i : at;
    }

    TPair<K, V> GetItems(int index)
    {
        TObjectLocker guard(*this);
        if (index < 0 || index >= static_cast<int>(FKeyList.size()))
            throw EContainerError(QStringLiteral("List index out of bounds (%1)").arg(index));
        return TPair<K, V>{FKeyList[index], FValueList[index]};
    }

    void Clear()
    {
        TObjectLocker guard(*this);
        FKeyList.clear();
        FValueList.clear();
    }

    int Count()
    {
        TObjectLocker guard(*this);
        return static_cast<int>(FKeyList.size());
    }

private:
    // Binary search: the position of the key, or -1 with the insertion point
    // in `at`.
    int Find(const K &key, int &at) const
    {
        int low = 0;
        int high = static_cast<int>(FKeyList.size()) - 1;
        at = 0;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const int c = FComparer(key, FKeyList[mid]);
            if (c > 0) {
                low = mid + 1;
                at = mid + 1;
            } else if (c < 0) {
                high = mid - 1;
                at = mid;
            } else {
                at = mid;
                return mid;
            }
        }
        return -1;
    }

    std::vector<K> FKeyList;
    std::vector<V> FValueList;
    TComparer<K> FComparer;
};
