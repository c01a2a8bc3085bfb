// Global shortcuts through the desktop's portal: the real xdg-desktop-portal
// frontend on a private bus, with a stand-in desktop behind it.

#include "common/ShortcutsPortalBus.h"
#include "platform/portal/PortalGlobalHotKeys.h"
#include "platform/portal/PortalShortcutSession.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Searches one bind request's shortcuts for the entry whose "id" equals id. If several match, the
// first one wins. An empty object means none matched, and oneSessionForAll relies on that in its
// isEmpty checks.
QJsonObject ShortcutOf(const QJsonArray &bind, const QString &id)
{
    for (const QJsonValue &value : bind)
        if (value.toObject().value(QStringLiteral("id")).toString() == id)
            return value.toObject();
    return {};
}

} // namespace

// Every slot except triggers runs against a fresh private bus, made in init and destroyed in
// cleanup, so no session or binding carries over from one test to the next.
class TestPortalGlobalHotKeys : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void triggers_data();
    void triggers();
    void bindsWithPreferredTrigger();
    void desktopChoosesTrigger_data();
    void desktopChoosesTrigger();
    void pressReportsTheShortcut();
    void changedBindingIsReported();
    void changesAreBoundAgain();
    void unboundShortcutsOffered();
    void oneSessionForAll();
    void noShortcutsPortal_data();
    void noShortcutsPortal();

private:
    // The portal's hotkeys with the show/hide key proposed as Alt+Z, once bound.
    std::unique_ptr<TPortalGlobalHotKeys> BoundHotKeys();

    // Null during triggers, which never touches the bus.
    std::unique_ptr<TShortcutsPortalBus> FBus;
};

void TestPortalGlobalHotKeys::init()
{
    // triggers only turns keys into trigger text, so it runs even where the portal tools are
    // absent.
    if (QByteArray(QTest::currentTestFunction()) == "triggers")
        return;
    const QString missing = TShortcutsPortalBus::Missing();
    // A non-empty answer names what is absent and skips the test with that name in the message.
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs %1").arg(missing)));
    FBus = std::make_unique<TShortcutsPortalBus>();
}

void TestPortalGlobalHotKeys::cleanup()
{
    FBus.reset();
}

std::unique_ptr<TPortalGlobalHotKeys> TestPortalGlobalHotKeys::BoundHotKeys()
{
    // Built on the private bus, so nothing reaches the desktop's real portal.
    auto keys = std::make_unique<TPortalGlobalHotKeys>(FBus->Bus());
    // The spy exists before registering, so a BindingsChanged that arrives quickly is still
    // recorded.
    QSignalSpy bound(keys.get(), &TGlobalHotKeys::BindingsChanged);
    // Describing slot 0 first gives the bind request the id and text that
    // bindsWithPreferredTrigger checks.
    keys->DescribeHotKey(0, QStringLiteral("toggle-window"), QStringLiteral("Show or hide the window"));
    // A false return means the key was refused outright; callers then fail on QVERIFY(keys).
    if (!keys->RegisterHotKey(0, vkZ, moAlt))
        return nullptr;
    // wait reports false if the signal arrived before waiting began, so a non-empty spy still
    // counts as bound.
    if (!bound.wait(10000) && bound.isEmpty())
        return nullptr;
    return keys;
}

void TestPortalGlobalHotKeys::triggers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("trigger");
    // Modifiers appear in the fixed order CTRL, ALT, SHIFT, LOGO, whatever order the mask was
    // built in. Letters are lower case, and keypad keys take a KP_ prefix.
    QTest::newRow("Alt+Z") << int(vkZ) << int(moAlt) << "ALT+z";
    QTest::newRow("Ctrl+Shift+F1") << int(vkF1) << int(moControl | moShift) << "CTRL+SHIFT+F1";
    QTest::newRow("Super+N") << int(vkN) << int(moWin) << "LOGO+n";
    QTest::newRow("all four, keypad") << int(vkAdd) << int(moShift | moControl | moAlt | moWin)
                                      << "CTRL+ALT+SHIFT+LOGO+KP_Add";
    QTest::newRow("a key alone") << int(vkF12) << 0 << "F12";
    // A key that names nothing gives an empty trigger even with a modifier set, so no
    // modifier-only trigger is ever proposed.
    QTest::newRow("no key") << int(vkNone) << int(moAlt) << "";
    QTest::newRow("an ordinal naming no key") << 250 << int(moAlt) << "";
}

void TestPortalGlobalHotKeys::triggers()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, trigger);
    // Trigger is static and needs neither a session nor a bus.
    QCOMPARE(TPortalShortcutSession::Trigger(TVirtualKey(key), THotKeyModifiers(modifiers)), trigger);
}

