#include "FilePages.h"

#include "Exception.h"
#include "config/AppConfigMgr.h"
#include "storage/DataManager.h"
#include "storage/FileIO.h"
#include "storage/PageFormat.h"
#include "storage/PageWriteRule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace {

const char *const KeptChangingText =
    QT_TRANSLATE_NOOP("jotterly-cli", "页面“%1”的文件在写入时一再被其他程序改动，文本没有添加。");

// The page's file is no longer what was read: read the pages again.
struct TChangedMeanwhile {
    QString Title;
};
// Another process holds the data folder.
struct TLockRefused {};

// A page file's text with text added at the end of its page text. The file
// keeps its header as it is (its order number too: the others are not
// renumbered); a text without the page header, or with an incomplete one,
// gets a whole header first.
QString AppendedFileText(const QString &fileText, int order, const QString &foreignTitle, const QString &text)
{
    const QString base = IsPageFormat(fileText) ? fileText : RenumberedPageText(fileText, order, foreignTitle);
    QString title;
    QString pageText;
    bool readOnly = false;
    ParsePageText(base, title, pageText, readOnly);
    const QString appended = base + text;
    QString newTitle;
    QString newPageText;
    bool newReadOnly = false;
    ParsePageText(appended, newTitle, newPageText, newReadOnly);
    if (newTitle == title && newPageText == pageText + text && newReadOnly == readOnly)
        return appended;
    qsizetype pos = 0;
    QString orderLine;
    NextLine(base, pos, &orderLine);
    return ReplaceLine(PageFileText(order, title, readOnly, pageText + text), 0, orderLine);
}

} // namespace

TFilePages::TFilePages(const QString &dataDir, const TDataDirLock::TWait &lockWait,
                       const TBeforeReplace &beforeReplace)
    : FDataDir(dataDir), FLockWait(lockWait), FBeforeReplace(beforeReplace)
{
}

TFilePages::~TFilePages() = default;

TRemoteReply TFilePages::Run(const TPageCommand &command)
{
    TRemoteReply reply;
    for (int attempt = 1;; ++attempt) {
        try {
            Read(command.ChangesPages());
            reply = PageCommands::Run(command, *this);
            break;
        } catch (const TChangedMeanwhile &changed) {
            if (attempt < WriteAttempts)
                continue;
            reply.Status = pcsPageChanged;
            reply.Err = QCoreApplication::translate("jotterly-cli", KeptChangingText).arg(changed.Title)
                + QLatin1Char('\n');
            break;
        } catch (const TLockRefused &) {
            reply.Status = pcsDataLocked;
            reply.Err = FLock->HeldElsewhereText() + QLatin1Char('\n');
            break;
        }
    }
    // The lock is held only while the command writes.
    FStore.reset();
    FLock.reset();
    return reply;
}

void TFilePages::Read(bool keepBytes)
{
    const QStringList files = TDataManager::ScanPageFiles(FDataDir);
    FPages.clear();
    FPages.resize(files.size());
    FStamps.fill(TFileStamp(), keepBytes ? files.size() : 0);
    FBytes.fill(QByteArray(), keepBytes ? files.size() : 0);
    for (int i = 0; i < files.size(); ++i) {
        if (keepBytes) {
            // The stamp is taken first: a change made while the file is read
            // shows as a change when it is compared.
            FStamps[i] = TFileStamp::Of(files.at(i));
            ReadFileBytes(files.at(i), FBytes[i]);
        }
        TDataManager::ReadPageFromFile(files.at(i), i, FPages[i]);
    }
}

void TFilePages::Lock()
{
    if (FLock)
        return;
    FLock = std::make_unique<TDataDirLock>(FDataDir, TDataDirLock::dlhCommand, FLockWait);
    if (FLock->State() == TDataDirLock::dlsHeldElsewhere)
        throw TLockRefused();
}

QString TFilePages::PageTitle(int pageIndex) const
{
    // A page whose file cannot be read goes by its id, as in the window.
    const TPageItem &page = FPages.at(pageIndex);
    if (!page.ReadError.isEmpty() && page.PageTitle.isEmpty())
        return TDataManager::PageIdOf(page.FileName);
    return page.PageTitle;
}

bool TFilePages::PageReadOnly(int pageIndex) const
{
    return !TPageWriteRule::MayWrite(FPages.at(pageIndex));
}

// The page selected when the program last ended.
int TFilePages::DefaultPage() const
{
    const int index = TAppConfigMgr::LastPageIndex();
    return index >= 0 && index < PageCount() ? index : (PageCount() > 0 ? 0 : -1);
}

void TFilePages::AppendText(int pageIndex, const QString &text)
{
    const TPageItem &page = FPages.at(pageIndex);
    const QString &fileName = page.FileName;
    // The file went away after the directory was listed.
    if (fileName.isEmpty())
        throw TChangedMeanwhile{PageTitle(pageIndex)};
    Lock();
    const QByteArray &readBytes = FBytes.at(pageIndex);
    QString fileText;
    // The write rule keeps an unreadable page from here; its file is never
    // rewritten from a text that lost something. Bytes that do not decode
    // although the page read well changed between the two reads.
    if (!DecodeTextExact(readBytes, fileText)) {
        if (page.ReadError.isEmpty())
            throw TChangedMeanwhile{PageTitle(pageIndex)};
        throw EJotterlyException(page.ReadError);
    }
    const QString newText = AppendedFileText(fileText, pageIndex, TDataManager::PageIdOf(fileName), text);
    // The bytes kept and the page parsed come from two reads of the file.
    QString title;
    QString pageText;
    bool readOnly = false;
    ParsePageText(newText, title, pageText, readOnly);
    if (pageText != page.PageText + text)
        throw TChangedMeanwhile{PageTitle(pageIndex)};
    WriteFileReplacing(fileName, EncodeUtf16LEWithBom(newText), [&] {
        if (FBeforeReplace)
            FBeforeReplace(fileName);
        QByteArray now;
        if (TFileStamp::Of(fileName) != FStamps.at(pageIndex) || !ReadFileBytes(fileName, now) || now != readBytes)
            throw TChangedMeanwhile{PageTitle(pageIndex)};
    });
}

QString TFilePages::NewPageTitle() const
{
    return PageCommands::NewPageTitle([this](const QString &title) {
        return std::any_of(FPages.cbegin(), FPages.cend(), [&](const TPageItem &p) { return p.PageTitle == title; });
    });
}

void TFilePages::CreatePage(const QString &title, const QString &text)
{
    Lock();
    // The store brings the order numbers in sequence first, so that the new
    // page's number puts it last.
    FStore = std::make_unique<TDataManager>(nullptr, FDataDir);
    const int page = FStore->AddPage(title);
    if (!text.isEmpty())
        FStore->UpdatePage(page, title, text, false);
}

// Without a running copy show and toggle start the program, which then
// shows its window; there is nothing to hide.
bool TFilePages::WindowCommand(TPageCommand::TKind kind, QString &error)
{
    if (kind == TPageCommand::pcHide)
        return true;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/jotterly");
    if (QFileInfo(program).isExecutable() && QProcess::startDetached(program, {}))
        return true;
    error = QCoreApplication::translate("jotterly-cli", "无法启动 Jotterly。");
    return false;
}
