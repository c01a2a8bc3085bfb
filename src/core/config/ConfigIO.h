#pragma once

#include <QString>
#include <QStringList>

// Where a settings store is loaded from and saved to. One load or one save
// runs between BeginUpdate and EndUpdate.
class TConfigIO {
public:
    virtual ~TConfigIO() = default;

    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    virtual void GetSectionList(QStringList &list) = 0;
    virtual void GetKeyList(const QString &section, QStringList &list) = 0;
    virtual QString Read(const QString &section, const QString &key, const QString &def) = 0;
    virtual void Write(const QString &section, const QString &key, const QString &value) = 0;
    virtual void DeleteSection(const QString &section) = 0;
};
