#pragma once

#include "AppConfigMgr.h"

#include <QString>
#include <QStringList>
#include <climits>
#include <functional>

// One key of "Config.ini" and the setting it holds: how the setting takes
// the key's default, how it is read from the loaded file and how it is
// written back. Built by the helpers below, one per kind of value; the
// settings' table in AppConfigMgr.cpp lists one per key.
struct TSettingKey {
    QString Name;
    std::function<void(TAppConfigMgr &)> ApplyDefault;
    std::function<void(TAppConfigMgr &)> Read;
    std::function<void(TAppConfigMgr &)> Write;
};

// Where a setting lives in the settings object: a pointer to a member, or a
// function giving the field inside a member (the font, a rectangle).
template <typename T>
using TSettingField = std::function<T &(TAppConfigMgr &)>;

// Unless a rule says otherwise, a key that is missing or does not convert
// leaves the setting as it was.

// Bounds of an integer setting as read; when OnWrite is set, it is also
// written within them (the setting itself keeps its value).
struct TIntRange {
    int Low = INT_MIN;
    int High = INT_MAX;
    bool OnWrite = false;
};
// Read and written within low..high.
TIntRange Clamped(int low, int high);
// Read as at least low, written as it is.
TIntRange AtLeast(int low);

// How a stored ordinal becomes an 8-bit setting (an enumeration or a set).
struct TOrdinalRule {
    bool LowByte = false;          // only the low 8 bits count
    int Last = -1;                 // outside 0..Last the default is taken; -1: any ordinal
    bool MissingGivesDefault = false;
};
// The low 8 bits, unchecked.
TOrdinalRule AnyLowByte();
// Outside 0..last the default.
TOrdinalRule Within(int last);
// The low 8 bits; outside 0..last the default.
TOrdinalRule LowByteWithin(int last);
// Outside 0..last, and when the key is missing, the default.
TOrdinalRule WithinOrDefault(int last);

enum class TStringRule {
    AsStored,
    // A value that is empty after trimming blanks gives the default.
    BlankGivesDefault,
    // A missing key gives the default.
    MissingGivesDefault,
};

TSettingKey BoolKey(const char *name, TSettingField<bool> field, bool def);
TSettingKey IntKey(const char *name, TSettingField<int> field, int def, TIntRange range = {});
TSettingKey StringKey(const char *name, TSettingField<QString> field, const QString &def,
                      TStringRule rule = TStringRule::AsStored);
// The snippet list, stored encoded (TAppConfigMgr::EncodeSnippetList); a
// missing key gives the empty list.
TSettingKey SnippetListKey(const char *name, TSettingField<QStringList> field);

// Stored as its ordinal, written unchecked.
template <typename T>
TSettingKey OrdinalKey(const char *name, TSettingField<T> field, T def, TOrdinalRule rule)
{
    const QString key = QString::fromLatin1(name);
    return TSettingKey{
        key,
        [field, def](TAppConfigMgr &cfg) { field(cfg) = def; },
        [key, field, def, rule](TAppConfigMgr &cfg) {
            T &value = field(cfg);
            int stored = cfg.ReadInteger(TAppConfigMgr::SectionName, key,
                                         rule.MissingGivesDefault ? int(def) : int(value));
            if (rule.LowByte)
                stored &= 0xFF;
            value = rule.Last >= 0 && (stored < 0 || stored > rule.Last) ? def : static_cast<T>(stored);
        },
        [key, field](TAppConfigMgr &cfg) { cfg.WriteInteger(TAppConfigMgr::SectionName, key, int(field(cfg))); },
    };
}

// The key with a step after its default is applied and after it is read.
TSettingKey AfterRead(TSettingKey key, std::function<void(TAppConfigMgr &)> step);
// The key with a step before it is written.
TSettingKey BeforeWrite(TSettingKey key, std::function<void(TAppConfigMgr &)> step);
