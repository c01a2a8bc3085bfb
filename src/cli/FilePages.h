#pragma once

#include "PageCommands.h"
#include "storage/DataDirLock.h"
#include "storage/FileStamp.h"
#include "storage/PageItem.h"

#include <QByteArray>
#include <QVector>

#include <functional>
#include <memory>

class TDataManager;

// The page commands on the page files, for when no copy of the program
// runs. Reading needs no lock. A change takes the data lock only for its
// write, waiting a moment for another command line's write; a page's file
// is replaced only while it still holds what was read, else the command
// reads the pages again and starts over, a few times at most.
class TFilePages final : public TPageCommandTarget {
public:
    // Runs just before a page file is replaced, with that file's name; only
    // tests set it, to write the file as another program would meanwhile.
    using TBeforeReplace = std::function<void(const QString &fileName)>;
    // How many times add reads and writes a page that others keep changing.
    static constexpr int WriteAttempts = 5;

    explicit TFilePages(const QString &dataDir,
                        const TDataDirLock::TWait &lockWait = TDataDirLock::WaitUpTo(TDataDirLock::CommandWaitMs),
                        const TBeforeReplace &beforeReplace = TBeforeReplace());
    ~TFilePages() override;

    TRemoteReply Run(const TPageCommand &command);

    int PageCount() const override { return int(FPages.size()); }
    QString PageTitle(int pageIndex) const override;
    QString PageText(int pageIndex) const override { return FPages.at(pageIndex).PageText; }
    bool PageReadOnly(int pageIndex) const override;
    int DefaultPage() const override;
    void AppendText(int pageIndex, const QString &text) override;
    QString NewPageTitle() const override;
    void CreatePage(const QString &title, const QString &text) override;
    bool WindowCommand(TPageCommand::TKind kind, QString &error) override;

private:
    // Reads every page; keepBytes keeps each file's bytes and stamp as well,
    // for a write to compare with.
    void Read(bool keepBytes);
    void Lock();

    QString FDataDir;
    TDataDirLock::TWait FLockWait;
    TBeforeReplace FBeforeReplace;
    TPageItems FPages;
    // How each page file looked, and what it held, when it was read.
    QVector<TFileStamp> FStamps;
    QVector<QByteArray> FBytes;
    std::unique_ptr<TDataDirLock> FLock;
    std::unique_ptr<TDataManager> FStore;
};
