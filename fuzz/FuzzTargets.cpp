/*
 * Fuzz targets, each taking the raw input bytes, driving one part of the program with them, and
 * returning an empty string when every property it checks holds, or a short message naming the
 * first one that broke; the libFuzzer entry aborts on any non-empty result. The properties are of
 * three kinds: round trips (written then read back gives the same thing), equivalent spellings
 * that must be judged alike (folded expression text, a byte-order mark, backslashes for slashes),
 * and bounds on what is returned. The helpers in the anonymous namespace re-encode, compare or
 * describe values for these checks and keep no state.
 */
#include "FuzzTargets.h"

#include "config/CommaText.h"
#include "config/IniDocument.h"
#include "config/SysUtils.h"
#include "expr/Calculator.h"
#include "expr/ExprException.h"
#include "expr/ExprParser.h"
#include "expr/ExprScanner.h"
#include "storage/FileIO.h"
#include "storage/PageFormat.h"
#include "storage/ReminderManager.h"
#include "upgrade/PackageExtractor.h"
#include "upgrade/UpgradeAnswer.h"

#include <QDir>

#include <QStringDecoder>
#include <QStringEncoder>

#include <new>

namespace {

// Qt turns invalid UTF-8 sequences into replacement characters, so every text target gets some
// valid string whatever the bytes are.
QString Utf8(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// An evaluator error must be one of its own, with its message form.
QString CheckExprError(const EExprException &e)
{
    // Codes 4000 to 4011 pass except 4002; any other code is reported with its number.
    if (e.ErrorCode() < 4000 || e.ErrorCode() > 4011 || e.ErrorCode() == 4002)
        return QStringLiteral("error code %1").arg(e.ErrorCode());
    // The prefix is compared literally against the start of the message.
    if (!e.Message().startsWith(QStringLiteral("表达式错误: ")))
        return QStringLiteral("message without its prefix: ") + e.Message();
    return QString();
}

// The bytes an exactly decoded text came from, encoded again the same way.
QByteArray EncodeLike(const QByteArray &original, const QString &text)
{
    // The marks are tried in this order: UTF-8, then UTF-16 little-endian (FF FE), then big-endian
    // (FE FF); their first bytes differ, so the order decides nothing between them.
    if (original.startsWith("\xEF\xBB\xBF"))
        return EncodeUtf8WithBom(text);
    if (original.startsWith("\xFF\xFE"))
        return EncodeUtf16LEWithBom(text);
    if (original.startsWith("\xFE\xFF")) {
        // A default QStringEncoder writes no byte-order mark, so the two mark bytes are put in
        // front by hand.
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return QByteArrayLiteral("\xFE\xFF") + QByteArray(encoder.encode(text));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(original);  // decoding happens on conversion
    Q_UNUSED(decoded);
    // With no mark, the original bytes are tested for valid UTF-8: valid input is encoded back as
    // UTF-8, anything else through EncodeAnsi. For example "caf\xE9" sets hasError and takes the
    // EncodeAnsi path.
    return utf8.hasError() ? EncodeAnsi(text) : text.toUtf8();
}

// A JSON string that reads back exactly, lone surrogates included: every
// character outside printable ASCII is written as \uXXXX.
QByteArray JsonString(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20 || u >= 0x7F) {
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        } else {
            out += char(u);
        }
    }
    return out + '"';
}

// All six fields of the offer must match; used both to compare two parses and to test that a
// failed parse left the default value.
bool SameInfo(const TUpgradeInfo &a, const TUpgradeInfo &b)
{
    return a.VersionNumber == b.VersionNumber && a.VersionString == b.VersionString && a.DownloadUrl == b.DownloadUrl
           && a.CheckSum == b.CheckSum && a.ReleaseNotes == b.ReleaseNotes && a.Signature == b.Signature;
}

// A text as the answer's reader leaves it: trimmed, and never "null".
bool IsReadText(const QString &text)
{
    // "NULL" and "Null" are refused as well as "null", since the comparison ignores case.
    return TrimControls(text) == text && text.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0;
}

bool HasBreak(const QString &s)
{
    // Either character anywhere counts as a break, so a lone CR or a lone LF is caught as well as
    // CR LF.
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

} // namespace

// A text without quotes computes exactly as its folded form ("×" as "*",
// full-width forms as ASCII), and its best part lies in the same place.
QString CheckFoldedAlike(TExprParser &parser, const QString &text)
{
    const QString folded = FoldExprText(text);
    // No comparison is made when folding leaves the text as it is or when the text holds a single
    // or double quote; the empty result then means nothing was checked.
    if (folded == text || text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char('"')))
        return QString();
    // Each outcome becomes one string: on success the display result, the part's start and length
    // and the extracted flag; otherwise the evaluator's error code or the platform failure's
    // message. Any difference between the two strings is reported.
    const auto outcome = [&parser](const QString &t) {
        QString r;
        try {
            int start = 0, length = 0;
            bool extracted = false;
            parser.ExecuteBestEffort(t, start, length, extracted);
            r = QStringLiteral("%1 %2 %3 %4").arg(parser.GetResultForDisplay()).arg(start).arg(length).arg(extracted);
        } catch (const EExprException &e) {
            r = QStringLiteral("error %1").arg(e.ErrorCode());
        } catch (const EExprPlatformError &e) {
            r = QStringLiteral("failure ") + e.Message();
        }
        return r;
    };
    // The same parser runs the typed text first and the folded text second.
    const QString a = outcome(text), b = outcome(folded);
    if (a != b)
        return QStringLiteral("typed forms: %1, ASCII forms: %2").arg(a, b);
    return QString();
}

