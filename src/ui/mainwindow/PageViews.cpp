#include "PageViews.h"

#include "AppTheme.h"
#include "Exception.h"
#include "LongLinePageView.h"
#include "OutsideChangeWatcher.h"
#include "PageCommands.h"
#include "UnreadablePageView.h"
#include "config/AppConfigMgr.h"
#include "controls/BorderPanel.h"
#include "controls/BusyWork.h"
#include "controls/Layer.h"
#include "controls/LayerList.h"
#include "controls/PadMemo.h"
#include "controls/PadTabSet.h"
#include "controls/VertTabSetListBox.h"
#include "forms/BaseForm.h"
#include "forms/MessageForm.h"
#include "storage/DataManager.h"
#include "storage/LeftPages.h"
#include "storage/PageRescue.h"
#include "storage/PageWriteRule.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include <algorithm>
#include <memory>

namespace {

const char *const DefaultPageTitle = QT_TRANSLATE_NOOP("TPageViews", "默认页");

// How often a save looks at a page file again when someone else keeps
// changing it between the look and the write.
constexpr int WriteAttempts = 3;

// Lengths of the window's layout at 96 DPI.
constexpr int HorzTabPanelHeight = 25;
constexpr int SplitterWidth = 4;
constexpr int MinPanelWidth = 120;

// The layout that holds what shows a page, made with the first such view:
// every new layout posts an event, and the toolkit searches the events still
// queued for each one, so one per page at the start would cost time growing
// with the square of the pages.
QLayout *ViewLayout(TLayer *layer)
{
    if (!layer->layout()) {
        auto *layout = new QVBoxLayout(layer);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    return layer->layout();
}

} // namespace

TPageViews::TPageViews(TDataManager &store, QMainWindow *window, QWidget *panel)
    : QObject(window), FStore(store), FWindow(window)
{
    CreateViews(panel);
}

TPageViews::~TPageViews()
{
    // Pages removed outside whose text is not decided yet are kept now.
    if (FOutsideChanges)
        FOutsideChanges->FinishLeftPages();
}

void TPageViews::CreateViews(QWidget *panel)
{
    FHorzTabPanel = new QWidget(panel);
    FHorzTabPanel->setFixedHeight(TBaseForm::Scaled(FWindow, HorzTabPanelHeight));
    auto *horzLayout = new QVBoxLayout(FHorzTabPanel);
    horzLayout->setContentsMargins(0, 0, 0, 0);
    FHorzTabSet = new TPadTabSet(FHorzTabPanel);
    FHorzTabSet->setAccessibleName(tr("页面"));
    horzLayout->addWidget(FHorzTabSet);
    panel->layout()->addWidget(FHorzTabPanel);

    FSplitter = new QSplitter(Qt::Horizontal, panel);
    FSplitter->setHandleWidth(TBaseForm::Scaled(FWindow, SplitterWidth));
    FSplitter->setChildrenCollapsible(false);
    FSplitter->setOpaqueResize(true);
    panel->layout()->addWidget(FSplitter);

    FVertTabPanel = new QWidget(FSplitter);
    FVertTabPanel->setMinimumWidth(TBaseForm::Scaled(FWindow, MinPanelWidth));
    auto *vertLayout = new QVBoxLayout(FVertTabPanel);
    vertLayout->setContentsMargins(0, 0, 0, 0);
    FVertTabSetListBox = new TVertTabSetListBox(FVertTabPanel);
    FVertTabSetListBox->setFrameShape(QFrame::NoFrame);
    FVertTabSetListBox->setAccessibleName(tr("页面"));
    FVertTabSetListBox->setFont(FWindow->font());
    vertLayout->addWidget(FVertTabSetListBox);
    FVertTabPanel->hide();

    auto *pagePanel = new TBorderPanel(FSplitter);
    pagePanel->setObjectName(QStringLiteral("MemoPanel"));
    pagePanel->SetColor([] { return StyleColor(AppConfig->BgColor()); });
    pagePanel->setMinimumWidth(TBaseForm::Scaled(FWindow, MinPanelWidth));
    FLayerList = new TLayerList(pagePanel);
    pagePanel->layout()->addWidget(FLayerList);
    FSplitter->addWidget(FVertTabPanel);
    FSplitter->addWidget(pagePanel);
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    connect(FSplitter, &QSplitter::splitterMoved, FVertTabSetListBox, [this] { FVertTabSetListBox->viewport()->update(); });

    FHorzTabSet->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FHorzTabSet, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { emit TabContextMenuRequested(FHorzTabSet->mapToGlobal(pos)); });
    connect(FHorzTabSet, &TCustomPadTabSet::Click, this, &TPageViews::TabSetClick);
    connect(FHorzTabSet, &TCustomPadTabSet::DblClick, this, &TPageViews::TabSetDblClick);
    FHorzTabSet->SetOnTabMoved([this](TCustomPadTabSet *, int from, int to) { return MovePageTo(from, to, false); });
    connect(FHorzTabSet, &TCustomPadTabSet::DraggedTabMoved, this, &TPageViews::TabSetDraggedTabMoved);

    FVertTabSetListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FVertTabSetListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { emit TabContextMenuRequested(FVertTabSetListBox->mapToGlobal(pos)); });
    connect(FVertTabSetListBox, &QListWidget::currentRowChanged, this, &TPageViews::VertTabRowChanged);
    FVertTabSetListBox->installEventFilter(this);
    FVertTabSetListBox->viewport()->installEventFilter(this);
}

// ---- Pages ------------------------------------------------------------------

QString TPageViews::PageTitle(int pageIndex) const
{
    return pageIndex >= 0 && pageIndex < FPages.size() ? FPages.at(pageIndex).Title : QString();
}

