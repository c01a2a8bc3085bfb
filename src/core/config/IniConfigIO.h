#pragma once

#include "ConfigIO.h"

#include <memory>

class TIniDocument;

// Settings kept in an INI file (UTF-8 with a byte-order mark, CR LF). The
// file is read when an update begins and, when something was written,
// replaced as a whole through "<name>.tmp" when it ends.
class TIniConfigIO : public TConfigIO {
public:
    explicit TIniConfigIO(QString fileName);
    ~TIniConfigIO() override;

    void BeginUpdate() override;
    // Raises EOSError when the file cannot be replaced; the old file stays
    // and no ".tmp" file is left behind.
    void EndUpdate() override;
    void GetSectionList(QStringList &list) override;
    void GetKeyList(const QString &section, QStringList &list) override;
    QString Read(const QString &section, const QString &key, const QString &def) override;
    void Write(const QString &section, const QString &key, const QString &value) override;
    void DeleteSection(const QString &section) override;

    const QString &FileName() const { return FFileName; }

private:
    QString FFileName;
    std::unique_ptr<TIniDocument> FIniFile;
    bool FModified = false;
};
