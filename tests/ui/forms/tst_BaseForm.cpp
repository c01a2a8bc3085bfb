/*
 * Tests TBaseForm: its default window font, when AdjustLayout runs, how a shown window is moved or
 * shrunk into the primary screen's work area, and the FitTextWithEllipsis helper. TCountingForm
 * overrides AdjustLayout only to count calls, so visibility and palette changes can be checked by
 * the count. The fitting cases derive a target width from the form font's metrics. The result is
 * then checked against that width, the suffix and the original text's prefix, plus a separate
 * check that surrogate pairs stay whole.
 */
#include "forms/BaseForm.h"

#include <QtTest>
#include <QScreen>

class TestBaseForm : public QObject {
    Q_OBJECT
private slots:
    void windowFont();
    void adjustLayoutOnShowAndLookChange();
    void fitIntoWorkArea_data();
    void fitIntoWorkArea();
    void fitTextWithEllipsis_data();
    void fitTextWithEllipsis();
};

namespace {

class TCountingForm : public TBaseForm {
public:
    // Incremented by each AdjustLayout call.
    int Adjusted = 0;
    void AdjustLayout() override { ++Adjusted; }
};

} // namespace

void TestBaseForm::windowFont()
{
    TBaseForm form;
    QCOMPARE(form.font().family(), QString::fromUtf8("微软雅黑"));
    // The default form font is 9 points.
    QCOMPARE(form.font().pointSize(), 9);
}

void TestBaseForm::adjustLayoutOnShowAndLookChange()
{
    TCountingForm form;
    form.resize(200, 100);
    // Construction and resize alone do not lay out.
    QCOMPARE(form.Adjusted, 0);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int afterShow = form.Adjusted;
    QVERIFY(afterShow >= 1);
    // A palette change on a visible form triggers at least one more layout pass.
    form.setPalette(QPalette(Qt::darkBlue));
    QVERIFY(form.Adjusted > afterShow);
    form.hide();
    const int hidden = form.Adjusted;
    form.setPalette(QPalette(Qt::darkGreen));
    QCOMPARE(form.Adjusted, hidden);  // nothing to lay out while hidden
}

void TestBaseForm::fitIntoWorkArea_data()
{
    QTest::addColumn<QString>("placement");
    QTest::newRow("larger than the work area") << "large";
    QTest::newRow("hanging off the right") << "right";
    QTest::newRow("inside stays") << "inside";
}

void TestBaseForm::fitIntoWorkArea()
{
    QFETCH(QString, placement);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    TBaseForm form;
    // Default bounds: 200 by 100, 20 pixels right and 30 down from the work area's corner, wholly
    // inside it.
    QRect bounds(work.left() + 20, work.top() + 30, 200, 100);
    // large is three times as wide and twice as tall as the work area; right puts the left edge 50
    // pixels before the work area's right edge, so most of the window hangs off.
    if (placement == "large")
        bounds = QRect(work.left() + 50, work.top() + 40, work.width() * 3, work.height() * 2);
    else if (placement == "right")
        bounds.moveLeft(work.right() - 50);
    form.setGeometry(bounds);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect frame = form.frameGeometry();
    if (placement == "large") {
        // An oversized window is cut down so that its frame, decorations included, equals the work
        // area exactly.
        QCOMPARE(frame, work);
    } else if (placement == "right") {
        // A window hanging off the right keeps its size and top, and is shifted left until its
        // frame's right edge meets the work area's.
        QCOMPARE(form.size(), bounds.size());
        QCOMPARE(frame.right(), work.right());
        QCOMPARE(form.geometry().top(), bounds.top());
    } else {
        QCOMPARE(form.geometry(), bounds);
    }
}

void TestBaseForm::fitTextWithEllipsis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chars");   // width in 'M' widths; 0: the text's own width; -1: zero width
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits: no suffix") << "MMM" << 0 << false;
    QTest::newRow("too long: cut with suffix") << "MMMMMMMMMMMMMMMMMMMM" << 8 << true;
    QTest::newRow("chinese cut") << QString::fromUtf8("很长很长很长很长很长的标题") << 5 << true;
    QTest::newRow("zero width: empty") << "MMMM" << -1 << true;
    QTest::newRow("empty stays empty") << "" << 1 << false;
}

void TestBaseForm::fitTextWithEllipsis()
{
    QFETCH(QString, text);
    QFETCH(int, chars);
    QFETCH(bool, cut);
    const QFontMetrics fm(TBaseForm::FormFont());
    // For example, chars 8 gives eight 'M' advances; chars 0 gives exactly the text's own width,
    // so it must fit uncut; -1 gives width 0.
    const int width = chars < 0 ? 0 : (chars == 0 ? fm.horizontalAdvance(text) : chars * fm.horizontalAdvance('M'));
    const QString shown = FitTextWithEllipsis(text, fm, width, "...");
    // The result, suffix included, never exceeds the width.
    QVERIFY(fm.horizontalAdvance(shown) <= width);
    if (!cut) {
        QCOMPARE(shown, text);
    } else if (chars < 0) {
        // At zero width not even the suffix fits, so the result is empty rather than a bare
        // suffix.
        QCOMPARE(shown, QString());
    } else {
        QVERIFY(shown.endsWith("..."));
        // With the three suffix characters chopped off, what remains must be a prefix of the
        // input, and at least one character of it must remain.
        QVERIFY(text.startsWith(shown.chopped(3)));
        QVERIFY(shown.size() > 3);
    }
    // A character outside the basic plane is never split.
    const QString emoji = QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀");
    const QString fitted = FitTextWithEllipsis(emoji, fm, fm.horizontalAdvance(emoji) / 2, "");
    // Each emoji is two UTF-16 units, so an even length shows that no surrogate pair was split;
    // the empty suffix keeps the count to the kept text alone.
    QVERIFY(fitted.size() % 2 == 0);
}

QTEST_MAIN(TestBaseForm)
#include "tst_BaseForm.moc"
