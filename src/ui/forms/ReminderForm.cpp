#include "ReminderForm.h"

#include "ReminderRows.h"
#include "controls/ControlUtils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int ScreenMargin = 18;

} // namespace

TReminderForm::TReminderForm(QWidget *parent)
    : TBaseForm(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FListView(new QTreeWidget(this)),
      FOpenButton(new QPushButton(tr("打开页面"), this)),
      FCloseButton(new QPushButton(tr("知道了"), this))
{
    setWindowTitle(tr("Jotterly 提醒"));
    // A reminder must not take the keyboard from whatever the user is
    // typing into; a click on it activates it as usual.
    setAttribute(Qt::WA_ShowWithoutActivating);
    const auto s = [this](int px) { return Scaled(this, px); };

    FListView->setAccessibleName(tr("提醒"));
    FListView->setColumnCount(2);
    FListView->setHeaderLabels({tr("时间"), tr("提醒")});
    SetUpReportList(FListView);
    FListView->header()->setStretchLastSection(true);
    FListView->header()->setSectionsMovable(false);
    FListView->setColumnWidth(0, s(130));

    for (QPushButton *b : {FOpenButton, FCloseButton}) {
        b->setFixedSize(s(86), s(23));
        b->setAutoDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(s(10), s(10), s(10), s(10));
    buttons->setSpacing(s(10));
    buttons->addStretch();
    buttons->addWidget(FOpenButton);
    buttons->addWidget(FCloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(s(10), s(10), s(10), 0);
    layout->setSpacing(0);
    layout->addWidget(FListView, 1);
    layout->addLayout(buttons);

    setMinimumSize(s(360), s(220));
    resize(s(414), s(241));

    connect(FListView, &QTreeWidget::itemSelectionChanged, this, &TReminderForm::UpdateOpenButton);
    connect(FListView, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (FOpenButton->isEnabled())
            OpenSelected();
    });
    connect(FOpenButton, &QPushButton::clicked, this, &TReminderForm::OpenSelected);
    connect(FCloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // "知道了", the close box and Esc all close it, and a closed popup
    // starts empty next time.
    connect(this, &QDialog::finished, this, &TReminderForm::ClearRows);
    UpdateOpenButton();
}

TReminderForm::~TReminderForm() = default;

void TReminderForm::AddReminders(const TReminderItems &items)
{
    for (const TReminderItem &item : items) {
        const QString key = item.Id.toCaseFolded();
        if (FIds.contains(key))
            continue;
        auto *row = new QTreeWidgetItem(
            FListView, {item.DueAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")), item.MessageText});
        SetReminderRowData(row, item);
        FIds.insert(key);
    }
    if (FListView->selectedItems().isEmpty() && FListView->topLevelItemCount() > 0)
        FListView->setCurrentItem(FListView->topLevelItem(0));
    PlacePopup();
    UpdateOpenButton();
}

QMargins TReminderForm::FrameMargins()
{
    // While the window manager frames the window (it reparents it into a
    // frame that starts tiny and grows), the margins read from the window
    // tree can be nonsense: negative, or as large as the window. Only
    // margins of a shown window that make sense are taken; until then the
    // last known ones stand (none before the first frame).
    // A window shown again has no frame for a moment; it gets the one it
    // had before.
    const QMargins m = windowHandle() && isVisible() ? windowHandle()->frameMargins() : FKnownMargins;
    const bool sane = m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0
                      && m.left() + m.right() < width() && m.top() + m.bottom() < height();
    if (!sane || m.isNull())
        return FKnownMargins;
    FKnownMargins = m;
    return m;
}

void TReminderForm::PlacePopup()
{
    QScreen *s = screen();
    if (!s)
        return;
    const QRect work = s->availableGeometry();
    // The outer size from the window's own size and the frame's margins,
    // not from the frame geometry, which is only half made while the window
    // manager frames the window.
    const QMargins margins = FrameMargins();
    FPlacedMargins = margins;
    const QSize outer = size().grownBy(margins);
    QPoint at(work.x() + work.width() - outer.width() - ScreenMargin,
              work.y() + work.height() - outer.height() - ScreenMargin);
    // A work area smaller than the popup shows its top left corner.
    at.setX(qMax(at.x(), work.x()));
    at.setY(qMax(at.y(), work.y()));
    move(at);
}

bool TReminderForm::event(QEvent *event)
{
    const bool result = TBaseForm::event(event);
    // Once the frame is known (when shown, or with a later move or resize),
    // the popup is placed again with its real outer size. A window the user
    // moved or resized keeps its frame and stays where the user put it.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && isVisible() && windowHandle()
        && FrameMargins() != FPlacedMargins)
        PlacePopup();
    return result;
}

void TReminderForm::OpenSelected()
{
    OpenSelectedReminder(FListView, FOnOpenReminder);
}

void TReminderForm::UpdateOpenButton()
{
    FOpenButton->setEnabled(!FListView->selectedItems().isEmpty());
}

void TReminderForm::ClearRows()
{
    FListView->clear();
    FIds.clear();
    UpdateOpenButton();
}
