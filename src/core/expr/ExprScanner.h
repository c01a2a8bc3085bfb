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
    etComma,
    etEnd,
};

// Cuts one expression into tokens. The text ends at its end or at the first
// NUL character. Positions are indexes into the source text.
class TExprScanner {
public:
    TExprScanner() = default;
    virtual ~TExprScanner() = default;

    const QString &SourceText() const { return FSourceText; }
    void SetSourceText(const QString &text);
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

protected:
    virtual int SkipBlanks(int position) const;
    virtual int ScanToken(int position, TExprToken &token, QString &tokenText) const;

private:
    QChar At(int position) const;
    int ScanString(int position, QString &tokenText) const;
    int ScanNumber(int position, QString &tokenText) const;

    QString FSourceText;
    QString FTokenString;
    TExprToken FToken = etUnknown;
    TExprToken FPrevToken = etUnknown;
    int FSourcePtr = 0;
    int FTokenPtr = 0;
    int FEnd = 0;  // index of the first NUL, or the length
};

bool IsNumberText(const QString &text);
bool IsPlainIntegerText(const QString &text);
// Advances over the characters a number literal may contain, from position.
int ScanNumberChars(const QString &text, int position, int end);
bool IsThreeDigitGroup(const QString &text, int position, int end);
