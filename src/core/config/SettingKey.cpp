/*
 * Builds TSettingKey records, each naming a key in TAppConfigMgr::SectionName and holding three
 * callbacks. They set a config field to its default, read the stored text into it, and write it
 * back. The field accessor returns a reference into the config, so every callback edits the
 * caller's config in place. Clamped and AtLeast build integer ranges, and AfterRead and
 * BeforeWrite wrap an existing key with one more step.
 */
#include "SettingKey.h"

#include "SysUtils.h"

namespace {

int clampInt(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

TIntRange Clamped(int low, int high)
{
    // Clamped limits the value on both read and write.
    return TIntRange{low, high, true};
}

TIntRange AtLeast(int low)
{
    // Reads still clamp to low..INT_MAX, but OnWrite is false, so writes store the field as it is.
    return TIntRange{low, INT_MAX, false};
}

TOrdinalRule AnyLowByte()
{
    return TOrdinalRule{true, -1, false};
}

TOrdinalRule Within(int last)
{
    return TOrdinalRule{false, last, false};
}

TOrdinalRule LowByteWithin(int last)
{
    return TOrdinalRule{true, last, false};
}

TOrdinalRule WithinOrDefault(int last)
{
    return TOrdinalRule{false, last, true};
}

TSettingKey BoolKey(const char *name, TSettingField<bool> field, bool def)
{
    const QString key = QString::fromLatin1(name);
    return TSettingKey{
        key,
        [field, def](TAppConfigMgr &cfg) { field(cfg) = def; },
        [key, field](TAppConfigMgr &cfg) {
            bool &value = field(cfg);
            // The current field value is the fallback, so a missing or unreadable entry keeps what
            // ApplyDefault or earlier code set.
            value = cfg.ReadBool(TAppConfigMgr::SectionName, key, value);
        },
        [key, field](TAppConfigMgr &cfg) { cfg.WriteBool(TAppConfigMgr::SectionName, key, field(cfg)); },
    };
}

TSettingKey IntKey(const char *name, TSettingField<int> field, int def, TIntRange range)
{
    const QString key = QString::fromLatin1(name);
    return TSettingKey{
        key,
        [field, def](TAppConfigMgr &cfg) { field(cfg) = def; },
        [key, field, range](TAppConfigMgr &cfg) {
            int &value = field(cfg);
            // The fallback is clamped too: with range 1..10, a stored "25" gives 10, and a missing
            // key with the field at 0 gives 1.
            value = clampInt(cfg.ReadInteger(TAppConfigMgr::SectionName, key, value), range.Low, range.High);
        },
        [key, field, range](TAppConfigMgr &cfg) {
            const int value = field(cfg);
            cfg.WriteInteger(TAppConfigMgr::SectionName, key,
                             range.OnWrite ? clampInt(value, range.Low, range.High) : value);
        },
    };
}

TSettingKey StringKey(const char *name, TSettingField<QString> field, const QString &def, TStringRule rule)
{
    const QString key = QString::fromLatin1(name);
    return TSettingKey{
        key,
        [field, def](TAppConfigMgr &cfg) { field(cfg) = def; },
        [key, field, def, rule](TAppConfigMgr &cfg) {
            QString &value = field(cfg);
            // MissingGivesDefault falls back to def when the key is absent; the other rules keep
            // the current field. Under BlankGivesDefault, text that TrimControls leaves empty is
            // also replaced by def.
            value = cfg.ReadString(TAppConfigMgr::SectionName, key,
                                   rule == TStringRule::MissingGivesDefault ? def : value);
            if (rule == TStringRule::BlankGivesDefault && TrimControls(value).isEmpty())
                value = def;
        },
        [key, field](TAppConfigMgr &cfg) { cfg.WriteString(TAppConfigMgr::SectionName, key, field(cfg)); },
    };
}

TSettingKey SnippetListKey(const char *name, TSettingField<QStringList> field)
{
    const QString key = QString::fromLatin1(name);
    return TSettingKey{
        key,
        [field](TAppConfigMgr &cfg) { field(cfg).clear(); },
        [key, field](TAppConfigMgr &cfg) {
            // A missing key decodes from empty text.
            field(cfg) = TAppConfigMgr::DecodeSnippetList(cfg.ReadString(TAppConfigMgr::SectionName, key, QString()));
        },
        [key, field](TAppConfigMgr &cfg) {
            cfg.WriteString(TAppConfigMgr::SectionName, key, TAppConfigMgr::EncodeSnippetList(field(cfg)));
        },
    };
}

TSettingKey AfterRead(TSettingKey key, std::function<void(TAppConfigMgr &)> step)
{
    auto applyDefault = std::move(key.ApplyDefault);
    auto read = std::move(key.Read);
    // The step runs after both the default and the read, so derived state follows whichever one
    // set the field.
    key.ApplyDefault = [applyDefault, step](TAppConfigMgr &cfg) {
        applyDefault(cfg);
        step(cfg);
    };
    key.Read = [read, step](TAppConfigMgr &cfg) {
        read(cfg);
        step(cfg);
    };
    return key;
}

TSettingKey BeforeWrite(TSettingKey key, std::function<void(TAppConfigMgr &)> step)
{
    auto write = std::move(key.Write);
    // The step runs before the stored write, so it can adjust the field that is then written.
    key.Write = [write, step](TAppConfigMgr &cfg) {
        step(cfg);
        write(cfg);
    };
    return key;
}
