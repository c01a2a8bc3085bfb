#include "storage/DataDirLock.h"

#include "common/TestFiles.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The data folder's lock: who holds it is written in the lock file, and one
// who finds it taken waits for a command line's write, never for a program.
class TestDataDirLock : public QObject {
    Q_OBJECT
private slots:
    void holderWritesItsRecord_data();
    void holderWritesItsRecord();
    void refusalNamesTheHolder_data();
    void refusalNamesTheHolder();
    void waitEndsWhenTheCommandLetsGo();
};

namespace {

const QString Held = QStringLiteral("Jotterly 已在另一个会话中运行。");

QString LockFile(const QTemporaryDir &dir) { return dir.filePath(".jotterly.lock"); }

// Another process's lock as it looks from here: the lock file locked through
// a descriptor of its own, holding the given record.
class TOtherHolder {
public:
    TOtherHolder(const QString &lockFile, const QByteArray &record)
    {
        FFd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        FLocked = FFd >= 0 && ::flock(FFd, LOCK_EX | LOCK_NB) == 0
                  && ::pwrite(FFd, record.constData(), size_t(record.size()), 0) == record.size();
    }
    ~TOtherHolder() { Release(); }
    bool Locked() const { return FLocked; }
    void Release()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

private:
    int FFd = -1;
    bool FLocked = false;
};

// The id of a process that has ended.
qint64 GonePid()
{
    QProcess process;
    process.start(QStringLiteral("true"));
    process.waitForFinished();
    return process.processId() ? process.processId() : 999999999;
}

} // namespace

void TestDataDirLock::holderWritesItsRecord_data()
{
    QTest::addColumn<int>("holder");
    QTest::addColumn<QString>("word");
    QTest::newRow("the program") << int(TDataDirLock::dlhProgram) << "program";
    QTest::newRow("a command line") << int(TDataDirLock::dlhCommand) << "command";
}

// The record names the holder while it holds the folder, and nobody once it
// has let go (a record left behind would have the next one wait for nothing).
void TestDataDirLock::holderWritesItsRecord()
{
    QFETCH(int, holder);
    QFETCH(QString, word);
    QTemporaryDir dir;
    {
        const TDataDirLock lock(dir.path(), TDataDirLock::THolder(holder));
        QCOMPARE(lock.State(), TDataDirLock::dlsLocked);
        QCOMPARE(QString::fromLatin1(ReadBytes(LockFile(dir))),
                 QStringLiteral("%1 %2\n").arg(word).arg(QCoreApplication::applicationPid()));
        // A second lock of the same folder, as another process would take it.
        const TDataDirLock other(dir.path());
        QCOMPARE(other.State(), TDataDirLock::dlsHeldElsewhere);
        QCOMPARE(int(other.Holder()), holder);
        QCOMPARE(other.HolderPid(), QCoreApplication::applicationPid());
    }
    QCOMPARE(ReadBytes(LockFile(dir)), QByteArray());
    QCOMPARE(TDataDirLock(dir.path()).State(), TDataDirLock::dlsLocked);
}

void TestDataDirLock::refusalNamesTheHolder_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("waited");
    QTest::addColumn<QString>("text");
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    QTest::newRow("a program: refused at once")
        << "program " + pid + "\n" << false << Held + "数据目录由 Jotterly（进程 " + pid + "）使用。";
    QTest::newRow("a command line: waited for")
        << "command " + pid + "\n" << true << Held + "数据目录由 jotterly-cli（进程 " + pid + "）使用。";
    // The holder may not have written its record yet.
    QTest::newRow("no record yet: waited for") << QByteArray() << true << Held;
    QTest::newRow("a program that has ended: waited for")
        << "program " + QByteArray::number(GonePid()) + "\n" << true << Held;
    QTest::newRow("a record of no kind: waited for") << "editor " + pid + "\n" << true << Held;
}

void TestDataDirLock::refusalNamesTheHolder()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, waited);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const TOtherHolder other(LockFile(dir), record);
    QVERIFY(other.Locked());
    int tries = 0;
    const TDataDirLock lock(dir.path(), TDataDirLock::dlhCommand, [&tries](int n) {
        tries = n;
        return n < 3;
    });
    QCOMPARE(lock.State(), TDataDirLock::dlsHeldElsewhere);
    QCOMPARE(tries, waited ? 3 : 0);
    QCOMPARE(lock.HeldElsewhereText(), text);
    // Nothing of the holder's record is touched by one refused.
    QCOMPARE(ReadBytes(LockFile(dir)), record);
}

// The wait is asked between tries; once the other side lets go the next try
// takes the folder.
void TestDataDirLock::waitEndsWhenTheCommandLetsGo()
{
    QTemporaryDir dir;
    auto command = std::make_unique<TDataDirLock>(dir.path(), TDataDirLock::dlhCommand);
    QCOMPARE(command->State(), TDataDirLock::dlsLocked);
    int tries = 0;
    const TDataDirLock program(dir.path(), TDataDirLock::dlhProgram, [&](int n) {
        tries = n;
        if (n == 2)
            command.reset();
        return true;
    });
    QCOMPARE(program.State(), TDataDirLock::dlsLocked);
    QCOMPARE(tries, 2);
    QCOMPARE(program.Holder(), TDataDirLock::dlhProgram);
    QCOMPARE(QString::fromLatin1(ReadBytes(LockFile(dir))),
             QStringLiteral("program %1\n").arg(QCoreApplication::applicationPid()));
}

QTEST_GUILESS_MAIN(TestDataDirLock)
#include "tst_DataDirLock.moc"
