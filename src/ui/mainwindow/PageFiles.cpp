#include "PageFiles.h"

#include "Exception.h"
#include "LongLinePageView.h"
#include "PadWindow.h"
#include "controls/BusyWork.h"
#include "controls/PadMemo.h"
#include "forms/MessageForm.h"
#include "storage/PageExport.h"
#include "storage/PageImport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

const QString TPageFiles::FileFilter = QStringLiteral("Text Files(*.txt);;All Files(*)");

namespace {

const char *const LoadFailedPrefix = QT_TRANSLATE_NOOP("TPageFiles", "加载文件失败：");

} // namespace

TPageFiles::TPageFiles(TPadWindow &window, QObject *parent)
    : QObject(parent), FWindow(window)
{
    FLoadFromFileAction = new QAction(tr("从文件载入(&L)"), this);
    FLoadFromFileAction->setObjectName(QStringLiteral("LoadFromFileAction"));
    connect(FLoadFromFileAction, &QAction::triggered, this, &TPageFiles::LoadFromFileActionExecute);
    FSaveToFileAction = new QAction(tr("另存到文件(&S)"), this);
    FSaveToFileAction->setObjectName(QStringLiteral("SaveToFileAction"));
    connect(FSaveToFileAction, &QAction::triggered, this, &TPageFiles::SaveToFileActionExecute);
    FExportAllToDirAction = new QAction(tr("全部导出(&E)..."), this);
    FExportAllToDirAction->setObjectName(QStringLiteral("ExportAllToDirAction"));
    connect(FExportAllToDirAction, &QAction::triggered, this, &TPageFiles::ExportAllToDirActionExecute);

    // Drops are looked at before any control of the window sees them.
    FWindow.Widget()->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

TPageFiles::~TPageFiles() = default;

void TPageFiles::AddToFileMenu(QMenu *menu)
{
    menu->addAction(FLoadFromFileAction);
    menu->addAction(FSaveToFileAction);
    menu->addSeparator();
    menu->addAction(FExportAllToDirAction);
}

bool TPageFiles::ShownInLongLineView() const
{
    const int current = FWindow.CurrentPageIndex();
    return !FWindow.ActiveMemo() && current >= 0
           && TLongLinePageView::Of(qobject_cast<QWidget *>(FWindow.PageKey(current)));
}

void TPageFiles::UpdateActions()
{
    const bool hasEditor = FWindow.ActiveMemo() != nullptr;
    FLoadFromFileAction->setEnabled(hasEditor);
    // A page in the long-line view is saved with its text as it is.
    FSaveToFileAction->setEnabled(hasEditor || ShownInLongLineView());
}

void TPageFiles::ShowError(const QString &text)
{
    ShowMsgBox(FWindow.Widget(), text, mtError, {mbOK});
}

// ---- Loading ------------------------------------------------------------------

void TPageFiles::LoadFileAsNewPage(const QString &fileName)
{
    // A new page as the New page command makes it.
    FWindow.CloseSearch();
    const int page = FWindow.CreatePage(FWindow.NewPageTitle());
    TPadMemo *memo = page >= 0 ? FWindow.PageMemo(page) : nullptr;
    if (!memo)
        return;
    // A large file is read and decoded while the window keeps painting; a
    // cancelled read leaves the new page empty, as a failed one does.
    auto text = std::make_shared<QString>();
    if (!TBusyWork::Run(FWindow.Widget(), tr("正在加载文件…"), true,
                        [text, fileName] { *text = ReadImportFile(fileName); }))
        return;
    memo->LoadText(*text);
    memo->SetModified(true);
}

void TPageFiles::LoadDroppedUrls(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) {
            ShowError(tr(LoadFailedPrefix) + tr("不是本地文件 (%1)").arg(url.toDisplayString()));
            continue;
        }
        try {
            LoadFileAsNewPage(url.toLocalFile());
        } catch (const EJotterlyException &e) {
            ShowError(tr(LoadFailedPrefix) + e.Message());
        }
    }
}

