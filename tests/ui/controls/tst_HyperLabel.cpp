/*
 * Tests of THyperLabel that render the label into an image on white and count its coloured pixels,
 * so look, hover line and disabled embossing are checked by what is actually painted. Hover is
 * simulated by sending enter and leave events directly, which changes state at once without a real
 * pointer. The helpers in the anonymous namespace are shared by all five tests, and each test
 * builds its own label.
 */
#include "controls/HyperLabel.h"

#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Pure, far-apart colours, so CountNear's tolerance of 60 per channel never mistakes one for the
// other or for the white fill.
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);

// The label as it paints itself, on white.
QImage Paint(THyperLabel &label)
{
    // An opaque format that is filled before rendering, so every pixel holds a definite colour for
    // exact comparisons.
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Only DrawChildren is passed, not DrawWindowBackground, so the widget background is not
    // painted and anything not white in the image comes from the label's own painting.
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels that are clearly of this colour (text is antialiased).
int CountNear(const QImage &image, const QColor &colour, int rows = -1)
{
    int n = 0;
    // A negative rows value scans the whole image; a positive one scans only the top rows, e.g.
    // rows = height - 1 leaves out the bottom row where the hover line sits.
    for (int y = 0; y < (rows < 0 ? image.height() : rows); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Every channel must lie within 59 of the target: (40, 40, 220) counts as blue, while
            // white (255, 255, 255) fails on red and green.
            if (qAbs(c.red() - colour.red()) < 60 && qAbs(c.green() - colour.green()) < 60
                && qAbs(c.blue() - colour.blue()) < 60)
                ++n;
        }
    return n;
}

// Exact match across the whole row, so the tests expect the hover line to be one solid colour over
// the label's full width.
bool RowIs(const QImage &image, int y, const QColor &colour)
{
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) != colour)
            return false;
    return true;
}

void Hover(THyperLabel &label, bool in)
{
    if (in) {
        // Local, scene and global positions are all (1, 1), inside the label; sendEvent delivers
        // synchronously, so the hover state is set before the call returns.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&label, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&label, &leave);
    }
}

} // namespace

class TestHyperLabel : public QObject {
    Q_OBJECT
private slots:
    void normalAndHoverLook();
    void sizesToItsText();
    void rightAlignedKeepsRightEdge();
    void disabledIsEmbossedWithoutLine();
    void clicksAndDoubleClicks();
};

void TestHyperLabel::normalAndHoverLook()
{
    THyperLabel label;
    label.SetCaption(QStringLiteral("jotterly.org 网站"));
    label.NormalStyle().SetColor(Blue);
    label.HoverStyle().SetColor(Red);
    // The caption's text height, measured with the label's own font metrics.
    const int textHeight =
        label.fontMetrics().boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft, label.Caption()).height();
    // One row more than the text: the row that holds the line drawn on hover, which the default
    // hover style reserves.
    QCOMPARE(label.height(), textHeight + 1);
    QVERIFY(label.cursor().shape() == Qt::PointingHandCursor);

    // Normally: blue text, no line under it.
    QImage image = Paint(label);
    QVERIFY(CountNear(image, Blue) > 10);
    QCOMPARE(CountNear(image, Red), 0);
    // Not hovered, the reserved bottom row stays empty.
    QVERIFY(RowIs(image, label.height() - 1, Qt::white));

    // Hovered: red text with a red line across the whole label below it.
    QSignalSpy entered(&label, &THyperLabel::MouseEnter);
    Hover(label, true);
    QCOMPARE(entered.count(), 1);
    QVERIFY(label.IsHovering());
    image = Paint(label);
    // Only rows above the line are scanned, so the red pixels must come from the text and not from
    // the line.
    QVERIFY(CountNear(image, Red, label.height() - 1) > 10);
    QCOMPARE(CountNear(image, Blue), 0);
    // Row textHeight is the bottom row (height is textHeight + 1).
    QVERIFY(RowIs(image, textHeight, Red));
    // The font never underlines: the line is drawn on its own.
    QVERIFY(!label.font().underline());

    QSignalSpy left(&label, &THyperLabel::MouseLeave);
    Hover(label, false);
    QCOMPARE(left.count(), 1);
    QVERIFY(!label.IsHovering());
    image = Paint(label);
    QCOMPARE(CountNear(image, Red), 0);
    QVERIFY(RowIs(image, label.height() - 1, Qt::white));
}

