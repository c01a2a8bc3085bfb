#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Fuzz targets: each takes any bytes, runs them through one part of the
// program and checks what must hold for every input. The result is empty when
// it held and says what went wrong otherwise. libFuzzer drives them in the
// fuzz build; the normal test suite replays the seed corpus through them.

// The expression parser: Execute, ExecuteBestEffort and the calculator
// command end in a value or in the evaluator's own errors, and every position
// they report lies inside the text.
QString FuzzExpression(const uint8_t *data, size_t size);
// Page files: decoding refuses exactly what it could not give back byte for
// byte; parsing and writing a page round-trip; renumbering keeps the title,
// flag and text of a page file and every character of any other text.
QString FuzzPageFile(const uint8_t *data, size_t size);
// The INI document: what Parse reads, Render writes so that Parse reads it
// again unchanged.
QString FuzzIniDocument(const uint8_t *data, size_t size);
// Comma text: a list read from any text is written and read back unchanged,
// and so is any list of items.
QString FuzzCommaText(const uint8_t *data, size_t size);

// Reminder lines: scanning a text finds exactly the lines that parse as
// reminders one by one, at their line numbers, whether its lines end in
// CR LF, CR, LF or the editor's paragraph breaks.
QString FuzzReminderLines(const uint8_t *data, size_t size);

// The update server's answer: whatever arrives, the reader either fails
// with nothing filled in or gives a complete offer with trimmed texts and
// the right verdict; an offer written out as a plain answer reads back the
// same, and a byte-order mark before the answer changes nothing.
QString FuzzUpgradeAnswer(const uint8_t *data, size_t size);
// Names of entries in an upgrade package: an accepted name becomes a clean
// relative path that stays inside the extraction directory, never reaches
// the user's pages, recycle bin or settings, and reads the same again; the
// "./" and backslash forms of a name are judged as the name itself.
QString FuzzPackageEntryName(const uint8_t *data, size_t size);

struct TFuzzTarget {
    const char *Name;  // also the corpus directory's name
    QString (*Run)(const uint8_t *data, size_t size);
};
inline constexpr TFuzzTarget FuzzTargets[] = {
    {"expression", FuzzExpression},
    {"page_file", FuzzPageFile},
    {"ini_document", FuzzIniDocument},
    {"comma_text", FuzzCommaText},
    {"reminder_lines", FuzzReminderLines},
    {"upgrade_answer", FuzzUpgradeAnswer},
    {"package_entry_name", FuzzPackageEntryName},
};
