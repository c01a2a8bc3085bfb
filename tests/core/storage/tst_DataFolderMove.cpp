#include "common/TestFiles.h"

#include "Exception.h"
#include "storage/DataFolderMove.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

// The pages and the bin move to another data folder whole or not at all.
class TestDataFolderMove : public QObject {
    Q_OBJECT
private slots:
    void holdsPages_data();
    void holdsPages();
    void move_data();
    void move();
};

namespace {

// Every entry below a root: a file as its bytes, a folder as "<dir>".
using TTree = QMap<QString, QByteArray>;

TTree Tree(const QString &root)
{
    TTree tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        tree[rel] = it.fileInfo().isDir() ? QByteArray("<dir>") : ReadBytes(path);
    }
    return tree;
}

void Plant(const QString &root, const TTree &tree)
{
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (it.value() == "<dir>")
            QVERIFY(QDir(root).mkpath(it.key()));
        else
            QVERIFY(WriteBytes(QDir(root).filePath(it.key()), it.value()));
    }
}

QByteArray Page(const QString &title, const QString &text)
{
    return Utf16LE(QStringLiteral("0\r\n%1\r\n0\r\n\r\n%2").arg(title, text));
}

// A data folder in use: two pages, the data lock, a write cut off, a
// folder of someone else's, and a bin with one page.
TTree InUse()
{
    return TTree{
        {"Data", "<dir>"},
        {"Data/{A}.txt", Page("笔记", "第一行")},
        {"Data/{B}.txt", Page("Todo", "x")},
        {"Data/.jotterly.lock", ""},
        {"Data/{B}.txt.tmp", "half"},
        {"Data/.stversions", "<dir>"},
        {"Data.recycle", "<dir>"},
        {"Data.recycle/index.ini", "[Recycle]\r\nCount=1\r\n"},
        {"Data.recycle/{D}.txt", Page("旧", "deleted")},
    };
}

// What moves out of InUse().
const QStringList Moved{"Data/{A}.txt", "Data/{B}.txt", "Data.recycle/index.ini", "Data.recycle/{D}.txt"};

} // namespace

Q_DECLARE_METATYPE(TTree)

void TestDataFolderMove::holdsPages_data()
{
    QTest::addColumn<TTree>("tree");
    QTest::addColumn<bool>("holds");
    QTest::newRow("nothing there") << TTree{} << false;
    QTest::newRow("only the data lock") << TTree{{"Data/.jotterly.lock", ""}} << false;
    QTest::newRow("a page") << TTree{{"Data/{A}.txt", Page("a", "b")}} << true;
    QTest::newRow("a page in upper case") << TTree{{"Data/{A}.TXT", Page("a", "b")}} << true;
    QTest::newRow("only other files") << TTree{{"Data/notes.md", "x"}, {"Data/{A}.txt.tmp", "x"}} << false;
    QTest::newRow("a hidden page file") << TTree{{"Data/.{A}.txt", "x"}} << false;
    QTest::newRow("only a bin") << TTree{{"Data.recycle/index.ini", "[Recycle]"}} << true;
    QTest::newRow("an empty bin folder") << TTree{{"Data.recycle", "<dir>"}} << false;
    QTest::newRow("pages one level too high") << TTree{{"{A}.txt", Page("a", "b")}} << false;
}

void TestDataFolderMove::holdsPages()
{
    QFETCH(TTree, tree);
    QFETCH(bool, holds);
    QTemporaryDir root;
    Plant(root.path(), tree);
    QCOMPARE(TDataFolderMove::HoldsPages(root.path()), holds);
}

void TestDataFolderMove::move_data()
{
    // What the new folder holds before; an empty error: the move succeeds.
    QTest::addColumn<TTree>("target");
    QTest::addColumn<bool>("others");   // NewPlaceHoldsOthers
    QTest::addColumn<QString>("error");
    QTest::newRow("into an empty folder") << TTree{} << false << QString();
    QTest::newRow("into a folder the data lock made") << TTree{{"Data/.jotterly.lock", ""}} << false << QString();
    QTest::newRow("beside files of the user's")
        << TTree{{"notes.md", "mine"}, {"Data/readme", "r"}} << false << QString();
    QTest::newRow("after a move cut off half-way")
        << TTree{{"Data/{A}.txt", InUse().value("Data/{A}.txt")}} << false << QString();
    QTest::newRow("the second page cannot be written")
        << TTree{{"Data/{B}.txt.tmp", "<dir>"}} << false << QString("{B}.txt.tmp");
    QTest::newRow("the last bin file cannot be written")
        << TTree{{"Data.recycle/{D}.txt.tmp", "<dir>"}} << false << QString("{D}.txt.tmp");
    QTest::newRow("recording the arrival fails") << TTree{} << false << QString("<arrival>");
    QTest::newRow("a page of that name is there")
        << TTree{{"Data/{B}.txt", Page("other", "machine")}} << true << QString("{B}.txt");
    QTest::newRow("the bin's index is there")
        << TTree{{"Data.recycle/index.ini", "[Recycle]\r\nCount=0\r\n"}} << true << QString("index.ini");
}

// Every page and the bin arrive byte for byte before the old files go; any
// failure leaves both folders exactly as they were.
void TestDataFolderMove::move()
{
    QFETCH(TTree, target);
    QFETCH(bool, others);
    QFETCH(QString, error);
    QTemporaryDir from;
    QTemporaryDir to;
    Plant(from.path(), InUse());
    Plant(to.path(), target);
    const TTree fromBefore = Tree(from.path());
    const TTree toBefore = Tree(to.path());
    const TDataFolderMove move(from.path(), to.path());
    QCOMPARE(move.Files(), Moved);
    QCOMPARE(move.NewPlaceHoldsOthers(), others);
    // When the arrival is recorded every file is in the new place and every
    // old one still in the old.
    bool allThere = false;
    const auto arrived = [&] {
        allThere = true;
        for (const QString &file : Moved)
            allThere = allThere && ReadBytes(to.filePath(file)) == fromBefore.value(file)
                       && ReadBytes(from.filePath(file)) == fromBefore.value(file);
        if (error == "<arrival>")
            throw EOSError("<arrival>");
    };

    if (!error.isEmpty()) {
        try {
            move.Run(arrived);
            QFAIL("the move went through");
        } catch (const EOSError &e) {
            QVERIFY2(e.Message().contains(error), qPrintable(e.Message()));
        }
        QCOMPARE(Tree(from.path()), fromBefore);
        QCOMPARE(Tree(to.path()), toBefore);
        return;
    }

    QCOMPARE(move.Run(arrived), QStringList());
    QVERIFY(allThere);
    TTree toAfter = toBefore;
    TTree fromAfter = fromBefore;
    toAfter["Data"] = "<dir>";
    toAfter["Data.recycle"] = "<dir>";
    for (const QString &file : Moved) {
        toAfter[file] = fromBefore.value(file);
        fromAfter.remove(file);
    }
    // The emptied bin folder goes; "Data" keeps what is not the program's.
    fromAfter.remove("Data.recycle");
    QCOMPARE(Tree(to.path()), toAfter);
    QCOMPARE(Tree(from.path()), fromAfter);
    QVERIFY(!TDataFolderMove::HoldsPages(from.path()));
    QVERIFY(TDataFolderMove::HoldsPages(to.path()));
}

QTEST_GUILESS_MAIN(TestDataFolderMove)
#include "tst_DataFolderMove.moc"
