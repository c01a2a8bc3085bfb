/*
 * Holds an INI file as ordered vectors of sections and entries, parsed from UTF-8 text and
 * rendered back with CR LF lines. Lookups scan linearly and match with SameTextAscii, so the first
 * matching section or key is the one read, written or removed. Writes add a missing section or key
 * at the end and flatten line breaks in the value first. SaveToFile renders the whole document and
 * hands the bytes to WriteFileReplacing.
 */
#include "IniDocument.h"

#include "SysUtils.h"
#include "storage/FileIO.h"

TIniDocument::TIniDocument(const QString &fileName)
{
    QByteArray bytes;
    if (ReadFileBytes(fileName, bytes)) {
        // A leading byte-order mark is dropped so it does not become part of the first line.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        Parse(QString::fromUtf8(bytes));
    }
}

const TIniDocument::TEntry *TIniDocument::TSection::Find(const QString &key) const
{
    for (const TEntry &e : Entries)
        if (SameTextAscii(e.Key, key))
            return &e;
    return nullptr;
}

TIniDocument::TEntry *TIniDocument::TSection::Find(const QString &key)
{
    // The writable overload reuses the const search, so both overloads match keys the same way.
    return const_cast<TEntry *>(static_cast<const TSection *>(this)->Find(key));
}

const TIniDocument::TSection *TIniDocument::FindSection(const QString &name) const
{
    for (const TSection &s : FSections)
        if (SameTextAscii(s.Name, name))
            return &s;
    return nullptr;
}

TIniDocument::TSection *TIniDocument::FindSection(const QString &name)
{
    return const_cast<TSection *>(static_cast<const TIniDocument *>(this)->FindSection(name));
}

void TIniDocument::Parse(const QString &text)
{
    // Parsing replaces everything the document held.
    FSections.clear();
    TSection *current = nullptr;
    for (const QString &raw : SplitTextLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // A header needs brackets at both ends of the trimmed line. A repeated header, in any
        // letter case, continues the existing section.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = FindSection(name);
            if (!current) {
                FSections.push_back(TSection{name, {}});
                current = &FSections.back();
            }
            continue;
        }
        // Lines before the first header are dropped.
        if (!current)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" becomes a key with an empty value. Key and value are both trimmed, so
        // "a = b" gives key "a" and value "b".
        const QString key = eq < 0 ? line : line.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // A repeated key keeps its first value, as lookups would see it.
        if (!current->Find(key))
            current->Entries.push_back(TEntry{key, value});
    }
}

QString TIniDocument::Render() const
{
    QString out;
    for (const TSection &s : FSections) {
        // Every section, even an empty one, is followed by a blank line.
        out += QLatin1Char('[') + s.Name + QStringLiteral("]\r\n");
        for (const TEntry &e : s.Entries)
            out += e.Key + QLatin1Char('=') + e.Value + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    return out;
}

void TIniDocument::SaveToFile(const QString &fileName) const
{
    WriteFileReplacing(fileName, EncodeUtf8WithBom(Render()));
}

QStringList TIniDocument::SectionNames() const
{
    QStringList names;
    for (const TSection &s : FSections)
        names.append(s.Name);
    return names;
}

QStringList TIniDocument::KeyNames(const QString &section) const
{
    QStringList names;
    if (const TSection *s = FindSection(section))
        for (const TEntry &e : s->Entries)
            names.append(e.Key);
    return names;
}

bool TIniDocument::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TIniDocument::ValueExists(const QString &section, const QString &key) const
{
    const TSection *s = FindSection(section);
    return s && s->Find(key);
}

QString TIniDocument::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const TSection *s = FindSection(section);
    const TEntry *e = s ? s->Find(key) : nullptr;
    return e ? e->Value : def;
}

int TIniDocument::ReadInteger(const QString &section, const QString &key, int def) const
{
    int value;
    // The text is read with an empty default, and def is returned whenever TryStrToInt does not
    // accept it.
    return TryStrToInt(ReadString(section, key, QString()), value) ? value : def;
}

QString TIniDocument::OneLineValue(const QString &value)
{
    // A line break would end the value early and turn what follows into a
    // key of its own; each one becomes a blank, as the text reads.
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')))
        return value;
    return SplitTextLines(value + QLatin1Char('\n')).join(QLatin1Char(' '));
}

void TIniDocument::WriteString(const QString &section, const QString &key, const QString &rawValue)
{
    // Flattening before storing keeps each key on one line when Render writes it.
    const QString value = OneLineValue(rawValue);
    TSection *s = FindSection(section);
    if (!s) {
        FSections.push_back(TSection{section, {}});
        s = &FSections.back();
    }
    // An existing key keeps its first spelling; only its value is replaced.
    if (TEntry *e = s->Find(key))
        e->Value = value;
    else
        s->Entries.push_back(TEntry{key, value});
}

void TIniDocument::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniDocument::DeleteKey(const QString &section, const QString &key)
{
    if (TSection *s = FindSection(section))
        for (auto it = s->Entries.begin(); it != s->Entries.end(); ++it)
            if (SameTextAscii(it->Key, key)) {
                // Only the first matching key is removed. Parse and WriteString never store two
                // keys that match, so it is the only one.
                s->Entries.erase(it);
                return;
            }
}

void TIniDocument::EraseSection(const QString &section)
{
    for (auto it = FSections.begin(); it != FSections.end(); ++it)
        if (SameTextAscii(it->Name, section)) {
            FSections.erase(it);
            return;
        }
}
