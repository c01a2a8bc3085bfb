#pragma once

#include <QString>
#include <QStringView>

#include <array>

// A search text that finds itself in a text exactly as MatchPos finds
// UpperCaseText(pattern) in UpperCaseText(text), but over the text as it is:
// each character of the text is taken in upper case as it is compared, so no
// upper-cased copy of the text is made. The same characters fold as in
// UpperCaseText (one-to-one Unicode upper case, ß stays ß, surrogate pairs
// as whole characters). A pattern is read-only once made, so one pattern may
// search texts on several threads at once.
class TCaselessPattern {
public:
    TCaselessPattern() = default;
    explicit TCaselessPattern(QStringView pattern);

    bool IsEmpty() const { return FUpper.isEmpty(); }
    qsizetype Size() const { return FUpper.size(); }
    // The pattern passed through UpperCaseText.
    const QString &Upper() const { return FUpper; }

    // The 0-based start of the first match starting at or after from, or -1.
    qsizetype IndexIn(QStringView text, qsizetype from = 0) const;
    // The 0-based start of the last match starting at or before last, or -1.
    qsizetype LastIndexIn(QStringView text, qsizetype last) const;
    bool IsIn(QStringView text) const { return IndexIn(text) >= 0; }

    // MatchPos and LastMatchBefore on the original text, 1-based as they are.
    int MatchPos(QStringView text, int from) const;
    int LastMatchBefore(QStringView text, int limit) const;

private:
    bool MatchesAt(QStringView text, qsizetype start) const;

    QString FUpper;
    // The scan looks for one unit of the pattern (the one that is likely
    // rarest in a text) and compares the rest only where that one is found.
    qsizetype FAnchor = 0;
    // The code units whose upper case is the anchor; with none listed (too
    // many, or the anchor is half of a surrogate pair) every unit is mapped.
    std::array<char16_t, 4> FAnchorUnits{};
    int FAnchorUnitCount = 0;
};
