/*
 * Qt Test cases that drive the main window's find and replace dialogs through shortcuts, buttons
 * and menus, then check the page's selection, text, undo history and file on disk. Each test
 * builds a TMainWindowProgram over its pages and opens a dialog with its shortcut. It fills the
 * dialog with Fill and presses a button with Press, which returns the text of any "not found" box
 * so it can be compared. Data-driven tests pair a _data method with the test of the same name, and
 * option strings use the letters D, C and W. Dialog looks up whichever dialog is open at the time
 * of the call, so it returns null after the dialog is rejected.
 */
#include "forms/FindReplaceForm.h"
#include "mainwindow/FindReplace.h"
#include "ui/MainWindowProgram.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

// One code point outside the Basic Multilingual Plane, so it takes two UTF-16 units in a QString;
// tests use it to check that positions and replacements handle surrogate pairs.
const QString Grin = QString::fromUcs4(U"\U0001F600");

// Returns the dialog the find-and-replace controller has open, or null when none is; tests rely on
// the null after a reject.
TFindReplaceForm *Dialog(const TMainWindowProgram &p)
{
    return p.W().FindReplace()->OpenDialog();
}

// Fills the open dialog: D down (find dialog only), C match case, W whole
// word.
void Fill(const TMainWindowProgram &p, const QString &find, const QString &replace, const QString &options)
{
    TFindReplaceForm *form = Dialog(p);
    // QVERIFY returns from this helper on failure, so the calling test goes on and fails at its
    // next check.
    QVERIFY(form);
    form->FindEdit()->setText(find);
    // Only the replace dialog has a replacement field; for the find dialog this is null and the
    // replacement argument is ignored.
    if (form->ReplaceEdit())
        form->ReplaceEdit()->setText(replace);
    form->MatchCaseBox()->setChecked(options.contains(u'C'));
    form->WholeWordBox()->setChecked(options.contains(u'W'));
    // Only the find dialog has direction buttons; both are set so that exactly one is checked, and
    // leaving out D means searching up.
    if (form->DownButton()) {
        form->DownButton()->setChecked(options.contains(u'D'));
        form->UpButton()->setChecked(!options.contains(u'D'));
    }
}

// Presses a dialog button; a "not found" box is answered and its text
// returned.
QString Press(QPushButton *button)
{
    // The record is armed before the click so that a box opened by the click is answered and its
    // text kept.
    auto record = AnswerMsgBox();
    button->click();
    // Without a box the answer must not wait for a later one.
    QCoreApplication::processEvents();
    // An empty result means no box appeared, that is, the press found something or did nothing.
    return record->Seen ? record->Text : QString();
}

// Separators become "-" so a whole menu layout can be compared as one string list.
QStringList MenuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

// The find and replace dialogs on the current page.
class TestFindReplace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void findNext_data();
    void findNext();
    void findNextKeyRepeatsTheLastRequest();
    void dialogsRememberTheLastRequest();
    void replaceOne_data();
    void replaceOne();
    void replaceAll_data();
    void replaceAll();
    void replaceAllUndoesInOneStepOnDisk();
    void replaceAllWithoutMatch();
    void readOnlyPageIsNotChanged();
    void menus();
};

void TestFindReplace::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so the page files these tests write stay
    // apart from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
}

void TestFindReplace::findNext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QList<int>>("starts");  // selected after each press; -1: "not found"

    // In "ab xab AB ab" the pair "ab" starts at 0, inside "xab" at 4, as "AB" at 7 and at 10;
    // whole word drops 4, match case drops 7, and searching up from 12 visits them in reverse.
    const QString text = QStringLiteral("ab xab AB ab");
    QTest::newRow("down, case ignored") << text << 0 << "D" << "ab" << QList<int>{0, 4, 7, 10, -1};
    QTest::newRow("down, whole word") << text << 0 << "DW" << "ab" << QList<int>{0, 7, 10, -1};
    QTest::newRow("down, match case") << text << 0 << "DC" << "ab" << QList<int>{0, 4, 10, -1};
    QTest::newRow("up from the end") << text << 12 << "" << "ab" << QList<int>{10, 7, 4, 0, -1};
    QTest::newRow("up at the start") << text << 0 << "" << "ab" << QList<int>{-1};
    // Positions count UTF-16 units: 中 at 0, the line break at 1 and 2, the pair at 3 and 4, so the
    // matches are at 5 and 9; the "ab" after the emoji still counts as a whole word.
    QTest::newRow("across lines and pairs") << "中\r\n" + Grin + "ab\r\nab" << 0 << "DW" << "ab"
                                            << QList<int>{5, 9, -1};
}