void TestPortalGlobalHotKeys::bindsWithPreferredTrigger()
{
    // Start must come before BoundHotKeys, which binds through the portal it brings up.
    FBus->Start();
    const auto keys = BoundHotKeys();
    QVERIFY(keys);
    // Binds holds one entry per bind request the desktop received, each an array of shortcuts.
    const QJsonArray binds = FBus->Binds();
    QCOMPARE(binds.size(), 1);
    const QJsonObject shortcut = ShortcutOf(binds.at(0).toArray(), QStringLiteral("toggle-window"));
    QCOMPARE(shortcut.value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("ALT+z"));
    QCOMPARE(shortcut.value(QStringLiteral("description")).toString(), QStringLiteral("Show or hide the window"));
    // BoundTrigger reports what the desktop bound. Here that equals the proposal, because nothing
    // overrode it.
    QCOMPARE(keys->BoundTrigger(0), QStringLiteral("ALT+z"));
    QVERIFY(!keys->Unavailable());
}

void TestPortalGlobalHotKeys::desktopChoosesTrigger_data()
{
    QTest::addColumn<QString>("bound");
    // The desktop may bind something other than the proposal, or nothing at all. BoundTrigger must
    // follow the desktop's choice, reading empty for "none".
    QTest::newRow("another trigger") << "CTRL+ALT+j";
    QTest::newRow("none") << "";
}

void TestPortalGlobalHotKeys::desktopChoosesTrigger()
{
    QFETCH(QString, bound);
    FBus->Start();
    // Set before binding, so the desktop answers the very first request with this trigger.
    FBus->Override(QStringLiteral("toggle-window"), bound);
    const auto keys = BoundHotKeys();
    QVERIFY(keys);
    QCOMPARE(keys->BoundTrigger(0), bound);
}

void TestPortalGlobalHotKeys::pressReportsTheShortcut()
{
    FBus->Start();
    const auto keys = BoundHotKeys();
    QVERIFY(keys);
    QSignalSpy pressed(keys.get(), &TGlobalHotKeys::HotKeyPressed);
    // Press returns whether the desktop knew the id and could send it the activation.
    QVERIFY(FBus->Press(QStringLiteral("toggle-window")));
    QVERIFY(pressed.wait(10000));
    // Pressed and released: one press.
    QTest::qWait(200);
    QCOMPARE(pressed.size(), 1);
    // The signal's first argument is the slot number, 0, not the id.
    QCOMPARE(pressed.at(0).at(0).toInt(), 0);
}

void TestPortalGlobalHotKeys::changedBindingIsReported()
{
    FBus->Start();
    const auto keys = BoundHotKeys();
    QVERIFY(keys);
    QSignalSpy changed(keys.get(), &TGlobalHotKeys::BindingsChanged);
    // Rebind acts as the user changing the key in the desktop's settings. The client learns of it
    // through the portal's signal alone.
    QVERIFY(FBus->Rebind(QStringLiteral("toggle-window"), QStringLiteral("LOGO+space")));
    QVERIFY(changed.wait(10000));
    QCOMPARE(keys->BoundTrigger(0), QStringLiteral("LOGO+space"));
    // The new trigger works as the old one did.
    QSignalSpy pressed(keys.get(), &TGlobalHotKeys::HotKeyPressed);
    // Presses are sent by id, so slot 0 still fires after its trigger changed.
    QVERIFY(FBus->Press(QStringLiteral("toggle-window")));
    QVERIFY(pressed.wait(10000));
}

void TestPortalGlobalHotKeys::changesAreBoundAgain()
{
    FBus->Start();
    const auto keys = BoundHotKeys();
    QVERIFY(keys);
    QSignalSpy bound(keys.get(), &TGlobalHotKeys::BindingsChanged);
    // A new key chosen in the settings: proposed again, in one request.
    keys->UnregisterHotKey(0);
    QVERIFY(keys->RegisterHotKey(0, vkF12, moControl));
    QVERIFY(bound.wait(10000));
    // The pause lets any further request arrive before Binds is counted.
    QTest::qWait(200);
    const QJsonArray binds = FBus->Binds();
    // Exactly two requests: the first bind and this change. The unregister just before it sent no
    // request of its own.
    QCOMPARE(binds.size(), 2);
    QCOMPARE(ShortcutOf(binds.at(1).toArray(), QStringLiteral("toggle-window")).value("preferred_trigger").toString(),
             QStringLiteral("CTRL+F12"));
    QCOMPARE(keys->BoundTrigger(0), QStringLiteral("CTRL+F12"));

    // Given back: the desktop no longer lists it, and a press is nobody's.
    keys->UnregisterHotKey(0);
    QVERIFY(bound.wait(10000));
    // Giving back the last key sends an empty list, so the desktop drops the id and Press finds
    // nothing to activate.
    QCOMPARE(FBus->Binds().last().toArray().size(), 0);
    QCOMPARE(keys->BoundTrigger(0), QString());
    QVERIFY(!FBus->Press(QStringLiteral("toggle-window")));
}

