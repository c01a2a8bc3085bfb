/*
 * Shows the recycle bin's pages, newest deletion first, with a preview of the selected page, and
 * lets the user restore, permanently delete or clear them. The list is rebuilt from
 * TRecycleManager by FillRecycleList, and each row keeps its bin index plus one. Restoring goes
 * through TDataManager; a successful restore accepts the dialog, so ShowRecycleBin can hand the
 * restored page to its caller. Failures arrive as EJotterlyException or a false result and are
 * shown in a message box, and most failure paths then refill the list. An event filter sends Enter
 * and Delete on the list to restore and delete.
 */
#include "RecycleForm.h"

#include "Exception.h"
#include "MessageForm.h"
#include "controls/ControlUtils.h"
#include "storage/DataManager.h"
#include "storage/RecycleManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtDebug>

#include <utility>
#include <vector>

namespace {

// Initial list pane width in 96-dpi pixels; the preview gets the rest of the 744-pixel window.
constexpr int ListWidth = 310;
constexpr int TimeColumnWidth = 140;
constexpr int ButtonWidth = 110;
constexpr int ButtonHeight = 23;
constexpr int PanelPadding = 8;

} // namespace

TRecycleForm::TRecycleForm(QWidget *owner, TDataManager &dataManager, TRecycleManager &recycleManager)
    : TBaseForm(owner), FDataManager(dataManager), FRecycleManager(recycleManager)
{
    setWindowTitle(tr("回收站"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    ListView = new QTreeWidget;
    ListView->setAccessibleName(tr("回收站"));
    ListView->setColumnCount(2);
    ListView->setHeaderLabels({tr("标题"), tr("删除时间")});
    ListView->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    SetUpReportList(ListView);
    QHeaderView *header = ListView->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    // The title column takes all spare width while the time column keeps the fixed width set in
    // AdjustLayout, and that split holds as the window resizes.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);

    PreviewPanel = new QFrame;
    // A flat frame in the look's own frame colour, light or dark.
    PreviewPanel->setFrameShape(QFrame::StyledPanel);
    PreviewPanel->setFrameShadow(QFrame::Plain);
    PreviewMemo = new QPlainTextEdit(PreviewPanel);
    PreviewMemo->setAccessibleName(tr("预览"));
    PreviewMemo->setReadOnly(true);
    PreviewMemo->setFrameShape(QFrame::NoFrame);
    PreviewMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Long lines are neither wrapped nor scrollable sideways, so they are cut off at the right
    // edge.
    PreviewMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PreviewMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *previewLayout = new QVBoxLayout(PreviewPanel);
    // One-pixel margins leave the panel's frame visible around the borderless memo.
    previewLayout->setContentsMargins(1, 1, 1, 1);
    previewLayout->addWidget(PreviewMemo);

    Splitter = new QSplitter(Qt::Horizontal);
    Splitter->addWidget(ListView);
    Splitter->addWidget(PreviewPanel);
    Splitter->setChildrenCollapsible(false);
    Splitter->setOpaqueResize(true);
    // Only the preview pane grows when the window widens.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);

    BottomPanel = new QWidget;
    ClearButton = new QPushButton(tr("清空回收站(&C)"), BottomPanel);
    DeleteButton = new QPushButton(tr("永久删除(&D)"), BottomPanel);
    RestoreButton = new QPushButton(tr("恢复(&R)"), BottomPanel);
    CloseButton = new QPushButton(tr("关闭"), BottomPanel);
    // With auto-default off, Enter in the list is not taken by a button and reaches the event
    // filter instead.
    for (QPushButton *b : {ClearButton, DeleteButton, RestoreButton, CloseButton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout(BottomPanel);
    buttons->addWidget(ClearButton);
    buttons->addWidget(DeleteButton);
    buttons->addWidget(RestoreButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter, 1);
    layout->addWidget(BottomPanel);

    // Rows store the index plus one, so subtracting one gives the bin index; with no current row
    // the index is -1 and the preview stays empty.
    connect(ListView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        ShowPreview(current ? current->data(0, ItemIndexRole).toInt() - 1 : -1);
        UpdateButtons();
    });
    // The selection can change without the current item changing, so the buttons are refreshed on
    // both signals.
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TRecycleForm::UpdateButtons);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, &TRecycleForm::RestoreSelected);
    connect(ClearButton, &QPushButton::clicked, this, &TRecycleForm::ClearBin);
    connect(DeleteButton, &QPushButton::clicked, this, &TRecycleForm::DeleteSelected);
    connect(RestoreButton, &QPushButton::clicked, this, &TRecycleForm::RestoreSelected);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // The filter sees the list's key presses before the list handles them.
    ListView->installEventFilter(this);

    AdjustLayout();
    resize(S(744), S(421));
    Splitter->setSizes({S(ListWidth), S(744 - ListWidth)});
    try {
        // Pages another machine put into the bin (a sync engine brings its
        // files and index) are listed as well.
        FRecycleManager.Refresh();
    } catch (const EJotterlyException &e) {
        // A failed refresh is only logged, and the form still opens with whatever the manager
        // holds.
        qWarning().noquote() << QStringLiteral("Jotterly recycle index save failed: ") + e.Message();
    }
    FillRecycleList();
    ListView->setFocus();
}

TRecycleForm::~TRecycleForm() = default;

void TRecycleForm::AdjustLayout()
{
    setMinimumSize(S(560), S(320));
    Splitter->setHandleWidth(S(4));
    ListView->setColumnWidth(1, S(TimeColumnWidth));
    for (QPushButton *b : {ClearButton, DeleteButton, RestoreButton, CloseButton})
        b->setFixedSize(RoomyButtonSize(b, QSize(S(ButtonWidth), S(ButtonHeight))));
    auto *buttons = static_cast<QHBoxLayout *>(BottomPanel->layout());
    buttons->setContentsMargins(S(PanelPadding), S(PanelPadding), S(PanelPadding), S(PanelPadding));
    buttons->setSpacing(S(PanelPadding));
    BottomPanel->setFixedHeight(qMax(S(39), ClearButton->height() + 2 * S(PanelPadding)));
}

void TRecycleForm::FillRecycleList()
{
    // Painting and signals are held off while rows are rebuilt, so clearing and refilling do not
    // trigger a preview for each row.
    ListView->setUpdatesEnabled(false);
    const QSignalBlocker block(ListView);
    ListView->clear();
    TRecycleItems items;
    FRecycleManager.GetItems(items);

    // Newest deletion first. Each position takes the largest of the
    // remaining texts by exchanges with the later positions, so items with
    // equal texts may change places.
    std::vector<int> order(items.size());
    for (int i = 0; i < int(order.size()); ++i)
        order[i] = i;
    // For example, DeletedAt values "b", "c" and "a" at indexes 0, 1 and 2 first give 1, 0, 2 when
    // i = 0, and no swap happens when i = 1. The resulting order is c, b, a.
    for (int i = 0; i < int(order.size()); ++i)
        for (int j = i + 1; j < int(order.size()); ++j)
            if (QString::compare(items[order[i]].DeletedAt, items[order[j]].DeletedAt, Qt::CaseSensitive) < 0)
                std::swap(order[i], order[j]);

    QList<QTreeWidgetItem *> rows;
    for (int index : order) {
        const TRecycleItem &item = items[index];
        auto *row = new QTreeWidgetItem(
            {item.PageTitle.isEmpty() ? tr("(无标题)") : item.PageTitle, item.DeletedAt});
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // Read back with one subtracted in SelectedItemIndex and in the current-item handler.
        row->setData(0, ItemIndexRole, index + 1);
        rows << row;
    }
    ListView->addTopLevelItems(rows);
    ListView->setUpdatesEnabled(true);

    if (rows.isEmpty()) {
        PreviewMemo->clear();
    } else {
        // Signals are still blocked here, so the preview is shown directly.
        ListView->setCurrentItem(rows.first());
        ShowPreview(SelectedItemIndex());
    }
    UpdateButtons();
}

int TRecycleForm::SelectedItemIndex() const
{
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    // Uses the selection rather than the current item, so a current row that is not selected
    // counts as no choice.
    if (selected.isEmpty())
        return -1;
    return selected.first()->data(0, ItemIndexRole).toInt() - 1;
}

void TRecycleForm::ShowPreview(int itemIndex)
{
    // Cleared first so that a missing file or a failed read leaves the preview empty rather than
    // showing the previous page.
    PreviewMemo->clear();
    if (itemIndex < 0)
        return;
    const QString fileName = FRecycleManager.GetItemFileName(itemIndex);
    TPageItem page;
    if (!fileName.isEmpty() && TDataManager::ReadPageFromFile(fileName, -1, page))
        PreviewMemo->setPlainText(page.PageText);
}

void TRecycleForm::RestoreSelected()
{
    const int index = SelectedItemIndex();
    if (index < 0)
        return;
    // The page count before the attempt reveals a failure that happened after the page had already
    // reached the store.
    const int pagesBefore = FDataManager.GetPageCount();
    bool restored = false;
    QString error;
    try {
        restored = FDataManager.RestorePageFromRecycle(index, FRestoredPageItem);
    } catch (const EJotterlyException &e) {
        error = e.Message();
    }
    // Once the page is in the page store the main window must show it too,
    // or the two would disagree and no page could be saved any more.
    if (!restored && FDataManager.GetPageCount() > pagesBefore) {
        // The restored page is taken to be the store's last page and is read back from its file so
        // that the caller receives its item.
        const int last = FDataManager.GetPageCount() - 1;
        TDataManager::ReadPageFromFile(FDataManager.GetPageFileName(last), last, FRestoredPageItem);
        restored = true;
    }
    // An exception's message is shown even when the count check recovered the page.
    if (!error.isEmpty())
        ShowError(error);
    if (!restored) {
        if (error.isEmpty())
            ShowError(tr("恢复页面失败。"));
        // Refills the list so that it reflects the bin after the failed attempt.
        FillRecycleList();
        return;
    }
    // Restored and RestoredPageItem are what ShowRecycleBin reads after exec returns.
    FRestored = true;
    accept();
}

void TRecycleForm::DeleteSelected()
{
    const int index = SelectedItemIndex();
    if (index < 0)
        return;
    // Yes and No with No focused through index 1. Esc and the close box also answer No, since No
    // is then the cancel button and reject picks it.
    if (ShowMsgBox(this, tr("确实永久删除选中的页面吗？"), mtConfirmation, {mbYes, mbNo}, 1) != mrYes)
        return;
    bool deleted = false;
    try {
        deleted = FRecycleManager.Delete(index);
    } catch (const EJotterlyException &e) {
        // The file is gone; only the bin's index could not be written.
        FillRecycleList();
        ShowError(e.Message());
        return;
    }
    // A false result leaves the list as it was, without a refill.
    if (!deleted) {
        ShowError(tr("永久删除失败。"));
        return;
    }
    FillRecycleList();
}

void TRecycleForm::ClearBin()
{
    // With nothing to clear, no confirmation is asked.
    if (ListView->topLevelItemCount() == 0)
        return;
    if (ShowMsgBox(this, tr("确实清空回收站吗？"), mtConfirmation, {mbYes, mbNo}, 1) != mrYes)
        return;
    QString error;
    try {
        // A false result and an exception both end in a single message, and the list is refilled
        // either way so that it shows what the bin holds afterwards.
        if (!FRecycleManager.Clear())
            error = tr("清空回收站失败。");
    } catch (const EJotterlyException &e) {
        error = e.Message();
    }
    if (!error.isEmpty())
        ShowError(error);
    FillRecycleList();
}

void TRecycleForm::UpdateButtons()
{
    const bool selected = !ListView->selectedItems().isEmpty();
    RestoreButton->setEnabled(selected);
    DeleteButton->setEnabled(selected);
    // Clear depends only on the list having rows, not on the selection.
    ClearButton->setEnabled(ListView->topLevelItemCount() > 0);
}

void TRecycleForm::ShowError(const QString &text)
{
    ShowMsgBox(this, text, mtError, {mbOK});
}

bool TRecycleForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is accepted so that the keypad's Enter works as well as Return.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                RestoreSelected();
                // Returning true consumes the key, so the list does not also act on it.
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                DeleteSelected();
                return true;
            }
        }
    }
    // Every other event and key goes to the base form's filter.
    return TBaseForm::eventFilter(watched, event);
}

bool ShowRecycleBin(QWidget *owner, TDataManager &dataManager, TRecycleManager &recycleManager, TPageItem &pageItem)
{
    TRecycleForm form(owner, dataManager, recycleManager);
    // The dialog's own result is ignored and Restored decides, so closing after a failed attempt
    // returns false.
    form.exec();
    if (!form.Restored())
        return false;
    // pageItem changes only when a page was restored.
    pageItem = form.RestoredPageItem();
    return true;
}