QString FuzzExpression(const uint8_t *data, size_t size)
{
    const QString text = Utf8(data, size);
    TExprParser parser;
    try {
        // The folded comparison comes first, and its failure is returned before any other check
        // runs.
        const QString folded = CheckFoldedAlike(parser, text);
        if (!folded.isEmpty())
            return folded;
        try {
            // Both result getters run after Execute, so they too must throw only evaluator errors
            // of the accepted form; platform errors are let pass.
            parser.Execute(text);
            parser.GetResultForDisplay();
            parser.GetResultAsString();
        } catch (const EExprException &e) {
            const QString bad = CheckExprError(e);
            if (!bad.isEmpty())
                return QStringLiteral("Execute: ") + bad;
        } catch (const EExprPlatformError &) {
        }
        try {
            int start = 0, length = 0;
            bool extracted = false;
            parser.ExecuteBestEffort(text, start, length, extracted);
            parser.GetResultForDisplay();
            // start counts from 1, so the part ends at start - 1 + length: in a text of 5, start 3
            // with length 3 ends at 5 and passes, start 4 with length 3 ends at 6 and fails. A
            // length of 0 is allowed.
            if (start < 1 || length < 0 || start - 1 + length > text.size())
                return QStringLiteral("ExecuteBestEffort: part %1+%2 outside a text of %3")
                    .arg(start)
                    .arg(length)
                    .arg(text.size());
        } catch (const EExprException &e) {
            const QString bad = CheckExprError(e);
            if (!bad.isEmpty())
                return QStringLiteral("ExecuteBestEffort: ") + bad;
        } catch (const EExprPlatformError &) {
        }
        // The calculator's action must be coherent: an insert carries text, a selection is
        // non-empty and lies within the line, and an error carries a message.
        const TCalculatorAction action = ProcessCalculatorText(parser, text);
        switch (action.Kind) {
        case TCalculatorAction::caNothing:
            break;
        case TCalculatorAction::caInsert:
            if (action.InsertText.isEmpty())
                return QStringLiteral("calculator: inserts nothing");
            if (action.Select
                && (action.SelStart < 0 || action.SelLength <= 0 || action.SelStart + action.SelLength > text.size()))
                return QStringLiteral("calculator: selection %1+%2 outside the line")
                    .arg(action.SelStart)
                    .arg(action.SelLength);
            break;
        case TCalculatorAction::caError:
            if (action.ErrorMessage.isEmpty())
                return QStringLiteral("calculator: an error without a message");
            break;
        }
    } catch (const std::bad_alloc &) {
        return QStringLiteral("out of memory");
    } catch (const std::exception &e) {
        return QStringLiteral("escaped: ") + QString::fromUtf8(e.what());
    }
    return QString();
}

