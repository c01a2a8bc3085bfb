/*
 * Qt Test cases for TMessageForm and ShowMsgBox. They cover the result code for each way a box can
 * close, captions and icons for each message type, the choice of default and cancel buttons, focus
 * and tab order, the geometry of the button row, wrapping of long text, plain-text display, and
 * placement. One owner window created in initTestCase is the parent of every box. Modal cases go
 * through runBox, which queues an action before the blocking ShowMsgBox call. Other cases
 * construct a form and inspect its public widgets right after construction, which relies on the
 * constructor having already laid everything out.
 */
#include "forms/MessageForm.h"

#include <QtTest>
#include <QLabel>
#include <QPushButton>
#include <functional>

// Registers the button set as a metatype so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(TMsgDlgButtons)

class TestMessageForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void results_data();
    void results();
    void helpButtonDoesNotClose();
    void captionsAndIcons_data();
    void captionsAndIcons();
    void defaultAndCancelButtons_data();
    void defaultAndCancelButtons();
    void focusAndTabOrder();
    void buttonRowLayout();
    void longTextWrapsAtHalfTheScreen();
    void markupShownAsText();
    void centredOnOwner();

private:
    // Created once in initTestCase and shown, so that its frame geometry and screen are real for
    // the placement and wrapping checks.
    QWidget *FOwner = nullptr;
};

namespace {

// Matches the full caption including any '&' mnemonic marker. It returns null when no button
// carries that caption, so results() then clicks nothing.
QPushButton *buttonWithCaption(TMessageForm *form, const QString &caption)
{
    for (QPushButton *b : form->Buttons())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Shows the box modally and acts on it once it is up; a box the action
// leaves open is closed so the test cannot hang.
int runBox(QWidget *owner, TMsgDlgButtons buttons, int defaultIndex, std::function<void(TMessageForm *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *form = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        if (!form)
            return;
        act(form);
        // A follow-up close is queued with the form as context, so it is dropped if the form is
        // already gone. done(-1) ends the modal loop with a value that none of the expected
        // results use, so a box left open fails the comparison instead of hanging.
        if (form->isVisible())
            QTimer::singleShot(0, form, [form] { form->done(-1); });
    });
    // defaultIndex chooses which button starts with focus, which is what the "enter" rows depend
    // on.
    return ShowMsgBox(owner, QString::fromUtf8("确实删除吗？"), mtConfirmation, buttons, defaultIndex);
}

} // namespace

void TestMessageForm::initTestCase()
{
    FOwner = new QWidget;
    FOwner->setGeometry(100, 100, 400, 300);
    FOwner->show();
}

