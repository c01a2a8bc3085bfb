/*
 * Tests of TPadMemo, an editor whose model text writes every line break as CR LF while its
 * QTextDocument holds one block per line. Offsets such as SelStart, SelLength and GetTextLen count
 * in that CR LF text, so each break is two characters and the position between CR and LF is no
 * caret position. The tests cover break normalisation, offset mapping, line counts, quick-copy
 * modes, paste with length limits and undo, the Ctrl+Enter calculator hook, right-click,
 * scrolling, the line-number gutter on wrapped lines, and documents built off the UI thread. init
 * puts a marker on the clipboard before each test row, so copy tests can see when nothing was
 * copied.
 */
#include "controls/BusyWork.h"
#include "controls/LineNumberGutter.h"
#include "controls/PadMemo.h"

#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>
#include <thread>

namespace {
// Counts calculator runs instead of evaluating.
class TCountingMemo : public TPadMemo {
public:
    int Calculations = 0;
    // Replaces the evaluation, so the Ctrl+Enter tests only see how often it was requested.
    void ProcessCalculator() override { ++Calculations; }
};

// Takes a copy and returns it rewritten, e.g. "abc|def" becomes "abc\r\ndef", nine characters
// long.
QString Crlf(QString s)
{
    // Test texts are written with "|" for CR LF.
    return s.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
}
} // namespace

class TestPadMemo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void textModel_data();
    void textModel();
    void documentBuiltOnWorkerThread();
    void offsetsRoundTrip_data();
    void offsetsRoundTrip();
    void offsetsFollowTyping();
    void lineCount_data();
    void lineCount();
    void quickCopyText_data();
    void quickCopyText();
    void copyRequest_data();
    void copyRequest();
    void selectToCopy();
    void pasteNormalisesBreaksAndUndoesInOneStep();
    void pasteLengthLimit_data();
    void pasteLengthLimit();
    void pasteIntoReadOnlyIsDropped();
    void typingRespectsLengthLimit();
    void setMemoSelTextUndo();
    void setMemoSelTextWithoutUndoClearsHistory();
    void ctrlEnterNeverBreaksLine_data();
    void ctrlEnterNeverBreaksLine();
    void shiftEnterMakesRealLineBreak();
    void lineTextToCaret_data();
    void lineTextToCaret();
    void rightClick();
    void selectingDoesNotScroll();
    void loadingALargeText();
    void gutterWidthAndMargins();
    void wordWrapSwitchesScrollBars();
    void gutterNumbersLogicalLines();
    void gutterSelectsLines_data();
    void gutterSelectsLines();
};

void TestPadMemo::init()
{
    // QtTest calls init before every test function and data row, so a "<before>" still on the
    // clipboard afterwards means nothing was written.
    QGuiApplication::clipboard()->setText(QStringLiteral("<before>"));
}

void TestPadMemo::textModel_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::newRow("crlf kept") << "a\r\nb" << "a\r\nb";
    QTest::newRow("lone lf") << "a\nb" << "a\r\nb";
    QTest::newRow("lone cr") << "a\rb" << "a\r\nb";
    // Neither CR CR nor LF CR forms a pair, so every character is a break of its own and gains its
    // own CR LF.
    QTest::newRow("cr cr is two breaks") << "a\r\rb" << "a\r\n\r\nb";
    QTest::newRow("lf cr is two breaks") << "a\n\rb" << "a\r\n\r\nb";
    QTest::newRow("mixed and trailing") << "1\r\n2\n3\r4\r\n" << "1\r\n2\r\n3\r\n4\r\n";
    QTest::newRow("no-break space survives") << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b");
    // The emoji is two UTF-16 units and passes through unchanged.
    QTest::newRow("chinese and surrogates") << QStringLiteral("中文\n😀x") << QStringLiteral("中文\r\n😀x");
    QTest::newRow("empty") << "" << "";
}

void TestPadMemo::textModel()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    TPadMemo memo;
    memo.SetText(input);
    QCOMPARE(memo.Text(), text);
    // GetTextLen counts the CR LF text: "a\nb" gives 4, not 3.
    QCOMPARE(memo.GetTextLen(), text.size());
    // Setting text is no edit, so Modified stays false.
    QVERIFY(!memo.Modified());
}

