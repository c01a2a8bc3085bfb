#include "platform/PointerMotion.h"
#include "platform/WindowServices.h"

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
// version 2 of the X Input extension): a device's moves anywhere, and a
// pointer warped by a program onto the bare desktop.
void TestWindowServices::pointerMotion()
{
    JOTTERLY_REQUIRE_X_SETUP(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
    QProcess::execute("xdotool", {"mousemove", "300", "300"});
    QTRY_COMPARE(GetCursorPos(), QPoint(300, 300));
    std::unique_ptr<TPointerMotion> motion = CreatePointerMotion();
    QVERIFY(motion);
    QSignalSpy moved(motion.get(), &TPointerMotion::Moved);
    // As a mouse moves it (through the server's test device)...
    QProcess::execute("xdotool", {"mousemove_relative", "--", "-5000", "-5000"});
    QTRY_VERIFY(moved.count() > 0);
    QTRY_COMPARE(GetCursorPos(), QPoint(0, 0));
    // ...and warped.
    const int before = moved.count();
    QProcess::execute("xdotool", {"mousemove", "200", "150"});
    QTRY_VERIFY(moved.count() > before);
}

QTEST_MAIN(TestWindowServices)
#include "tst_WindowServices.moc"
