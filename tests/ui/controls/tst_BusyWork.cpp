#include "controls/BusyWork.h"
#include "text/TextProcessError.h"

#include <QtTest>

#include <QAction>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>

#include <atomic>
#include <memory>

// Work handed to a worker thread while the window keeps painting. The work
// below waits for the UI thread, so every test proves that the UI thread's
// loop ran meanwhile, without sleeping.
class TestBusyWork : public QObject {
    Q_OBJECT
private slots:
    void finishedWorkGivesItsResult();
    void failureReachesTheCaller();
    void keysTypedWhileBusyArriveAfterwardsInOrder();
    void cancelDropsTheResult();
    void closingTheDialogOfWorkThatMustFinishKeepsWaiting();
};

void TestBusyWork::finishedWorkGivesItsResult()
{
    QWidget window;
    auto gate = std::make_shared<QSemaphore>();
    auto result = std::make_shared<int>(0);
    int ticks = 0;
    QTimer::singleShot(0, [&] {
        ++ticks;
        gate->release();
    });
    QVERIFY(TBusyWork::Run(&window, QStringLiteral("正在处理文本…"), true, [gate, result] {
        gate->acquire();
        *result = 42;
    }));
    QCOMPARE(*result, 42);
    QCOMPARE(ticks, 1);
    QVERIFY(TBusyWork::Idle());
    QVERIFY(!QApplication::overrideCursor());
}

void TestBusyWork::failureReachesTheCaller()
{
    QWidget window;
    try {
        TBusyWork::Run(&window, QString(), false, [] { throw ETextProcessError(QStringLiteral("内存不足")); });
        QFAIL("no failure");
    } catch (const ETextProcessError &e) {
        QCOMPARE(e.Message(), QStringLiteral("内存不足"));
    }
    QVERIFY(TBusyWork::Idle());
}

// Keys typed while the work runs reach nothing then (the work may be making
// what they are meant for) and are not lost either: once the caller is done
// they arrive in the order typed, a command's key at its command, and keys
// typed before that queue behind them.
void TestBusyWork::keysTypedWhileBusyArriveAfterwardsInOrder()
{
    QLineEdit edit;
    // A command of the window with a key of its own, as the main window's are.
    QAction command(&edit);
    command.setShortcut(Qt::Key_F2);
    edit.addAction(&command);
    QString textAtCommand;
    connect(&command, &QAction::triggered, [&] { textAtCommand = edit.text(); });
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    auto gate = std::make_shared<QSemaphore>();
    bool cursorWhileBusy = false;
    QString textWhileBusy = QStringLiteral("unset");
    QTimer::singleShot(0, [&] {
        // Once the (undelayed) wait cursor is up, keys reach nothing.
        QTimer::singleShot(0, [&] {
            cursorWhileBusy = QApplication::overrideCursor() != nullptr;
            QTest::keyClicks(&edit, QStringLiteral("ab"));
            QTest::keyClick(&edit, Qt::Key_F2);
            QTest::keyClicks(&edit, QStringLiteral("c"));
            textWhileBusy = edit.text();
            gate->release();
        });
    });
    QVERIFY(TBusyWork::Run(&edit, QString(), false, [gate] { gate->acquire(); }, {0, 60000}));
    QVERIFY(cursorWhileBusy);
    QCOMPARE(textWhileBusy, QString());
    QVERIFY(textAtCommand.isNull());
    QVERIFY(!QApplication::overrideCursor());
    // The caller's own part comes first: nothing has arrived yet. A key
    // typed now waits behind the kept ones.
    QCOMPARE(edit.text(), QString());
    QTest::keyClicks(&edit, QStringLiteral("d"));
    QCOMPARE(edit.text(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(edit.text(), QStringLiteral("abcd"));
    QCOMPARE(textAtCommand, QStringLiteral("ab"));
    // Afterwards keys go straight on.
    QTest::keyClicks(&edit, QStringLiteral("e"));
    QCOMPARE(edit.text(), QStringLiteral("abcde"));
}

void TestBusyWork::cancelDropsTheResult()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto gate = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    QString caption;
    QTimer::singleShot(0, [&] {
        // The progress dialog is up at once here; its cancel button ends the
        // wait while the work still runs.
        QTimer::singleShot(0, [&] {
            auto *dialog = window.findChild<QProgressDialog *>();
            auto *cancel = dialog ? dialog->findChild<QPushButton *>() : nullptr;
            if (cancel) {
                caption = dialog->labelText();
                cancel->click();
            } else {
                gate->release();
            }
        });
    });
    QVERIFY(!TBusyWork::Run(&window, QStringLiteral("正在处理文本…"), true,
                            [gate, finished] {
                                gate->acquire();
                                *finished = true;
                            },
                            {0, 0}));
    QCOMPARE(caption, QStringLiteral("正在处理文本…"));
    QVERIFY(!*finished);
    QVERIFY(!window.findChild<QProgressDialog *>());
    // Until the dropped work ends, shared services are not used elsewhere.
    QVERIFY(!TBusyWork::Idle());
    gate->release();
    QTRY_VERIFY(TBusyWork::Idle());
    QVERIFY(*finished);
}

void TestBusyWork::closingTheDialogOfWorkThatMustFinishKeepsWaiting()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto gate = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    bool hadCancelButton = true;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            if (auto *dialog = window.findChild<QProgressDialog *>()) {
                hadCancelButton = dialog->findChild<QPushButton *>() != nullptr;
                dialog->close();
            }
            gate->release();
        });
    });
    QVERIFY(TBusyWork::Run(&window, QStringLiteral("正在打开页面…"), false,
                           [gate, finished] {
                               gate->acquire();
                               *finished = true;
                           },
                           {0, 0}));
    QVERIFY(*finished);
    QVERIFY(!hadCancelButton);
}

QTEST_MAIN(TestBusyWork)
#include "tst_BusyWork.moc"
