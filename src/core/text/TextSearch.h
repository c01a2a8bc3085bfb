#pragma once

#include <QFlags>
#include <QString>
#include <QStringView>

// Finding text in a page: the rules of the find and replace dialogs and of
// the search bar that filters the pages. Positions are UTF-16 code units.

enum TStringSearchOption {
    soDown = 0x1,       // forwards from the end of the selection; else backwards from its start
    soMatchCase = 0x2,  // letters must match in case
    soWholeWord = 0x4,  // no ASCII letter or digit directly before or after the match
};
Q_DECLARE_FLAGS(TStringSearchOptions, TStringSearchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TStringSearchOptions)

// Every character in upper case by its one-to-one Unicode mapping, so the
// result is exactly as long as the text and a position in one is the same
// position in the other (ß stays ß rather than becoming SS). Characters
// outside the Basic Multilingual Plane are mapped as whole surrogate pairs.
QString UpperCaseText(QStringView text);
void UpperCaseInPlace(QString &text);

// The 1-based position of the first match of pattern, or 0. Forwards the
// candidates run from selStart + selLength to the end; backwards they end at
// selStart and run back to the start of the text. Without soMatchCase both
// sides are compared in upper case. With soWholeWord a match next to an
// ASCII letter or digit (A–Z, a–z, 0–9) is skipped: every other character,
// "_" and Chinese characters included, separates words. An empty text or
// pattern never matches.
int SearchText(const QString &text, int selStart, int selLength, TStringSearchOptions options,
               const QString &pattern);

// The text with every match of pattern replaced, found from the start
// forwards with the options (the direction is ignored); replaced text is not
// searched again and matches do not overlap. An empty pattern changes
// nothing.
QString ReplaceText(const QString &text, const QString &pattern, const QString &replacement,
                    TStringSearchOptions options);

// The search bar filters only while its text holds something other than
// blanks and control characters (codes up to 32); it then matches the text
// as typed, blanks included.
bool IsSearchTextActive(QStringView fieldText);

// The rules of the search bar, on texts already passed through
// UpperCaseText. MatchPos: the 1-based position of the first occurrence at
// or after the 1-based position from, or 0 (always 0 for an empty pattern).
// LastMatchBefore: the greatest such position below limit, overlapping
// occurrences included, or 0.
int MatchPos(QStringView upperText, QStringView upperPattern, int from);
int LastMatchBefore(QStringView upperText, QStringView upperPattern, int limit);
