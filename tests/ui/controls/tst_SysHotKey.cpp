/*
 * Tests the system hot-key component against a fake back end that records held registrations by
 * id, counts calls, can mark combinations as taken and can simulate presses. TSetup gives each
 * test an owner, a component owning the fake, and an Add helper. Items register when enabled with
 * a usable key and accepted by the back end. No key, an out-of-range key, a taken combination or a
 * missing back end each leave them unregistered. Other slots cover construction rules, bulk
 * enabling, deletion, assignment, display names and shortcut conversions.
 */
#include "common/FakeDesktop.h"
#include "controls/SysHotKey.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Members are built in order, so Owner and Fake exist before Keys takes them. The raw Fake pointer
// stays usable for inspection after the unique_ptr hands the fake to the component.
struct TSetup {
    QObject Owner;
    TFakeHotKeys *Fake = new TFakeHotKeys;
    TSysHotKey *Keys = new TSysHotKey(&Owner, std::unique_ptr<TGlobalHotKeys>(Fake));

    // Sets the modifiers before the key, so the first registration already uses the final
    // combination.
    THotKeyItem *Add(TVirtualKey key, THotKeyModifiers mods)
    {
        THotKeyItem *item = Keys->HotKeys().Add();
        item->SetModifiers(mods);
        item->SetVirtualKey(key);
        return item;
    }
};

} // namespace

class TestSysHotKey : public QObject {
    Q_OBJECT
private slots:
    void constructionErrors();
    void registersWhenEnabledWithAKey();
    void noneIsNeverRegistered();
    void modifierChangeReregistersUnderSameId();
    void refusedCombination();
    void disableAllAndEnableAgain();
    void noneDisablesAndStaysDisabled();
    void outOfRangeKeyRegistersNothing();
    void withoutDesktopSupportNothingRegisters();
    void pressFiresItemAndComponent();
    void deletingUnregisters();
    void assignCopiesItems();
    void displayName_data();
    void displayName();
    void conversions_data();
    void conversions();
};

// A component needs an owner and each owner may hold only one, with each breach throwing
// ESysHotKeyError. The refused second component is not left as a child, and a null back end is
// accepted.
void TestSysHotKey::constructionErrors()
{
    try {
        TSysHotKey keys(nullptr, nullptr);
        QFAIL("no error without an owner");
    } catch (const ESysHotKeyError &e) {
        QCOMPARE(e.Message(), QStringLiteral("The owner of TSysHotKey cannot be nil"));
    }
    QObject owner;
    new TSysHotKey(&owner, nullptr);
    try {
        new TSysHotKey(&owner, nullptr);
        QFAIL("no error for a second component");
    } catch (const ESysHotKeyError &e) {
        QCOMPARE(e.Message(), QStringLiteral("No more than one TSysHotKey component on a form"));
    }
    QCOMPARE(owner.findChildren<TSysHotKey *>().size(), 1);
    // Another owner may have its own.
    QObject other;
    new TSysHotKey(&other, nullptr);
}

// Adding an item with a key registers it at once; the fake's Held map is keyed by id, here 0 and 1
// for the first and second item.
void TestSysHotKey::registersWhenEnabledWithAKey()
{
    TSetup s;
    THotKeyItem *item = s.Add(vkZ, moAlt);
    QVERIFY(item->Enabled());
    QVERIFY(item->Registered());
    QCOMPARE(s.Fake->Held.value(0), (TFakeHotKeys::TKey{vkZ, moAlt}));
    THotKeyItem *second = s.Add(vkF12, moControl | moWin);
    QVERIFY(second->Registered());
    QCOMPARE(s.Fake->Held.value(1), (TFakeHotKeys::TKey{vkF12, THotKeyModifiers(moControl | moWin)}));
}

// With modifiers but no key, no toggling of Enabled, Loaded or SetAllEnabled reaches the back end,
// and Calls stays 0.
void TestSysHotKey::noneIsNeverRegistered()
{
    TSetup s;
    THotKeyItem *item = s.Keys->HotKeys().Add();
    item->SetModifiers(moAlt);
    item->SetEnabled(false);
    item->SetEnabled(true);
    s.Keys->Loaded();
    s.Keys->SetAllEnabled();
    QVERIFY(!item->Registered());
    QCOMPARE(s.Fake->Calls, 0);
}