void TestFindReplace::findNext()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, options);
    QFETCH(QString, find);
    QFETCH(QList<int>, starts);
    TMainWindowProgram p({{QStringLiteral("页"), text}});
    // A zero-length selection puts the caret at the given position, and the first search starts
    // from there.
    p.Memo()->SetSel(caret, 0);
    p.Key(Qt::Key_F, Qt::ControlModifier);
    TFindReplaceForm *form = Dialog(p);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("查找"));
    QVERIFY(!form->isModal());
    // A fresh find dialog searches down and keeps Find Next disabled until there is text to find.
    QVERIFY(form->DownButton()->isChecked());
    QVERIFY(!form->FindNextButton()->isEnabled());
    Fill(p, find, QString(), options);
    // Holds the start of the last successful match; it stays -1 until one is found, so failed
    // presses compare against the original caret.
    int selected = -1;
    for (const int start : starts) {
        const QString box = Press(form->FindNextButton());
        if (start < 0) {
            // The "not found" message quotes the text searched for.
            QCOMPARE(box, QStringLiteral("找不到“%1”").arg(find));
        } else {
            QCOMPARE(box, QString());
            selected = start;
        }
        // A search that fails leaves the selection where it was.
        QCOMPARE(p.Memo()->SelStart(), selected < 0 ? caret : selected);
        QCOMPARE(p.Memo()->SelLength(), selected < 0 ? 0 : find.size());
    }
    // Finding alone never changes the page's text.
    QCOMPARE(p.Memo()->Text(), text);
}

void TestFindReplace::findNextKeyRepeatsTheLastRequest()
{
    TMainWindowProgram p({{QStringLiteral("页"), QStringLiteral("one two one")}});
    p.Key(Qt::Key_F3);
    TFindReplaceForm *form = Dialog(p);
    QVERIFY(form);  // nothing to repeat yet
    Fill(p, QStringLiteral("one"), QString(), QStringLiteral("D"));
    Press(form->FindNextButton());
    QCOMPARE(p.Memo()->SelStart(), 0);
    form->reject();
    // Rejecting the dialog closes it, so no dialog is open afterwards.
    QVERIFY(!Dialog(p));
    p.Memo()->setFocus();
    // F3 repeats the stored request ("one", down) from the selection at 0 and selects the second
    // "one" at 8 without opening a dialog.
    p.Key(Qt::Key_F3);
    QCOMPARE(p.Memo()->SelStart(), 8);
    QVERIFY(!Dialog(p));
    // A third F3 finds nothing past 8 and reports it in a box rather than going round to the
    // start.
    auto record = AnswerMsgBox();
    p.Key(Qt::Key_F3);
    QCOMPARE(record->Text, QStringLiteral("找不到“one”"));
}

void TestFindReplace::dialogsRememberTheLastRequest()
{
    TMainWindowProgram p({{QStringLiteral("页"), QStringLiteral("x y x")}});
    // The caret is at the end of "x y x"; the options lack D, so the search goes up and finds the
    // x at 4.
    p.Memo()->SetSel(5, 0);
    p.Key(Qt::Key_F, Qt::ControlModifier);
    Fill(p, QStringLiteral("x"), QString(), QStringLiteral("CW"));
    Press(Dialog(p)->FindNextButton());
    QCOMPARE(p.Memo()->SelStart(), 4);
    Dialog(p)->reject();

    p.Activate();
    p.Key(Qt::Key_F, Qt::ControlModifier);
    TFindReplaceForm *find = Dialog(p);
    QCOMPARE(find->FindEdit()->text(), QStringLiteral("x"));
    // The reopened find dialog keeps the upward direction together with the text and both option
    // boxes.
    QVERIFY(find->UpButton()->isChecked());
    QVERIFY(find->MatchCaseBox()->isChecked());
    QVERIFY(find->WholeWordBox()->isChecked());

    // The replace dialog takes the find dialog's place, with the same
    // request; its own requests always search down.
    p.Activate();
    p.Key(Qt::Key_H, Qt::ControlModifier);
    TFindReplaceForm *replace = Dialog(p);
    QCOMPARE(replace->windowTitle(), QStringLiteral("替换"));
    QVERIFY(!find->isVisible());
    QCOMPARE(replace->FindEdit()->text(), QStringLiteral("x"));
    QVERIFY(replace->MatchCaseBox()->isChecked());
    // Tab leads from the text to find to its replacement.
    QCOMPARE(replace->FindEdit()->nextInFocusChain(), replace->ReplaceEdit());
    replace->ReplaceEdit()->setText(QStringLiteral("z"));
    // From the caret at 0 the replace dialog's Find Next goes down and finds x at 0, although the
    // last find went up; the stored options now include soDown.
    p.Memo()->SetSel(0, 0);
    Press(replace->FindNextButton());
    QCOMPARE(p.Memo()->SelStart(), 0);
    QCOMPARE(p.W().FindReplace()->SearchOptions(), soDown | soMatchCase | soWholeWord);
    replace->reject();
    p.Activate();
    // Ctrl+R reopens the replace dialog with the replacement typed earlier.
    p.Key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(Dialog(p)->ReplaceEdit()->text(), QStringLiteral("z"));
}

