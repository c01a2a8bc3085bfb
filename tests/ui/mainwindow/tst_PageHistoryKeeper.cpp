#include "mainwindow/PageHistoryKeeper.h"

#include "Clock.h"
#include "common/TestFiles.h"
#include "controls/PadMemo.h"
#include "forms/FindReplaceForm.h"
#include "forms/PageHistoryForm.h"
#include "storage/FileIO.h"
#include "mainwindow/FindReplace.h"
#include "storage/PageHistory.h"
#include "ui/mainwindow/StandInPadWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A fixed UTC start, so version times and the clock do not depend on when the test runs.
const QDateTime Start(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
// In milliseconds, the unit Clock.Advance takes.
constexpr qint64 Minute = 60 * 1000;

// The keeper over a stand-in window whose one page has a file in a
// temporary data folder, on a hand-moved clock.
struct TKeeperStand {
    // Declared before Window and Keeper, so the folder and clock exist before anything that uses
    // them.
    QTemporaryDir Dir;
    TManualClock Clock{Start};
    TStandInPadWindow Window;
    // Declared last, so the keeper is destroyed first, while the window and clock it was given
    // still exist.
    std::unique_ptr<TPageHistoryKeeper> Keeper;

    explicit TKeeperStand(const QString &loaded = QStringLiteral("as loaded"))
    {
        // The file is written before the keeper starts, so the text on disk matches what the page
        // shows.
        WritePageFile(QStringLiteral("page1"), loaded);
        Window.AddPage(QStringLiteral("Notes"), loaded, QStringLiteral("page1"));
        Window.SelectPage(0);
        Keeper = std::make_unique<TPageHistoryKeeper>(Window, DataDir(), Clock);
        Keeper->SetEnabled(true);
    }
    QString DataDir() const { return Dir.path() + QStringLiteral("/Data"); }
    void WritePageFile(const QString &id, const QString &text)
    {
        // Header lines followed by the page text, encoded as UTF-16 LE.
        QVERIFY(WriteBytes(DataDir() + QLatin1Char('/') + id + QStringLiteral(".txt"),
                           Utf16LE(QStringLiteral("0\r\nNotes\r\n0\r\n\r\n") + text)));
    }
    // The stand has only page 0, so every helper works on its memo.
    TPadMemo *Memo() { return Window.PageMemo(0); }
    void Type(const QString &text)
    {
        // Moving to the end makes typing append, for example "as loaded" becomes "as loaded 1".
        Memo()->moveCursor(QTextCursor::End);
        Memo()->insertPlainText(text);
    }
    // The periodic save, as the window does it.
    void Save()
    {
        // The file is written first and Modified cleared before PageWritten is emitted with the
        // same text.
        WritePageFile(QStringLiteral("page1"), Memo()->Text());
        Memo()->SetModified(false);
        emit Window.PageWritten(0, Memo()->Text());
    }
    QStringList Versions() const
    {
        TPageVersions versions;
        QStringList texts;
        // ReadableVersions fills both lists; only the texts are returned, newest first.
        Keeper->History().ReadableVersions(QStringLiteral("page1"), versions, texts);
        return texts;
    }
};

} // namespace

class TestPageHistoryKeeper : public QObject {
    Q_OBJECT
private slots:
    void keepingRulesOnAHandMovedClock();
    void firstChangeKeepsNothingTheNewestHolds();
    void nothingKeptWithHistoryOff();
    void versionBeforeReplaceAll();
    void versionBeforeTheTextIsTypedOver_data();
    void versionBeforeTheTextIsTypedOver();
    void newPageTypedOverAtOnce();
    void restoreIsOneUndoStep();
    void restoreRefusedOnReadOnlyPage();
    void firstChangedLine_data();
    void firstChangedLine();
    void windowByKeyboard();
    void windowOfAThousandVersions();
    void unreadableVersionLeavesTheWindow();
};

