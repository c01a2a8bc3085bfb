#include "DataManager.h"

#include "Exception.h"
#include "FileIO.h"
#include "RecycleManager.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>
#include <QtDebug>

#include <cstdio>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// One line of text from a 0-based position: the characters up to the next CR
// or LF, and the position just past its line break (CR LF, CR or LF).
bool NextLine(const QString &text, qsizetype &pos, QString *line = nullptr)
{
    const qsizetype n = text.size();
    if (pos >= n)
        return false;
    qsizetype end = pos;
    while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
        ++end;
    if (line)
        *line = text.mid(pos, end - pos);
    pos = end;
    if (pos < n) {
        const bool cr = text.at(pos) == QLatin1Char('\r');
        ++pos;
        if (cr && pos < n && text.at(pos) == QLatin1Char('\n'))
            ++pos;
    }
    return true;
}

bool HasLines(const QString &text, int n)
{
    qsizetype pos = 0;
    for (int i = 0; i <= n; ++i)
        if (!NextLine(text, pos))
            return false;
    return true;
}

// Text with line n (0-based) replaced, its line break kept; unchanged when
// there is no line n.
QString ReplaceLine(const QString &text, int n, const QString &content)
{
    qsizetype pos = 0;
    for (int i = 0; i < n; ++i)
        if (!NextLine(text, pos))
            return text;
    const qsizetype start = pos;
    const qsizetype n2 = text.size();
    if (start >= n2)
        return text;
    qsizetype end = start;
    while (end < n2 && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
        ++end;
    return text.left(start) + content + text.mid(end);
}

bool ReadTextFile(const QString &fileName, QString &text)
{
    text.clear();
    QByteArray bytes;
    if (!ReadFileBytes(fileName, bytes))
        return false;
    text = DecodeText(bytes);
    return true;
}

void WriteTextFileReplacing(const QString &fileName, const QString &text)
{
    WriteFileReplacing(fileName, EncodeUtf16LEWithBom(text));
}

void ParsePageText(const QString &fileText, QString &title, QString &text, bool &readOnly)
{
    title.clear();
    text.clear();
    readOnly = false;
    qsizetype pos = 0;
    QString line;
    NextLine(fileText, pos);
    if (!NextLine(fileText, pos, &title))
        return;
    if (!NextLine(fileText, pos, &line))
        return;
    qsizetype a = 0, b = line.size();
    while (a < b && line.at(a).unicode() <= 32)
        ++a;
    while (b > a && line.at(b - 1).unicode() <= 32)
        --b;
    const QString flag = line.mid(a, b - a);
    if (flag != QLatin1String("0") && flag != QLatin1String("1")) {
        // Older files have no flag line: line 3 was the separator.
        text = fileText.mid(pos);
        return;
    }
    readOnly = flag == QLatin1String("1");
    if (NextLine(fileText, pos))
        text = fileText.mid(pos);
}

bool ReadOrderNumber(const QString &fileName, int &number)
{
    number = 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(16);
    QString s;
    if (head.size() >= 2 && head.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        s = decoder.decode(QByteArrayView(head).sliced(2));
    } else {
        s = DecodeAnsi(head);
    }
    const qsizetype cr = s.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        s.truncate(cr);
    const qsizetype lf = s.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        s.truncate(lf);
    if (!TryStrToInt(s, number)) {
        number = 0;
        return false;
    }
    return true;
}

// A title is one line of the file: a line break inside it would shift the
// header and turn the flag line into page text.
QString TitleLine(const QString &title)
{
    QString t = title;
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// Sorts files by key with the exchange sort that decides how equal order
// numbers are ordered; keys end up sorted alongside.
void ExchangeSort(QStringList &files, QVector<int> &keys)
{
    const int count = files.size();
    for (int i = 0; i < count - 1; ++i)
        for (int j = i + 1; j < count; ++j)
            if (keys[j] < keys[i]) {
                files.swapItemsAt(i, j);
                std::swap(keys[i], keys[j]);
            }
}

void SortedPageFiles(const QString &dataDir, QStringList &files, QVector<int> &keys)
{
    files.clear();
    keys.clear();
    for (const QString &name : ListTextFiles(dataDir))
        files.append(dataDir + name);
    keys.resize(files.size());
    for (int i = 0; i < files.size(); ++i) {
        int number;
        keys[i] = ReadOrderNumber(files.at(i), number) ? number : i;
    }
    ExchangeSort(files, keys);
}

void ReportRecycleIndexError(const EOSError &e)
{
    qWarning().noquote() << QStringLiteral("Jotterly recycle index save failed: ") + e.Message();
}

} // namespace

TDataManager::TDataManager(TRecycleManager *recycle, const QString &dataDir)
    : FRecycle(recycle), FDataDir(IncludeTrailingSeparator(dataDir))
{
    ScanDataDirectory();
}

QStringList TDataManager::ScanPageFiles(const QString &dataDir)
{
    QStringList files;
    QVector<int> keys;
    SortedPageFiles(IncludeTrailingSeparator(dataDir), files, keys);
    return files;
}

QString TDataManager::PageIdOf(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

void TDataManager::ScanDataDirectory()
{
    QVector<int> keys;
    SortedPageFiles(FDataDir, FFileNames, keys);
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i] != i) {
            RenumberPages();
            return;
        }
}