bool TPageViews::PageReadOnly(int pageIndex) const
{
    return pageIndex >= 0 && pageIndex < FPages.size() && FPages.at(pageIndex).ReadOnly;
}

QString TPageViews::TabCaption(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= FPages.size())
        return QString();
    const TPageView &page = FPages.at(pageIndex);
    return (page.ReadOnly ? QStringLiteral("*") : QString()) + page.Title;
}

QString TPageViews::PageId(int pageIndex) const
{
    return FStore.GetPageId(pageIndex);
}

int TPageViews::CurrentPageIndex() const
{
    const int layer = FLayerList->LayerIndex();
    if (layer >= 0 && layer < PageCount())
        return layer;
    return PageOfTab(FHorzTabSet->TabIndex());
}

TLayer *TPageViews::PageLayer(int pageIndex) const
{
    return pageIndex >= 0 && pageIndex < FPages.size() ? FPages.at(pageIndex).Layer : nullptr;
}

TPadMemo *TPageViews::MemoOf(const TPageView &page) const
{
    return page.Layer ? page.Layer->findChild<TPadMemo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TPadMemo *TPageViews::ExistingPageMemo(int pageIndex) const
{
    return pageIndex >= 0 && pageIndex < FPages.size() ? MemoOf(FPages.at(pageIndex)) : nullptr;
}

QString TPageViews::PendingPageText(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= FPages.size() || !FPages.at(pageIndex).Pending)
        return QString();
    return FPages.at(pageIndex).LoadedText;
}

QString TPageViews::PageText(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= FPages.size())
        return QString();
    const TPageView &page = FPages.at(pageIndex);
    if (page.Pending)
        return page.LoadedText;
    if (const TPadMemo *memo = MemoOf(page))
        return memo->Text();
    return QString();
}

bool TPageViews::PageModified(int pageIndex) const
{
    if (pageIndex >= 0 && pageIndex < FPages.size() && FPages.at(pageIndex).TextModified)
        return true;
    const TPadMemo *memo = ExistingPageMemo(pageIndex);
    return memo && memo->Modified();
}

bool TPageViews::AnyPageModified() const
{
    return std::any_of(FPages.cbegin(), FPages.cend(), [this](const TPageView &page) {
        const TPadMemo *memo = MemoOf(page);
        return page.TextModified || (memo && memo->Modified());
    });
}

void TPageViews::SetPending(TPageView &page, const QString &text)
{
    page.Pending = true;
    page.LoadedText = text;
    page.TextModified = false;
}

TPadMemo *TPageViews::ActiveMemo() const
{
    TLayer *layer = FLayerList->ActiveLayer();
    return layer ? layer->findChild<TPadMemo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TPadMemo *TPageViews::PageMemo(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= FPages.size())
        return nullptr;
    TPageView &page = FPages[pageIndex];
    TLayer *layer = page.Layer;
    if (TPadMemo *memo = MemoOf(page))
        return memo;
    if (TUnreadablePageView::Of(layer) || TLongLinePageView::Of(layer))
        return nullptr;
    // While the window is being made a large page is left for the event
    // loop, so that the window appears and answers at once whatever the
    // page holds; it is filled as soon as the window is up.
    if (FDeferLargePages && page.LoadedText.size() >= TBusyWork::LargeText) {
        QTimer::singleShot(0, this, [this] {
            const int current = CurrentPageIndex();
            if (current < 0)
                return;
            PageMemo(current);
            if (TPadMemo *memo = ActiveMemo(); memo && FWindow->isVisible() && !FWindow->isMinimized())
                memo->setFocus();
            emit StateChanged();
        });
        return nullptr;
    }
    if (!page.EditAsIs && TLongLinePageView::Needed(page.LoadedText)) {
        // The page keeps its loaded text as its text: the view writes
        // nothing itself. Its banner's choices make an editor for the page;
        // what the program adds to it (collected clipboard texts) goes into
        // the loaded text and is written by the periodic save.
        auto *view = new TLongLinePageView(layer);
        ViewLayout(layer)->addWidget(view);
        ApplyViewLook(view);
        view->SetPageReadOnly(page.ReadOnly);
        connect(view, &TLongLinePageView::SplitRequested, this, [this, layer] { OpenLongLinePage(PageOfLayer(layer), true); });
        connect(view, &TLongLinePageView::EditAsIsRequested, this,
                [this, layer] { OpenLongLinePage(PageOfLayer(layer), false); });
        connect(view->Viewer(), &QPlainTextEdit::selectionChanged, this, &TPageViews::StateChanged);
        view->SetTextWriter([this, layer](const QString &text) { return SetViewedPageText(PageOfLayer(layer), text); });
        if (layer == FLayerList->ActiveLayer())
            view->show();
        view->LoadText(page.LoadedText);
        return nullptr;
    }
    auto *memo = new TPadMemo(layer);
    ViewLayout(layer)->addWidget(memo);
    // A large page loads while the window goes on; until its editor holds
    // the text, whatever reads or writes the page gets the text, never the
    // editor's empty one. When the program quits meanwhile, that stays so:
    // the editor is never written, and the quit is not held up.
    if (std::unique_ptr<QTextDocument> doc = TPadMemo::LoadDocument(FWindow, page.LoadedText, memo->font())) {
        memo->AdoptDocument(std::move(doc));
        page.Pending = false;
        page.LoadedText.clear();
    }
    SetupMemo(memo, page.ReadOnly);
    NameEditor(memo, page.Title);
    emit EditorCreated(layer, memo);
    if (layer == FLayerList->ActiveLayer())
        memo->show();
    return memo;
}

