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
// pointer barriers and version 2.4 of the X Input extension). With the
// corners fenced, a pointer moving elsewhere is not heard; pressing against
// a corner's edge is, and so is every move while followed. Without barriers
// every move of a device is heard.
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
    // Moves as a mouse makes them (through the server's test device). Ones
    // that are not to be heard are given time to arrive all the same.
    const auto moveBy = [](int dx, int dy) {
        QProcess::execute("xdotool", {"mousemove_relative", "--", QString::number(dx), QString::number(dy)});
    };
    moveBy(40, 30);
    QTRY_COMPARE(GetCursorPos(), QPoint(340, 330));
    if (barriers) {
        QTest::qWait(300);
        QCOMPARE(moved.count(), 0);
    } else {
        QTRY_VERIFY(moved.count() > 0);
    }
    // Into the corner, pressing against the desktop's edges.
    int before = moved.count();
    moveBy(-5000, -5000);
    QTRY_VERIFY(moved.count() > before);
    QTRY_COMPARE(GetCursorPos(), QPoint(0, 0));
    // Followed: a move out of the corner is heard.
    motion->FollowMoves(true);
    QTest::qWait(100);
    before = moved.count();
    moveBy(100, 100);
    QTRY_VERIFY(moved.count() > before);
    motion->FollowMoves(false);
    QTest::qWait(100);
    before = moved.count();
    moveBy(100, 100);
    QTRY_COMPARE(GetCursorPos(), QPoint(200, 200));
    if (barriers) {
        QTest::qWait(300);
        QCOMPARE(moved.count(), before);
    } else {
        QTRY_VERIFY(moved.count() > before);
    }
}

QTEST_MAIN(TestWindowServices)
#include "tst_WindowServices.moc"