void TDataManager::RenumberPages()
{
    for (int i = 0; i < FFileNames.size(); ++i) {
        const QString &fileName = FFileNames.at(i);
        QByteArray bytes;
        if (!ReadFileBytes(fileName, bytes))
            continue;
        const QString text = DecodeText(bytes);
        const QString number = QString::number(i);
        const QString newText = text.isEmpty() ? number + CRLF + CRLF + QStringLiteral("0") + CRLF + CRLF
                                               : ReplaceLine(text, 0, number);
        const QByteArray newBytes = EncodeUtf16LEWithBom(newText);
        // A file that already holds its number in the page encoding would be
        // written back byte for byte: leave it alone.
        if (newBytes == bytes)
            continue;
        WriteFileReplacing(fileName, newBytes);
    }
}

QString TDataManager::NewPageFileName() const
{
    QString name;
    do {
        name = FDataDir + QUuid::createUuid().toString(QUuid::WithBraces).toUpper() + QStringLiteral(".txt");
    } while (QFileInfo::exists(name));
    return name;
}

bool TDataManager::ReadPageFromFile(const QString &fileName, int pageIndex, TPageItem &pageItem)
{
    pageItem = TPageItem();
    if (!QFileInfo(fileName).isFile())
        return false;
    pageItem.PageIndex = pageIndex;
    pageItem.FileName = fileName;
    QString text;
    if (!ReadTextFile(fileName, text))
        return false;
    ParsePageText(text, pageItem.PageTitle, pageItem.PageText, pageItem.ReadOnly);
    return true;
}

int TDataManager::AddPage(const QString &pageTitle)
{
    const QString fileName = NewPageFileName();
    FFileNames.append(fileName);
    const int index = FFileNames.size() - 1;
    try {
        UpdatePage(index, pageTitle, QString(), false);
    } catch (...) {
        FFileNames.removeAt(index);
        if (IsRegularFile(fileName))
            QFile::remove(fileName);
        throw;
    }
    return index;
}

void TDataManager::UpdatePage(int pageIndex, const QString &pageTitle, const QString &pageText, bool readOnly)
{
    if (!InRange(pageIndex))
        return;
    const QString content = QString::number(pageIndex) + CRLF + TitleLine(pageTitle) + CRLF
                            + (readOnly ? QStringLiteral("1") : QStringLiteral("0")) + CRLF + CRLF + pageText;
    WriteTextFileReplacing(FFileNames.at(pageIndex), content);
}

