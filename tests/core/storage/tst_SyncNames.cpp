/*
 * Table-driven checks of TSyncNames' static helpers, which sort file names left behind by sync
 * tools. Each row says whether IsTempFile should hold and what OriginalName should return, and
 * IsConflictCopy must agree with a non-empty original. A second test checks that AdoptedName turns
 * a conflict copy into a fixed, page-shaped name that depends only on the file name.
 */
#include "storage/SyncNames.h"

#include <QtTest>

class TestSyncNames : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void adoptedName();
};

void TestSyncNames::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temp");
    QTest::addColumn<QString>("original");

    const QString page = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    // Pages and ordinary names.
    QTest::newRow("page") << page + ".txt" << false << QString();
    // Directories are ignored; only the file name is judged.
    QTest::newRow("page with directory") << "/home/u/Data/" + page + ".txt" << false << QString();
    QTest::newRow("user name") << QStringLiteral("购物清单.txt") << false << QString();
    // The program's own .tmp and .deleting files count neither as sync temporaries nor as conflict
    // copies.
    QTest::newRow("own temporary file") << page + ".txt.tmp" << false << QString();
    QTest::newRow("own parked file") << page + ".txt.deleting1" << false << QString();

    // Engine temporary files.
    QTest::newRow("syncthing tmp") << ".syncthing." + page + ".txt.tmp" << true << QString();
    QTest::newRow("syncthing tmp upper-case ext") << ".syncthing." + page + ".txt.TMP" << true << QString();
    QTest::newRow("syncthing windows tmp") << "~syncthing~" + page + ".txt.tmp" << true << QString();
    QTest::newRow("syncthing tmp unicode") << QStringLiteral(".syncthing.日记.txt.tmp") << true << QString();
    QTest::newRow("part") << page + ".txt.part" << true << QString();
    QTest::newRow("part upper-case") << page + ".txt.PART" << true << QString();
    QTest::newRow("lock") << ".~lock." + page + ".txt#" << true << QString();
    QTest::newRow("lock in directory") << "/d/Data/.~lock.notes.txt#" << true << QString();
    // Near misses of temporary names.
    QTest::newRow("syncthing prefix only") << ".syncthing..tmp" << false << QString();
    QTest::newRow("syncthing without tmp") << ".syncthing." + page + ".txt" << false << QString();
    QTest::newRow("syncthing prefix upper-case") << ".SYNCTHING." + page + ".txt.tmp" << false << QString();
    QTest::newRow("part alone") << ".part" << false << QString();
    QTest::newRow("part inside") << "notes.part.txt" << false << QString();
    QTest::newRow("lock prefix alone") << ".~lock." << false << QString();
    QTest::newRow("tilde lock without dot") << "~lock.notes.txt" << false << QString();

    // Syncthing conflict copies.
    QTest::newRow("syncthing conflict")
        << page + ".sync-conflict-20261213-101112-ABCDEFG.txt" << false << page + ".txt";
    QTest::newRow("syncthing conflict base32 digits")
        << page + ".sync-conflict-20261213-101112-AB2CD7Z.txt" << false << page + ".txt";
    QTest::newRow("syncthing conflict unicode")
        << QStringLiteral("日记 草稿.sync-conflict-20261213-101112-QWERTYU.txt") << false
        << QStringLiteral("日记 草稿.txt");
    QTest::newRow("syncthing conflict upper-case ext")
        << page + ".sync-conflict-20261213-101112-ABCDEFG.TXT" << false << page + ".TXT";
    QTest::newRow("syncthing conflict in directory")
        << "/d/Data/" + page + ".sync-conflict-20261213-101112-ABCDEFG.txt" << false << page + ".txt";
    // Without an extension the original is just the base name.
    QTest::newRow("syncthing conflict without ext") << "notes.sync-conflict-20261213-101112-ABCDEFG" << false
                                                    << "notes";
    // Only the last marker is removed, so a conflict of a conflict maps back to the first conflict
    // copy.
    QTest::newRow("syncthing conflict of conflict")
        << "a.sync-conflict-20261213-101112-ABCDEFG.sync-conflict-20261214-090000-HIJKLMN.txt" << false
        << "a.sync-conflict-20261213-101112-ABCDEFG.txt";
    // Near misses of Syncthing conflict names.
    QTest::newRow("syncthing marker upper-case")
        << page + ".SYNC-CONFLICT-20261213-101112-ABCDEFG.txt" << false << QString();
    QTest::newRow("syncthing short date") << page + ".sync-conflict-2026121-101112-ABCDEFG.txt" << false << QString();
    QTest::newRow("syncthing short device") << page + ".sync-conflict-20261213-101112-ABCDEF.txt" << false
                                            << QString();
    QTest::newRow("syncthing lower-case device")
        << page + ".sync-conflict-20261213-101112-abcdefg.txt" << false << QString();
    QTest::newRow("syncthing no base") << ".sync-conflict-20261213-101112-ABCDEFG.txt" << false << QString();
    QTest::newRow("syncthing words in title") << "about sync-conflict handling.txt" << false << QString();

    // Conflict copies of Nextcloud- and Dropbox-style engines.
    QTest::newRow("nextcloud conflict") << page + " (conflicted copy 2026-12-13 101112).txt" << false
                                        << page + ".txt";
    QTest::newRow("date only") << page + " (conflicted copy 2026-12-13).txt" << false << page + ".txt";
    // An owner's name may come before the words, and another word may sit between them and the
    // date.
    QTest::newRow("owner's copy") << "notes (Anna's conflicted copy 2026-12-13).txt" << false << "notes.txt";
    QTest::newRow("user before date") << "notes (conflicted copy anna 2026-12-13 101112).txt" << false
                                      << "notes.txt";
    QTest::newRow("unicode conflict") << QStringLiteral("日记 (conflicted copy 2026-12-13 101112).txt") << false
                                      << QStringLiteral("日记.txt");
    // Near misses.
    QTest::newRow("no date") << "notes (conflicted copy).txt" << false << QString();
    QTest::newRow("no space before parenthesis") << "notes(conflicted copy 2026-12-13).txt" << false << QString();
    QTest::newRow("capitalised words") << "notes (Conflicted Copy 2026-12-13).txt" << false << QString();
    QTest::newRow("no base") << " (conflicted copy 2026-12-13).txt" << false << QString();
    QTest::newRow("text after parenthesis") << "notes (conflicted copy 2026-12-13) v2.txt" << false << QString();
    QTest::newRow("braces only") << "{conflicted copy 2026-12-13}.txt" << false << QString();
}