bool TPageViews::CanEditActivePage() const
{
    const TPadMemo *memo = ActiveMemo();
    return memo && (!FFiltered || TabCount() > 0) && !memo->ReadOnly();
}

void TPageViews::SelectPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return;
    FLayerList->setVisible(true);
    if (FDisabledLayer) {
        FDisabledLayer->setEnabled(true);
        FDisabledLayer = nullptr;
    }
    PageMemo(pageIndex);
    FLayerList->SetLayerIndex(pageIndex);
    const int tab = TabOfPage(pageIndex);
    if (tab < 0)
        FHorzTabSet->SetTabIndex(-1);
    else if (tab != FHorzTabSet->TabIndex())
        FHorzTabSet->SetTabIndex(tab);
    SyncVertTabSelection();
    emit StateChanged();
}

QString TPageViews::MakeNewPageTitle() const
{
    return PageCommands::NewPageTitle([this](const QString &title) {
        return std::any_of(FPages.cbegin(), FPages.cend(), [&](const TPageView &page) { return page.Title == title; });
    });
}

// ---- Changing the pages -------------------------------------------------------

void TPageViews::LoadPages()
{
    TPageItems items;
    FStore.GetPageList(items);
    // One tab rebuild at the end instead of one per page.
    FLoadingPages = true;
    for (const TPageItem &item : items) {
        AddPageView(item.PageTitle, item.PageText, item.ReadOnly);
        if (!item.ReadError.isEmpty())
            ShowPageItem(PageCount() - 1, item);
    }
    FLoadingPages = false;
    if (PageCount() == 0)
        CreateDefaultPage();
    else
        RebuildTabs(0);
    SelectPage(0);
    // Said once, when the window is up; the pages stay in the window.
    const QString unreadable = TUnreadablePageView::StartMessage(items);
    if (!unreadable.isEmpty())
        QTimer::singleShot(0, this, [this, unreadable] { emit ErrorOccurred(unreadable); });
    // From now on files changed by others come to the views.
    FOutsideChanges = new TOutsideChangeWatcher(FStore, *this);
    connect(FOutsideChanges, &TOutsideChangeWatcher::PagesChangedOutside, this, &TPageViews::PagesChangedOutside);
}

void TPageViews::AddPageView(const QString &title, const QString &text, bool readOnly)
{
    TPageView page;
    page.Title = title;
    page.ReadOnly = readOnly;
    // A page added while a search filters the tabs is listed once the
    // search ends.
    page.Listed = !FFiltered;
    page.Layer = FLayerList->NewLayer();
    SetPending(page, text);
    FPages.append(page);
    if (!FFiltered && !FLoadingPages) {
        FHorzTabSet->Tabs().Add(TabCaption(PageCount() - 1));
        SyncVertTabItems();
    }
    emit PageAdded(PageCount() - 1);
    if (!FLoadingPages)
        SelectPage(PageCount() - 1);
}

void TPageViews::RemovePageView(int pageIndex, const QString &pageId)
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return;
    delete FPages.at(pageIndex).Layer;
    FPages.removeAt(pageIndex);
    emit PageRemoved(pageIndex, pageId);
    if (!FLoadingPages)
        RefreshTabs(qMin(pageIndex, PageCount() - 1));
}

int TPageViews::CreatePage(const QString &title)
{
    AddPageView(title, QString(), false);
    try {
        FStore.AddPage(title);
    } catch (const EJotterlyException &e) {
        RemovePageView(PageCount() - 1, QString());
        emit ErrorOccurred(tr("创建页面失败：") + e.Message());
        return -1;
    }
    return PageCount() - 1;
}

void TPageViews::CreateDefaultPage()
{
    CreatePage(tr(DefaultPageTitle));
}

bool TPageViews::LookBeforeWrites(int first, int last)
{
    bool quiet = true;
    if (FOutsideChanges)
        for (int i = qMax(first, 0); i <= last && i < PageCount(); ++i) {
            try {
                quiet = FOutsideChanges->BeforeWrite(i) && quiet;
            } catch (const EJotterlyException &e) {
                // The store leaves that file alone until its version is kept.
                qWarning().noquote() << QStringLiteral("Jotterly: cannot keep a page changed outside: ") + e.Message();
                quiet = false;
            }
        }
    return quiet;
}

void TPageViews::WriteMovedAsidePage(int pageIndex)
{
    // Someone else's version was just moved aside from the page's file:
    // the page's own text goes back there first, so that there is a file
    // to rename or flag.
    if (PageModified(pageIndex) && !QFileInfo::exists(FStore.GetPageFileName(pageIndex)))
        WritePage(pageIndex, false);
}

bool TPageViews::DeletePage(int pageIndex, bool toRecycle)
{
    // The pages behind it get new numbers: what others wrote into their
    // files is looked at first.
    LookBeforeWrites(pageIndex + 1, PageCount() - 1);
    // The id is the store's: it is read before the store forgets the page.
    const QString pageId = PageId(pageIndex);
    try {
        FStore.RemovePage(pageIndex, toRecycle);
    } catch (const EJotterlyException &e) {
        emit ErrorOccurred(e.Message());
        return false;
    }
    RemovePageView(pageIndex, pageId);
    return true;
}