void TestPageHistoryKeeper::keepingRulesOnAHandMovedClock()
{
    TKeeperStand s;
    QVERIFY(s.Versions().isEmpty());
    // Showing and saving an unchanged page keeps nothing.
    s.Memo();
    QVERIFY(s.Versions().isEmpty());
    // The first change keeps the text as loaded.
    s.Type(QStringLiteral(" 1"));
    QCOMPARE(s.Versions(), QStringList{QStringLiteral("as loaded")});
    s.Clock.Advance(1000);
    s.Save();
    // Saves within five minutes of the last version keep nothing.
    for (int i = 2; i <= 4; ++i) {
        s.Clock.Advance(Minute);
        s.Type(QStringLiteral(" %1").arg(i));
        s.Save();
    }
    // The first version was kept at 0 s. The saves came at 1, 61, 121 and 181 s, and this one at
    // 299 s, one second short of five minutes, so still one version.
    s.Clock.Advance(Minute + 58 * 1000);
    s.Type(QStringLiteral(" 5"));
    s.Save();
    QCOMPARE(s.Versions().size(), 1);
    // Five minutes after it, the text as saved is kept.
    s.Clock.Advance(1000);
    s.Save();
    QCOMPARE(s.Versions(), QStringList({QStringLiteral("as loaded 1 2 3 4 5"), QStringLiteral("as loaded")}));
    // Later changes in this run are no first change again.
    s.Clock.Advance(Minute);
    s.Type(QStringLiteral(" 6"));
    QCOMPARE(s.Versions().size(), 2);
    s.Save();
    QCOMPARE(s.Versions().size(), 2);
    // A change of many lines keeps the text before it at once.
    s.Clock.Advance(1000);
    // At 361 s, this keeps the text at once, although the last version is only 61 s old.
    emit s.Window.ManyLinesChanging(0);
    QCOMPARE(s.Versions().first(), QStringLiteral("as loaded 1 2 3 4 5 6"));
    // and the five minutes count from there.
    s.Clock.Advance(4 * Minute);
    s.Type(QStringLiteral(" 7"));
    s.Save();
    QCOMPARE(s.Versions().size(), 3);
}

void TestPageHistoryKeeper::firstChangeKeepsNothingTheNewestHolds()
{
    TKeeperStand s;
    // The newest version already equals the loaded text, so the first change adds no duplicate.
    QVERIFY(s.Keeper->History().Keep(QStringLiteral("page1"), QStringLiteral("as loaded")));
    s.Clock.Advance(Minute);
    s.Type(QStringLiteral("!"));
    QCOMPARE(s.Versions(), QStringList{QStringLiteral("as loaded")});
}

void TestPageHistoryKeeper::nothingKeptWithHistoryOff()
{
    TKeeperStand s;
    s.Keeper->SetEnabled(false);
    s.Type(QStringLiteral("!"));
    s.Clock.Advance(10 * Minute);
    s.Save();
    emit s.Window.ManyLinesChanging(0);
    QVERIFY(s.Versions().isEmpty());
    // The history folder is not even created while the keeper is off.
    QVERIFY(!QFileInfo::exists(TPageHistory::HistoryDirOf(s.DataDir())));
}

void TestPageHistoryKeeper::versionBeforeReplaceAll()
{
    TKeeperStand s(QStringLiteral("a1\r\na2\r\na3"));
    TFindReplace findReplace(s.Window);
    s.Type(QStringLiteral("\r\na4"));
    // The typing was the first change, so the text as loaded is kept.
    QCOMPARE(s.Versions(), QStringList{QStringLiteral("a1\r\na2\r\na3")});
    s.Clock.Advance(Minute);
    findReplace.ShowReplaceDialog();
    TFindReplaceForm *dialog = findReplace.OpenDialog();
    QVERIFY(dialog);
    dialog->FindEdit()->setText(QStringLiteral("a"));
    dialog->ReplaceEdit()->setText(QStringLiteral("b"));
    QTest::mouseClick(dialog->ReplaceAllButton(), Qt::LeftButton);
    QCOMPARE(s.Memo()->Text(), QStringLiteral("b1\r\nb2\r\nb3\r\nb4"));
    // The text just before the replacement is the newest version, although
    // the last one is only a minute old.
    QCOMPARE(s.Versions().first(), QStringLiteral("a1\r\na2\r\na3\r\na4"));
    dialog->close();
}

void TestPageHistoryKeeper::versionBeforeTheTextIsTypedOver_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("from");  // the selection typed over, to the end
    QTest::addColumn<bool>("kept");
    // In "as loaded 1" (11 characters), a selection from 0 is the whole text and one from 7 is "ed
    // 1". For the 100-character row, 90 characters are typed over. Only the first two rows keep a
    // version.
    QTest::newRow("all of a one-line page") << "as loaded 1" << 0 << true;
    QTest::newRow("a long part") << QString(100, QLatin1Char('w')) << 10 << true;
    QTest::newRow("a word") << "as loaded 1" << 7 << false;
}

void TestPageHistoryKeeper::versionBeforeTheTextIsTypedOver()
{
    // Select all and a key, a minute after the last version: what was saved
    // is kept first, or it is gone once the program restarts.
    QFETCH(QString, saved);
    QFETCH(int, from);
    QFETCH(bool, kept);
    TKeeperStand s;
    s.Memo()->setPlainText(saved);
    s.Save();
    s.Clock.Advance(Minute);
    // Taken after the save, so the count covers only what the keystroke keeps.
    const QStringList before = s.Versions();
    QTextCursor cursor = s.Memo()->textCursor();
    cursor.setPosition(from);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    s.Memo()->setTextCursor(cursor);
    QTest::keyClicks(s.Memo(), QStringLiteral("x"));
    QCOMPARE(s.Versions().contains(saved), kept);
    QCOMPARE(s.Versions().size(), before.size() + (kept ? 1 : 0));
}

