#pragma once

#include <QString>

// One OpenCC converter, opened from a configuration such as "s2t.json"
// (looked up in OpenCC's data directory) or an absolute path. Opening reads
// the dictionaries and takes tens of milliseconds, so a converter is made
// once and reused for every text.
class TChineseConverter {
public:
    // Throws ETextProcessError with OpenCC's message when the configuration
    // or its dictionaries cannot be loaded.
    explicit TChineseConverter(const QString &configName);
    ~TChineseConverter();
    TChineseConverter(const TChineseConverter &) = delete;
    TChineseConverter &operator=(const TChineseConverter &) = delete;

    // Throws ETextProcessError with OpenCC's message when conversion fails.
    QString Convert(const QString &text) const;

    // The converters of the two text commands, opened on first use. A
    // failed open is not remembered, so a later call tries again.
    static const TChineseConverter &ToSimplified();
    static const TChineseConverter &ToTraditional();

private:
    void ConvertRun(QStringView run, QString &out) const;

    void *FHandle = nullptr;
};