void TestPortalGlobalHotKeys::unboundShortcutsOffered()
{
    FBus->Start();
    auto keys = BoundHotKeys();
    QVERIFY(keys);
    QSignalSpy bound(keys.get(), &TGlobalHotKeys::BindingsChanged);
    keys->DescribeHotKey(3, QStringLiteral("page-3"), QStringLiteral("Page 3"));
    // Offers slot 3 with its description but proposes no trigger.
    QVERIFY(keys->RegisterUnboundHotKey(3));
    QVERIFY(bound.wait(10000));
    const QJsonObject page = ShortcutOf(FBus->Binds().last().toArray(), QStringLiteral("page-3"));
    QCOMPARE(page.value(QStringLiteral("description")).toString(), QStringLiteral("Page 3"));
    // Either no preferred_trigger key or an empty one is accepted.
    QVERIFY(!page.contains(QStringLiteral("preferred_trigger")) || page.value("preferred_trigger").toString().isEmpty());
    QCOMPARE(keys->BoundTrigger(3), QString());

    // The user gives it a key in the desktop's settings: it works.
    QVERIFY(FBus->Rebind(QStringLiteral("page-3"), QStringLiteral("CTRL+ALT+3")));
    QVERIFY(bound.wait(10000));
    // The binding the user made is reported for slot 3, and its presses carry 3.
    QCOMPARE(keys->BoundTrigger(3), QStringLiteral("CTRL+ALT+3"));
    QSignalSpy pressed(keys.get(), &TGlobalHotKeys::HotKeyPressed);
    QVERIFY(FBus->Press(QStringLiteral("page-3")));
    QVERIFY(pressed.wait(10000));
    QCOMPARE(pressed.at(0).at(0).toInt(), 3);
}

void TestPortalGlobalHotKeys::oneSessionForAll()
{
    // A desktop keeps one list of shortcuts per program: what two parts of
    // the program offer is bound together, and each hears only its own.
    FBus->Start();
    auto window = BoundHotKeys();
    QVERIFY(window);
    // A second object on the same bus; both use slot 0, so only the id tells their shortcuts
    // apart.
    TPortalGlobalHotKeys pages(FBus->Bus());
    QSignalSpy bound(&pages, &TGlobalHotKeys::BindingsChanged);
    pages.DescribeHotKey(0, QStringLiteral("page-0"), QStringLiteral("Page 0"));
    QVERIFY(pages.RegisterUnboundHotKey(0));
    QVERIFY(bound.wait(10000));
    const QJsonArray last = FBus->Binds().last().toArray();
    // The request made for pages also carries window's toggle-window, so binding page-0 does not
    // drop it.
    QCOMPARE(last.size(), 2);
    QVERIFY(!ShortcutOf(last, QStringLiteral("toggle-window")).isEmpty());
    QVERIFY(!ShortcutOf(last, QStringLiteral("page-0")).isEmpty());

    QVERIFY(FBus->Rebind(QStringLiteral("page-0"), QStringLiteral("CTRL+ALT+0")));
    QVERIFY(bound.wait(10000));
    QSignalSpy windowPressed(window.get(), &TGlobalHotKeys::HotKeyPressed);
    QSignalSpy pagePressed(&pages, &TGlobalHotKeys::HotKeyPressed);
    QVERIFY(FBus->Press(QStringLiteral("page-0")));
    QVERIFY(pagePressed.wait(10000));
    QCOMPARE(pagePressed.at(0).at(0).toInt(), 0);
    // The press goes only to the object that described page-0; window hears nothing, and its own
    // binding survives the rebind.
    QCOMPARE(windowPressed.size(), 0);
    QCOMPARE(window->BoundTrigger(0), QStringLiteral("ALT+z"));
}

void TestPortalGlobalHotKeys::noShortcutsPortal_data()
{
    QTest::addColumn<bool>("frontend");
    // The first row has no portal service on the bus at all. The second has the frontend, but no
    // global-shortcuts interface behind it.
    QTest::newRow("no portal at all") << false;
    QTest::newRow("a portal without global shortcuts") << true;
}

void TestPortalGlobalHotKeys::noShortcutsPortal()
{
    QFETCH(bool, frontend);
    FBus->Start(frontend, false);
    TPortalGlobalHotKeys keys(FBus->Bus());
    QSignalSpy lost(&keys, &TGlobalHotKeys::AvailabilityChanged);
    keys.DescribeHotKey(0, QStringLiteral("toggle-window"), QStringLiteral("Show or hide the window"));
    // The return value is not checked. Failure shows up later, through AvailabilityChanged.
    keys.RegisterHotKey(0, vkZ, moAlt);
    QVERIFY(lost.wait(15000));
    QVERIFY(keys.Unavailable());
    // Later keys are refused at once.
    QVERIFY(!keys.RegisterHotKey(1, vkF1, moAlt));
}

QTEST_GUILESS_MAIN(TestPortalGlobalHotKeys)
#include "tst_PortalGlobalHotKeys.moc"