void TestFindReplace::replaceOne_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("nextStart");  // selected afterwards; -1: "not found"

    // Replace swaps the selection only when it matches the search text, then selects the next
    // match; in "ab ab" the first "ab" becomes "X" and the next "ab" starts at 2.
    QTest::newRow("selection replaced, next found") << "ab ab" << 0 << 2 << "" << "ab" << "X" << "X ab" << 2;
    QTest::newRow("ASCII letters in any case") << "AB ab" << 0 << 2 << "" << "ab" << "X" << "X ab" << 2;
    QTest::newRow("match case refuses other case") << "AB ab" << 0 << 2 << "C" << "ab" << "X" << "AB ab" << 3;
    // Without match case only ASCII letters fold: the selected É is left alone, and the é at 2 is
    // found instead.
    QTest::newRow("other letters only as written") << "É é" << 0 << 1 << "" << "é" << "e" << "É é" << 2;
    // The selected "ab" inside "xab" is replaced although whole word is set, giving "xZ ab"; the
    // next whole "ab" is then at 3.
    QTest::newRow("whole word plays no part here") << "xab ab" << 1 << 2 << "W" << "ab" << "Z" << "xZ ab" << 3;
    QTest::newRow("no selection: finds only") << "ab" << 0 << 0 << "" << "ab" << "X" << "ab" << 0;
    QTest::newRow("last one replaced, then not found") << "ab" << 0 << 2 << "" << "ab" << "X" << "X" << -1;
}

void TestFindReplace::replaceOne()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, options);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QFETCH(int, nextStart);
    TMainWindowProgram p({{QStringLiteral("页"), text}});
    p.Memo()->SetSel(selStart, selLength);
    p.Key(Qt::Key_R, Qt::ControlModifier);
    Fill(p, find, replacement, options);
    const QString box = Press(Dialog(p)->ReplaceButton());
    QCOMPARE(p.Memo()->Text(), result);
    // A box appears exactly when no further match exists after the replacement.
    QCOMPARE(box.isEmpty(), nextStart >= 0);
    if (nextStart >= 0)
        QCOMPARE(p.Memo()->SelStart(), nextStart);
    // One undo step takes the replacement back.
    p.Memo()->undo();
    QCOMPARE(p.Memo()->Text(), text);
}

void TestFindReplace::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    // Inserted text is not searched again: each of the three a's becomes "aa", giving six a's
    // rather than a loop.
    QTest::newRow("a by aa in aaa") << "aaa" << "" << "a" << "aa" << "aaaaaa";
    QTest::newRow("whole word and case") << "ab xab AB" << "CW" << "ab" << "Z" << "Z xab AB";
    QTest::newRow("lines, Chinese and pairs") << "甲a乙\r\naa" + Grin + "a\r\n" << "" << "a" << "啊"
                                              << "甲啊乙\r\n啊啊" + Grin + "啊\r\n";
    // Both emoji share the same high surrogate, so only the second UTF-16 unit differs; the whole
    // pair must still be matched and replaced.
    QTest::newRow("pair sharing its first half") << "a" + Grin + "b" << "" << Grin << QString::fromUcs4(U"\U0001F601")
                                                 << "a" + QString::fromUcs4(U"\U0001F601") + "b";
    QTest::newRow("changes at both ends only") << "x 中间 x" << "" << "x" << "y" << "y 中间 y";
}

void TestFindReplace::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, options);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    TMainWindowProgram p({{QStringLiteral("页"), text}});
    p.Key(Qt::Key_R, Qt::ControlModifier);
    Fill(p, find, replacement, options);
    // Replace All that finds something shows no box.
    QCOMPARE(Press(Dialog(p)->ReplaceAllButton()), QString());
    QCOMPARE(p.Memo()->Text(), result);
    // Undo and redo each move over the whole Replace All as a single step.
    QVERIFY(p.Memo()->Modified());
    p.Memo()->undo();
    QCOMPARE(p.Memo()->Text(), text);
    p.Memo()->redo();
    QCOMPARE(p.Memo()->Text(), result);
}