void TestPageHistoryKeeper::newPageTypedOverAtOnce()
{
    // A new page has nothing loaded to keep; its first words, just saved,
    // are kept when they are typed over at once.
    TKeeperStand s(QString{});
    s.Type(QStringLiteral("my first words"));
    s.Save();
    QVERIFY(s.Versions().isEmpty());
    s.Memo()->selectAll();
    QTest::keyClicks(s.Memo(), QStringLiteral("x"));
    QCOMPARE(s.Versions(), QStringList{QStringLiteral("my first words")});
}

void TestPageHistoryKeeper::restoreIsOneUndoStep()
{
    TKeeperStand s(QStringLiteral("first text"));
    s.Type(QStringLiteral(" and more"));
    s.Clock.Advance(Minute);
    const QString older = QStringLiteral("line one\r\nline two");
    // Restore returns true when it replaces the text.
    QVERIFY(s.Keeper->Restore(0, older));
    QCOMPARE(s.Memo()->Text(), older);
    // The restored text counts as an unsaved edit.
    QVERIFY(s.Memo()->Modified());
    // Today's text was kept first.
    QCOMPARE(s.Versions().first(), QStringLiteral("first text and more"));
    // One undo takes the whole restore back.
    s.Memo()->undo();
    QCOMPARE(s.Memo()->Text(), QStringLiteral("first text and more"));
    s.Memo()->redo();
    QCOMPARE(s.Memo()->Text(), older);
}

void TestPageHistoryKeeper::restoreRefusedOnReadOnlyPage()
{
    TKeeperStand s;
    s.Window.Pages[0].ReadOnly = true;
    // A read-only page makes Restore return false. It keeps no version and leaves the text as it
    // was.
    QVERIFY(!s.Keeper->Restore(0, QStringLiteral("other")));
    QCOMPARE(s.Window.PageText(0), QStringLiteral("as loaded"));
    QVERIFY(s.Versions().isEmpty());
}

void TestPageHistoryKeeper::firstChangedLine_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("line");
    // The expected result is the version's first line that differs from today's line at the same
    // place. It is empty when there is none, as when today's text only adds lines. For "ab\r\nc"
    // against "abz", the first line differs, so it is "ab".
    QTest::newRow("same text") << "a\r\nb" << "a\r\nb" << "";
    QTest::newRow("changed in a line") << "a\r\nbxc\r\nd" << "a\r\nbyc\r\nd" << "bxc";
    QTest::newRow("a line more") << "a\r\nb\r\nc" << "a\r\nb" << "c";
    QTest::newRow("a line fewer") << "a\r\nb" << "a\r\nb\r\nc" << "";
    QTest::newRow("first line") << "x\r\nb" << "a\r\nb" << "x";
    QTest::newRow("ended earlier, went on") << "ab\r\nc" << "abz" << "ab";
}

void TestPageHistoryKeeper::firstChangedLine()
{
    QFETCH(QString, version);
    QFETCH(QString, today);
    QFETCH(QString, line);
    QCOMPARE(TPageHistoryForm::FirstChangedLine(version, today), line);
}

