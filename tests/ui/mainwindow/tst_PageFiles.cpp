#include "mainwindow/PageFiles.h"
#include "storage/FileIO.h"
#include "ui/MainWindowProgram.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QWindow>

namespace {

// Stands in for the window's file dialogs: answers them with these paths in
// turn (an empty path cancels) and keeps what they asked for.
std::shared_ptr<QList<TFileDialogRequest>> ChooseFiles(TMainWindowProgram &p, const QStringList &answers)
{
    auto asked = std::make_shared<QList<TFileDialogRequest>>();
    auto left = std::make_shared<QStringList>(answers);
    p.W().PageFiles()->SetFileChooser([asked, left](QWidget *owner, const TFileDialogRequest &request) {
        Q_UNUSED(owner);
        asked->append(request);
        return left->isEmpty() ? QString() : left->takeFirst();
    });
    return asked;
}

// Drags mime data over the page editor and drops it there, through the
// window as the desktop delivers a drop; the action the window answered.
Qt::DropAction DropOnEditor(TMainWindowProgram &p, const QMimeData &mime)
{
    QWidget *viewport = p.Memo()->viewport();
    const QPoint pos = viewport->mapTo(&p.W(), viewport->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p.W().windowHandle(), &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p.W().windowHandle(), &move);
    QDropEvent drop(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p.W().windowHandle(), &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

QList<QUrl> LocalUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

} // namespace

// Files in and out of pages through the main window: the File menu's
// commands and files dropped on the window.
class TestPageFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileMenu();
    void loadFromFile_data();
    void loadFromFile();
    void dropThreeFiles();
    void dropWithFailures();
    void textDragStaysTheEditors();
    void saveToFile();
    void exportAll();
    void exportTwiceAsksAndKeepsFiles();
    void fileDialogAsAsked();
};

void TestPageFiles::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestPageFiles::fileMenu()
{
    TMainWindowProgram p;
    QMenu *file = MainMenu(p.W(), QStringLiteral("文件(&F)"));
    QVERIFY(file);
    QCOMPARE(MenuCaptions(file), (QStringList{"从文件载入(&L)", "另存到文件(&S)", "", "全部导出(&E)...", "",
                                              "回收站(&R)...", "", "隐藏(&H)", "退出(&X)"}));
}

void TestPageFiles::loadFromFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("pageText");  // as the page holds it: CR LF breaks
    const QString text = QStringLiteral("第一行：GBK 与 UTF-8\n第二行\r\n");
    const QString pageText = QStringLiteral("第一行：GBK 与 UTF-8\r\n第二行\r\n");
    QTest::newRow("UTF-8 without mark") << text.toUtf8() << pageText;
    QTest::newRow("GBK") << EncodeAnsi(text) << pageText;
    // Large enough to be read and laid out while the window keeps painting.
    QTest::newRow("large UTF-8") << text.repeated(20000).toUtf8() << pageText.repeated(20000);
}

void TestPageFiles::loadFromFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, pageText);
    TMainWindowProgram p;
    const QString file = p.Dir.filePath("notes.txt");
    QVERIFY(WriteBytes(file, bytes));
    auto asked = ChooseFiles(p, {file, QString()});
    p.Action("LoadFromFileAction")->trigger();
    QCOMPARE(asked->size(), 1);
    QCOMPARE(asked->at(0).Title, QStringLiteral("打开"));
    QCOMPARE(asked->at(0).NameFilters, (QStringList{"Text Files(*.txt)", "All Files(*)"}));
    QCOMPARE(asked->at(0).FileMode, QFileDialog::ExistingFile);
    QCOMPARE(asked->at(0).AcceptMode, QFileDialog::AcceptOpen);

    // A new page named like any new page, its text with CR LF breaks, and
    // written by the next periodic save.
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "新建页"}));
    QCOMPARE(p.Memo()->Text(), pageText);
    QVERIFY(p.Memo()->Modified());
    p.W().SaveTimerTimer();
    QCOMPARE(p.DiskPages().last().Title, QStringLiteral("新建页"));
    QVERIFY(p.DiskPages().last().Text == pageText);

    // Cancelling makes no page; the next dialog starts where the last ended.
    p.Action("LoadFromFileAction")->trigger();
    QCOMPARE(asked->size(), 2);
    QCOMPARE(asked->at(1).Directory, p.Dir.path());
    QCOMPARE(p.W().Pages().PageCount(), 2);
}

