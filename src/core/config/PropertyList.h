#pragma once

#include "Map.h"

#include <QString>

// One settings section: setting name to setting text, in name order. Names
// compare with only the ASCII letters folded, so "FontName" and "fontname"
// are the same setting; a name keeps the spelling it was first added with.
class TPropertyList : public TMutexObject {
public:
    TPropertyList();
    ~TPropertyList() override;

    // Both replace the value of a present name; a new name must not hold "=".
    void Add(const QString &name, const QString &value);
    void SetValues(const QString &name, const QString &value);
    bool GetValue(const QString &name, QString &value);
    TPair<QString, QString> GetItems(int index);
    void Clear();
    int Count();

    // The whole list as one comma text of "name=value" items.
    QString PropString();
    // Replaces the list; of a name given twice the first value wins.
    void SetPropString(const QString &text);

    // The name order of this list: ASCII letters folded, other characters by
    // code unit, a prefix first.
    static int CompareNames(const QString &a, const QString &b);

private:
    TMap<QString, QString> FItems;
};