// Changing the modifiers or key re-registers under the same id 1 without adding an entry, and
// repeating an unchanged value makes no call.
void TestSysHotKey::modifierChangeReregistersUnderSameId()
{
    TSetup s;
    s.Add(vkA, moAlt);
    THotKeyItem *item = s.Add(vkZ, moAlt);
    item->SetModifiers(moControl | moShift);
    QVERIFY(item->Registered());
    QCOMPARE(s.Fake->Held.size(), 2);
    QCOMPARE(s.Fake->Held.value(1), (TFakeHotKeys::TKey{vkZ, THotKeyModifiers(moControl | moShift)}));
    item->SetVirtualKey(vkQ);
    QCOMPARE(s.Fake->Held.value(1), (TFakeHotKeys::TKey{vkQ, THotKeyModifiers(moControl | moShift)}));
    // The same value again changes nothing.
    const int calls = s.Fake->Calls;
    item->SetVirtualKey(vkQ);
    item->SetModifiers(moControl | moShift);
    QCOMPARE(s.Fake->Calls, calls);
}

// A taken combination leaves the item enabled but unregistered with nothing held. Switching to a
// free one and back again also releases the free one.
void TestSysHotKey::refusedCombination()
{
    TSetup s;
    s.Fake->Taken << TFakeHotKeys::TKey{vkZ, moAlt};
    THotKeyItem *item = s.Add(vkZ, moAlt);
    QVERIFY(item->Enabled());
    QVERIFY(!item->Registered());
    QVERIFY(s.Fake->Held.isEmpty());
    // A free combination registers; changing back to the taken one leaves
    // the item unregistered and its old combination free.
    item->SetModifiers(moControl | moAlt);
    QVERIFY(item->Registered());
    item->SetModifiers(moAlt);
    QVERIFY(!item->Registered());
    QVERIFY(s.Fake->Held.isEmpty());
}

// SetAllDisabled clears Enabled on every item, including one with no key, and releases everything.
// SetAllEnabled turns them all on again but registers only the keyed items, under ids 0 and 1.
void TestSysHotKey::disableAllAndEnableAgain()
{
    TSetup s;
    THotKeyItem *a = s.Add(vkZ, moAlt);
    THotKeyItem *b = s.Add(vkF5, moControl);
    THotKeyItem *none = s.Keys->HotKeys().Add();
    s.Keys->SetAllDisabled();
    QVERIFY(!a->Registered() && !b->Registered());
    QVERIFY(!a->Enabled() && !b->Enabled() && !none->Enabled());
    QVERIFY(s.Fake->Held.isEmpty());
    s.Keys->SetAllEnabled();
    QVERIFY(a->Registered() && b->Registered());
    QVERIFY(none->Enabled() && !none->Registered());
    QCOMPARE(s.Fake->Held.keys(), (QList<int>{0, 1}));
}

// Setting vkNone also disables and releases the item, and a later real key does not re-enable it,
// so SetEnabled(true) is needed.
void TestSysHotKey::noneDisablesAndStaysDisabled()
{
    TSetup s;
    THotKeyItem *item = s.Add(vkZ, moAlt);
    item->SetVirtualKey(vkNone);
    QVERIFY(!item->Enabled());
    QVERIFY(!item->Registered());
    QVERIFY(s.Fake->Held.isEmpty());
    item->SetVirtualKey(vkX);
    QVERIFY(!item->Enabled());
    QVERIFY(!item->Registered());
    item->SetEnabled(true);
    QVERIFY(item->Registered());
}

void TestSysHotKey::outOfRangeKeyRegistersNothing()
{
    TSetup s;
    THotKeyItem *item = s.Add(TVirtualKey(200), moAlt);
    QVERIFY(!item->Registered());
    QCOMPARE(s.Fake->Calls, 0);
}

// Without a back end Supported() is false, and items take keys and stay enabled but never
// register.
void TestSysHotKey::withoutDesktopSupportNothingRegisters()
{
    QObject owner;
    TSysHotKey keys(&owner, nullptr);
    QVERIFY(!keys.Supported());
    THotKeyItem *item = keys.HotKeys().Add();
    item->SetVirtualKey(vkZ);
    QVERIFY(item->Enabled());
    QVERIFY(!item->Registered());
}

// Pressing id 1 fires HotKey on the item registered under it, passing the component, and
// HotKeyEvent with the id. Id 5 matches no item yet still reaches the component.
void TestSysHotKey::pressFiresItemAndComponent()
{
    TSetup s;
    THotKeyItem *a = s.Add(vkA, moAlt);
    THotKeyItem *b = s.Add(vkB, moAlt);
    QSignalSpy itemA(a, &THotKeyItem::HotKey);
    QSignalSpy itemB(b, &THotKeyItem::HotKey);
    QSignalSpy component(s.Keys, &TSysHotKey::HotKeyEvent);
    s.Fake->Press(1);
    QCOMPARE(itemA.count(), 0);
    QCOMPARE(itemB.count(), 1);
    QCOMPARE(itemB.at(0).at(0).value<TSysHotKey *>(), s.Keys);
    QCOMPARE(component.count(), 1);
    QCOMPARE(component.at(0).at(0).toInt(), 1);
    // An id that no item has any more still reaches the component.
    s.Fake->Press(5);
    QCOMPARE(component.count(), 2);
}

