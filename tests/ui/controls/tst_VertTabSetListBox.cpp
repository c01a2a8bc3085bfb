/*
 * Qt Test cases for TVertTabSetListBox that check painting, selection across item replacement, and
 * row height. One painting case checks that an empty list fills with the SetColor colour; the
 * other checks that a custom-drawn selected row shows no focus frame. The selection case checks
 * what replacing the item list does to the selected index, and the height case checks that
 * SetItemHeight relays out rows already shown. Each case builds its own list, and the cases that
 * read pixels or row rectangles show it and wait for exposure first.
 */
#include "controls/VertTabSetListBox.h"

#include <QPainter>
#include <QtTest>


class TestVertTabSetListBox : public QObject {
    Q_OBJECT
private slots:
    void emptyListIsOneColour();
    void focusedRowHasNoFocusFrame();
    void itemsAndSelection();
    void rowHeight();
};

void TestVertTabSetListBox::emptyListIsOneColour()
{
    TVertTabSetListBox list;
    // Without a frame the grabbed image holds only the viewport, so every sampled pixel must be
    // the colour given to SetColor.
    list.setFrameShape(QFrame::NoFrame);
    list.SetColor(QColor(0x12, 0x34, 0x56));
    list.resize(120, 80);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Focus is given before grabbing so that a focus indicator, if one were painted on an empty
    // list, would show up in the samples.
    list.setFocus();
    const QImage image = list.grab().toImage();
    // Sampling every third pixel in both directions covers the whole 120 by 80 area with far fewer
    // compares.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            QCOMPARE(image.pixelColor(x, y), QColor(0x12, 0x34, 0x56));
}

void TestVertTabSetListBox::focusedRowHasNoFocusFrame()
{
    TVertTabSetListBox list;
    list.setFrameShape(QFrame::NoFrame);
    list.SetItems({QStringLiteral("一"), QStringLiteral("二")});
    list.resize(120, 80);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    // Row 1 is selected before the draw handler is set, so the grab paints it as selected and
    // focused.
    list.SetItemIndex(1);
    // Plain rows without text: a focus frame would be the only thing drawn.
    list.SetOnDrawItem([](TVertTabSetListBox *, QPainter &painter, int, const QRect &rect, bool selected) {
        painter.fillRect(rect, selected ? Qt::red : Qt::green);
    });
    const QImage image = list.grab().toImage();
    // With NoFrame the row rectangle's viewport coordinates match the image's, and every pixel
    // across the full width of row 1 must be the red selected fill.
    const QRect row = list.visualItemRect(list.item(1));
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::red));
}

void TestVertTabSetListBox::itemsAndSelection()
{
    TVertTabSetListBox list;
    list.SetItems({"a", "b", "c"});
    list.SetItemIndex(2);
    // A list of the same length keeps index 2, and the new texts come back verbatim, leading
    // asterisk included.
    list.SetItems({"a", "*b", "c"});
    QCOMPARE(list.Items(), QStringList({"a", "*b", "c"}));
    QCOMPARE(list.ItemIndex(), 2);
    list.SetItemIndex(-1);
    QCOMPARE(list.ItemIndex(), -1);
    QVERIFY(list.selectedItems().isEmpty());
    // Once the selection is cleared with -1, a shorter list leaves the index at -1.
    list.SetItems({"a"});
    QCOMPARE(list.ItemIndex(), -1);
}

void TestVertTabSetListBox::rowHeight()
{
    TVertTabSetListBox list;
    list.SetItems({"a", "b"});
    list.resize(100, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The height is set after the rows are laid out, so they must be laid out again: row 1 then
    // starts at 31, directly below row 0.
    list.SetItemHeight(31);
    QCOMPARE(list.visualItemRect(list.item(1)).top(), 31);
    QCOMPARE(list.visualItemRect(list.item(0)).height(), 31);
}

QTEST_MAIN(TestVertTabSetListBox)
#include "tst_VertTabSetListBox.moc"
