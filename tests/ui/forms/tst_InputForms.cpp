/*
 * Qt Test cases for the single-line text input form, the multi-line memo input form, and the
 * InputTextDialog and InputMemoDialog helpers that show them modally. Form-level tests build a
 * form directly and check that the OK button's enabled state follows SetAllowEmpty and the current
 * text. Dialog tests first queue an action with WhenShown and then call the blocking helper. The
 * action runs inside the dialog's modal event loop, finds the dialog as the active modal widget,
 * and then edits, accepts or rejects it. The memo tests also fix how the returned value ends its
 * lines with CR LF.
 */
#include "controls/PadMemo.h"
#include "forms/InputForm.h"
#include "forms/InputMemoForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Runs action on the dialog once it is shown modally.
template <typename Form, typename Action>
void WhenShown(Action action)
{
    // A zero-delay single shot runs only after control has entered the dialog's modal event loop,
    // so the dialog exists by then. Calling the action directly would run it before the dialog is
    // shown. The action is captured by value because WhenShown returns before the timer fires.
    QTimer::singleShot(0, [action] {
        auto *form = qobject_cast<Form *>(QApplication::activeModalWidget());
        // On failure QVERIFY returns from this lambda only, so the action is skipped when no modal
        // widget of type Form is up.
        QVERIFY(form);
        action(form);
    });
}
} // namespace

class TestInputForms : public QObject {
    Q_OBJECT
private slots:
    void textOkRule_data();
    void textOkRule();
    void typingEnablesOk();
    void inputTextDialogReturnsValue();
    void inputTextDialogCancelKeepsValue();
    void passwordMasks();
    void memoOkRule_data();
    void memoOkRule();
    void memoLinesEndWithCrLf_data();
    void memoLinesEndWithCrLf();
    void inputMemoDialogHonoursMaxLength();
};

void TestInputForms::textOkRule_data()
{
    QTest::addColumn<bool>("allowEmpty");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty refused") << false << "" << false;
    QTest::newRow("empty allowed") << true << "" << true;
    QTest::newRow("blanks are text") << false << "   " << true;
    QTest::newRow("text") << false << "标题" << true;
}

void TestInputForms::textOkRule()
{
    QFETCH(bool, allowEmpty);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    TInputForm form;
    // The text is set before SetAllowEmpty, so the rows check that SetAllowEmpty re-evaluates OK
    // against text already present. The "blanks are text" row shows that whitespace counts as
    // non-empty.
    form.Edit()->setText(text);
    form.SetAllowEmpty(allowEmpty);
    QCOMPARE(form.OkButton()->isEnabled(), enabled);
    QCOMPARE(form.windowTitle(), QStringLiteral("输入"));
}

void TestInputForms::typingEnablesOk()
{
    TInputForm form;
    form.SetAllowEmpty(false);
    QVERIFY(!form.OkButton()->isEnabled());
    // Real key presses go through the edit's change signal, so OK follows each keystroke: one
    // letter enables it and Backspace back to empty disables it again.
    QTest::keyClick(form.Edit(), Qt::Key_A);
    QVERIFY(form.OkButton()->isEnabled());
    QTest::keyClick(form.Edit(), Qt::Key_Backspace);
    QVERIFY(!form.OkButton()->isEnabled());
}

void TestInputForms::inputTextDialogReturnsValue()
{
    QString value = QStringLiteral("旧标题");
    WhenShown<TInputForm>([](TInputForm *form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("修改页面标题"));
        QCOMPARE(form->PromptLabel()->text(), QStringLiteral("标题:"));
        QCOMPARE(form->Edit()->text(), QStringLiteral("旧标题"));
        form->Edit()->setText(QStringLiteral("新标题 "));
        QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    });
    // Blocks until the queued action clicks OK. A true return means the dialog was accepted and
    // value was overwritten; the trailing space survives, so the text is not trimmed.
    QVERIFY(InputTextDialog(nullptr, QStringLiteral("修改页面标题"), QStringLiteral("标题:"), false, false, value));
    QCOMPARE(value, QStringLiteral("新标题 "));
}