void TestPadMemo::documentBuiltOnWorkerThread()
{
    TPadMemo memo;
    memo.SetText(QStringLiteral("old"));
    memo.SetSelStart(3);
    // Typing first gives the old document a change and an undo step, which adopting the new
    // document must discard.
    QTest::keyClicks(&memo, "x");
    std::unique_ptr<QTextDocument> doc;
    std::thread worker([&] {
        doc = TPadMemo::BuildDocument(QStringLiteral("a\rb\nc"), memo.font(), memo.thread());
    });
    worker.join();
    QCOMPARE(doc->thread(), memo.thread());
    memo.AdoptDocument(std::move(doc));
    QCOMPARE(memo.Text(), QStringLiteral("a\r\nb\r\nc"));
    QVERIFY(!memo.Modified());
    QVERIFY(!memo.document()->isUndoAvailable());
    memo.SetSelStart(memo.GetTextLen());
    // The adopted document takes typing and undo like any other: "d" goes in at the end and undo
    // takes it out.
    QTest::keyClicks(&memo, "d");
    QCOMPARE(memo.Text(), QStringLiteral("a\r\nb\r\ncd"));
    memo.undo();
    QCOMPARE(memo.Text(), QStringLiteral("a\r\nb\r\nc"));
}

void TestPadMemo::offsetsRoundTrip_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("mixed breaks") << "ab\r\ncd\nef\rg\r\n\r\nh";
    QTest::newRow("chinese lines") << QStringLiteral("第一行\n\n第三行😀\r\n末");
    QTest::newRow("only breaks") << "\n\n\n";
}

void TestPadMemo::offsetsRoundTrip()
{
    QFETCH(QString, input);
    TPadMemo memo;
    memo.SetText(input);
    const QString text = memo.Text();
    for (int start = 0; start <= text.size(); ++start) {
        // An offset between CR and LF is not a caret position; it is read
        // back at the CR.
        const bool insidePair = start > 0 && text.at(start - 1) == u'\r';
        memo.SetSelStart(start);
        QCOMPARE(memo.SelStart(), insidePair ? start - 1 : start);
        QCOMPARE(memo.SelLength(), 0);
        if (insidePair)
            continue;
        for (int length = 0; start + length <= text.size(); ++length) {
            // Lengths whose end would fall between CR and LF are skipped.
            if (start + length > 0 && text.at(start + length - 1) == u'\r')
                continue;
            memo.SetSel(start, length);
            QCOMPARE(memo.SelStart(), start);
            QCOMPARE(memo.SelLength(), length);
            // SelText is a slice of the CR LF text, so a selected break yields both characters.
            QCOMPARE(memo.SelText(), text.mid(start, length));
        }
    }
}

void TestPadMemo::offsetsFollowTyping()
{
    TPadMemo memo;
    memo.SetText(QStringLiteral("abc\r\ndef"));
    // Offset 5 is the start of "def", just after "abc\r\n".
    memo.SetSelStart(5);
    QTest::keyClicks(&memo, "XY");
    QTest::keyClick(&memo, Qt::Key_Return);
    QCOMPARE(memo.Text(), QStringLiteral("abc\r\nXY\r\ndef"));
    // 5 + 2 for "XY" + 2 for the break = 9.
    QCOMPARE(memo.SelStart(), 9);
    QVERIFY(memo.Modified());
    QTest::keyClick(&memo, Qt::Key_Left, Qt::ShiftModifier);
    // One Shift+Left takes in the whole break: two characters from 7.
    QCOMPARE(memo.SelStart(), 7);
    QCOMPARE(memo.SelLength(), 2);
    QCOMPARE(memo.SelText(), QStringLiteral("\r\n"));
}

void TestPadMemo::lineCount_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("gutterLines");
    // LineCount counts lines of text, while the gutter also numbers the empty line after a
    // trailing break: empty text has 0 lines but one number, "abc\r\n" 1 line and 2 numbers.
    QTest::newRow("empty") << "" << 0 << 1;
    QTest::newRow("one line") << "abc" << 1 << 1;
    QTest::newRow("trailing break") << "abc\r\n" << 1 << 2;
    QTest::newRow("each break kind counts once") << "a\r\nb\rc\nd" << 4 << 4;
    QTest::newRow("empty lines") << "\n\n" << 2 << 3;
}

void TestPadMemo::lineCount()
{
    QFETCH(QString, input);
    QFETCH(int, lines);
    QFETCH(int, gutterLines);
    TPadMemo memo;
    memo.SetText(input);
    QCOMPARE(memo.LineCount(), lines);
    QCOMPARE(memo.LineNumberGutter()->LineCount(), gutterLines);
}

