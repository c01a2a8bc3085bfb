#pragma once

#include <QString>

#include <vector>

class TExprParser;

// What the calculator command (Ctrl+Enter) does to the caret's line.
struct TCalculatorAction {
    enum TKind {
        caNothing,  // leave the page alone: a blank line, or one that already carries a result
        caInsert,   // insert InsertText at the caret (replacing any selection), as one undoable step
        caError,    // show ErrorMessage in an information box; the page is not changed
    };
    TKind Kind = caNothing;
    QString InsertText;
    QString ErrorMessage;
    // After inserting: when Select is set, select SelLength characters from
    // SelStart, an offset from the start of the line (add the line's start
    // offset in the page). This marks a part dug out of other text.
    bool Select = false;
    int SelStart = 0;
    int SelLength = 0;
};

// The calculator command's decision for the text of the caret's line up to
// the caret (as the editor's GetLineTextToCaret gives it; it may end with
// the line breaks the caret follows). The parser is the program's shared one.
//
// - Blank text, or text whose last standalone "=" outside quoted strings
//   is followed by a plain value ("1+2 = 3", "x=5"), is left alone; an "="
//   or an operator inside a string marks nothing ("LEN('a=b')").
// - Otherwise the text is evaluated; failing that, the text with the words
//   between its numbers left out as labels ("3 apples + 4 pears" is 3 + 4),
//   which selects the part from its first number to its last; failing
//   that, its best computable part. The result
//   is inserted as " = result" (no extra space after a space, no second "="
//   after a trailing "="), or "=result" for a continued calculation
//   ("1+2=3+4" → "=7").
// - An evaluation failure is reported, not inserted. When the text as a
//   whole (or its continuation after "=", or the text before a trailing "=")
//   is a well-formed expression whose evaluation fails with a mathematical
//   error (1/0), that error is reported instead of computing some fragment
//   of it; the same holds when the part dug out of other words lies inside
//   a longer such expression ("abc 1/0", "x 1E5000").
TCalculatorAction ProcessCalculatorText(TExprParser &parser, const QString &lineText);

// True when the text (trailing blanks ignored) already carries a result: it
// has a standalone "=" outside quoted strings and what follows the last one
// is a non-empty value without operators or parentheses (outside strings).
bool CarriesCalculatorResult(const QString &lineText);

// A span of a line, 0-based and inclusive.
struct TLineSpan {
    int Start;
    int End;
};

// The spans tried when widening a part dug out of a line: each start paired
// with each end at which as many parentheses are open as at the start
// (depth[i] counts those open before index i), except the part itself
// (partStart..partEnd); the `limit` longest, the leftmost first among
// equally long ones. Starts lie at or before the part, ends at or after it.
std::vector<TLineSpan> LongestSpans(const std::vector<int> &starts, const std::vector<int> &ends,
                                    const std::vector<int> &depth, int partStart, int partEnd, int limit);

// The one parser the calculator uses for the whole run of the program.
TExprParser &CalculatorParser();