QString FuzzPageFile(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The tolerant decoding is done for every input, so it can be compared with the exact one
    // below.
    const QString tolerant = DecodeText(bytes);
    int number = 0;
    bool decimal = false;
    // An order number read as decimal from the head of the file must never be negative.
    if (OrderNumberFromHead(bytes, number, &decimal) && decimal && number < 0)
        return QStringLiteral("a decimal order number below 0");

    QString text;
    if (!DecodeTextExact(bytes, text)) {
        // Such a file is shown unreadable and never written; refusing it is
        // right only when the text a tolerant decoding gives (made valid
        // Unicode, as an editor holds it) does not encode back to the bytes.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        const QString shown = utf8.decode(tolerant.toUtf8());  // keeps a leading U+FEFF, which is text
        if (EncodeLike(bytes, shown) == bytes)
            return QStringLiteral("refused a loss-free input");
        // A refusal that would have lost something passes; the page checks below need an exactly
        // decoded text.
        return QString();
    }
    // An exact decoding must encode back, with the same mark or none, to the very same bytes.
    if (EncodeLike(bytes, text) != bytes)
        return QStringLiteral("decoded \"exactly\", but encodes back to other bytes");
    // For an input that decodes exactly, the tolerant reading must give the same text.
    if (text != tolerant)
        return QStringLiteral("the exact and the tolerant decoding differ");

    // A page read and written again.
    QString title, pageText;
    bool readOnly = false;
    // The title ParsePageText finds must not hold a CR or LF.
    ParsePageText(text, title, pageText, readOnly);
    if (HasBreak(title))
        return QStringLiteral("a title with a line break");
    QString title2, pageText2;
    bool readOnly2 = false;
    // The parsed page is written out with order number 3 and parsed again; title, text and
    // read-only flag must survive and the result must be in the page format.
    const QString written = PageFileText(3, title, readOnly, pageText);
    ParsePageText(written, title2, pageText2, readOnly2);
    if (title2 != title || pageText2 != pageText || readOnly2 != readOnly)
        return QStringLiteral("a page written and read again changes");
    if (!IsPageFormat(written))
        return QStringLiteral("a written page is not in the page format");

    // Renumbering keeps everything.
    const QString renumbered = RenumberedPageText(text, 7, QStringLiteral("T"));
    // Renumbering to 7 with fallback title "T" must give a page-format text whose first line, read
    // by NextLine, is exactly "7".
    if (!IsPageFormat(renumbered))
        return QStringLiteral("a renumbered file is not in the page format");
    qsizetype pos = 0;
    QString line1;
    NextLine(renumbered, pos, &line1);
    if (line1 != QLatin1String("7"))
        return QStringLiteral("line 1 after renumbering is %1").arg(line1.left(20));
    ParsePageText(renumbered, title2, pageText2, readOnly2);
    if (text.isEmpty()) {
        if (!title2.isEmpty() || !pageText2.isEmpty() || readOnly2)
            return QStringLiteral("an empty file renumbers into a page that is not empty");
    } else if (IsPageFormat(text)) {
        if (title2 != title || pageText2 != pageText || readOnly2 != readOnly)
            return QStringLiteral("renumbering changed a page file's title, flag or text");
        // Only line 1 changed: everything from its line break on is as it was.
        qsizetype end = 0;
        // end stops at the first CR or LF. For "12\r\nTitle…" end is 2, and text.mid(2),
        // "\r\nTitle…", must equal the renumbered text from index 1, just after its one-character
        // "7".
        while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        if (renumbered.mid(1) != text.mid(end))
            return QStringLiteral("renumbering changed more than line 1 of a page file");
    } else if (title2 != QLatin1String("T") || pageText2 != text || readOnly2) {
        return QStringLiteral("renumbering lost characters of a text without the page header");
    }
    return QString();
}

QString FuzzIniDocument(const uint8_t *data, size_t size)
{
    const QString text = Utf8(data, size);
    TIniDocument doc;
    // Only the first rendering is compared with the rendering of its reparse, not with the input,
    // and sections and keys read from both documents must match.
    doc.Parse(text);
    const QString rendered = doc.Render();
    TIniDocument again;
    again.Parse(rendered);
    if (again.Render() != rendered)
        return QStringLiteral("rendering is not stable");
    if (again.SectionNames() != doc.SectionNames())
        return QStringLiteral("sections change when written and read");
    for (const QString &section : doc.SectionNames()) {
        if (again.KeyNames(section) != doc.KeyNames(section))
            return QStringLiteral("keys of [%1] change when written and read").arg(section.left(40));
        // The two reads use different defaults, so a key that the reparsed document lost cannot
        // match by both falling back to the same default.
        for (const QString &key : doc.KeyNames(section))
            if (again.ReadString(section, key, QStringLiteral("\x01missing")) != doc.ReadString(section, key, QString()))
                return QStringLiteral("the value of %1 changes when written and read").arg(key.left(40));
    }
    return QString();
}

QString FuzzCommaText(const uint8_t *data, size_t size)
{
    const QString text = Utf8(data, size);
    // The first check round-trips the list that arbitrary text parses into, not the text itself.
    const QStringList list = CommaTextToList(text);
    if (CommaTextToList(ListToCommaText(list)) != list)
        return QStringLiteral("a list read from text does not survive writing and reading");
    // Any items at all, split at a control character the fuzzer can place.
    const QStringList items = text.split(QChar(0x1F));
    // Splitting at U+001F gives arbitrary items, commas and quotes included; an empty input gives
    // one empty item, which must survive as well.
    if (CommaTextToList(ListToCommaText(items)) != items)
        return QStringLiteral("a list of %1 items does not survive writing and reading").arg(items.size());
    return QString();
}

