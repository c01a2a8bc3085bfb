/*
 * Keeps settings in a sorted map from section name to a TPropertyList that this class owns. The
 * Write methods fill it and the typed Read methods read it back. FindSection returns null for a
 * missing section, so every reader falls back to its default, while GetOrCreateSection makes the
 * section on the first write. LoadFromIO empties the store and copies each key of the storage in;
 * SaveToIO walks sections in map order and rewrites each one. Both bracket their work with
 * BeginUpdate and EndUpdate, and the file methods use an INI storage for one call.
 */
#include "BaseConfigMgr.h"

#include "ConfigIO.h"
#include "IniConfigIO.h"
#include "PropertyList.h"
#include "SysUtils.h"

#include <QLocale>

// Both names are lowered with the system locale, then compared one code unit at a time. When one
// name is a prefix of the other, the shorter sorts first, so "Main" equals "main" and "Ab" sorts
// before "abc".
int TBaseConfigMgr::CompareSectionNames(const QString &a, const QString &b)
{
    const QLocale locale = QLocale::system();
    const QString x = locale.toLower(a);
    const QString y = locale.toLower(b);
    const qsizetype n = qMin(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const ushort p = x.at(i).unicode();
        const ushort q = y.at(i).unicode();
        if (p != q)
            return p < q ? -1 : 1;
    }
    if (x.size() == y.size())
        return 0;
    return x.size() < y.size() ? -1 : 1;
}

TBaseConfigMgr::TBaseConfigMgr()
    : FSections(&TBaseConfigMgr::CompareSectionNames)
{
}

TBaseConfigMgr::~TBaseConfigMgr()
{
    Clear();
}

// The map never owns its values, so each section list is deleted here before the entries are
// dropped; the destructor relies on this.
void TBaseConfigMgr::Clear()
{
    const int n = FSections.Count();
    for (int i = 0; i < n; ++i)
        delete FSections.GetItems(i).Value;
    FSections.Clear();
}

TPropertyList *TBaseConfigMgr::FindSection(const QString &name)
{
    TPropertyList *list = nullptr;
    FSections.GetValue(name, list);
    return list;
}

// The map stores a raw pointer. The unique_ptr frees the new list only if Add raises; after that,
// ownership passes to the map and Clear deletes it.
TPropertyList *TBaseConfigMgr::GetOrCreateSection(const QString &name)
{
    if (TPropertyList *list = FindSection(name))
        return list;
    auto list = std::make_unique<TPropertyList>();
    FSections.Add(name, list.get());
    return list.release();
}

QStringList TBaseConfigMgr::SectionNames()
{
    QStringList names;
    const int n = FSections.Count();
    for (int i = 0; i < n; ++i)
        names.append(FSections.GetItems(i).Key);
    return names;
}

QString TBaseConfigMgr::ReadString(const QString &section, const QString &name, const QString &def)
{
    QString value;
    TPropertyList *list = FindSection(section);
    if (list && list->GetValue(name, value))
        return value;
    return def;
}

// A missing section, a missing key, or text that TryStrToInt does not accept all give def.
int TBaseConfigMgr::ReadInteger(const QString &section, const QString &name, int def)
{
    QString text;
    TPropertyList *list = FindSection(section);
    int value;
    if (list && list->GetValue(name, text) && TryStrToInt(text, value))
        return value;
    return def;
}

// Any text that reads as a number decides by being non-zero, so "0" is false and "2" or "1.5" is
// true. Otherwise only "True" or "False" count, in any letter case, and any other text gives def.
bool TBaseConfigMgr::ReadBool(const QString &section, const QString &name, bool def)
{
    QString text;
    TPropertyList *list = FindSection(section);
    if (!list || !list->GetValue(name, text))
        return def;
    bool isNumber = false;
    const double number = text.trimmed().toDouble(&isNumber);
    if (isNumber)
        return number != 0;
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

// The property list replaces an existing value; a new name holding "=" makes it raise
// EContainerError.
void TBaseConfigMgr::WriteString(const QString &section, const QString &name, const QString &value)
{
    GetOrCreateSection(section)->Add(name, value);
}

void TBaseConfigMgr::WriteInteger(const QString &section, const QString &name, int value)
{
    WriteString(section, name, QString::number(value));
}

void TBaseConfigMgr::WriteBool(const QString &section, const QString &name, bool value)
{
    // Written as "True" or "False", which ReadBool reads back without regard to case.
    WriteString(section, name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

// Clear runs before BeginUpdate, so a storage that fails leaves the manager empty. Each value goes
// through WriteString, so sections that compare equal under CompareSectionNames merge. EndUpdate
// runs on both the normal and the raising path, and then the error is passed on.
void TBaseConfigMgr::LoadFromIO(TConfigIO &io)
{
    Clear();
    io.BeginUpdate();
    try {
        QStringList sections;
        io.GetSectionList(sections);
        for (const QString &section : sections) {
            QStringList keys;
            io.GetKeyList(section, keys);
            for (const QString &key : keys)
                WriteString(section, key, io.Read(section, key, QString()));
        }
    } catch (...) {
        io.EndUpdate();
        throw;
    }
    io.EndUpdate();
}

void TBaseConfigMgr::SaveToIO(TConfigIO &io)
{
    io.BeginUpdate();
    try {
        const int n = FSections.Count();
        for (int i = 0; i < n; ++i) {
            const auto section = FSections.GetItems(i);
            // Deleting the section first drops keys that memory no longer holds, so the stored
            // section ends up with exactly the keys in memory.
            io.DeleteSection(section.Key);
            const int keys = section.Value->Count();
            for (int k = 0; k < keys; ++k) {
                const auto pair = section.Value->GetItems(k);
                io.Write(section.Key, pair.Key, pair.Value);
            }
        }
    } catch (...) {
        io.EndUpdate();
        throw;
    }
    io.EndUpdate();
}

void TBaseConfigMgr::LoadFromFile(const QString &fileName)
{
    // The INI storage reads the file at BeginUpdate; a missing file gives an empty store.
    TIniConfigIO io(fileName);
    LoadFromIO(io);
}

void TBaseConfigMgr::SaveToFile(const QString &fileName)
{
    // The file is replaced at EndUpdate only when some section was deleted or written, so an empty
    // store leaves the file as it is.
    TIniConfigIO io(fileName);
    SaveToIO(io);
}