void TestPadMemo::quickCopyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("paragraph");
    // "|" stands for CR LF.
    QTest::newRow("caret after abc") << "abc|def" << 3 << "abc" << "abc|def";
    QTest::newRow("inside a word") << "abc|def" << 6 << "def" << "abc|def";
    // Offsets of "abc\r\n\r\ndef": the empty middle line starts at 5 and "def" at 7. At 5 line
    // mode takes the nearest non-empty line above, "abc", while paragraph mode takes "def".
    QTest::newRow("empty middle line copies line above") << "abc||def" << 5 << "abc" << "def";
    QTest::newRow("before a blank line, paragraph looks forward") << "abc||def" << 3 << "abc" << "def";
    QTest::newRow("caret at the very end") << "abc||def" << 8 << "def" << "def";
    QTest::newRow("trailing break, caret at end") << "abc|" << 5 << "abc" << "abc";
    // Text of breaks only gives empty line and paragraph.
    QTest::newRow("only breaks") << "||" << 2 << "" << "";
    QTest::newRow("empty first line") << "|abc" << 0 << "" << "abc";
    // Offsets: "x" 0, breaks 1 and 3, "a" 5, break 6, "b" 8. At 8 the line is "b" and the
    // paragraph is the run "a|b|c" bounded by empty lines.
    QTest::newRow("paragraph spans three lines") << "x||a|b|c||y" << 8 << "b" << "a|b|c";
    QTest::newRow("breaks only after caret, backwards") << "abc||" << 3 << "abc" << "abc";
    QTest::newRow("empty line after paragraph at end") << "abc|def||" << 10 << "def" << "abc|def";
}

void TestPadMemo::quickCopyText()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, line);
    QFETCH(QString, paragraph);
    TPadMemo memo;
    memo.SetText(Crlf(text));
    memo.SetSelStart(caret);
    QCOMPARE(memo.SelStart(), caret);
    QCOMPARE(memo.GetQuickCopyText(qcmLine), Crlf(line));
    QCOMPARE(memo.GetQuickCopyText(qcmParagraph), Crlf(paragraph));
    // With no selection, selection mode gives the paragraph.
    QCOMPARE(memo.GetQuickCopyText(qcmSelection), Crlf(paragraph));
    // All mode gives the whole text, trailing breaks included.
    QCOMPARE(memo.GetQuickCopyText(qcmAll), Crlf(text));
    QCOMPARE(memo.GetQuickCopyText(qcmDisabled), QString());
}

void TestPadMemo::copyRequest_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("line without selection") << int(qcmLine) << "abc|def" << 1 << 0 << "abc";
    QTest::newRow("all keeps trailing break") << int(qcmAll) << "abc|" << 0 << 0 << "abc|";
    QTest::newRow("paragraph") << int(qcmParagraph) << "abc|def" << 0 << 0 << "abc|def";
    // Selection (1, 5) of "abc\r\ndef" is "bc\r\nd"; a selection wins over the mode.
    QTest::newRow("selection wins in line mode") << int(qcmLine) << "abc|def" << 1 << 5 << "bc|d";
    QTest::newRow("selection wins when disabled") << int(qcmDisabled) << "abc" << 0 << 2 << "ab";
    // Empty quick-copy text leaves the clipboard alone, so init's marker stays.
    QTest::newRow("only breaks leaves clipboard") << int(qcmParagraph) << "||" << 0 << 0 << "<before>";
    QTest::newRow("empty page copies nothing") << int(qcmAll) << "" << 0 << 0 << "<before>";
    QTest::newRow("disabled without selection copies nothing") << int(qcmDisabled) << "abc" << 1 << 0 << "<before>";
}

void TestPadMemo::copyRequest()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, clipboard);
    TPadMemo memo;
    memo.SetQuickCopyMode(TQuickCopyMode(mode));
    memo.SetText(Crlf(text));
    memo.SetSel(selStart, selLength);
    // Ctrl+C copies what the quick-copy rules give: the selection if there is one, otherwise the
    // mode's text.
    QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), Crlf(clipboard));
}

