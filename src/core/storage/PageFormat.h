#pragma once

#include <QByteArray>
#include <QString>

// The page file's text: line 1 the order number, line 2 the title, line 3
// "0" or "1" (read-only), line 4 empty, then the page text up to the end.
// Lines end at CR LF, a lone CR or a lone LF. Older files have no flag line:
// their line 3 is the empty separator.

// One line from a 0-based position: the characters up to the next CR or LF,
// and the position just past its line break. False past the end.
bool NextLine(const QString &text, qsizetype &pos, QString *line = nullptr);
// The text has lines 0 … n.
bool HasLines(const QString &text, int n);
// The text with line n (0-based) replaced and its line break kept; unchanged
// when there is no line n.
QString ReplaceLine(const QString &text, int n, const QString &content);

// Title, text and read-only flag of a page file's text. A separator line
// that is not empty (line 4, or line 3 when it is no flag) stays in the text,
// so that writing the page back loses nothing.
void ParsePageText(const QString &fileText, QString &title, QString &text, bool &readOnly);
// The whole text of a page file, header and page text.
QString PageFileText(int order, const QString &title, bool readOnly, const QString &text);

// The text has the page format: its line 1 is an integer by the rule order
// numbers are read with ("+2", " 3" and "$3" are). Every file this program
// writes has it; its title, flag and text are what ParsePageText reads.
bool IsPageFormat(const QString &fileText);
// Title, text and flag of any page file's text: those ParsePageText reads
// for the page format; any other text (its line 1 no integer at all) is all
// the page's text, editable, titled foreignTitle. An empty text is an empty
// page.
void ReadPageText(const QString &fileText, const QString &foreignTitle, QString &title, QString &text,
                  bool &readOnly);
// The text of a page file once it holds the order number: a page-format text
// gets the number as line 1; an empty text becomes an empty page; any other
// text (its line 1 no integer at all) keeps every character behind a new
// header that names it by title.
QString RenumberedPageText(const QString &fileText, int order, const QString &foreignTitle);

// The order number from the first bytes of a page file (at most 16 are
// looked at): FF FE and UTF-16LE, or bytes in the ANSI code page, cut at the
// first line break. False (number 0) when it is no 32-bit integer. decimal
// tells whether what was seen is plain decimal digits, as this program writes
// them (a "$10" or "-3" is a number but not one of the program's).
bool OrderNumberFromHead(const QByteArray &head, int &number, bool *decimal = nullptr);
