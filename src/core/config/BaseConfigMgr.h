#pragma once

#include "Map.h"

#include <QString>

class TConfigIO;
class TPropertyList;

// Named sections of name/value texts held in memory, with typed readers that
// fall back to the caller's default and writers that create what is
// missing. Section names compare without regard to letter case.
class TBaseConfigMgr {
public:
    TBaseConfigMgr();
    virtual ~TBaseConfigMgr();
    TBaseConfigMgr(const TBaseConfigMgr &) = delete;
    TBaseConfigMgr &operator=(const TBaseConfigMgr &) = delete;

    void Clear();
    TPropertyList *FindSection(const QString &name);
    TPropertyList *GetOrCreateSection(const QString &name);

    QString ReadString(const QString &section, const QString &name, const QString &def);
    int ReadInteger(const QString &section, const QString &name, int def);
    bool ReadBool(const QString &section, const QString &name, bool def);
    void WriteString(const QString &section, const QString &name, const QString &value);
    void WriteInteger(const QString &section, const QString &name, int value);
    void WriteBool(const QString &section, const QString &name, bool value);

    // Replaces the whole content with what the storage holds.
    void LoadFromIO(TConfigIO &io);
    // Rewrites every section held in memory into the storage; sections the
    // storage has and memory does not are left alone.
    void SaveToIO(TConfigIO &io);
    void LoadFromFile(const QString &fileName);
    // Raises EOSError when the file cannot be replaced.
    void SaveToFile(const QString &fileName);

    // Section names in the order sections are kept and saved.
    QStringList SectionNames();

    // Locale-aware lower-casing, then code units; a prefix first.
    static int CompareSectionNames(const QString &a, const QString &b);

private:
    TMap<QString, TPropertyList *> FSections;
};