void TestPadMemo::selectToCopy()
{
    TPadMemo memo;
    memo.SetQuickCopyMode(qcmSelection);
    memo.SetText(QStringLiteral("xx yy"));
    memo.SetSel(0, 2);
    // In selection mode, releasing Shift copies the current selection.
    QTest::keyRelease(&memo, Qt::Key_Shift);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("xx"));
    QGuiApplication::clipboard()->setText(QStringLiteral("elsewhere"));
    memo.SetSel(0, 2);
    QTest::keyRelease(&memo, Qt::Key_Shift);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("elsewhere"));
    memo.SetSel(3, 2);
    QTest::keyRelease(&memo, Qt::Key_Shift);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("yy"));

    memo.SetQuickCopyMode(qcmLine);
    memo.SetSel(0, 5);
    // In line mode, releasing Shift copies nothing, so "yy" remains.
    QTest::keyRelease(&memo, Qt::Key_Shift);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("yy"));
}

void TestPadMemo::pasteNormalisesBreaksAndUndoesInOneStep()
{
    TPadMemo memo;
    memo.SetText(QStringLiteral("<>"));
    memo.SetSelStart(1);
    // Breaks here are LF, CR, LF CR and CR LF; the expected text shows that paste, unlike SetText,
    // takes LF CR as one break, giving four CR LF.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\rc\n\rd\r\ne"));
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo.Text(), QStringLiteral("<a\r\nb\r\nc\r\nd\r\ne>"));
    // Caret after the paste: 1 + five letters + four breaks of 2 = 14.
    QCOMPARE(memo.SelStart(), 14);
    memo.undo();
    // One undo removes the whole paste.
    QCOMPARE(memo.Text(), QStringLiteral("<>"));
}

void TestPadMemo::pasteLengthLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("result");
    // Limit 10 with 8 characters leaves room for 2: "12".
    QTest::newRow("room for two") << "abcdefgh" << 0 << "12345" << "abcdefgh12";
    QTest::newRow("full text takes nothing") << "abcdefghij" << 0 << "12345" << "abcdefghij";
    // The 3 selected characters are replaced, giving room for 3: "123".
    QTest::newRow("selection makes room") << "abcdefghij" << 3 << "12345" << "abcdefg123";
    // "1\n2" becomes "1\r\n2"; room for 2 would split the break, so only "1" goes in.
    QTest::newRow("break is not split") << "abcdefgh" << 0 << "1\n2" << "abcdefgh1";
}

void TestPadMemo::pasteLengthLimit()
{
    QFETCH(QString, text);
    QFETCH(int, selLength);
    QFETCH(QString, clip);
    QFETCH(QString, result);
    TPadMemo memo;
    memo.SetMaxLength(10);
    memo.SetText(text);
    // The selection is the last selLength characters.
    memo.SetSel(text.size() - selLength, selLength);
    QGuiApplication::clipboard()->setText(clip);
    memo.PasteRequest();
    QCOMPARE(memo.Text(), result);
    QVERIFY(memo.GetTextLen() <= 10);
}

void TestPadMemo::pasteIntoReadOnlyIsDropped()
{
    TPadMemo memo;
    memo.SetText(QStringLiteral("abc"));
    memo.SetReadOnly(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    memo.PasteRequest();
    // Both PasteRequest and Ctrl+V are tried; neither changes read-only text.
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo.Text(), QStringLiteral("abc"));
}

void TestPadMemo::typingRespectsLengthLimit()
{
    TPadMemo memo;
    memo.SetMaxLength(4);
    memo.SetText(QStringLiteral("ab"));
    memo.SetSelStart(2);
    // The break takes two of the four characters, so "ab\r\n" fills the limit and "xyz" is
    // dropped.
    QTest::keyClick(&memo, Qt::Key_Return);  // a break is two characters
    QTest::keyClicks(&memo, "xyz");
    QCOMPARE(memo.Text(), QStringLiteral("ab\r\n"));
}

void TestPadMemo::setMemoSelTextUndo()
{
    TPadMemo memo;
    memo.SetText(QStringLiteral("1+2"));
    memo.SetSelStart(3);
    // The typed space is its own undo step.
    QTest::keyClicks(&memo, " ");
    // Here "\n\r" becomes two breaks, as with SetText; the caret ends after the inserted text.
    memo.SetMemoSelText(QStringLiteral("= 3\n\rmore"), true);
    QCOMPARE(memo.Text(), QStringLiteral("1+2 = 3\r\n\r\nmore"));
    QCOMPARE(memo.SelStart(), memo.GetTextLen());
    // The first undo removes only the insertion, the second the typed space.
    memo.undo();
    QCOMPARE(memo.Text(), QStringLiteral("1+2 "));
    memo.undo();
    QCOMPARE(memo.Text(), QStringLiteral("1+2"));

    // A selection is replaced as a whole.
    memo.SetSel(0, 1);
    memo.SetMemoSelText(QStringLiteral("10"), true);
    QCOMPARE(memo.Text(), QStringLiteral("10+2"));
    memo.undo();
    QCOMPARE(memo.Text(), QStringLiteral("1+2"));
}

