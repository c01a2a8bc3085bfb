#pragma once

#include <QStringList>

class TCustomPadTabSet;

// The tab bar's captions, one per tab in display order. Every change keeps
// the bar's selection, scroll position and layout in step.
class TTabList {
    friend class TCustomPadTabSet;

public:
    explicit TTabList(TCustomPadTabSet *tabSet) : FTabSet(tabSet) {}

    int Count() const { return FItems.size(); }
    const QString &operator[](int index) const { return FItems.at(index); }
    QString Strings(int index) const { return FItems.value(index); }
    int IndexOf(const QString &s) const { return FItems.indexOf(s); }
    const QStringList &Items() const { return FItems; }

    int Add(const QString &s);
    // A tab inserted at or before the selected one keeps that tab selected.
    void Insert(int index, const QString &s);
    // The selection stays at the same index (or the new last one); deleting
    // the selected tab raises the bar's click.
    void Delete(int index);
    void Put(int index, const QString &s);
    void Clear();
    // Moves a caption without touching the selection or the layout.
    void Move(int curIndex, int newIndex);
    void AddStrings(const QStringList &strings);

private:
    TCustomPadTabSet *FTabSet;
    QStringList FItems;
};