void TestPageFiles::dropThreeFiles()
{
    TMainWindowProgram p;
    QStringList paths;
    for (const QString &name : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}) {
        paths << p.Dir.filePath(name + ".txt");
        QVERIFY(WriteBytes(paths.last(), (name + QStringLiteral("的内容")).toUtf8()));
    }
    QMimeData mime;
    mime.setUrls(LocalUrls(paths));
    mime.setText(paths.join('\n'));  // file managers offer the paths as text too
    // Always copied: a source told "moved" may delete the user's files.
    QCOMPARE(DropOnEditor(p, mime), Qt::CopyAction);
    QCOMPARE(p.Memo()->Text(), QString());  // no path typed into the page
    QTRY_COMPARE(p.W().Pages().PageCount(), 4);
    QCOMPARE(p.Tabs(), (QStringList{"默认页", "新建页", "新建页(1)", "新建页(2)"}));
    p.W().SaveTimerTimer();
    const QList<TDiskPage> disk = p.DiskPages();
    QCOMPARE(disk.size(), 4);
    QCOMPARE(disk[1].Text, QStringLiteral("一的内容"));
    QCOMPARE(disk[2].Text, QStringLiteral("二的内容"));
    QCOMPARE(disk[3].Text, QStringLiteral("三的内容"));
    QCOMPARE(p.W().Pages().CurrentPageIndex(), 3);
    for (const QString &path : paths)
        QVERIFY(QFileInfo::exists(path));
}

