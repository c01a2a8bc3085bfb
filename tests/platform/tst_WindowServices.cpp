#include "platform/PointerMotion.h"
#include "platform/WindowServices.h"
#include "platform/x11/X11PointerMotion.h"

#include <QtTest>
#include <QWidget>
#include <QWindow>

#include "common/TestSetup.h"

// Runs against a real X server: the window manager's view of a window is
// what these services change.
class TestWindowServices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stayOnTopKeepsPlaceAndVisibility();
    void stayOnTopOnUnshownWindow();
    void forceForegroundWindow();
    void cursorPosition();
    void pointerMotion_data();
    void pointerMotion();

private:
    static QString xprop(WId window, const QString &property);
};

void TestWindowServices::initTestCase()
{
    JOTTERLY_REQUIRE_X_SETUP(QGuiApplication::platformName() == QLatin1String("xcb"), "an X server");
}

QString TestWindowServices::xprop(WId window, const QString &property)
{
    QProcess p;
    p.start("xprop", {"-id", QString::number(window), property});
    if (!p.waitForFinished(5000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestWindowServices::stayOnTopKeepsPlaceAndVisibility()
{
    QWidget w;
    w.setGeometry(120, 140, 300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect before = w.geometry();
    const WId id = w.winId();
    SetWindowStayOnTop(&w, true);
    QVERIFY(w.isVisible());
    QCOMPARE(w.winId(), id);  // not re-created
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.geometry(), before);
    SetWindowStayOnTop(&w, false);
    QVERIFY(w.isVisible());
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(w.geometry(), before);
}

void TestWindowServices::stayOnTopOnUnshownWindow()
{
    QWidget w;
    SetWindowStayOnTop(&w, true);
    QVERIFY(!w.isVisible());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Without a window manager nobody acts on requests, but a window mapped
    // with the flag carries the state from the start.
    QTRY_VERIFY_WITH_TIMEOUT(xprop(w.winId(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"), 5000);
}

void TestWindowServices::forceForegroundWindow()
{
    QVERIFY(!ForceForegroundWindow(nullptr, false));
    QWidget hidden;
    QVERIFY(!ForceForegroundWindow(&hidden, false));

    QWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.showMinimized();
    QVERIFY(ForceForegroundWindow(&w, true));
    QVERIFY(!w.isMinimized());
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(ForceForegroundWindow(&w, false));
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestWindowServices::cursorPosition()
{
    JOTTERLY_REQUIRE_X_SETUP(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
    QProcess::execute("xdotool", {"mousemove", "123", "77"});
    QTRY_COMPARE(GetCursorPos(), QPoint(123, 77));
    QProcess::execute("xdotool", {"mousemove", "5", "6"});
    QTRY_COMPARE(GetCursorPos(), QPoint(5, 6));
}

// The pointer's moves are told as they happen (the test server offers
// pointer barriers, XFixes 6 and X Input 2.4), with the corners fenced or
// not. The server's test device, through which xdotool (as remote desktops
// and input sharing) moves the pointer, is one that barriers do not hold:
// its moves are heard everywhere, whether followed or not, and the barriers
// keep the pointer from nothing.
void TestWindowServices::pointerMotion_data()
{
    QTest::addColumn<bool>("barriers");
    QTest::newRow("barriers") << true;
    QTest::newRow("raw motion") << false;
}

void TestWindowServices::pointerMotion()
{
    JOTTERLY_REQUIRE_X_SETUP(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
    QFETCH(bool, barriers);
    QProcess::execute("xdotool", {"mousemove", "300", "300"});
    QTRY_COMPARE(GetCursorPos(), QPoint(300, 300));
    std::unique_ptr<TPointerMotion> motion = CreateX11PointerMotion(barriers);
    QVERIFY(motion);
    motion->WatchCorners({{TRect{0, 0, 8, 8}, hcpTopLeft}});
    QSignalSpy moved(motion.get(), &TPointerMotion::Moved);
    const auto moveBy = [](int dx, int dy) {
        QProcess::execute("xdotool", {"mousemove_relative", "--", QString::number(dx), QString::number(dy)});
    };
    moveBy(40, 30);
    QTRY_VERIFY(moved.count() > 0);
    // Into the corner, past it and back.
    int before = moved.count();
    moveBy(-5000, -5000);
    QTRY_VERIFY(moved.count() > before);
    QTRY_COMPARE(GetCursorPos(), QPoint(0, 0));
    for (const bool follow : {true, false}) {
        motion->FollowMoves(follow);
        before = moved.count();
        moveBy(100, 100);
        QTRY_VERIFY(moved.count() > before);
    }
    QTRY_COMPARE(GetCursorPos(), QPoint(200, 200));
}

QTEST_MAIN(TestWindowServices)
#include "tst_WindowServices.moc"