void TDataManager::RemovePage(int pageIndex, bool removeToRecycle)
{
    if (!InRange(pageIndex))
        return;
    const QString fileName = FFileNames.at(pageIndex);
    QString parked;
    if (removeToRecycle) {
        bool recycled = false;
        try {
            recycled = FRecycle && FRecycle->AddFromPageFile(fileName, pageIndex);
        } catch (const EOSError &e) {
            // The page file is in the bin already; only its index entry could
            // not be written (the bin adopts the file again at the next
            // start). Keeping the page listed would bring it back as a copy.
            if (QFileInfo::exists(fileName))
                throw;
            ReportRecycleIndexError(e);
            recycled = true;
        }
        if (!recycled)
            throw EJotterlyException(QStringLiteral("移动页面到回收站失败"));
    } else if (QFileInfo::exists(fileName)) {
        // Park the file under a free name first, so that a failed
        // renumbering can put it back.
        parked = fileName + QStringLiteral(".deleting");
        for (int n = 1; QFileInfo::exists(parked) || QFileInfo(parked).isSymLink(); ++n)
            parked = fileName + QStringLiteral(".deleting") + QString::number(n);
        if (!RenameFile(fileName, parked))
            throw EJotterlyException(QStringLiteral("删除页面文件失败：%1").arg(fileName));
    }
    FFileNames.removeAt(pageIndex);
    try {
        RenumberPages();
    } catch (...) {
        FFileNames.insert(pageIndex, fileName);
        if (removeToRecycle) {
            try {
                FRecycle->RevertNewestItem(fileName, pageIndex);
            } catch (...) {
            }
        } else if (!parked.isEmpty()) {
            RenameFile(parked, fileName);
        }
        try {
            RenumberPages();
        } catch (...) {
        }
        throw;
    }
    if (!parked.isEmpty())
        QFile::remove(parked);
}

bool TDataManager::RestorePageFromRecycle(int recycleIndex, TPageItem &pageItem)
{
    pageItem = TPageItem();
    QString restored;
    bool moved = false;
    try {
        moved = FRecycle && FRecycle->Restore(recycleIndex, FDataDir, restored);
    } catch (const EOSError &e) {
        // The file is back in the page directory; only the bin's index could
        // not be rewritten. The page must be listed, or it would surface
        // only at the next start.
        if (restored.isEmpty())
            throw;
        ReportRecycleIndexError(e);
        moved = true;
    }
    if (!moved)
        return false;
    FFileNames.append(restored);
    RenumberPages();
    return ReadPageFromFile(restored, FFileNames.size() - 1, pageItem);
}

bool TDataManager::RenamePage(int pageIndex, const QString &newPageTitle)
{
    if (!InRange(pageIndex))
        return false;
    const QString fileName = FFileNames.at(pageIndex);
    QString text;
    if (!QFileInfo(fileName).isFile() || !ReadTextFile(fileName, text) || !HasLines(text, 1))
        return false;
    WriteTextFileReplacing(fileName, ReplaceLine(text, 1, TitleLine(newPageTitle)));
    return true;
}

void TDataManager::MovePage(int curPageIndex, int newPageIndex)
{
    if (!InRange(curPageIndex) || !InRange(newPageIndex) || curPageIndex == newPageIndex)
        return;
    FFileNames.move(curPageIndex, newPageIndex);
    try {
        RenumberPages();
    } catch (...) {
        FFileNames.move(newPageIndex, curPageIndex);
        try {
            RenumberPages();
        } catch (...) {
        }
        throw;
    }
}

QString TDataManager::GetPageId(int pageIndex) const
{
    return InRange(pageIndex) ? PageIdOf(FFileNames.at(pageIndex)) : QString();
}

QString TDataManager::GetPageFileName(int pageIndex) const
{
    return InRange(pageIndex) ? FFileNames.at(pageIndex) : QString();
}

bool TDataManager::GetPageReadOnly(int pageIndex) const
{
    TPageItem item;
    return InRange(pageIndex) && ReadPageFromFile(FFileNames.at(pageIndex), pageIndex, item) && item.ReadOnly;
}

void TDataManager::SetPageReadOnly(int pageIndex, bool value)
{
    if (!InRange(pageIndex))
        return;
    TPageItem item;
    if (ReadPageFromFile(FFileNames.at(pageIndex), pageIndex, item))
        UpdatePage(pageIndex, item.PageTitle, item.PageText, value);
}

void TDataManager::GetPageList(TPageItems &list) const
{
    list.clear();
    list.resize(FFileNames.size());
    for (int i = 0; i < FFileNames.size(); ++i)
        ReadPageFromFile(FFileNames.at(i), i, list[i]);
}