QString FuzzReminderLines(const uint8_t *data, size_t size)
{
    const QString text = Utf8(data, size);
    // The lines as a reader splits them: CR LF, CR or LF ends one.
    QStringList lines;
    qsizetype from = 0;
    // Splitting "a\r\nb\rc\n": the CR at 1 is followed by LF, so "a" is taken and i moves to 2;
    // then "b" at the CR at 4 and "c" at the LF at 6; the tail after index 7 adds "", giving four
    // lines and three breaks.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(from, i - from));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    lines.append(text.mid(from));

    TReminderLines expected;
    for (int i = 0; i < lines.size(); ++i) {
        TReminderLine line;
        if (!TReminderManager::ParseReminderLine(lines.at(i), line.DueAt, line.MessageText))
            continue;
        // Every line ParseReminderLine accepts needs a valid time and a message whose first and
        // last characters are above U+0020.
        if (!line.DueAt.isValid())
            return QStringLiteral("line %1: a reminder without a valid time").arg(i);
        if (line.MessageText.isEmpty() || line.MessageText.front().unicode() <= 32
            || line.MessageText.back().unicode() <= 32)
            return QStringLiteral("line %1: message \"%2\" empty or not trimmed").arg(i).arg(line.MessageText);
        // LineIndex is the zero-based index into lines, and SourceLine the line without its break.
        line.LineIndex = i;
        line.SourceLine = lines.at(i);
        expected.push_back(line);
    }

    // Reminders must appear in line order, with equal index, time, message and source line.
    const auto compare = [&expected](const TReminderLines &found, const char *how) -> QString {
        if (found.size() != expected.size())
            return QStringLiteral("%1: %2 reminders, line by line %3").arg(how).arg(found.size()).arg(expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
            const TReminderLine &a = found[i];
            const TReminderLine &b = expected[i];
            if (a.LineIndex != b.LineIndex || a.DueAt != b.DueAt || a.MessageText != b.MessageText
                || a.SourceLine != b.SourceLine)
                return QStringLiteral("%1: reminder %2 differs (line %3, line by line %4)")
                    .arg(how)
                    .arg(i)
                    .arg(a.LineIndex)
                    .arg(b.LineIndex);
        }
        return QString();
    };
    // breaks starts at -1, which never equals lines.size() - 1, so a ScanText that does not set it
    // fails.
    int breaks = -1;
    QString bad = compare(TReminderManager::ScanText(text, &breaks), "ScanText");
    if (!bad.isEmpty())
        return bad;
    if (breaks != lines.size() - 1)
        return QStringLiteral("ScanText: %1 line breaks, the text has %2").arg(breaks).arg(lines.size() - 1);
    // The editor holds the same lines with paragraph breaks.
    if (!text.contains(QChar::ParagraphSeparator))
        return compare(TReminderManager::ScanParagraphs(lines.join(QChar::ParagraphSeparator)), "ScanParagraphs");
    // The paragraph scan is checked only when the input holds no U+2029, which would otherwise
    // join the separators put between lines.
    return QString();
}

