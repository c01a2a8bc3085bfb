#pragma once

#include <QString>

enum TExprToken {
    etUnknown,
    etSymbol,
    etNumber,
    etString,
    etLParen,
    etRParen,
    etEQ,
    etNE,
    etGE,
    etLE,
    etGT,
    etLT,
    etAdd,
    etSub,
    etMul,
    etDiv,
    etMod,
    etPow,      // "^"
    etPercent,  // a "%" that no operand follows: divides by 100
    etComma,
    etEnd,
};

// The ASCII character an expression reads in place of c: "×" and "÷" are
// "*" and "/", the full-width digits, operators, parentheses, point, comma
// and comparison signs are their ASCII forms, the ideographic space is a
// blank. Every other character is itself. Each form is one UTF-16 unit, so
// positions in a text and in its folded form are the same.
QChar FoldExprChar(QChar c);
// The text with every character folded; the same text when nothing folds.
QString FoldExprText(const QString &text);

// Cuts one expression into tokens. The text ends at its end or at the first
// NUL character. Positions are indexes into the source text. Outside quoted
// strings the scanner reads the folded text; the contents of strings and the
// text shown in errors are those of the source.
class TExprScanner {
public:
    TExprScanner() = default;
    virtual ~TExprScanner() = default;

    const QString &SourceText() const { return FSourceText; }
    void SetSourceText(const QString &text);
    // Scans only text[begin, end), as if that part were the whole text; the
    // part must hold no NUL. Positions stay indexes into the whole text.
    void SetSourceRange(const QString &text, int begin, int end);
    TExprToken Token() const { return FToken; }
    const QString &TokenString() const { return FTokenString; }
    QString TokenDisplayStr() const { return GetTokenDisplayStr(); }

    void GetNextToken();
    void PeekNextToken(TExprToken &token, QString &tokenString);
    bool TokenSymbolIs(const QString &s) const;
    // The current token's source text in single quotes, or the whole text at
    // the end.
    QString GetTokenDisplayStr() const;
    // Extends the current integer token over thousands groups ("19,360").
    bool TryExtendThousandsLiteral(QString &literal);

    // Where the current token begins and ends (one past its last character),
    // and where the token before it ended.
    int TokenStart() const { return FTokenPtr; }
    int TokenEnd() const { return FSourcePtr; }
    int PrevTokenEnd() const { return FPrevTokenEnd; }
    // After a token error: the index of the first character from which
    // every end of the text gives the same error. A text cut before it may
    // still scan (a number "1.2.3" cut to "1.2", a string cut at a doubled
    // quote).
    int ErrorReach() const { return FErrorReach; }
    // The last index a look past a token reached (-1 if none): a thousands
    // literal that could not be extended, or a "%" that read what follows it
    // to tell a remainder from a per cent sign. A text cut before it may
    // scan differently.
    int LookaheadReach() const { return FLookaheadReach; }

protected:
    virtual int SkipBlanks(int position) const;
    virtual int ScanToken(int position, TExprToken &token, QString &tokenText) const;

private:
    QChar At(int position) const;
    int ScanString(int position, QString &tokenText) const;
    int ScanNumber(int position, QString &tokenText) const;
    // Whether an operand follows a "%" (position: just after it).
    bool OperandFollows(int position) const;

    QString FSourceText;
    QString FText;  // FSourceText folded
    QString FTokenString;
    TExprToken FToken = etUnknown;
    TExprToken FPrevToken = etUnknown;
    int FSourcePtr = 0;
    int FTokenPtr = 0;
    int FPrevTokenEnd = 0;
    int FBegin = 0;
    int FEnd = 0;  // index of the first NUL, or the length
    int FShownEnd = 0;  // end of the text an error at the end shows
    mutable int FErrorReach = 0;
    mutable int FLookaheadReach = -1;
};

bool IsNumberText(const QString &text);
bool IsPlainIntegerText(const QString &text);
// Advances over the characters a number literal may contain, from position.
int ScanNumberChars(const QString &text, int position, int end);
bool IsThreeDigitGroup(const QString &text, int position, int end);