bool TPageViews::MovePageTo(int fromIndex, int toIndex, bool moveTab)
{
    if (fromIndex < 0 || fromIndex >= PageCount() || toIndex < 0 || toIndex >= PageCount() || fromIndex == toIndex)
        return false;
    // Every page between gets a new number: what others wrote into those
    // files is kept or shown first. The store renumbers no file whose
    // version it has not read; such a file keeps its number until it has
    // been looked at. (While the tab bar drags, no page is added under it.)
    if (moveTab)
        LookBeforeWrites(qMin(fromIndex, toIndex), qMax(fromIndex, toIndex));
    FLayerList->GetLayer(fromIndex)->SetLayerIndex(toIndex);
    try {
        FStore.MovePage(fromIndex, toIndex);
    } catch (const EJotterlyException &e) {
        FLayerList->GetLayer(toIndex)->SetLayerIndex(fromIndex);
        emit ErrorOccurred(tr("移动页面失败：") + e.Message());
        return false;
    }
    FPages.move(fromIndex, toIndex);
    emit PageMoved(fromIndex, toIndex);
    // Dragged on the tab bar, the bar moves the tab and its selection itself
    // once this returns (TabSetDraggedTabMoved follows); selecting through
    // it now would end the drag.
    if (!moveTab)
        return true;
    if (FFiltered) {
        RefreshTabs(toIndex);
    } else {
        FHorzTabSet->MoveTab(fromIndex, toIndex);
        SyncVertTabItems();
        SelectPage(toIndex);
    }
    return true;
}

bool TPageViews::RenamePage(int pageIndex, QString title)
{
    bool renamed = false;
    try {
        // The store renames only the version it knows; someone else's goes
        // to a page of its own (or is shown) first.
        if (!LookBeforeWrites(pageIndex, pageIndex)) {
            emit ErrorOccurred(tr("页面文件正被其他程序写入，请稍后再试。"));
            return false;
        }
        WriteMovedAsidePage(pageIndex);
        renamed = FStore.RenamePage(pageIndex, title);
    } catch (const EJotterlyException &e) {
        emit ErrorOccurred(e.Message());
        return false;
    }
    if (!renamed) {
        emit ErrorOccurred(tr("页面重命名失败。"));
        return false;
    }
    // The store keeps a title on one line; so does the window.
    title.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral(" "));
    FPages[pageIndex].Title = title;
    if (TPadMemo *memo = ExistingPageMemo(pageIndex))
        NameEditor(memo, title);
    emit PageChanged(pageIndex);
    RefreshTabs(pageIndex);
    return true;
}

bool TPageViews::SetPageReadOnly(int pageIndex, bool readOnly)
{
    try {
        // The flag goes into the version the store knows; someone else's
        // goes to a page of its own (or is shown) first.
        const bool quiet = LookBeforeWrites(pageIndex, pageIndex);
        if (quiet)
            WriteMovedAsidePage(pageIndex);
        if (!quiet || (!FStore.SetPageReadOnly(pageIndex, readOnly) && FStore.PageChangedOutside(pageIndex))) {
            emit ErrorOccurred(tr("页面文件正被其他程序写入，请稍后再试。"));
            readOnly = !readOnly;
        }
    } catch (const EJotterlyException &e) {
        // The flag lives in the page file: a page whose file kept the old
        // flag keeps it in the window too.
        emit ErrorOccurred(e.Message());
        readOnly = !readOnly;
    }
    FPages[pageIndex].ReadOnly = readOnly;
    if (TPadMemo *memo = ExistingPageMemo(pageIndex)) {
        memo->SetReadOnly(readOnly);
        UpdateMemoColor(memo);
    } else if (TLongLinePageView *view = TLongLinePageView::Of(FPages.at(pageIndex).Layer)) {
        view->SetPageReadOnly(readOnly);
    }
    emit PageChanged(pageIndex);
    RefreshTabs(pageIndex);
    return readOnly;
}

void TPageViews::ShowPageItem(int pageIndex, const TPageItem &item)
{
    TLayer *layer = PageLayer(pageIndex);
    if (!layer)
        return;
    // The text it had is kept in the page's history first.
    if (!FLoadingPages && !TUnreadablePageView::Of(layer) && PageText(pageIndex) != item.PageText)
        emit ManyLinesChanging(pageIndex);
    TPageView &page = FPages[pageIndex];
    // Whether the page may be written is decided as the command line
    // decides it: an unreadable page is shown read-only, one with a line too
    // long for the editor in the long-line view.
    const TPageWriteRule::TFacts facts = TPageWriteRule::FactsOf(item);
    const bool unreadable = facts.Unreadable;
    const QString title = TUnreadablePageView::TitleOf(item);
    const bool readOnly = unreadable || item.ReadOnly;
    const bool captionChanged = page.Title != title || page.ReadOnly != readOnly;
    page.Title = title;
    page.ReadOnly = readOnly;
    TPadMemo *memo = MemoOf(page);
    delete TUnreadablePageView::Of(layer);
    delete TLongLinePageView::Of(layer);
    // A text the editor cannot lay out quickly goes to the long-line view.
    if (memo && facts.LongLines && !page.EditAsIs) {
        delete memo;
        memo = nullptr;
    }
    if (unreadable) {
        delete memo;
        page.Pending = false;
        page.LoadedText.clear();
        auto *view = new TUnreadablePageView(item.ReadError, layer);
        ViewLayout(layer)->addWidget(view);
        view->show();
    } else if (memo) {
        memo->ReloadText(item.PageText);
        memo->SetReadOnly(readOnly);
        NameEditor(memo, title);
        UpdateMemoColor(memo);
    } else {
        SetPending(page, item.PageText);
        if (layer == FLayerList->ActiveLayer())
            PageMemo(pageIndex);
    }
    if (!FLoadingPages) {
        emit PageChanged(pageIndex);
        if (captionChanged)
            RefreshTabs(CurrentPageIndex());
    }
    emit StateChanged();
}