void TPageFiles::LoadFromFileActionExecute()
{
    if (!FWindow.ActiveMemo())
        return;
    const QString fileName = ChooseFile(tr("打开"), QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    if (fileName.isEmpty())
        return;
    FLastDir = QFileInfo(fileName).absolutePath();
    try {
        LoadFileAsNewPage(fileName);
    } catch (const EJotterlyException &e) {
        ShowError(e.Message());
    }
}

bool TPageFiles::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Files dropped anywhere on the window load as pages, also over a page
    // editor, which would otherwise take them for text to insert; text
    // without files or addresses stays the editor's.
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *drop = static_cast<QDropEvent *>(event);
    if (!widget || (widget != FWindow.Widget() && !FWindow.Widget()->isAncestorOf(widget)) || !drop->mimeData()
        || !drop->mimeData()->hasUrls())
        return false;
    // Always a copy: a source told "moved" may delete the user's file.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Loaded once the drop is over: the source waits for its answer,
        // and error boxes must not keep it waiting.
        QTimer::singleShot(0, this, [this, urls = drop->mimeData()->urls()] { LoadDroppedUrls(urls); });
    }
    return true;
}

// ---- Saving and exporting -----------------------------------------------------

void TPageFiles::SaveToFile(const QString &fileName)
{
    if (TPadMemo *memo = FWindow.ActiveMemo())
        SaveTextToFile(fileName, memo->Text());
    else if (ShownInLongLineView())
        SaveTextToFile(fileName, FWindow.PageText(FWindow.CurrentPageIndex()));
}

void TPageFiles::SaveToFileActionExecute()
{
    if (!FWindow.ActiveMemo() && !ShownInLongLineView())
        return;
    const QString fileName = ChooseFile(tr("另存为"), QFileDialog::AcceptSave, QFileDialog::AnyFile,
                                        QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    FLastDir = QFileInfo(fileName).absolutePath();
    try {
        SaveToFile(fileName);
    } catch (const EJotterlyException &e) {
        ShowError(e.Message());
    }
}

int TPageFiles::ExportAllPages(const QString &dir)
{
    // The texts are taken here, on the window's thread; writing them goes on
    // while the window keeps painting. It runs to the end: a half-made
    // export is worse than a slow one.
    QVector<QPair<QString, QString>> pages;
    const int count = FWindow.PageCount();
    pages.reserve(count);
    for (int i = 0; i < count; ++i)
        pages.append({FWindow.PageTitle(i), FWindow.PageText(i)});
    auto exported = std::make_shared<int>(0);
    TBusyWork::Run(FWindow.Widget(), tr("正在导出页面…"), false, [dir, pages = std::move(pages), exported] {
        TPageExporter exporter(dir);
        for (const auto &page : pages)
            exporter.ExportPage(page.first, page.second);
        exporter.Finish();
        *exported = exporter.Count();
    });
    return *exported;
}

void TPageFiles::ExportAllToDirActionExecute()
{
    const QString dir = ChooseFile(tr("选择整体导出目录"), QFileDialog::AcceptOpen, QFileDialog::Directory);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    FLastDir = dir;
    if (!IsDirectoryEmpty(dir)) {
        const QString question = tr("目标目录 “%1” 不是空目录，继续导出吗？").arg(QDir::toNativeSeparators(dir));
        if (ShowMsgBox(FWindow.Widget(), question, mtConfirmation, {mbYes, mbNo}, 1) != mrYes)
            return;
    }
    int count = 0;
    try {
        count = ExportAllPages(dir);
    } catch (const EJotterlyException &e) {
        ShowError(e.Message());
        return;
    }
    ShowMsgBox(FWindow.Widget(), tr("已导出 %1 个页面。").arg(count), mtInformation, {mbOK});
}

// ---- File dialogs -------------------------------------------------------------

QString TPageFiles::ChooseFile(const QString &title, QFileDialog::AcceptMode acceptMode,
                               QFileDialog::FileMode fileMode, const QString &defaultSuffix)
{
    TFileDialogRequest request;
    request.Title = title;
    request.AcceptMode = acceptMode;
    request.FileMode = fileMode;
    if (fileMode != QFileDialog::Directory)
        request.NameFilters = FileFilter.split(QStringLiteral(";;"));
    request.DefaultSuffix = defaultSuffix;
    request.Directory = FLastDir;
    return FChooseFile(FWindow.Widget(), request);
}

QString TPageFiles::ChooseWithFileDialog(QWidget *owner, const TFileDialogRequest &request)
{
    // Saving asks before replacing a file, as the dialog does by default.
    QFileDialog dialog(owner, request.Title, request.Directory);
    dialog.setAcceptMode(request.AcceptMode);
    dialog.setFileMode(request.FileMode);
    if (request.FileMode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    else
        dialog.setNameFilters(request.NameFilters);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