void TestInputForms::inputTextDialogCancelKeepsValue()
{
    QString value = QStringLiteral("keep");
    WhenShown<TInputForm>([](TInputForm *form) {
        form->Edit()->setText(QStringLiteral("changed"));
        QTest::keyClick(form, Qt::Key_Escape);
    });
    // Escape rejects the dialog: the helper returns false and the caller's value keeps its old
    // content even though the edit was changed.
    QVERIFY(!InputTextDialog(nullptr, QStringLiteral("c"), QStringLiteral("p"), false, false, value));
    QCOMPARE(value, QStringLiteral("keep"));
}

void TestInputForms::passwordMasks()
{
    QString value = QStringLiteral("secret");
    WhenShown<TInputForm>([](TInputForm *form) {
        QCOMPARE(form->Edit()->echoMode(), QLineEdit::Password);
        // With the fifth argument true the initial value is loaded in password echo mode, with one
        // mask character for each of its six characters.
        QCOMPARE(form->Edit()->displayText(), QStringLiteral("******"));
        form->reject();
    });
    InputTextDialog(nullptr, QStringLiteral("c"), QStringLiteral("p"), false, true, value);
}

void TestInputForms::memoOkRule_data()
{
    QTest::addColumn<bool>("allowEmpty");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty refused") << false << "" << false;
    QTest::newRow("empty allowed") << true << "" << true;
    // A bare CR LF still counts as text, so OK is enabled even when empty input is refused.
    QTest::newRow("a line break is text") << false << "\r\n" << true;
}

void TestInputForms::memoOkRule()
{
    QFETCH(bool, allowEmpty);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    TInputMemoForm form;
    form.Memo()->SetText(text);
    form.SetAllowEmpty(allowEmpty);
    QCOMPARE(form.OkButton()->isEnabled(), enabled);
    // Whatever allowEmpty was, non-empty text enables OK, so the OK state keeps tracking memo
    // edits after SetAllowEmpty.
    form.Memo()->SetText(QStringLiteral("x"));
    QVERIFY(form.OkButton()->isEnabled());
}

void TestInputForms::memoLinesEndWithCrLf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty stays empty") << "" << "";
    // Accepting adds a CR LF after every line. For example, "a\nb" becomes "a\r\nb\r\n": the lone
    // LF is widened and the last line gets its break. A text already ending in a break is not
    // given a second one.
    QTest::newRow("one line gets its break") << "abc" << "abc\r\n";
    QTest::newRow("lone breaks normalised") << "a\nb" << "a\r\nb\r\n";
    QTest::newRow("trailing break not doubled") << "a\r\n" << "a\r\n";
    QTest::newRow("empty last line kept") << "a\r\n\r\n" << "a\r\n\r\n";
}

void TestInputForms::memoLinesEndWithCrLf()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QString result = text;
    // accept() is called directly, bypassing the OK button's enabled state.
    WhenShown<TInputMemoForm>([](TInputMemoForm *form) { form->accept(); });
    QVERIFY(InputMemoDialog(nullptr, QStringLiteral("c"), QStringLiteral("p"), 0, true, result));
    QCOMPARE(result, value);
}

void TestInputForms::inputMemoDialogHonoursMaxLength()
{
    QString value;
    WhenShown<TInputMemoForm>([](TInputMemoForm *form) {
        // The value starts empty and the fifth argument is false, so OK starts disabled.
        QVERIFY(!form->OkButton()->isEnabled());
        // Six keys are typed, but the limit of 4 passed below keeps only "abcd". The accepted
        // value then gains its trailing CR LF.
        QTest::keyClicks(form->Memo(), "abcdef");
        QCOMPARE(form->Memo()->Text(), QStringLiteral("abcd"));
        QVERIFY(form->OkButton()->isEnabled());
        QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    });
    QVERIFY(InputMemoDialog(nullptr, QStringLiteral("c"), QStringLiteral("p"), 4, false, value));
    QCOMPARE(value, QStringLiteral("abcd\r\n"));
}

QTEST_MAIN(TestInputForms)
#include "tst_InputForms.moc"