// Deleting item 0 releases id 0, while the remaining item keeps id 1 at index 0. At destruction
// the fake reports 0 keys still held into heldAtEnd.
void TestSysHotKey::deletingUnregisters()
{
    TSetup s;
    s.Add(vkA, moAlt);
    s.Add(vkB, moAlt);
    s.Keys->HotKeys().Delete(0);
    QCOMPARE(s.Fake->Held.keys(), QList<int>{1});
    QCOMPARE(s.Keys->HotKeys().Count(), 1);
    // Still known by the id it was registered under.
    s.Keys->HotKeys()[0]->SetEnabled(false);
    QVERIFY(s.Fake->Held.isEmpty());
    s.Add(vkC, moAlt);
    QCOMPARE(s.Fake->Held.keys(), QList<int>{1});
    // The component gives every key back before it lets go of the desktop.
    int heldAtEnd = -1;
    s.Fake->HeldAtEnd = &heldAtEnd;
    delete s.Keys;
    QCOMPARE(heldAtEnd, 0);
}

// SetHotKeys replaces b's items with copies of a's keys, modifiers and enabled state. Only the
// enabled copy registers on b's fake, under id 0.
void TestSysHotKey::assignCopiesItems()
{
    TSetup a;
    a.Add(vkZ, moAlt);
    THotKeyItem *off = a.Add(vkF2, moShift);
    off->SetEnabled(false);
    TSetup b;
    b.Add(vkQ, moWin);
    b.Keys->SetHotKeys(a.Keys->HotKeys());
    QCOMPARE(b.Keys->HotKeys().Count(), 2);
    QCOMPARE(b.Keys->HotKeys()[0]->VirtualKey(), vkZ);
    QVERIFY(b.Keys->HotKeys()[0]->Registered());
    QCOMPARE(b.Keys->HotKeys()[1]->VirtualKey(), vkF2);
    QCOMPARE(b.Keys->HotKeys()[1]->Modifiers(), THotKeyModifiers(moShift));
    QVERIFY(!b.Keys->HotKeys()[1]->Enabled());
    QCOMPARE(b.Fake->Held.keys(), QList<int>{0});
}

// Names list set modifiers in the order Shift, Control, Alt, Win, joined without separators, then
// "_" and the key name. With no modifier only the key name appears.
void TestSysHotKey::displayName_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<TVirtualKey>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("no modifier") << 0 << vkF4 << "F4";
    QTest::newRow("alt") << int(moAlt) << vkZ << "Alt_Z";
    QTest::newRow("all, in order") << int(moWin | moAlt | moControl | moShift) << vkNumpad1 << "ShiftControlAltWin_Numpad1";
    QTest::newRow("no key") << int(moControl) << vkNone << "Control_None";
}

void TestSysHotKey::displayName()
{
    QFETCH(int, modifiers);
    QFETCH(TVirtualKey, key);
    QFETCH(QString, name);
    QObject owner;
    TSysHotKey keys(&owner, nullptr);
    THotKeyItem *item = keys.HotKeys().Add();
    item->SetModifiers(THotKeyModifiers(modifiers));
    item->SetVirtualKey(key);
    QCOMPARE(item->GetDisplayName(), name);
}

// A shortcut carrying Ctrl or Alt, or a code with no matching key, converts to vkNone.
void TestSysHotKey::conversions_data()
{
    QTest::addColumn<int>("shortCut");
    QTest::addColumn<TVirtualKey>("key");
    QTest::newRow("F4") << 0x73 << vkF4;
    QTest::newRow("Ctrl+F4 never matches") << (scCtrl | 0x73) << vkNone;
    QTest::newRow("Alt+Z never matches") << (scAlt | 0x5A) << vkNone;
    QTest::newRow("apps") << 0x5D << vkApps;
    QTest::newRow("no key has 0x2A") << 0x2A << vkNone;
}

void TestSysHotKey::conversions()
{
    QFETCH(int, shortCut);
    QFETCH(TVirtualKey, key);
    QCOMPARE(TSysHotKey::ShortCutToVirtualKey(TShortCut(shortCut)), key);
    // The reverse is checked only for codes that map to a key, because vkNone converts back to 0.
    if (key != vkNone)
        QCOMPARE(int(TSysHotKey::VirtualKeyToShortCut(key)), shortCut);
    QCOMPARE(int(TSysHotKey::VirtualKeyToShortCut(vkApps)), 0x5D);
    QCOMPARE(int(TSysHotKey::VirtualKeyToShortCut(vkNone)), 0);
}

QTEST_GUILESS_MAIN(TestSysHotKey)
#include "tst_SysHotKey.moc"
