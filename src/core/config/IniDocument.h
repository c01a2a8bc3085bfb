#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// An INI file held in memory. Sections and keys keep their file order; names
// are matched without regard to ASCII letter case and keep the case they were
// first written with. Files are UTF-8 with a byte-order mark and CR LF lines.
class TIniDocument {
public:
    TIniDocument() = default;
    // Parses the file when it exists; a missing or unreadable file gives an
    // empty document.
    explicit TIniDocument(const QString &fileName);

    void Parse(const QString &text);
    QString Render() const;
    // Replaces the file through WriteFileReplacing; raises EOSError.
    void SaveToFile(const QString &fileName) const;

    QStringList SectionNames() const;
    QStringList KeyNames(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // Adds the section and the key at their ends when they are new. A line
    // break in the value (CR LF, CR or LF) is stored as one blank: the file
    // holds one key per line.
    void WriteString(const QString &section, const QString &key, const QString &value);
    // The value as WriteString stores it.
    static QString OneLineValue(const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);
    void Clear() { FSections.clear(); }

private:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        std::vector<TEntry> Entries;
        const TEntry *Find(const QString &key) const;
        TEntry *Find(const QString &key);
    };
    const TSection *FindSection(const QString &name) const;
    TSection *FindSection(const QString &name);

    std::vector<TSection> FSections;
};