void TestMessageForm::results_data()
{
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<QString>("action");  // caption to click, or esc / close / enter
    QTest::addColumn<int>("result");
    QTest::newRow("yes clicked") << TMsgDlgButtons{mbYes, mbNo} << 0 << "是(&Y)" << int(mrYes);
    QTest::newRow("no clicked") << TMsgDlgButtons{mbYes, mbNo} << 0 << "否(&N)" << int(mrNo);
    // Escape and the window close box both give the cancel-like answer of the set. With Yes/No
    // that is No, and Enter answers whichever button holds focus.
    QTest::newRow("esc answers no") << TMsgDlgButtons{mbYes, mbNo} << 0 << "esc" << int(mrNo);
    QTest::newRow("close box counts as no") << TMsgDlgButtons{mbYes, mbNo} << 0 << "close" << int(mrNo);
    QTest::newRow("enter on focused yes") << TMsgDlgButtons{mbYes, mbNo} << 0 << "enter" << int(mrYes);
    QTest::newRow("enter on focused no") << TMsgDlgButtons{mbYes, mbNo} << 1 << "enter" << int(mrNo);
    // With OK alone, Escape still answers OK but closing the window gives Cancel. Sets with
    // neither Cancel nor Abort also close as Cancel.
    QTest::newRow("ok alone: esc is ok") << TMsgDlgButtons{mbOK} << 0 << "esc" << int(mrOk);
    QTest::newRow("ok alone: close is cancel") << TMsgDlgButtons{mbOK} << 0 << "close" << int(mrCancel);
    QTest::newRow("ok cancel: esc") << TMsgDlgButtons{mbOK, mbCancel} << 0 << "esc" << int(mrCancel);
    QTest::newRow("yes no cancel: close") << TMsgDlgButtons{mbYes, mbNo, mbCancel} << 0 << "close" << int(mrCancel);
    // When Abort is present it takes the cancel role, so both Escape and the close box give Abort,
    // even with Retry focused.
    QTest::newRow("abort retry ignore: esc gives abort")
        << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << 1 << "esc" << int(mrAbort);
    QTest::newRow("abort retry ignore: close gives abort")
        << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << 1 << "close" << int(mrAbort);
    QTest::newRow("retry ignore: close gives cancel")
        << TMsgDlgButtons{mbRetry, mbIgnore} << 0 << "close" << int(mrCancel);
    QTest::newRow("retry") << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << 0 << "重试" << int(mrRetry);
    QTest::newRow("ignore") << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << 0 << "忽略" << int(mrIgnore);
    QTest::newRow("all") << TMsgDlgButtons{mbAll, mbNoToAll, mbYesToAll} << 0 << "全部" << int(mrAll);
    QTest::newRow("no to all") << TMsgDlgButtons{mbAll, mbNoToAll, mbYesToAll} << 0 << "全部不" << int(mrNoToAll);
    QTest::newRow("yes to all") << TMsgDlgButtons{mbAll, mbNoToAll, mbYesToAll} << 0 << "全部是" << int(mrYesToAll);
    QTest::newRow("close button") << TMsgDlgButtons{mbClose} << 0 << "关闭" << int(mrClose);
    QTest::newRow("no buttons: close") << TMsgDlgButtons{} << 0 << "close" << int(mrCancel);
}

void TestMessageForm::results()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(int, defaultIndex);
    QFETCH(QString, action);
    QFETCH(int, result);
    bool acted = false;
    const int got = runBox(FOwner, buttons, defaultIndex, [&](TMessageForm *form) {
        acted = true;
        // Keys go to the focused button, falling back to the form itself when nothing has focus.
        QWidget *focus = form->focusWidget() ? form->focusWidget() : form;
        if (action == "esc")
            QTest::keyClick(focus, Qt::Key_Escape);
        else if (action == "enter")
            QTest::keyClick(focus, Qt::Key_Return);
        else if (action == "close")
            form->close();
        else if (QPushButton *b = buttonWithCaption(form, action))
            b->click();
    });
    // This proves the queued action found a modal TMessageForm; otherwise the result would come
    // from a box nobody acted on.
    QVERIFY(acted);
    QCOMPARE(got, result);
}

void TestMessageForm::helpButtonDoesNotClose()
{
    bool stillOpen = false;
    const int got = runBox(FOwner, TMsgDlgButtons{mbOK, mbHelp}, 0, [&](TMessageForm *form) {
        // Help maps to mrNone (checked below), so clicking it leaves the box open; OK then closes
        // it with mrOk.
        buttonWithCaption(form, QString::fromUtf8("帮助"))->click();
        stillOpen = form->isVisible();
        buttonWithCaption(form, QString::fromUtf8("确定"))->click();
    });
    QVERIFY(stillOpen);
    QCOMPARE(got, int(mrOk));
    QCOMPARE(TMessageForm::ButtonResult(mbHelp), mrNone);
}

void TestMessageForm::captionsAndIcons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("icon");
    QTest::newRow("warning") << int(mtWarning) << QString::fromUtf8("警告") << true;
    QTest::newRow("error") << int(mtError) << QString::fromUtf8("错误") << true;
    QTest::newRow("information") << int(mtInformation) << QString::fromUtf8("提示") << true;
    QTest::newRow("confirmation") << int(mtConfirmation) << QString::fromUtf8("确认") << true;
    // The custom type takes the application name set below as its title and shows no icon.
    QTest::newRow("custom: application title, no icon") << int(mtCustom) << QString("Jotterly") << false;
}