void TestPadMemo::setMemoSelTextWithoutUndoClearsHistory()
{
    TPadMemo memo;
    memo.SetText(QStringLiteral("ab"));
    memo.SetSelStart(2);
    QTest::keyClicks(&memo, "c");
    // Without undo the insertion is applied and the history cleared, so the following undo changes
    // nothing.
    memo.SetMemoSelText(QStringLiteral("d"), false);
    QCOMPARE(memo.Text(), QStringLiteral("abcd"));
    QVERIFY(!memo.document()->isUndoAvailable());
    memo.undo();
    QCOMPARE(memo.Text(), QStringLiteral("abcd"));
}

void TestPadMemo::ctrlEnterNeverBreaksLine_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("calculations");
    // With Ctrl, Return, keypad Enter and J each request one calculation and never insert a break;
    // read-only runs no calculation.
    QTest::newRow("editable, Enter") << false << int(Qt::Key_Return) << 1;
    QTest::newRow("editable, keypad Enter") << false << int(Qt::Key_Enter) << 1;
    QTest::newRow("editable, Ctrl+J types a line feed too") << false << int(Qt::Key_J) << 1;
    QTest::newRow("read-only swallows without calculating") << true << int(Qt::Key_Return) << 0;
}

void TestPadMemo::ctrlEnterNeverBreaksLine()
{
    QFETCH(bool, readOnly);
    QFETCH(int, key);
    QFETCH(int, calculations);
    TCountingMemo memo;
    memo.SetText(QStringLiteral("1+2"));
    memo.SetSelStart(3);
    memo.SetReadOnly(readOnly);
    QTest::keyClick(&memo, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(memo.Text(), QStringLiteral("1+2"));
    QCOMPARE(memo.Calculations, calculations);
    QVERIFY(!memo.Modified());
}

void TestPadMemo::shiftEnterMakesRealLineBreak()
{
    TPadMemo memo;
    memo.SetText(QStringLiteral("ab"));
    memo.SetSelStart(1);
    // Shift+Return inserts a real break: a new block, not a line separator within one block.
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(memo.Text(), QStringLiteral("a\r\nb"));
    QCOMPARE(memo.document()->blockCount(), 2);
}

void TestPadMemo::lineTextToCaret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("lineStart");
    QTest::addColumn<QString>("lineText");
    // "1+2\r\n" with the caret at 5, on the empty line after: the result reaches back to the start
    // of the last non-empty line and keeps the breaks.
    QTest::newRow("start of line after 1+2") << "1+2|" << 5 << 0 << "1+2|";
    // In "x\r\n1+2 + 4" the line starts at 3; up to caret 6 it is "1+2".
    QTest::newRow("middle of a line") << "x|1+2 + 4" << 6 << 3 << "1+2";
    QTest::newRow("after two breaks") << "ab|cd||" << 10 << 4 << "cd||";
    QTest::newRow("after one break") << "ab|cd||" << 8 << 4 << "cd|";
    // Only breaks before the caret: start 0, breaks only.
    QTest::newRow("only breaks before") << "||x" << 4 << 0 << "||";
    QTest::newRow("caret at 0") << "abc" << 0 << 0 << "";
    QTest::newRow("empty text") << "" << 0 << 0 << "";
}

void TestPadMemo::lineTextToCaret()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, lineStart);
    QFETCH(QString, lineText);
    TPadMemo memo;
    memo.SetText(Crlf(text));
    memo.SetSelStart(caret);
    int start = -1;
    QString got;
    // Both start and text are out parameters, start written over its -1.
    memo.GetLineTextToCaret(start, got);
    QCOMPARE(start, lineStart);
    QCOMPARE(got, Crlf(lineText));
    // The pair agrees with the model text.
    QCOMPARE(memo.Text().mid(start, caret - start), got);
}

