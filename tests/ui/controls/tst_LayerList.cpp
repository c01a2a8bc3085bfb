/*
 * Tests of TLayerList, which stacks TLayer children and shows only the active one at the list's
 * full size. The tests cover activation order on creation, index -1, moving a layer in the order,
 * deleting the active layer, errors for out-of-range indexes, activation by show, focus of the
 * first child, and moving a layer to another list. Layers are created through the list and
 * parented to it, so each test's list deletes them when it goes out of scope.
 */
#include "controls/Layer.h"
#include "controls/LayerList.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class TestLayerList : public QObject {
    Q_OBJECT
private slots:
    void newLayersStackAndActivate();
    void layerIndexMinusOneHidesAll();
    void movingActiveLayerKeepsIt();
    void freeingActiveLayerActivatesFirst();
    void invalidIndexes();
    void showingALayerActivatesIt();
    void activationFocusesFirstChild();
    void reattachToAnotherList();
};

void TestLayerList::newLayersStackAndActivate()
{
    TLayerList list;
    list.resize(200, 100);
    list.show();
    QSignalSpy changed(&list, &TLayerList::LayerChanged);
    // Plain pointers: the list owns the layers.
    TLayer *layers[3];
    for (auto &layer : layers)
        layer = list.NewLayer();
    QCOMPARE(list.LayerCount(), 3);
    QCOMPARE(list.LayerIndex(), 2);
    // Each NewLayer activates the new layer, so three creations emit LayerChanged three times and
    // leave index 2 active.
    QCOMPARE(changed.count(), 3);
    QVERIFY(layers[2]->isVisible());
    // isVisibleTo checks the hidden state relative to the list, so it holds whether or not the
    // list itself is shown.
    QVERIFY(!layers[0]->isVisibleTo(&list));
    QVERIFY(!layers[1]->isVisibleTo(&list));
    // The active layer fills the list's rect and follows a resize.
    QCOMPARE(layers[2]->geometry(), list.rect());
    list.resize(300, 150);
    QCOMPARE(layers[2]->geometry(), list.rect());
    QVERIFY(list.FirstLayer());
    QCOMPARE(list.ActiveLayer(), layers[0]);
    // NextLayer returns true while it can step forward; at the last layer it returns false and the
    // index stays 2.
    QVERIFY(list.NextLayer());
    QVERIFY(list.NextLayer());
    QVERIFY(!list.NextLayer());
    QCOMPARE(list.LayerIndex(), 2);
}

void TestLayerList::layerIndexMinusOneHidesAll()
{
    TLayerList list;
    TLayer *layer = list.NewLayer();
    QSignalSpy changed(&list, &TLayerList::LayerChanged);
    // -1 is accepted rather than raised: every layer is hidden, nothing is active, and no
    // LayerChanged is emitted.
    list.SetLayerIndex(-1);
    QCOMPARE(list.LayerIndex(), -1);
    QCOMPARE(list.ActiveLayer(), nullptr);
    QVERIFY(!layer->isVisibleTo(&list));
    QCOMPARE(changed.count(), 0);
}

void TestLayerList::movingActiveLayerKeepsIt()
{
    TLayerList list;
    TLayer *a = list.NewLayer();
    TLayer *b = list.NewLayer();
    TLayer *c = list.NewLayer();
    // Moving c to index 0 turns the order a, b, c into c, a, b; c stays active and the others
    // shift up by one.
    c->SetLayerIndex(0);
    QCOMPARE(list.ActiveLayer(), c);
    QCOMPARE(list.LayerIndex(), 0);
    QCOMPARE(list.GetLayer(1), a);
    QCOMPARE(list.GetLayer(2), b);
    QCOMPARE(b->LayerIndex(), 2);
}

void TestLayerList::freeingActiveLayerActivatesFirst()
{
    TLayerList list;
    TLayer *a = list.NewLayer();
    TLayer *b = list.NewLayer();
    list.NewLayer();
    list.SetLayerIndex(1);
    // Deleting the active layer removes it from the list and activates the first layer, a, not the
    // layer that slides into index 1.
    delete b;
    QCOMPARE(list.LayerCount(), 2);
    QCOMPARE(list.ActiveLayer(), a);
    QVERIFY(a->isVisibleTo(&list));
}

void TestLayerList::invalidIndexes()
{
    TLayerList list;
    for (int i = 0; i < 3; ++i)
        list.NewLayer();
    try {
        list.GetLayer(0)->SetLayerIndex(5);
        QFAIL("no error raised");
    } catch (const ELayerListError &e) {
        // The allowed range in the message is 0 to count - 1, here 2 for three layers.
        QCOMPARE(e.Message(), QStringLiteral("5 is an invalid LayerIndex value. LayerIndex must be between 0 and 2"));
    }
    // GetLayer raises for indexes past either end.
    QVERIFY_THROWS_EXCEPTION(ELayerListError, list.GetLayer(3));
    QVERIFY_THROWS_EXCEPTION(ELayerListError, list.GetLayer(-1));
    TLayer loose;
    // A layer outside any list ignores SetLayerIndex and keeps reporting -1.
    loose.SetLayerIndex(4);  // without a list: nothing
    QCOMPARE(loose.LayerIndex(), -1);
}

void TestLayerList::showingALayerActivatesIt()
{
    TLayerList list;
    TLayer *a = list.NewLayer();
    TLayer *b = list.NewLayer();
    // Showing an inactive layer makes it active and hides the one active before.
    a->show();
    QCOMPARE(list.ActiveLayer(), a);
    QVERIFY(!b->isVisibleTo(&list));
}

void TestLayerList::activationFocusesFirstChild()
{
    TLayerList list;
    TLayer *a = list.NewLayer();
    auto *editA = new QLineEdit(a);
    TLayer *b = list.NewLayer();
    auto *editB = new QLineEdit(b);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Focus only moves within an active window; QTRY_VERIFY polls, since focus changes arrive
    // through events.
    list.activateWindow();
    list.SetLayerIndex(0);
    QTRY_VERIFY(editA->hasFocus());
    list.SetLayerIndex(1);
    QTRY_VERIFY(editB->hasFocus());
}

void TestLayerList::reattachToAnotherList()
{
    TLayerList first;
    TLayerList second;
    TLayer *a = first.NewLayer();
    TLayer *b = first.NewLayer();
    // Reattaching removes the layer from the first list, reparents it to the second and activates
    // it there, while the first list activates the layer that remains.
    a->SetLayerList(&second);
    QCOMPARE(first.LayerCount(), 1);
    QCOMPARE(second.LayerCount(), 1);
    QCOMPARE(second.ActiveLayer(), a);
    QCOMPARE(first.ActiveLayer(), b);
    QCOMPARE(a->parentWidget(), &second);
}

QTEST_MAIN(TestLayerList)
#include "tst_LayerList.moc"