QString FuzzUpgradeAnswer(const uint8_t *data, size_t size)
{
    constexpr int Current = 1;
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    TUpgradeInfo info;
    // The offer starts with a text in it, so a failed parse that does not reset the offer is
    // caught below.
    info.VersionString = QStringLiteral("left over");
    const TUpgradeCheckResult result = ParseUpgradeAnswer(body, Current, info);
    // Only the three known results are allowed.
    if (result != ugrFailed && result != ugrNoUpgrade && result != ugrUpgradeAvailable)
        return QStringLiteral("result %1").arg(int(result));

    // Putting a UTF-8 mark before an unmarked body must change neither the result nor the offer.
    if (!body.startsWith("\xEF\xBB\xBF")) {
        TUpgradeInfo marked;
        if (ParseUpgradeAnswer("\xEF\xBB\xBF" + body, Current, marked) != result || !SameInfo(marked, info))
            return QStringLiteral("a byte-order mark changes the answer");
    }
    if (result == ugrFailed) {
        if (!SameInfo(info, TUpgradeInfo()))
            return QStringLiteral("a failed answer fills in the offer");
        return QString();
    }

    // An accepted answer, upgrade or not, needs a positive version number, a version string and a
    // download URL.
    if (info.VersionNumber <= 0 || info.VersionString.isEmpty() || info.DownloadUrl.isEmpty())
        return QStringLiteral("an incomplete offer is accepted");
    // With Current at 1, version 1 must give ugrNoUpgrade and version 2 ugrUpgradeAvailable.
    if ((result == ugrUpgradeAvailable) != (info.VersionNumber > Current))
        return QStringLiteral("release %1 judged wrongly").arg(info.VersionNumber);
    for (const QString *text : {&info.VersionString, &info.DownloadUrl, &info.CheckSum, &info.ReleaseNotes,
                                &info.Signature})
        if (!IsReadText(*text))
            return QStringLiteral("a text not trimmed or \"null\": %1").arg(text->left(40));

    // The offer written out plainly reads back the same.
    const QByteArray plain = "{\"AvailableVersion\": {\"VersionNumber\": " + QByteArray::number(info.VersionNumber)
                             + ", \"VersionString\": " + JsonString(info.VersionString)
                             + ", \"ReleaseNotes\": " + JsonString(info.ReleaseNotes)
                             + "}, \"ZipFile\": {\"Url\": " + JsonString(info.DownloadUrl)
                             + ", \"CheckSum\": " + JsonString(info.CheckSum)
                             + ", \"Signature\": " + JsonString(info.Signature) + "}}";
    // The plain JSON rebuilt from the offer must parse to the same result and the same offer.
    TUpgradeInfo again;
    if (ParseUpgradeAnswer(plain, Current, again) != result || !SameInfo(again, info))
        return QStringLiteral("the offer written out reads back otherwise");
    return QString();
}

QString FuzzPackageEntryName(const uint8_t *data, size_t size)
{
    const QString name = Utf8(data, size);
    QString relative;
    // relative gets the path the name is taken to mean, checked below for every accepted name.
    const bool accepted = PackageEntryPath(name, relative);

    // Whatever the name, below the pages or the recycle bin it is refused.
    QString ignored;
    // The prefixes mix cases and both separators; with any of them the name must be refused.
    for (const char *place : {"Data/", "data.RECYCLE\\", "./DATA/"})
        if (PackageEntryPath(QLatin1String(place) + name, ignored))
            return QStringLiteral("accepted below %1").arg(QLatin1String(place));

    // The same name in its other spellings is judged the same.
    QString other;
    // A name starting with a slash or backslash is left out, since "./" in front would turn it
    // into another path.
    if (!name.startsWith(QLatin1Char('/')) && !name.startsWith(QLatin1Char('\\'))
        && (PackageEntryPath(QStringLiteral("./") + name, other) != accepted || other != relative))
        return QStringLiteral("\"./\" before the name changes the verdict");
    QString backslashed = name;
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // other is reused: each spelling must give both the same verdict and the same path.
    if (PackageEntryPath(backslashed, other) != accepted || other != relative)
        return QStringLiteral("backslashes for slashes change the verdict");

    if (!accepted) {
        if (!relative.isEmpty())
            return QStringLiteral("a refused name gives a path");
        return QString();
    }
    if (relative.isEmpty())
        return QString();  // the extraction directory itself
    // Every part of an accepted path must be non-empty, neither "." nor "..", and free of
    // backslashes and control characters.
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("path %1 is not clean").arg(relative.left(60));
        if (part.contains(QLatin1Char('\\')))
            return QStringLiteral("path %1 keeps a backslash").arg(relative.left(60));
        for (const QChar c : part)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return QStringLiteral("path %1 keeps a control character").arg(relative.left(60));
    }
    const QString first = parts.first();
    // A first part like "C:" marks a drive.
    if (first.size() >= 2 && first.at(1) == QLatin1Char(':'))
        return QStringLiteral("path %1 starts with a drive").arg(relative.left(60));
    // At the top, "Data" and "Data.recycle" are refused in any case, as is "Config.ini" when it is
    // the whole path.
    if (first.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0
        || first.compare(QLatin1String("Data.recycle"), Qt::CaseInsensitive) == 0
        || (parts.size() == 1 && first.compare(QLatin1String("Config.ini"), Qt::CaseInsensitive) == 0))
        return QStringLiteral("path %1 reaches the user's files").arg(relative.left(60));
    // Cleaned below a made-up root, the path must stay inside it.
    if (!QDir::cleanPath(QStringLiteral("/root/") + relative).startsWith(QLatin1String("/root/")))
        return QStringLiteral("path %1 leaves the extraction directory").arg(relative.left(60));
    // An accepted path fed in again must be accepted unchanged.
    if (!PackageEntryPath(relative, other) || other != relative)
        return QStringLiteral("path %1 reads otherwise the second time").arg(relative.left(60));
    return QString();
}
