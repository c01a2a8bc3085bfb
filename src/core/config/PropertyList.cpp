/*
 * Holds one settings section as a TMap from name to text, ordered by CompareNames. Each public
 * method takes this object's own lock around the map call. PropString and SetPropString turn the
 * whole list into, and back from, a comma text of name=value items.
 */
#include "PropertyList.h"

#include "CommaText.h"
#include "SysUtils.h"

int TPropertyList::CompareNames(const QString &a, const QString &b)
{
    return CompareTextAscii(a, b);
}

TPropertyList::TPropertyList()
    : FItems(&TPropertyList::CompareNames)
{
}

TPropertyList::~TPropertyList()
{
    FItems.Clear();
}

void TPropertyList::Add(const QString &name, const QString &value)
{
    SetValues(name, value);
}

void TPropertyList::SetValues(const QString &name, const QString &value)
{
    TObjectLocker guard(*this);
    // SetPropString splits each item at its first "=", so a name holding "=" could not come back
    // the same; only new names are checked.
    if (FItems.IndexOf(name) < 0 && name.contains(QLatin1Char('=')))
        throw EContainerError(QStringLiteral("Invalid name in property list (%1)").arg(name));
    FItems.SetValues(name, value);
}

bool TPropertyList::GetValue(const QString &name, QString &value)
{
    TObjectLocker guard(*this);
    return FItems.GetValue(name, value);
}

TPair<QString, QString> TPropertyList::GetItems(int index)
{
    TObjectLocker guard(*this);
    return FItems.GetItems(index);
}

void TPropertyList::Clear()
{
    TObjectLocker guard(*this);
    FItems.Clear();
}

int TPropertyList::Count()
{
    TObjectLocker guard(*this);
    return FItems.Count();
}

QString TPropertyList::PropString()
{
    TObjectLocker guard(*this);
    QStringList items;
    const int n = FItems.Count();
    for (int i = 0; i < n; ++i) {
        const auto pair = FItems.GetItems(i);
        // Each pair becomes one "name=value" item, so a pair holding a blank or comma is quoted in
        // the comma text.
        items.append(pair.Key + QLatin1Char('=') + pair.Value);
    }
    return ListToCommaText(items);
}

void TPropertyList::SetPropString(const QString &text)
{
    TObjectLocker guard(*this);
    FItems.Clear();
    // Splitting at the first "=" turns "a=b=c" into name "a" and value "b=c"; an item without "="
    // gets an empty value. For a repeated name, FItems.Add keeps the first value.
    for (const QString &item : CommaTextToList(text)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? item : item.left(eq);
        const QString value = eq < 0 ? QString() : item.mid(eq + 1);
        FItems.Add(name, value);
    }
}