void TestMessageForm::captionsAndIcons()
{
    QFETCH(int, type);
    QFETCH(QString, caption);
    QFETCH(bool, icon);
    QApplication::setApplicationName("Jotterly");
    TMessageForm form(FOwner, "text", static_cast<TMsgDlgType>(type), {mbOK}, 0);
    QCOMPARE(form.windowTitle(), caption);
    QCOMPARE(form.IconLabel != nullptr, icon);
    if (icon) {
        QVERIFY(!form.IconLabel->pixmap().isNull());
        // The message label starts to the right of the icon's right edge.
        QVERIFY(form.MsgLabel->x() > form.IconLabel->x() + form.IconLabel->width());
    }
    const QStringList captions{"是(&Y)", "否(&N)", "确定", "取消", "终止", "重试",
                               "忽略", "全部", "全部不", "全部是", "帮助", "关闭"};
    // Captions are indexed by enum value, which assumes mbYes through mbClose run consecutively
    // from 0 in this order.
    for (int b = mbYes; b <= mbClose; ++b)
        QCOMPARE(TMessageForm::ButtonCaption(static_cast<TMsgDlgBtn>(b)), captions.at(b));
}

void TestMessageForm::defaultAndCancelButtons_data()
{
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<QString>("defaultCaption");
    QTest::addColumn<QString>("cancelCaption");
    // OK, then Yes, then Retry become the default button. Cancel, then No, then a lone OK take the
    // cancel role. A set with none of these gets neither.
    QTest::newRow("ok wins default, cancel wins cancel") << TMsgDlgButtons{mbOK, mbCancel} << "确定" << "取消";
    QTest::newRow("yes no") << TMsgDlgButtons{mbYes, mbNo} << "是(&Y)" << "否(&N)";
    QTest::newRow("ok alone is both") << TMsgDlgButtons{mbOK} << "确定" << "确定";
    QTest::newRow("retry without others") << TMsgDlgButtons{mbAbort, mbRetry, mbIgnore} << "重试" << "";
    QTest::newRow("none of them") << TMsgDlgButtons{mbAll, mbClose} << "" << "";
}

void TestMessageForm::defaultAndCancelButtons()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(QString, defaultCaption);
    QFETCH(QString, cancelCaption);
    TMessageForm form(FOwner, "text", mtInformation, buttons, 0);
    QCOMPARE(form.DefaultButton() ? form.DefaultButton()->text() : QString(), defaultCaption);
    QCOMPARE(form.CancelButton() ? form.CancelButton()->text() : QString(), cancelCaption);
    // The chosen default also carries QPushButton's default flag, so Return triggers it.
    if (form.DefaultButton())
        QVERIFY(form.DefaultButton()->isDefault());
}

void TestMessageForm::focusAndTabOrder()
{
    TMessageForm form(FOwner, "text", mtConfirmation, {mbYes, mbNo, mbCancel}, 1);
    const auto &buttons = form.Buttons();
    QCOMPARE(buttons.size(), 3);
    // A defaultIndex of 1 puts the initial focus on the second button.
    QCOMPARE(form.focusWidget(), buttons.at(1));
    // The focused button leads the tab order; the others follow in row order.
    QWidget *w = buttons.at(1)->nextInFocusChain();
    // Non-button widgets in the focus chain, such as labels, are skipped.
    while (!qobject_cast<QPushButton *>(w))
        w = w->nextInFocusChain();
    QCOMPARE(w, buttons.at(0));
    w = w->nextInFocusChain();
    while (!qobject_cast<QPushButton *>(w))
        w = w->nextInFocusChain();
    QCOMPARE(w, buttons.at(2));

    // An index of 5 lies past both buttons, so focus falls back to the first one.
    TMessageForm outOfRange(FOwner, "text", mtConfirmation, {mbYes, mbNo}, 5);
    QCOMPARE(outOfRange.focusWidget(), outOfRange.Buttons().at(0));
}