void TestPadMemo::rightClick()
{
    TPadMemo memo;
    memo.resize(400, 300);
    memo.SetText(QStringLiteral("hello world\r\nsecond line"));
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QWidget *view = memo.viewport();

    // Places the caret to read its rectangle, then aims one pixel right of the caret's centre.
    auto pointAt = [&](int offset) {
        memo.SetSelStart(offset);
        const QRect r = memo.cursorRect();
        return QPoint(r.center().x() + 1, r.center().y());
    };
    const QPoint inSelection = pointAt(3);
    const QPoint outside = pointAt(15);
    memo.SetSel(1, 6);
    // Right-clicking inside the selection keeps it.
    QTest::mouseClick(view, Qt::RightButton, {}, inSelection);
    QCOMPARE(memo.SelStart(), 1);
    QCOMPARE(memo.SelLength(), 6);

    // Outside it, the caret moves to the clicked offset and the selection is dropped.
    QTest::mouseClick(view, Qt::RightButton, {}, outside);
    QCOMPARE(memo.SelLength(), 0);
    QCOMPARE(memo.SelStart(), 15);

    memo.SetSel(0, 3);
    // Below all text the caret goes to the end.
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, view->height() - 5));
    QCOMPARE(memo.SelLength(), 0);
    QCOMPARE(memo.SelStart(), memo.GetTextLen());
}

void TestPadMemo::selectingDoesNotScroll()
{
    TPadMemo memo;
    memo.resize(300, 200);
    QStringList lines;
    // 500 lines make the text much taller than the 200-pixel view.
    for (int i = 0; i < 500; ++i)
        lines << QStringLiteral("line %1").arg(i);
    memo.SetText(lines.join(QLatin1Char('\n')));
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    // Selecting near the end leaves the view at the top; only ScrollCaret scrolls.
    memo.SetSel(memo.GetTextLen() - 3, 2);
    QCOMPARE(memo.verticalScrollBar()->value(), 0);
    memo.ScrollCaret();
    QVERIFY(memo.verticalScrollBar()->value() > 0);
}

void TestPadMemo::gutterWidthAndMargins()
{
    TPadMemo memo;
    memo.resize(400, 300);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    const int plainLeft = memo.viewport()->geometry().left();
    // Gap between contents rect and text with no gutter.
    const int margin = plainLeft - memo.contentsRect().left();
    // Line numbers off: the gutter has no width.
    QCOMPARE(memo.LineNumberGutter()->Width(), 0);

    QStringList lines;
    for (int i = 1; i < 99; ++i)
        lines << QString::number(i);
    memo.SetText(lines.join(QLatin1Char('\n')));
    memo.SetShowLineNumbers(true);
    const int twoDigits = memo.LineNumberGutter()->Width();
    QVERIFY(twoDigits > 0);
    const int withGutter = memo.viewport()->geometry().left();
    // The text moves right by the gutter width plus one more margin, the gap between strip and
    // text.
    QCOMPARE(withGutter, plainLeft + twoDigits + margin);

    // Line 99 keeps two digits; typing the hundredth line widens the gutter.
    memo.SetSelStart(memo.GetTextLen());
    QTest::keyClick(&memo, Qt::Key_Return);
    QCOMPARE(memo.LineNumberGutter()->LineCount(), 99);
    QCOMPARE(memo.LineNumberGutter()->Width(), twoDigits);
    QTest::keyClick(&memo, Qt::Key_Return);
    QCOMPARE(memo.LineNumberGutter()->LineCount(), 100);
    QVERIFY(memo.LineNumberGutter()->Width() > twoDigits);
    QVERIFY(memo.viewport()->geometry().left() > withGutter);

    // The strip ends five pixels left of the text.
    QCOMPARE(memo.LineNumberGutter()->GutterRect().right() + 1, memo.viewport()->geometry().left() - margin);

    memo.SetShowLineNumbers(false);
    // Hidden again, the gutter drops to width 0 and the text returns to its first position.
    QCOMPARE(memo.LineNumberGutter()->Width(), 0);
    QCOMPARE(memo.viewport()->geometry().left(), plainLeft);
}

void TestPadMemo::wordWrapSwitchesScrollBars()
{
    TPadMemo memo;
    memo.SetMemoWordWrap(true);
    QVERIFY(memo.MemoWordWrap());
    // Wrapping turns the horizontal scroll bar off; unwrapped it shows as needed.
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    memo.SetMemoWordWrap(false);
    QVERIFY(!memo.MemoWordWrap());
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // Loading a page keeps the editor's settings.
    memo.SetMemoWordWrap(true);
    memo.SetReadOnly(true);
    // Two loads in a row; the checks below show each new document gets margin 0, the memo's font
    // and a wrapping option, and only one QTextDocument child remains.
    memo.SetText(QStringLiteral("x"));
    memo.SetText(QStringLiteral("y"));
    QVERIFY(memo.MemoWordWrap());
    QVERIFY(memo.ReadOnly());
    QCOMPARE(memo.document()->documentMargin(), 0.0);
    QCOMPARE(memo.document()->defaultFont(), memo.font());
    QVERIFY(memo.document()->defaultTextOption().wrapMode() != QTextOption::NoWrap);
    QCOMPARE(memo.findChildren<QTextDocument *>().size(), 1);
}