void TPageViews::AppendPageItem(const TPageItem &item)
{
    const int current = CurrentPageIndex();
    QWidget *focus = QApplication::focusWidget();
    AddPageView(item.PageTitle, item.PageText, item.ReadOnly);
    if (!item.ReadError.isEmpty())
        ShowPageItem(PageCount() - 1, item);
    SelectPage(current);
    if (focus)
        focus->setFocus();
}

void TPageViews::ApplyFolderChanges(const TFolderChanges &changes, QVector<TLeftPage> &left)
{
    const QString currentId = PageId(CurrentPageIndex());
    // The editor that has the focus may be one of those that leave.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // The tab views are made once at the end, not at every step: a sync
    // engine may bring hundreds of pages at once.
    FLoadingPages = true;
    for (auto gone = changes.Gone.crbegin(); gone != changes.Gone.crend(); ++gone) {
        const int i = *gone;
        TLeftPage page;
        page.PageId = PageId(i);
        page.Title = FPages.at(i).Title;
        page.Text = PageText(i);
        page.ReadOnly = FPages.at(i).ReadOnly;
        page.OriginalIndex = i;
        page.UnsavedEdits = PageModified(i);
        page.TextKnown = !TUnreadablePageView::Of(FPages.at(i).Layer);
        left << page;
        // The look may run inside a nested event loop (a menu or a box
        // opened from the page's editor): the editor goes once control is
        // back in the loop that called, not under its own feet.
        TLayer *layer = FPages.at(i).Layer;
        layer->hide();
        layer->SetLayerList(nullptr);
        layer->deleteLater();
        FPages[i].Layer = nullptr;
        FStore.ForgetPage(i);
        RemovePageView(i, page.PageId);
    }
    for (const QString &fileName : changes.Arrived) {
        TPageItem item;
        FStore.ListArrivedPage(fileName, item);
        AddPageView(item.PageTitle, item.PageText, item.ReadOnly);
        if (!item.ReadError.isEmpty())
            ShowPageItem(PageCount() - 1, item);
    }
    for (int to = 0; to < changes.Order.size(); ++to) {
        const int from = FStore.PageIndexOfFile(changes.Order.at(to));
        if (from < 0 || from == to || to >= PageCount())
            continue;
        FLayerList->GetLayer(from)->SetLayerIndex(to);
        FStore.MoveListedPage(from, to);
        FPages.move(from, to);
        emit PageMoved(from, to);
    }
    FLoadingPages = false;
    if (PageCount() == 0) {
        // The window always shows a page, as at the start.
        CreateDefaultPage();
        return;
    }
    int current = CurrentPageIndex();
    for (int i = 0; i < PageCount(); ++i)
        if (!currentId.isEmpty() && PageId(i) == currentId)
            current = i;
    RefreshTabs(qBound(0, current, PageCount() - 1));
    if (focus && FWindow->isAncestorOf(focus))
        focus->setFocus();
}

void TPageViews::AddRestoredPage(const TPageItem &item)
{
    AddPageView(item.PageTitle, item.PageText, item.ReadOnly);
    if (!item.ReadError.isEmpty())
        ShowPageItem(PageCount() - 1, item);
    SelectPage(PageCount() - 1);
}

QString TPageViews::UnsavedText(int pageIndex) const
{
    const TPageView &page = FPages.at(pageIndex);
    const TPadMemo *memo = MemoOf(page);
    return memo ? memo->Text() : page.LoadedText;
}

void TPageViews::MarkWritten(int pageIndex)
{
    if (TPadMemo *memo = MemoOf(FPages.at(pageIndex)))
        memo->SetModified(false);
    FPages[pageIndex].TextModified = false;
}

bool TPageViews::WritePage(int pageIndex, bool atEnd)
{
    for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
        // A version someone else left in the file may become a page of its
        // own here, so the record is looked up only afterwards. One still
        // being written is waited for: the page is written at a later save.
        if (FOutsideChanges && !FOutsideChanges->BeforeWrite(pageIndex, atEnd))
            return false;
        const TPageView &page = FPages.at(pageIndex);
        const QString text = UnsavedText(pageIndex);
        // Written only over the version just looked at: one that came in
        // since is looked at in the next round.
        if (FStore.UpdatePageIfUnchanged(pageIndex, page.Title, text, page.ReadOnly)) {
            MarkWritten(pageIndex);
            emit PageWritten(pageIndex, text);
            return true;
        }
    }
    return false;
}

void TPageViews::SavePages(bool atEnd)
{
    if (PageCount() != FStore.GetPageCount())
        throw EJotterlyException(tr("页面数量与数据文件不一致，已停止保存。"));
    for (int i = 0; i < PageCount(); ++i) {
        if (!PageModified(i))
            continue;
        // At the end nothing waits: a page that could not be written is
        // reported, and the rescue place takes it.
        if (!WritePage(i, atEnd) && atEnd)
            throw EJotterlyException(tr("页面文件正被其他程序写入，未能保存：%1").arg(FStore.GetPageFileName(i)));
    }
}

void TPageViews::RescueUnsavedPages()
{
    // When the window and the store disagree about the pages, an index may
    // name another page's file: nothing is written to the store then.
    const bool storeInStep = PageCount() == FStore.GetPageCount();
    const TPageRescue rescue(FStore.DataDir());
    for (int i = 0; i < PageCount(); ++i) {
        if (!PageModified(i))
            continue;
        const QString text = UnsavedText(i);
        if (storeInStep) {
            try {
                if (WritePage(i, true))
                    continue;
            } catch (const EJotterlyException &) {
            }
        }
        const TPageView &page = FPages.at(i);
        try {
            const QString pageId = storeInStep ? FStore.GetPageId(i) : QStringLiteral("page-%1").arg(i);
            const QString kept = rescue.Write(pageId, page.Title, text, page.ReadOnly);
            // Kept: a later save at the end must not do it again.
            MarkWritten(i);
            qWarning().noquote() << QStringLiteral("Jotterly: the page \"%1\" could not be saved; its text is kept in %2 "
                                                   "and comes back at the next start")
                                        .arg(page.Title, kept);
        } catch (const EJotterlyException &e) {
            qWarning().noquote() << QStringLiteral("Jotterly page rescue failed: ") + e.Message();
        }
    }
}