void TestPageHistoryKeeper::windowByKeyboard()
{
    // Three versions one hour apart, newest first, each time going back from Start.
    TPageVersions versions(3);
    const QStringList texts{QStringLiteral("today\r\nnew"), QStringLiteral("today\r\nold\r\nolder"),
                            QStringLiteral("oldest")};
    for (int i = 0; i < versions.size(); ++i)
        versions[i].Time = Start.addSecs(-3600 * i);
    // The last argument allows restoring; the read-only form below passes false.
    TPageHistoryForm form(nullptr, QStringLiteral("Notes"), versions, texts, QStringLiteral("today\r\nnew"), true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.ListView->topLevelItemCount(), 3);
    QCOMPARE(form.ListView->topLevelItem(1)->text(1), QStringLiteral("17"));
    // The version's first line that differs from today's text.
    QCOMPARE(form.ListView->topLevelItem(1)->text(2), QStringLiteral("old"));
    QCOMPARE(form.SelectedIndex(), 0);
    QVERIFY(form.ListView->hasFocus());
    QTest::keyClick(form.ListView, Qt::Key_Down);
    QCOMPARE(form.SelectedIndex(), 1);
    // The preview shows the version with LF breaks.
    QCOMPARE(form.PreviewMemo->toPlainText(), QStringLiteral("today\nold\nolder"));
    // Two lines of it are not in today's text, and are marked.
    QCOMPARE(form.PreviewMemo->extraSelections().size(), 2);
    QCOMPARE(TPageHistoryForm::LinesNotIn(texts.at(1), QStringLiteral("today\r\nnew")), QVector<int>({1, 2}));
    // Every control has a name a screen reader says.
    for (QWidget *w : {static_cast<QWidget *>(form.ListView), static_cast<QWidget *>(form.PreviewMemo),
                       static_cast<QWidget *>(form.RestoreButton), static_cast<QWidget *>(form.CopyButton),
                       static_cast<QWidget *>(form.CloseButton)}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        QVERIFY(face);
        QVERIFY2(!face->text(QAccessible::Name).isEmpty(), w->metaObject()->className());
    }
    form.CopySelected();
    QCOMPARE(QApplication::clipboard()->text(), texts.at(1));
    // Enter on the list restores the selected version.
    QTest::keyClick(form.ListView, Qt::Key_Return);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.RestoreIndex(), 1);

    TPageHistoryForm readOnly(nullptr, QStringLiteral("Notes"), versions, texts, QString(), false);
    QVERIFY(!readOnly.RestoreButton->isEnabled());
    QVERIFY(readOnly.CopyButton->isEnabled());
    readOnly.RestoreSelected();
    // With restore off, RestoreSelected leaves the index at -1.
    QCOMPARE(readOnly.RestoreIndex(), -1);
}

void TestPageHistoryKeeper::windowOfAThousandVersions()
{
    TKeeperStand s;
    // The versions are written straight into the page's history folder, named by VersionFileName,
    // one second apart.
    const QString dir = s.Keeper->History().Dir() + QStringLiteral("/page1/");
    for (int i = 0; i < 1000; ++i)
        QVERIFY(WriteBytes(dir + TPageHistory::VersionFileName(Start.addSecs(i), QStringLiteral("m1")),
                           EncodeUtf8WithBom(QStringLiteral("line\r\nversion %1").arg(i))));
    TPageVersions versions;
    QStringList texts;
    s.Keeper->History().ReadableVersions(QStringLiteral("page1"), versions, texts);
    QCOMPARE(texts.size(), 1000);
    // The latest time, i = 999, comes first.
    QCOMPARE(texts.first(), QStringLiteral("line\r\nversion 999"));
    TPageHistoryForm form(nullptr, QStringLiteral("Notes"), versions, texts, s.Window.PageText(0), true);
    QCOMPARE(form.ListView->topLevelItemCount(), 1000);
    // Against the page text "as loaded", the first differing line of every version is "line".
    QCOMPARE(form.ListView->topLevelItem(0)->text(2), QStringLiteral("line"));
}

void TestPageHistoryKeeper::unreadableVersionLeavesTheWindow()
{
    // The keeper's own history, its second version damaged on disk.
    TKeeperStand s;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(s.Keeper->History().Keep(QStringLiteral("page1"), QStringLiteral("v%1").arg(i)));
        s.Clock.Advance(1000);
    }
    const TPageVersions versions = s.Keeper->History().Versions(QStringLiteral("page1"));
    // The middle version's file is overwritten with two bytes that cannot be read as a version.
    QVERIFY(WriteBytes(s.Keeper->History().Dir() + QStringLiteral("/page1/") + versions.at(1).FileName, "\xFF\xFE"));
    const TPageHistory &history = s.Keeper->History();
    // The form warns with "skipped" when it drops the unreadable version.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipped")));
    // This form reads each text on demand through the lambda, by index into the same versions
    // list.
    TPageHistoryForm form(nullptr, QStringLiteral("Notes"), versions,
                          [&history, &versions](int index, QString &text) {
                              return history.ReadVersion(QStringLiteral("page1"), versions.at(index), text);
                          },
                          QStringLiteral("v2"), true);
    // The read of index 1 fails, so that row is hidden.
    form.ReadAll();
    QVERIFY(form.ListView->topLevelItem(1)->isHidden());
    QCOMPARE(form.SelectedIndex(), 0);
    QTest::keyClick(form.ListView, Qt::Key_Down);
    // Down skips the hidden row; the list is newest first, so index 2 is "v0".
    QCOMPARE(form.SelectedIndex(), 2);
    QCOMPARE(form.PreviewMemo->toPlainText(), QStringLiteral("v0"));
    form.RestoreSelected();
    QCOMPARE(form.RestoreText(), QStringLiteral("v0"));
}

QTEST_MAIN(TestPageHistoryKeeper)
#include "tst_PageHistoryKeeper.moc"