void TestFindReplace::replaceAllUndoesInOneStepOnDisk()
{
    const QString text = QStringLiteral("第一行 note\r\n第二行 note ") + Grin + QStringLiteral("\r\n");
    TMainWindowProgram p({{QStringLiteral("笔记"), text}});
    const QString file = p.Data->GetPageFileName(0);
    // The file's original bytes are kept so that the save after undo can be compared byte for
    // byte.
    const QByteArray original = ReadBytes(file);
    QCOMPARE(p.DiskText(0), text);

    p.Key(Qt::Key_H, Qt::ControlModifier);
    Fill(p, QStringLiteral("note"), QString(), QString());
    Press(Dialog(p)->ReplaceAllButton());
    const QString replaced = QStringLiteral("第一行 \r\n第二行  ") + Grin + QStringLiteral("\r\n");
    QCOMPARE(p.Memo()->Text(), replaced);
    // Running the save timer's handler directly writes the page now, as DiskText then shows.
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskText(0), replaced);

    // Ctrl+Z in the page, once.
    Dialog(p)->reject();
    p.Activate();
    p.Memo()->setFocus();
    p.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(p.Memo()->Text(), text);
    QVERIFY(p.Memo()->Modified());
    p.W().SaveTimerTimer();
    // After one Ctrl+Z and a save, the file holds exactly its first bytes again, line breaks and
    // the surrogate pair included.
    QCOMPARE(ReadBytes(file), original);
}

void TestFindReplace::replaceAllWithoutMatch()
{
    TMainWindowProgram p({{QStringLiteral("页"), QStringLiteral("abc")}});
    p.Key(Qt::Key_R, Qt::ControlModifier);
    Fill(p, QStringLiteral("q"), QStringLiteral("x"), QString());
    QCOMPARE(Press(Dialog(p)->ReplaceAllButton()), QStringLiteral("找不到“q”"));
    QCOMPARE(p.Memo()->Text(), QStringLiteral("abc"));
    // A Replace All with no match leaves the page unmodified and only reports "not found".
    QVERIFY(!p.Memo()->Modified());
}

void TestFindReplace::readOnlyPageIsNotChanged()
{
    TMainWindowProgram p({{QStringLiteral("页"), QStringLiteral("ab ab")}});
    p.Action("TogglePageReadOnlyAction")->trigger();
    // The second menu-bar entry is the Edit menu, as the menus test checks; its aboutToShow brings
    // its actions up to date.
    emit p.W().menuBar()->actions().at(1)->menu()->aboutToShow();
    QVERIFY(!p.Action("ReplaceAction")->isEnabled());
    QVERIFY(p.Action("FindAction")->isEnabled());

    // A replace dialog opened before the page became read-only.
    p.Action("TogglePageReadOnlyAction")->trigger();
    p.Key(Qt::Key_R, Qt::ControlModifier);
    p.Action("TogglePageReadOnlyAction")->trigger();
    Fill(p, QStringLiteral("ab"), QStringLiteral("X"), QString());
    p.Memo()->SetSel(0, 2);
    // Neither button shows a box or changes the text of the read-only page.
    QCOMPARE(Press(Dialog(p)->ReplaceButton()), QString());
    QCOMPARE(Press(Dialog(p)->ReplaceAllButton()), QString());
    QCOMPARE(p.Memo()->Text(), QStringLiteral("ab ab"));
    QVERIFY(!p.Memo()->Modified());
}

void TestFindReplace::menus()
{
    TMainWindowProgram p({{QStringLiteral("页"), QString()}});
    QMenu *edit = p.W().menuBar()->actions().at(1)->menu();
    QCOMPARE(MenuTexts(edit), (QStringList{"撤销(&U)", "-", "剪切(&X)", "复制(&C)", "粘贴(&P)", "-", "查找(&F)...",
                                           "查找下一个(&N)", "替换(&R)...", "全局搜索(&G)", "-", "全选(&A)"}));
    QCOMPARE(p.Action("FindAction")->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+F"))});
    QCOMPARE(p.Action("FindNextAction")->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("F3"))});
    QCOMPARE(p.Action("ReplaceAction")->shortcuts(),
             (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+R")), QKeySequence(QStringLiteral("Ctrl+H"))}));
    QCOMPARE(p.Action("GlobalSearchAction")->shortcuts(),
             QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+F"))});

    // The page's context menu: find, replace and global search after
    // select all.
    QMenu *context = nullptr;
    // The context menu is any QMenu other than the Edit menu that holds SelectAllAction; if
    // several do, the last one found is used.
    for (QMenu *menu : p.W().findChildren<QMenu *>())
        if (menu->actions().contains(p.Action("SelectAllAction")) && menu != edit)
            context = menu;
    QVERIFY(context);
    const QStringList texts = MenuTexts(context);
    const int selectAll = texts.indexOf(QStringLiteral("全选(&A)"));
    // Only the five entries from select all onward are compared, so entries earlier in the context
    // menu play no part.
    QCOMPARE(texts.mid(selectAll, 5),
             (QStringList{"全选(&A)", "-", "查找(&F)...", "替换(&R)...", "全局搜索(&G)"}));
}

QTEST_MAIN(TestFindReplace)
#include "tst_FindReplace.moc"