// ---- Pages shown in the long-line view ------------------------------------------

int TPageViews::PageOfLayer(const QObject *layer) const
{
    for (int i = 0; i < FPages.size(); ++i)
        if (FPages.at(i).Layer == layer)
            return i;
    return -1;
}

TLongLinePageView *TPageViews::ActiveLongLineView() const
{
    if (FFiltered && TabCount() == 0)
        return nullptr;
    return TLongLinePageView::Of(FLayerList->ActiveLayer());
}

bool TPageViews::OpenLongLinePage(int pageIndex, bool split)
{
    if (pageIndex < 0 || pageIndex >= FPages.size() || FPages.at(pageIndex).ReadOnly)
        return false;
    const QPointer<TLayer> layer = FPages.at(pageIndex).Layer;
    if (!TLongLinePageView::Of(layer))
        return false;
    if (!split
        && ShowMsgBox(FWindow,
                      tr("照原样编辑超过 %1 个字符的长行会很慢：每次按键都可能卡顿数秒，自动换行时更久。"
                         "仍要照原样编辑吗？")
                          .arg(TLongLinePageView::LineLimit),
                      mtWarning, {mbYes, mbNo}, 1)
               != mrYes)
        return false;
    auto *memo = new TPadMemo(layer);
    memo->hide();
    const QString text = FPages.at(pageIndex).LoadedText;
    std::unique_ptr<QTextDocument> doc = TPadMemo::LoadDocument(FWindow, text, memo->font());
    // The page went, or the program quits, while its text was laid out.
    pageIndex = PageOfLayer(layer);
    if (!doc || pageIndex < 0 || !TLongLinePageView::Of(layer)) {
        delete memo;
        return false;
    }
    TPageView &page = FPages[pageIndex];
    if (split) {
        emit ManyLinesChanging(pageIndex);
        // Line breaks go in from the end of each long line to its start, so
        // that the offsets still to come stay where they were; one edit,
        // which undo takes back whole. The document has no layout yet, so
        // this costs no line layout at all.
        QTextCursor cursor(doc.get());
        cursor.beginEditBlock();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QString line = block.text();
            if (line.size() <= TLongLinePageView::LineLimit)
                continue;
            const QVector<qsizetype> starts = RowStarts(line, TLongLinePageView::RowLength);
            for (auto at = starts.crbegin(); at != starts.crend(); ++at) {
                cursor.setPosition(block.position() + int(*at));
                cursor.insertBlock();
            }
        }
        cursor.endEditBlock();
    }
    const bool focused = TLongLinePageView::Of(layer)->isAncestorOf(QApplication::focusWidget());
    delete TLongLinePageView::Of(layer);
    ViewLayout(layer)->addWidget(memo);
    memo->AdoptDocument(std::move(doc));
    page.Pending = false;
    page.LoadedText.clear();
    page.EditAsIs = true;
    const bool textModified = page.TextModified;
    page.TextModified = false;
    SetupMemo(memo, page.ReadOnly);
    NameEditor(memo, page.Title);
    // The split is an edit to be written; so is a text collected while the
    // page was in the view.
    if (split || textModified)
        memo->SetModified(true);
    emit EditorCreated(layer, memo);
    if (layer == FLayerList->ActiveLayer()) {
        memo->show();
        if (focused || FWindow->isActiveWindow())
            memo->setFocus();
    }
    emit StateChanged();
    return true;
}

bool TPageViews::SetViewedPageText(int pageIndex, const QString &text)
{
    if (pageIndex < 0 || pageIndex >= FPages.size())
        return false;
    TPageView &page = FPages[pageIndex];
    TLongLinePageView *view = TLongLinePageView::Of(page.Layer);
    if (!view || MemoOf(page))
        return false;
    page.LoadedText = text;
    page.TextModified = true;
    view->LoadText(text);
    emit PageEdited();
    emit StateChanged();
    return true;
}

// ---- Tab views ----------------------------------------------------------------

QWidget *TPageViews::PagePanel() const
{
    return FLayerList->parentWidget();
}

bool TPageViews::IsVertical() const
{
    return !FVertTabPanel->isHidden();
}

void TPageViews::SetVertical(bool vertical, int width)
{
    if (vertical) {
        width = qMax(width, TBaseForm::Scaled(FWindow, MinPanelWidth));
        UpdateVertTabItemHeight();
        SyncVertTabItems();
        SyncVertTabSelection();
        FHorzTabPanel->hide();
        FVertTabPanel->show();
        FSplitter->setSizes({width, qMax(FSplitter->width() - width, 1)});
    } else {
        FVertTabPanel->hide();
        FHorzTabPanel->show();
    }
}

int TPageViews::ShownVertTabWidth() const
{
    // isHidden, not isVisible: the window may be in the tray.
    return FVertTabPanel->isHidden() ? -1 : FVertTabPanel->width();
}

int TPageViews::TabCount() const
{
    return FHorzTabSet->Tabs().Count();
}

void TPageViews::SelectTab(int tabIndex)
{
    if (tabIndex >= 0 && tabIndex < TabCount())
        FHorzTabSet->SetTabIndex(tabIndex);
}