void TestSyncNames::names()
{
    QFETCH(QString, name);
    QFETCH(bool, temp);
    QFETCH(QString, original);
    QCOMPARE(TSyncNames::IsTempFile(name), temp);
    QCOMPARE(TSyncNames::OriginalName(name), original);
    // A name is a conflict copy exactly when it has an original name.
    QCOMPARE(TSyncNames::IsConflictCopy(name), !original.isEmpty());
}

void TestSyncNames::adoptedName()
{
    // Two machines find the same conflict copy, each in its own folder: both
    // give its page the same new name, one no other copy gets, shaped as
    // the program's own page names are.
    const QString page = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    const QString copy = page + ".sync-conflict-20261213-101112-ABCDEFG.txt";
    // Only the file name counts, so the two directories and no directory give the same result.
    const QString adopted = TSyncNames::AdoptedName("/home/a/Notes/Data/" + copy);
    QCOMPARE(TSyncNames::AdoptedName("/home/b/Sync/Data/" + copy), adopted);
    QCOMPARE(TSyncNames::AdoptedName(copy), adopted);
    // The adopted name is a braced, upper-case, GUID-shaped name with ".txt", like the program's
    // own page names.
    QVERIFY(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}\\.txt$").match(adopted).hasMatch());
    // These differ from copy by code, by time, by conflict form or by letter case, or are not a
    // copy at all.
    const QStringList others = {page + ".sync-conflict-20261213-101112-HIJKLMN.txt",
                                page + ".sync-conflict-20261213-101113-ABCDEFG.txt",
                                page + " (conflicted copy 2026-12-13 101112).txt", copy.toUpper(), page + ".txt"};
    QSet<QString> names{adopted};
    for (const QString &other : others)
        names.insert(TSyncNames::AdoptedName(other));
    // All six names are distinct: adopted plus one per entry in others.
    QCOMPARE(names.size(), others.size() + 1);
    // No adopted name falls back onto the page's own name.
    QVERIFY(!names.contains(page + ".txt"));
}

QTEST_GUILESS_MAIN(TestSyncNames)
#include "tst_SyncNames.moc"
