#include "IniConfigIO.h"

#include "IniDocument.h"

TIniConfigIO::TIniConfigIO(QString fileName)
    : FFileName(std::move(fileName))
{
}

TIniConfigIO::~TIniConfigIO() = default;

void TIniConfigIO::BeginUpdate()
{
    FIniFile = std::make_unique<TIniDocument>(FFileName);
}

void TIniConfigIO::EndUpdate()
{
    if (!FIniFile)
        return;
    // The document goes away whatever the write-back does.
    std::unique_ptr<TIniDocument> doc = std::move(FIniFile);
    if (FModified) {
        doc->SaveToFile(FFileName);
        FModified = false;
    }
}

// Outside an update there is no document: reads give nothing and writes
// are dropped, so the file is only ever replaced by a whole update.

void TIniConfigIO::GetSectionList(QStringList &list)
{
    list = FIniFile ? FIniFile->SectionNames() : QStringList();
}

void TIniConfigIO::GetKeyList(const QString &section, QStringList &list)
{
    list = FIniFile ? FIniFile->KeyNames(section) : QStringList();
}

QString TIniConfigIO::Read(const QString &section, const QString &key, const QString &def)
{
    return FIniFile ? FIniFile->ReadString(section, key, def) : def;
}

void TIniConfigIO::Write(const QString &section, const QString &key, const QString &value)
{
    if (!FIniFile)
        return;
    FIniFile->WriteString(section, key, value);
    FModified = true;
}

void TIniConfigIO::DeleteSection(const QString &section)
{
    if (!FIniFile)
        return;
    FIniFile->EraseSection(section);
    FModified = true;
}