void TestHyperLabel::sizesToItsText()
{
    THyperLabel label;
    const QFontMetrics fm = label.fontMetrics();
    // Empty: one line high, as wide as a blank.
    QCOMPARE(label.height(), fm.height() + 1);
    // An empty caption is still given the width of one blank, so the label never shrinks to zero
    // width.
    QCOMPARE(label.width(), fm.horizontalAdvance(QLatin1Char(' ')));

    // Width must equal the full string's advance, "&" included, so no mnemonic processing takes
    // place.
    label.SetCaption(QStringLiteral("a & b"));  // "&" is text, not a mnemonic
    QCOMPARE(label.width(), fm.horizontalAdvance(QStringLiteral("a & b")));
    // Without an underline on hover there is no extra line.
    label.HoverStyle().SetStyle(fsBold);
    // SetStyle replaces the style, so bold alone drops the underline and with it the extra row.
    QCOMPARE(label.height(), fm.height());
    label.HoverStyle().SetStyle(fsUnderline);
    QCOMPARE(label.height(), fm.height() + 1);

    // Auto-size off: the size stays where it was put.
    label.SetAutoSize(false);
    label.resize(200, 40);
    label.SetCaption(QStringLiteral("x"));
    // With auto-size off, a new caption leaves the size set by resize untouched.
    QCOMPARE(label.size(), QSize(200, 40));
}

void TestHyperLabel::rightAlignedKeepsRightEdge()
{
    QWidget parent;
    THyperLabel label(&parent);
    label.SetAlignment(Qt::AlignRight);
    label.SetCaption(QStringLiteral("abc"));
    label.move(100, 10);
    // right() is x + width - 1; right alignment makes a wider caption grow to the left.
    const int right = label.geometry().right();
    label.SetCaption(QStringLiteral("a much longer caption"));
    QCOMPARE(label.geometry().right(), right);
    QVERIFY(label.x() < 100);
}

void TestHyperLabel::disabledIsEmbossedWithoutLine()
{
    THyperLabel label;
    label.SetCaption(QStringLiteral("disabled 链接"));
    label.NormalStyle().SetColor(Blue);
    label.HoverStyle().SetColor(Red);
    // Light and Dark get distinct colours so the embossed drawing can be told apart: the text
    // shows in Dark grey, with at least some pixels in Light green.
    QPalette pal = label.palette();
    pal.setColor(QPalette::Light, QColor(0, 200, 0));
    pal.setColor(QPalette::Dark, QColor(120, 120, 120));
    label.setPalette(pal);
    label.setEnabled(false);
    // Hovering while disabled must switch to neither the hover colour nor the hover line.
    Hover(label, true);
    const QImage image = Paint(label);
    QCOMPARE(CountNear(image, Red), 0);
    QCOMPARE(CountNear(image, Blue), 0);
    QVERIFY(CountNear(image, QColor(120, 120, 120)) > 10);
    QVERIFY(CountNear(image, QColor(0, 200, 0)) > 0);
    QVERIFY(!RowIs(image, label.height() - 1, Red));
}

void TestHyperLabel::clicksAndDoubleClicks()
{
    THyperLabel label;
    label.SetCaption(QStringLiteral("click"));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicks(&label, &THyperLabel::Click);
    QSignalSpy doubles(&label, &THyperLabel::DblClick);
    const QPoint inside(2, 2);
    // What a double-click is: a click, then a double-click press and its
    // release.
    const auto doubleClick = [&] {
        QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseDClick(&label, Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, inside);
    };
    doubleClick();
    // The first click gives one Click; the double-click press gives one DblClick and its release
    // gives no further Click.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(doubles.count(), 1);

    // Without double-clicks the second press is one more click.
    label.SetAllowDblClick(false);
    clicks.clear();
    doubles.clear();
    doubleClick();
    QCOMPARE(doubles.count(), 0);
    // With double-clicks off, the double-click press and its release count as a second Click.
    QCOMPARE(clicks.count(), 2);

    // A press released outside is no click.
    clicks.clear();
    QTest::mousePress(&label, Qt::LeftButton, Qt::NoModifier, inside);
    // Released 20 pixels beyond the right edge, outside the label.
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(label.width() + 20, 2));
    QCOMPARE(clicks.count(), 0);
}

// QTEST_MAIN creates the application object and runs the private slots in declaration order.
QTEST_MAIN(TestHyperLabel)
#include "tst_HyperLabel.moc"