namespace {
// Vertical runs of gutter pixel rows that carry ink (a drawn number).
QList<QPair<int, int>> InkRuns(const QImage &image, const QColor &background)
{
    // Each run is a half-open row range [start, end) in which some pixel differs from the
    // background.
    QList<QPair<int, int>> runs;
    int start = -1;
    // The loop goes one row past the end with ink false, which closes a run that reaches the
    // bottom edge.
    for (int y = 0; y <= image.height(); ++y) {
        bool ink = false;
        for (int x = 0; y < image.height() && x < image.width() && !ink; ++x)
            ink = image.pixelColor(x, y) != background;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            runs.append({start, y});
            start = -1;
        }
    }
    return runs;
}
} // namespace

void TestPadMemo::gutterNumbersLogicalLines()
{
    TPadMemo memo;
    memo.resize(220, 300);
    memo.SetMemoWordWrap(true);
    memo.SetShowLineNumbers(true);
    // The middle line wraps over several rows; the text ends with a break,
    // which numbers the empty line after it.
    memo.SetText(QStringLiteral("a\r\n") + QString(60, QLatin1Char('w')) + QStringLiteral("\rz\n"));
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QWidget *area = nullptr;
    // The gutter area is the child whose geometry equals GutterRect, the viewport excluded.
    for (QWidget *child : memo.findChildren<QWidget *>())
        if (child->geometry() == memo.LineNumberGutter()->GutterRect() && child != memo.viewport())
            area = child;
    QVERIFY(area);
    const QImage image = area->grab().toImage();
    const QList<QPair<int, int>> runs = InkRuns(image, memo.LineNumberGutter()->GutterBackColor());
    QCOMPARE(runs.size(), 4);
    const int rowHeight = runs[1].first - runs[0].first;
    QVERIFY(rowHeight > 0);
    // Line 3 sits below all the rows of the wrapped line 2.
    QVERIFY(runs[2].first - runs[1].first >= 2 * rowHeight);
    QCOMPARE(runs[3].first - runs[2].first, rowHeight);
}

namespace {
// The child the gutter paints into and takes its clicks on.
QWidget *GutterArea(TPadMemo &memo)
{
    for (QWidget *child : memo.findChildren<QWidget *>())
        if (child->geometry() == memo.LineNumberGutter()->GutterRect() && child != memo.viewport())
            return child;
    return nullptr;
}

// The middle of a screen row of a logical line, in the gutter's coordinates;
// a line past the last one means the empty space below the text.
QPoint GutterPoint(TPadMemo &memo, QWidget *area, int line, int row)
{
    const QTextBlock block = memo.document()->findBlockByNumber(line);
    // Past the last block: a point near the bottom of the gutter, below the text.
    if (!block.isValid())
        return QPoint(area->width() / 2, area->height() - 3);
    QTextCursor cursor(memo.document());
    // textStart is the block offset where that screen row begins; a cursor there gives the row's
    // height on screen.
    cursor.setPosition(block.position() + block.layout()->lineAt(row).textStart());
    // cursorRect is in viewport coordinates; adding the viewport's top gives memo coordinates, and
    // subtracting the area's y gives gutter coordinates.
    const int y = memo.viewport()->geometry().top() + memo.cursorRect(cursor).center().y();
    return QPoint(area->width() / 2, y - area->y());
}
} // namespace