void TestPageFiles::dropWithFailures()
{
    TMainWindowProgram p;
    const QString first = p.Dir.filePath("first.txt");
    const QString folder = p.Dir.filePath("folder");
    const QString missing = p.Dir.filePath("missing.txt");
    const QString last = p.Dir.filePath("last.txt");
    QVERIFY(WriteBytes(first, "first"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(WriteBytes(last, "last"));
    QMimeData mime;
    mime.setUrls(LocalUrls({first, folder}) << QUrl(QStringLiteral("https://example.com/a.txt"))
                                             << LocalUrls({missing, last}));
    QCOMPARE(DropOnEditor(p, mime), Qt::CopyAction);
    // The files load once the drop is over; every failure is told and the
    // next file goes on.
    auto boxes = AnswerMsgBoxes({mbOK, mbOK, mbOK});
    QTRY_COMPARE(p.W().Pages().PageCount(), 5);
    QCOMPARE(*boxes, (QStringList{
        QStringLiteral("加载文件失败：%1 (%2)").arg(QString::fromLocal8Bit(strerror(EISDIR)), folder),
        QStringLiteral("加载文件失败：不是本地文件 (https://example.com/a.txt)"),
        QStringLiteral("加载文件失败：%1 (%2)").arg(QString::fromLocal8Bit(strerror(ENOENT)), missing),
    }));
    // A file that could not be read leaves its new page empty.
    p.W().SaveTimerTimer();
    QStringList texts;
    for (const TDiskPage &page : p.DiskPages())
        texts << page.Text;
    QCOMPARE(texts, (QStringList{"", "first", "", "", "last"}));
}

void TestPageFiles::textDragStaysTheEditors()
{
    // Text without files or addresses is the editor's to take.
    TMainWindowProgram p;
    QMimeData mime;
    mime.setText(QStringLiteral("拖入的文字"));
    QCOMPARE(DropOnEditor(p, mime) != Qt::IgnoreAction, true);
    QCOMPARE(p.W().Pages().PageCount(), 1);
    QCOMPARE(p.Memo()->Text(), QStringLiteral("拖入的文字"));
}

void TestPageFiles::saveToFile()
{
    TMainWindowProgram p;
    p.Memo()->SetMemoSelText(QStringLiteral("甲\r\n乙"), true);
    QVERIFY(p.Memo()->Modified());
    const QString target = p.Dir.filePath("saved.txt");
    auto asked = ChooseFiles(p, {target});
    p.Action("SaveToFileAction")->trigger();
    QCOMPARE(asked->size(), 1);
    QCOMPARE(asked->at(0).Title, QStringLiteral("另存为"));
    QCOMPARE(asked->at(0).AcceptMode, QFileDialog::AcceptSave);
    QCOMPARE(asked->at(0).DefaultSuffix, QStringLiteral("txt"));
    QCOMPARE(asked->at(0).NameFilters, (QStringList{"Text Files(*.txt)", "All Files(*)"}));
    QCOMPARE(ReadBytes(target), Utf16LE(QStringLiteral("甲\r\n乙\r\n")));
    // The page itself is not touched: still unsaved, its file as it was.
    QVERIFY(p.Memo()->Modified());
    QCOMPARE(p.DiskPages()[0].Text, QString());
    QCOMPARE(p.Tabs(), QStringList{"默认页"});
}

void TestPageFiles::exportAll()
{
    TMainWindowProgram p;
    p.NewPage(QStringLiteral("a/b"), QStringLiteral("第一页"));
    p.NewPage(QStringLiteral("a/b"), QStringLiteral("第二页"));
    p.NewPage(QStringLiteral("con.txt"), QStringLiteral("第三页"));
    // After a restart only the first page has an editor; the others are
    // exported from their loaded text, and unsaved edits go out too.
    p.Restart();
    p.W().Pages().SelectPage(3);
    p.Memo()->SetSelStart(p.Memo()->GetTextLen());
    p.Memo()->SetMemoSelText(QStringLiteral("（未保存）"), true);
    const QString target = p.Dir.filePath("export");
    QVERIFY(QDir().mkdir(target));
    auto asked = ChooseFiles(p, {target});
    auto boxes = AnswerMsgBoxes({mbOK});
    p.Action("ExportAllToDirAction")->trigger();
    QCOMPARE(asked->size(), 1);
    QCOMPARE(asked->at(0).Title, QStringLiteral("选择整体导出目录"));
    QCOMPARE(asked->at(0).FileMode, QFileDialog::Directory);
    QCOMPARE(asked->at(0).NameFilters, QStringList());
    QCOMPARE(*boxes, QStringList{"已导出 4 个页面。"});
    QCOMPARE(Entries(target), (QStringList{"_con.txt.txt", "a_b(2).txt", "a_b.txt", "默认页.txt"}));
    const QByteArray bom("\xEF\xBB\xBF");
    QCOMPARE(ReadBytes(target + "/默认页.txt"), bom);
    QCOMPARE(ReadBytes(target + "/a_b.txt"), bom + QStringLiteral("第一页").toUtf8());
    QCOMPARE(ReadBytes(target + "/a_b(2).txt"), bom + QStringLiteral("第二页").toUtf8());
    QCOMPARE(ReadBytes(target + "/_con.txt.txt"), bom + QStringLiteral("第三页（未保存）").toUtf8());
}

void TestPageFiles::exportTwiceAsksAndKeepsFiles()
{
    TMainWindowProgram p;
    p.Memo()->SetMemoSelText(QStringLiteral("v1"), true);
    const QString target = p.Dir.filePath("export");
    QVERIFY(QDir().mkdir(target));
    ChooseFiles(p, {target, target, target});
    auto first = AnswerMsgBoxes({mbOK});
    p.Action("ExportAllToDirAction")->trigger();
    QCOMPARE(*first, QStringList{"已导出 1 个页面。"});

    // The folder is not empty now: the question, with No focused, and No
    // ends the command.
    p.Memo()->SetMemoSelText(QStringLiteral("-v2"), true);
    const QString question = QStringLiteral("目标目录 “%1” 不是空目录，继续导出吗？").arg(target);
    auto noFocused = std::make_shared<bool>(false);
    std::shared_ptr<TModalRecord> asked = AnswerModalOf<TMessageForm>([noFocused](TMessageForm *box) {
        *noFocused = box->focusWidget() == box->Buttons().value(1);
        PressButton(box, mbNo);
    });
    p.Action("ExportAllToDirAction")->trigger();
    QCOMPARE(asked->Text, question);
    QVERIFY(*noFocused);
    QCOMPARE(asked->Caption, QStringLiteral("确认"));
    QCOMPARE(Entries(target), QStringList{"默认页.txt"});

    auto yes = AnswerMsgBoxes({mbYes, mbOK});
    p.Action("ExportAllToDirAction")->trigger();
    QCOMPARE(*yes, (QStringList{question, "已导出 1 个页面。"}));
    QCOMPARE(Entries(target), (QStringList{"默认页(2).txt", "默认页.txt"}));
    QCOMPARE(ReadBytes(target + "/默认页.txt"), QByteArray("\xEF\xBB\xBF" "v1"));
    QCOMPARE(ReadBytes(target + "/默认页(2).txt"), QByteArray("\xEF\xBB\xBF" "v1-v2"));
}

// Qt's own dialog as the commands configure it (the desktop's dialog, where
// there is one, takes the same request).
void TestPageFiles::fileDialogAsAsked()
{
    QTemporaryDir dir;
    TFileDialogRequest request;
    request.Title = QStringLiteral("另存为");
    request.AcceptMode = QFileDialog::AcceptSave;
    request.FileMode = QFileDialog::AnyFile;
    request.NameFilters = TPageFiles::FileFilter.split(";;");
    request.DefaultSuffix = QStringLiteral("txt");
    request.Directory = dir.path();
    auto shown = std::make_shared<QStringList>();
    AnswerModalOf<QFileDialog>([shown](QFileDialog *dialog) {
        *shown << dialog->windowTitle() << dialog->nameFilters().join('|') << dialog->directory().absolutePath();
        // Typed into the name field: selectFile leaves a field that has the
        // focus alone, and whether it has it yet depends on the machine's load.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("notes"));
        static_cast<QDialog *>(dialog)->accept();
    });
    const QString chosen = TPageFiles::ChooseWithFileDialog(nullptr, request);
    QCOMPARE(*shown, (QStringList{"另存为", "Text Files(*.txt)|All Files(*)", QDir(dir.path()).absolutePath()}));
    QCOMPARE(chosen, QDir(dir.path()).absoluteFilePath("notes.txt"));
}

QTEST_MAIN(TestPageFiles)
#include "tst_PageFiles.moc"