void TPageViews::StepTab(int delta)
{
    const int count = TabCount();
    if (count == 0)
        return;
    const int index = FHorzTabSet->TabIndex();
    int next;
    if (delta > 0)
        next = index + 1 >= count ? 0 : index + 1;
    else
        next = index <= 0 ? count - 1 : index - 1;
    FHorzTabSet->SetTabIndex(next);
}

int TPageViews::TabOfPage(int pageIndex) const
{
    if (!FFiltered)
        return pageIndex;
    if (pageIndex < 0 || pageIndex >= FPages.size() || !FPages.at(pageIndex).Listed)
        return -1;
    return int(std::count_if(FPages.cbegin(), FPages.cbegin() + pageIndex, [](const TPageView &page) { return page.Listed; }));
}

int TPageViews::PageOfTab(int tabIndex) const
{
    if (!FFiltered)
        return tabIndex >= 0 && tabIndex < PageCount() ? tabIndex : -1;
    if (tabIndex < 0)
        return -1;
    for (int i = 0; i < FPages.size(); ++i)
        if (FPages.at(i).Listed && tabIndex-- == 0)
            return i;
    return -1;
}

QVector<int> TPageViews::ListedPages() const
{
    QVector<int> pages;
    if (!FFiltered)
        return pages;
    for (int i = 0; i < FPages.size(); ++i)
        if (FPages.at(i).Listed)
            pages << i;
    return pages;
}

void TPageViews::RefreshTabs(int pageIndex)
{
    if (FFiltered)
        emit FilterStale(pageIndex);
    else
        RebuildTabs(pageIndex);
}

void TPageViews::RebuildTabs(int pageIndex)
{
    FFiltered = false;
    for (TPageView &page : FPages)
        page.Listed = true;
    FHorzTabSet->SetDragEnabled(true);
    QStringList captions;
    captions.reserve(PageCount());
    for (int i = 0; i < PageCount(); ++i)
        captions << TabCaption(i);
    FHorzTabSet->Tabs().Clear();
    FHorzTabSet->Tabs().AddStrings(captions);
    SyncVertTabItems();
    SelectPage(pageIndex < 0 ? CurrentPageIndex() : pageIndex);
}

void TPageViews::ShowFilteredTabs(const QVector<int> &pageIndexes)
{
    FFiltered = true;
    for (TPageView &page : FPages)
        page.Listed = false;
    QStringList captions;
    captions.reserve(pageIndexes.size());
    for (const int i : pageIndexes) {
        FPages[i].Listed = true;
        captions << TabCaption(i);
    }
    FHorzTabSet->SetDragEnabled(false);
    // A search key that leaves the same pages listed leaves the tabs as
    // they are, scrolled where they were: with many pages, building them
    // again and scrolling back to the current one costs more than the
    // search.
    if (captions != FHorzTabSet->Tabs().Items()) {
        FHorzTabSet->Tabs().Clear();
        FHorzTabSet->Tabs().AddStrings(captions);
        SyncVertTabItems();
    }
    if (pageIndexes.isEmpty()) {
        // No page to show: no editor either.
        FHorzTabSet->SetTabIndex(-1);
        // Only the page on top can hold the keyboard: disabling the whole
        // list would reach every page's layer.
        FLayerList->setVisible(false);
        FDisabledLayer = FLayerList->ActiveLayer();
        if (FDisabledLayer)
            FDisabledLayer->setEnabled(false);
        SyncVertTabSelection();
        emit StateChanged();
    }
}

void TPageViews::TabSetClick()
{
    const int page = PageOfTab(FHorzTabSet->TabIndex());
    if (page >= 0) {
        PageMemo(page);
        FLayerList->SetLayerIndex(page);
    }
    SyncVertTabSelection();
    emit CurrentPageChanged(page);
    emit StateChanged();
}

void TPageViews::TabSetDraggedTabMoved()
{
    SyncVertTabItems();
    TabSetClick();
}

void TPageViews::TabSetDblClick()
{
    const QPoint pos = FHorzTabSet->mapFromGlobal(QCursor::pos());
    if (FHorzTabSet->ItemAtPos(pos) >= 0)
        emit TitleDoubleClicked();
    else
        emit FreeTabAreaDoubleClicked();
}

void TPageViews::SyncVertTabItems()
{
    FUpdatingTabViews = true;
    FVertTabSetListBox->SetItems(FHorzTabSet->Tabs().Items());
    FUpdatingTabViews = false;
}

void TPageViews::SyncVertTabSelection()
{
    FUpdatingTabViews = true;
    const int index = FHorzTabSet->TabIndex();
    FVertTabSetListBox->SetItemIndex(index >= 0 && index < FVertTabSetListBox->count() ? index : -1);
    FUpdatingTabViews = false;
}

void TPageViews::UpdateVertTabItemHeight()
{
    const QFont font = FWindow->font();
    FVertTabSetListBox->setFont(font);
    const int height = QFontMetrics(font).boundingRect(QStringLiteral("Wg")).height();
    FVertTabSetListBox->SetItemHeight(height >= 10 && height < 1000 ? height + 8 : 18);
}

void TPageViews::VertTabRowChanged(int row)
{
    if (FUpdatingTabViews)
        return;
    const bool keyNavigating = FVertTabKeyNavigating;
    FVertTabKeyNavigating = false;
    if (row >= 0)
        FHorzTabSet->SetTabIndex(row);
    // Walking the list with the arrow keys keeps the keyboard in the list.
    if (keyNavigating && FVertTabSetListBox->isVisible())
        FVertTabSetListBox->setFocus();
}