void TestMessageForm::buttonRowLayout()
{
    TMessageForm form(FOwner, QString::fromUtf8("短"), mtConfirmation, {mbNoToAll, mbYes, mbCancel, mbNo}, 0);
    const auto &buttons = form.Buttons();
    QStringList order;
    for (QPushButton *b : buttons)
        order << b->text();
    // Buttons come out in enum order, not in the order the set was written.
    QCOMPARE(order, (QStringList{"是(&Y)", "否(&N)", "取消", "全部不"}));

    const QFontMetrics fm(form.font());
    // The average character width is taken over the 52 Latin letters. The minimum button width is
    // 50 of these units at a quarter of cx each, rounded. For example, cx = 7 gives (350 + 2) / 4
    // = 88 px.
    const int cx = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
    const int width = buttons.first()->width();
    QVERIFY(width >= (50 * cx + 2) / 4);
    for (QPushButton *b : buttons) {
        QCOMPARE(b->width(), width);
        QCOMPARE(b->height(), buttons.first()->height());
        QCOMPARE(b->y(), buttons.first()->y());
        QString shown = b->text();
        shown.remove('&');
        // Each caption, with its '&' removed, must fit with at least 50 px to spare, so the shared
        // width comes from the widest caption.
        QVERIFY(width >= fm.horizontalAdvance(shown) + 50);
        QVERIFY(b->y() > form.MsgLabel->y() + form.MsgLabel->height());
    }
    for (int i = 1; i < buttons.size(); ++i)
        QVERIFY(buttons.at(i)->x() > buttons.at(i - 1)->x() + width);
    // The row is centred: the same space on both sides.
    const int left = buttons.first()->x();
    const int right = form.width() - (buttons.last()->x() + width);
    // One pixel of difference is allowed for an odd amount of leftover space that cannot be split
    // evenly.
    QVERIFY2(qAbs(left - right) <= 1, qPrintable(QString("%1 vs %2").arg(left).arg(right)));
    QVERIFY(buttons.last()->y() + buttons.last()->height() < form.height());
    QCOMPARE(form.WinPanel->geometry(), form.rect());
    // Equal minimum and maximum widths mean the box cannot be resized horizontally.
    QCOMPARE(form.width(), form.minimumWidth());
    QCOMPARE(form.width(), form.maximumWidth());
}

void TestMessageForm::longTextWrapsAtHalfTheScreen()
{
    // 200 repeats of a sentence far exceed any screen width, which forces the label to wrap.
    const QString longText = QString::fromUtf8("很长的消息文本，").repeated(200);
    TMessageForm form(FOwner, longText, mtWarning, {mbOK}, 0);
    const int half = FOwner->screen()->geometry().width() / 2;
    QVERIFY(form.MsgLabel->width() <= half);
    // A label more than five lines tall proves the text was wrapped rather than clipped to one
    // line.
    QVERIFY(form.MsgLabel->height() > 5 * QFontMetrics(form.font()).height());
    // The 200 px allows for margins and spacing around the icon and label.
    QVERIFY(form.width() <= half + form.IconLabel->width() + 200);

    TMessageForm tabs(FOwner, "a\tb\nsecond line", mtCustom, {mbOK}, 0);
    // A tab in the text must not stop the newline from starting a second line.
    QVERIFY(tabs.MsgLabel->height() >= 2 * QFontMetrics(tabs.font()).height());
}

void TestMessageForm::markupShownAsText()
{
    TMessageForm form(FOwner, "<b>file</b>.txt", mtError, {mbOK}, 0);
    // Plain-text format makes tag-like text show literally instead of being rendered as markup.
    QCOMPARE(form.MsgLabel->textFormat(), Qt::PlainText);
    QCOMPARE(form.MsgLabel->text(), QString("<b>file</b>.txt"));
}

void TestMessageForm::centredOnOwner()
{
    TMessageForm form(FOwner, "text", mtInformation, {mbOK}, 0);
    const QPoint ownerCentre = FOwner->frameGeometry().center();
    const QPoint formCentre = QRect(form.pos(), form.size()).center();
    // A 2 px Manhattan tolerance absorbs integer rounding when halving sizes.
    QVERIFY((ownerCentre - formCentre).manhattanLength() <= 2);

    TMessageForm noOwner(nullptr, "text", mtInformation, {mbOK}, 0);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Without an owner, the box is centred on the primary screen's available area.
    QVERIFY((screenCentre - QRect(noOwner.pos(), noOwner.size()).center()).manhattanLength() <= 2);
}

QTEST_MAIN(TestMessageForm)
#include "tst_MessageForm.moc"
