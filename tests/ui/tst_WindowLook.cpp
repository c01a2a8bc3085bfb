#include "AppTheme.h"

#include <QDialog>
#include <QtTest>

// The look reaches the window manager: on a real X server, the property
// GNOME-style title bars follow.
class TestWindowLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void darkLookNamedOnEveryWindow();

private:
    static QString variant(const QWidget &window);
};

void TestWindowLook::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run through scripts/test.sh)");
}

QString TestWindowLook::variant(const QWidget &window)
{
    QProcess p;
    p.start("xprop", {"-id", QString::number(window.winId()), "_GTK_THEME_VARIANT"});
    if (!p.waitForFinished(5000))
        return "xprop failed";
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (out.endsWith("not found."))
        return QString();
    return out.section(" = ", 1);
}

void TestWindowLook::darkLookNamedOnEveryWindow()
{
    ApplyAppTheme(atLight);
    QWidget before;
    before.show();
    QVERIFY(QTest::qWaitForWindowExposed(&before));
    QCOMPARE(variant(before), QString());

    // A window already open learns the change, one opened later has it at once.
    ApplyAppTheme(atDark);
    QCOMPARE(variant(before), QString("\"dark\""));
    QDialog after;
    after.show();
    QVERIFY(QTest::qWaitForWindowExposed(&after));
    QCOMPARE(variant(after), QString("\"dark\""));

    ApplyAppTheme(atLight);
    QCOMPARE(variant(before), QString());
    QCOMPARE(variant(after), QString());
    QWidget later;
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    QCOMPARE(variant(later), QString());
}

QTEST_MAIN(TestWindowLook)
#include "tst_WindowLook.moc"