void TPageViews::VertTabDoubleClick(const QPoint &pos)
{
    const QModelIndex index = FVertTabSetListBox->indexAt(pos);
    if (!index.isValid())
        return;
    if (FVertTabSetListBox->ItemIndex() < 0)
        emit FreeTabAreaDoubleClicked();
    else
        emit TitleDoubleClicked();
}

bool TPageViews::VertTabMouseEvent(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const int count = FVertTabSetListBox->count();
    // The row under the pointer; below the last row counts as the last one.
    const auto rowAt = [&](const QPoint &p) {
        const QModelIndex index = FVertTabSetListBox->indexAt(p);
        if (index.isValid())
            return index.row();
        return count > 0 && p.y() >= 0 ? count - 1 : -1;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        FVertTabPressPos = pos;
        if (FFiltered) {
            FVertTabDragIndex = -1;
        } else {
            const QModelIndex index = FVertTabSetListBox->indexAt(pos);
            FVertTabDragIndex = index.isValid() ? index.row() : FVertTabSetListBox->ItemIndex();
        }
        return false;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton) || FVertTabDragIndex < 0 || FFiltered)
            return false;
        if ((pos - FVertTabPressPos).manhattanLength() < QApplication::startDragDistance())
            return true;
        const int target = rowAt(pos);
        if (target >= 0 && target != FVertTabDragIndex && MovePageTo(FVertTabDragIndex, target, true)) {
            FHorzTabSet->SetTabIndex(target);
            FVertTabDragIndex = target;
        }
        return true;  // no rubber-band selection while dragging
    }
    case QEvent::MouseButtonRelease: {
        FVertTabDragIndex = -1;
        // Released off the rows (a row dragged below the last one), the list
        // would end the press on no row and take the mark off the current
        // page's row: it ends it on that row instead.
        const QListWidgetItem *current = FVertTabSetListBox->currentItem();
        if (mouse->button() != Qt::LeftButton || FVertTabSetListBox->indexAt(pos).isValid() || !current)
            return false;
        QMouseEvent onRow(mouse->type(), QPointF(FVertTabSetListBox->visualItemRect(current).center()),
                          mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                          mouse->pointingDevice());
        QCoreApplication::sendEvent(FVertTabSetListBox->viewport(), &onRow);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        VertTabDoubleClick(pos);
        return true;
    default:
        return false;
    }
}

bool TPageViews::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FVertTabSetListBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            FVertTabKeyNavigating = true;
    } else if (watched == FVertTabSetListBox->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return VertTabMouseEvent(event);
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Page look ------------------------------------------------------------------

QFont TPageViews::PageFont() const
{
    const TTextFont &tf = AppConfig->TextFont();
    QFont f(tf.Name.isEmpty() ? FWindow->font().family() : tf.Name);
    f.setPointSize(tf.Size > 0 ? tf.Size : 12);
    f.setBold(tf.Style & fsBold);
    f.setItalic(tf.Style & fsItalic);
    f.setUnderline(tf.Style & fsUnderline);
    f.setStrikeOut(tf.Style & fsStrikeOut);
    return f;
}

void TPageViews::ApplyPageLook(TPadMemo *memo)
{
    memo->setFont(PageFont());
    memo->SetMemoWordWrap(FWordWrap);
    memo->SetShowLineNumbers(FShowLineNumbers);
    UpdateMemoColor(memo);
}

void TPageViews::ApplyPageLooks()
{
    for (const TPageView &page : FPages)
        if (TPadMemo *memo = MemoOf(page))
            ApplyPageLook(memo);
}

void TPageViews::ApplyViewLook(TLongLinePageView *view)
{
    view->SetPageLook(PageFont(), StyleColor(clBtnFace), StyleColor(AppConfig->TextFont().Color), FWordWrap);
}

void TPageViews::SetWordWrap(bool wrap)
{
    FWordWrap = wrap;
    for (const TPageView &page : FPages) {
        if (TPadMemo *memo = MemoOf(page))
            memo->SetMemoWordWrap(wrap);
        else if (TLongLinePageView *view = TLongLinePageView::Of(page.Layer))
            ApplyViewLook(view);
    }
}

void TPageViews::SetShowLineNumbers(bool show)
{
    FShowLineNumbers = show;
    for (const TPageView &page : FPages)
        if (TPadMemo *memo = MemoOf(page))
            memo->SetShowLineNumbers(show);
}

void TPageViews::SetupMemo(TPadMemo *memo, bool readOnly)
{
    memo->setFrameShape(QFrame::NoFrame);
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    memo->SetReadOnly(readOnly);
    ApplyPageLook(memo);
    memo->SetModified(false);
    connect(memo, &QPlainTextEdit::modificationChanged, this, [this](bool modified) {
        if (modified)
            emit PageEdited();
    });
    for (auto signal : {&QPlainTextEdit::selectionChanged, &QPlainTextEdit::textChanged})
        connect(memo, signal, this, &TPageViews::StateChanged);
    connect(memo, &QPlainTextEdit::undoAvailable, this, &TPageViews::StateChanged);
}

void TPageViews::NameEditor(TPadMemo *memo, const QString &title)
{
    // A screen reader announces which page the caret is in when the editor
    // takes the focus.
    memo->setAccessibleName(tr("页面：") + title);
}

void TPageViews::UpdateMemoColor(TPadMemo *memo)
{
    const QColor text = StyleColor(AppConfig->TextFont().Color);
    const QColor background = memo->ReadOnly() ? StyleColor(clBtnFace) : StyleColor(AppConfig->BgColor());
    memo->SetMemoColors(background, text);
}