void TestPadMemo::gutterSelectsLines_data()
{
    // Lines: "one" CR LF, a long line wrapped over several rows, LF, "three"
    // CR LF, "four". Offsets are those of the CR LF text.
    const QString longLine = QString(QStringLiteral("wrap me ")).repeated(12).trimmed();
    const int n = longLine.size();
    // "one\r\n" is 5 characters.
    const int line1 = 5;
    // The LF after the long line counts as CR LF: 5 + 95 + 2 = 102.
    const int line2 = line1 + n + 2;
    // "three\r\n" adds 7: 109; "four" brings end to 113.
    const int line3 = line2 + 7;
    const int end = line3 + 4;
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");        // caret before the gesture
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("line");         // pressed line (4: below the text)
    QTest::addColumn<int>("row");          // its screen row
    QTest::addColumn<QList<int>>("drag");  // lines the pointer moves over
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    const QString text = QStringLiteral("one\r\n") + longLine + QStringLiteral("\nthree\r\nfour");
    QTest::newRow("click: caret at the line's start") << text << 1 << false << 2 << 0 << QList<int>{} << line2 << 0;
    QTest::newRow("click on a wrapped row: its line") << text << 1 << false << 1 << 2 << QList<int>{} << line1 << 0;
    QTest::newRow("click below the text: last line") << text << 1 << false << 4 << 0 << QList<int>{} << line3 << 0;
    QTest::newRow("drag down: whole lines with their breaks")
        << text << 1 << false << 0 << 0 << QList<int>{1, 2} << 0 << line3;
    QTest::newRow("drag up: the pressed line stays selected")
        << text << 1 << false << 3 << 0 << QList<int>{2, 1} << line1 << end - line1;
    QTest::newRow("drag back to the pressed line: that line")
        << text << 1 << false << 2 << 0 << QList<int>{3, 2} << line2 << line3 - line2;
    // Moving within the pressed line leaves a caret at its start.
    QTest::newRow("drag within the pressed line: a caret")
        << text << 1 << false << 1 << 0 << QList<int>{1} << line1 << 0;
    QTest::newRow("shift+click below: to the end of that line")
        << text << line1 + 2 << true << 2 << 0 << QList<int>{} << line1 + 2 << line3 - (line1 + 2);
    QTest::newRow("shift+click above: to the start of that line")
        << text << line2 + 1 << true << 0 << 0 << QList<int>{} << 0 << line2 + 1;
    QTest::newRow("shift+click then drag") << text << line1 << true << 1 << 1 << QList<int>{3} << line1 << end - line1;
}

void TestPadMemo::gutterSelectsLines()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(bool, shift);
    QFETCH(int, line);
    QFETCH(int, row);
    QFETCH(QList<int>, drag);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    TPadMemo memo;
    memo.resize(260, 400);
    memo.SetMemoWordWrap(true);
    memo.SetShowLineNumbers(true);
    memo.SetText(text);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    // The long line must span at least three screen rows so that row 2 exists.
    QVERIFY(memo.document()->findBlockByNumber(1).layout()->lineCount() >= 3);
    QWidget *area = GutterArea(memo);
    QVERIFY(area);
    memo.SetSelStart(caret);

    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QPoint pos = GutterPoint(memo, area, line, row);
    QTest::mousePress(area, Qt::LeftButton, mods, pos);
    for (const int to : drag) {
        pos = GutterPoint(memo, area, to, 0);
        // Built by hand so the move carries the held left button and the same modifiers as the
        // press.
        QMouseEvent move(QEvent::MouseMove, pos, area->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(area, &move);
    }
    QTest::mouseRelease(area, Qt::LeftButton, mods, pos);
    QCOMPARE(memo.SelStart(), selStart);
    QCOMPARE(memo.SelLength(), selLength);
    // Gutter gestures leave the text alone; it equals the input with breaks normalised.
    QCOMPARE(memo.Text(), PadText::NormalizePasteBreaks(text));
}

// A page large enough to be built off the UI thread arrives whole, as
// SetText would set it: same text, not modified, nothing to undo.
void TestPadMemo::loadingALargeText()
{
    TPadMemo memo;
    memo.show();
    // Each repeat is 10 characters, so the text is 300003 characters long.
    QString text = QStringLiteral("第一行 line\r\n").repeated(30000) + QStringLiteral("end");
    // Long enough to reach the LargeText threshold.
    QVERIFY(text.size() >= TBusyWork::LargeText);
    memo.LoadText(text);
    QCOMPARE(memo.GetTextLen(), int(text.size()));
    QCOMPARE(memo.Text(), text);
    QVERIFY(!memo.Modified());
    QVERIFY(!memo.document()->isUndoAvailable());
    // The loaded document belongs to the memo's thread.
    QCOMPARE(memo.document()->thread(), memo.thread());
    // A small text loads through the same call as well.
    memo.LoadText(QStringLiteral("small"));
    QCOMPARE(memo.Text(), QStringLiteral("small"));
}

// QTEST_MAIN creates the application object and runs the private slots, with their data rows, in
// declaration order.
QTEST_MAIN(TestPadMemo)
#include "tst_PadMemo.moc"
