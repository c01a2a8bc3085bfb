/*
 * Builds the settings dialog as five tab pages whose controls are filled from the shared
 * configuration object and written back to it only after the dialog is accepted. LoadSettings
 * copies each stored value into its control. StoreSettings copies them back, leaving values it
 * cannot show (an unknown language, an out-of-range choice) as they were. The opacity controls
 * change the owner's top-level window live; the destructor restores the opacity saved at load
 * unless the dialog was accepted. A changed data folder is checked and its move choice settled at
 * OK. StoreDataDirectory records that choice, or asks for it if the settings are stored without
 * OK.
 */
#include "ConfigForm.h"

#include "InputMemoForm.h"
#include "MessageForm.h"
#include "UpgradeForm.h"
#include "WindowPlacement.h"
#include "config/AppConfigMgr.h"
#include "config/SysUtils.h"
#include "controls/HotKeyEdit.h"
#include "controls/SysHotKey.h"
#include "storage/DataFolderMove.h"
#include "text/ClipStack.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// Width of the window's client area at 96 DPI; wider only when its texts
// need it.
constexpr int BaseClientWidth = 420;
// Height of a snippet row at 96 DPI (taller when the font needs it).
constexpr int SnippetRowHeight = 15;

// Indexed in the same order as the rows of the modifier list (Ctrl, Alt, Shift, Win): row i stands
// for ModifierItems[i] in both LoadSettings and StoreSettings.
const std::array<THotKeyModifier, 4> ModifierItems = {moControl, moAlt, moShift, moWin};

// Checks the button whose id equals a stored ordinal. The ids are the positions given by
// CreateRadioGroup.
void checkButton(QButtonGroup *group, int id)
{
    // An ordinal that names no button leaves none checked.
    QAbstractButton *button = group->button(id);
    if (button) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is dropped
    // while every button is cleared and then restored.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

// Shared by every dialog instance. SetDesktopNotes must run before a dialog is constructed,
// because the page builders read these notes only while they create the pages.
TConfigForm::TDesktopNotes &DesktopNotes()
{
    static TConfigForm::TDesktopNotes notes;
    return notes;
}

// A wrapped note under the controls it is about; hidden while empty.
QLabel *NoteLabel(const QString &text, QWidget *parent)
{
    // Not shown at all when the text is empty, so desktops without a note keep their normal
    // layout.
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setVisible(!text.isEmpty());
    return label;
}

} // namespace

// Draws a snippet as one line from its top, two pixels in, shortened with
// "..." to the list's width.
class TConfigForm::TSnippetDelegate : public QStyledItemDelegate {
public:
    // Holds the list and the form without owning them; the delegate is parented to the list, so it
    // lives as long as the list.
    TSnippetDelegate(QListWidget *list, TConfigForm *form) : QStyledItemDelegate(list), FList(list), FForm(form) {}

    // Paints the item's stored value (UserRole), not its display text. The stored value is passed
    // through SnippetListText on every paint, so the drawing always matches the data even if the
    // display text differs.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &pal = FList->palette();
        painter->save();
        painter->fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(FList->font());
        const QFontMetrics fm(FList->font());
        // The text is shortened to the viewport width less S(8), leaving room for the two-pixel
        // indent on the left and a margin on the right.
        const QString text = FitTextWithEllipsis(SnippetListText(index.data(Qt::UserRole).toString()), fm,
                                                 FList->viewport()->width() - FForm->S(8));
        // drawText takes a baseline, so adding the ascent to the row's top puts the glyphs' tops
        // at the row's top edge.
        painter->drawText(option.rect.left() + FForm->S(2), option.rect.top() + fm.ascent(), text);
        painter->restore();
    }

    // Every row gets the same height. This matches setUniformItemSizes on the list, which then
    // measures only one row.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), RowHeight()};
    }

    // Example: when the font's line height exceeds S(SnippetRowHeight), the font height wins and
    // no row clips its text.
    int RowHeight() const { return qMax(FForm->S(SnippetRowHeight), QFontMetrics(FList->font()).height()); }

private:
    QListWidget *FList;
    TConfigForm *FForm;
};

// The preview window is the owner's top-level window, whose opacity the transparency controls
// change while the dialog is open; with no owner there is nothing to preview and SetOwnerAlpha
// does nothing.
TConfigForm::TConfigForm(QWidget *owner)
    : TBaseForm(owner), FPreviewWindow(owner ? owner->window() : nullptr)
{
    setWindowTitle(tr("设置"));
    // Only a close button in the title bar, and the fixed-size hint, because the layout below
    // fixes the dialog's size.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    PageControl = new QTabWidget(this);
    PageControl->addTab(CreateGeneralPage(), tr("常规"));
    PageControl->addTab(CreateClipboardPage(), tr("剪贴板"));
    PageControl->addTab(CreateHotKeyPage(), tr("快捷键"));
    PageControl->addTab(CreateInsertTextPage(), tr("插入文本"));
    PageControl->addTab(CreateUpgradePage(), tr("软件升级"));

    OkButton = new QPushButton(tr("确定"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(tr("取消"), this);
    connect(OkButton, &QPushButton::clicked, this, &TConfigForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    // The window takes exactly its layout's size, so AdjustLayout's fixed heights and minimum
    // widths decide the dialog's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages wherever the focus is:
    // the window sees them before its controls, of which some (the hotkey
    // field, the drop-down lists, the buttons below the pages) would keep
    // them or never hand them to the pages.
    for (QWidget *control : findChildren<QWidget *>())
        control->installEventFilter(this);

    // Values are loaded before the layout is adjusted, so the layout is measured with the loaded
    // texts and checks in place. While the window is still hidden, AdjustLayout skips its height
    // step.
    PageControl->setCurrentIndex(cpGeneral);
    RunOnStartupCheckBox->setFocus();
    LoadSettings();
    AdjustLayout();
}

// Replaces the shared notes; dialogs already built keep the notes they were created with.
void TConfigForm::SetDesktopNotes(const TDesktopNotes &notes)
{
    DesktopNotes() = notes;
}

// When the dialog was cancelled or closed, the owner gets back the opacity it had when
// LoadSettings first ran. After acceptance, the previewed opacity stays.
TConfigForm::~TConfigForm()
{
    if (result() != QDialog::Accepted && FHasTransparencyBackup)
        SetOwnerAlpha(FOldAlphaBlend, FOldAlphaBlendValue);
}

// Button ids are the caption positions 0, 1, 2…, which LoadSettings and StoreSettings use directly
// as the stored enum values, so captions must follow the enum's order.
QButtonGroup *TConfigForm::CreateRadioGroup(QGroupBox *box, const QStringList &captions, int columns)
{
    auto *group = new QButtonGroup(box);
    auto *grid = new QGridLayout(box);
    // Rounded-up division. For example, 5 captions in 1 column give 5 rows, and 3 captions in 3
    // columns give 1 row.
    const int rows = (captions.size() + columns - 1) / columns;
    for (int i = 0; i < captions.size(); ++i) {
        auto *radio = new QRadioButton(captions.at(i), box);
        // With 3 captions in 3 columns, caption i goes to row 0, column i. With 5 captions in 1
        // column, caption i goes to row i, column 0.
        group->addButton(radio, i);
        // Filled column by column, as radio groups are.
        grid->addWidget(radio, i % rows, i / rows);
    }
    return group;
}

QWidget *TConfigForm::CreateGeneralPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *general = new QGroupBox(tr("常规选项"), page);
    RunOnStartupCheckBox = new QCheckBox(tr("系统启动时自动运行"), general);
    MinOnCloseCheckBox = new QCheckBox(tr("点击主窗口的关闭按钮时最小化"), general);
    ScreenSnapCheckBox = new QCheckBox(tr("主窗口吸附屏幕边缘"), general);
    ThemeLabel = new QLabel(tr("界面主题:"), general);
    ThemeComboBox = new QComboBox(general);
    ThemeComboBox->addItems({tr("浅色"), tr("深色"), tr("跟随系统")});
    ThemeLabel->setBuddy(ThemeComboBox);
    auto *themeRow = new QHBoxLayout;
    themeRow->addWidget(ThemeLabel);
    themeRow->addWidget(ThemeComboBox);
    themeRow->addStretch();
    auto *languageLabel = new QLabel(tr("语言:"), general);
    LanguageComboBox = new QComboBox(general);
    // Object names here and on the fields below let these controls be found by name.
    LanguageComboBox->setObjectName(QStringLiteral("LanguageComboBox"));
    // Each language under its own name, so that its readers find it.
    LanguageComboBox->addItem(tr("跟随系统"), QString());
    LanguageComboBox->addItem(QStringLiteral("简体中文"), QStringLiteral("zh_CN"));
    LanguageComboBox->addItem(QStringLiteral("English"), QStringLiteral("en"));
    languageLabel->setBuddy(LanguageComboBox);
    auto *languageRow = new QHBoxLayout;
    languageRow->addWidget(languageLabel);
    languageRow->addWidget(LanguageComboBox);
    languageRow->addWidget(new QLabel(tr("(重新启动后生效)"), general));
    languageRow->addStretch();
    auto *dataDirectoryLabel = new QLabel(tr("数据目录:"), general);
    DataDirectoryEdit = new QLineEdit(general);
    DataDirectoryEdit->setObjectName(QStringLiteral("DataDirectoryEdit"));
    DataDirectoryEdit->setPlaceholderText(tr("(程序自己的目录)"));
    dataDirectoryLabel->setBuddy(DataDirectoryEdit);
    DataDirectoryBrowseButton = new QPushButton(tr("浏览…"), general);
    connect(DataDirectoryBrowseButton, &QPushButton::clicked, this, &TConfigForm::DataDirectoryBrowseButtonClick);
    auto *dataDirectoryRow = new QHBoxLayout;
    dataDirectoryRow->addWidget(dataDirectoryLabel);
    dataDirectoryRow->addWidget(DataDirectoryEdit, 1);
    dataDirectoryRow->addWidget(DataDirectoryBrowseButton);
    auto *reminderLabel = new QLabel(tr("提醒方式:"), general);
    ReminderDisplayComboBox = new QComboBox(general);
    ReminderDisplayComboBox->setObjectName(QStringLiteral("ReminderDisplayComboBox"));
    // In the order of TReminderDisplay.
    ReminderDisplayComboBox->addItems({tr("通知"), tr("弹出窗口")});
    reminderLabel->setBuddy(ReminderDisplayComboBox);
    auto *reminderRow = new QHBoxLayout;
    reminderRow->addWidget(reminderLabel);
    reminderRow->addWidget(ReminderDisplayComboBox);
    reminderRow->addStretch();
    KeepHistoryCheckBox = new QCheckBox(tr("保留页面的历史版本"), general);
    KeepHistoryCheckBox->setObjectName(QStringLiteral("KeepHistoryCheckBox"));
    auto *historyDaysLabel = new QLabel(tr("保留天数:"), general);
    HistoryDaysSpinBox = new QSpinBox(general);
    HistoryDaysSpinBox->setObjectName(QStringLiteral("HistoryDaysSpinBox"));
    // The spin box's range comes from the configuration's own limits, so a loaded or typed value
    // is clamped to what the configuration accepts.
    HistoryDaysSpinBox->setRange(TAppConfigMgr::HistoryDaysRange.Min, TAppConfigMgr::HistoryDaysRange.Max);
    historyDaysLabel->setBuddy(HistoryDaysSpinBox);
    // The day count can be edited only while history is kept. LoadSettings sets the initial state,
    // because this signal fires only on a change.
    connect(KeepHistoryCheckBox, &QCheckBox::toggled, HistoryDaysSpinBox, &QWidget::setEnabled);
    auto *historyRow = new QHBoxLayout;
    historyRow->addWidget(KeepHistoryCheckBox);
    historyRow->addWidget(historyDaysLabel);
    historyRow->addWidget(HistoryDaysSpinBox);
    historyRow->addStretch();
    auto *generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(RunOnStartupCheckBox);
    generalLayout->addWidget(MinOnCloseCheckBox);
    generalLayout->addWidget(ScreenSnapCheckBox);
    generalLayout->addLayout(themeRow);
    generalLayout->addLayout(languageRow);
    generalLayout->addLayout(dataDirectoryRow);
    generalLayout->addLayout(reminderRow);
    generalLayout->addLayout(historyRow);

    auto *transparency = new QGroupBox(tr("窗口透明度"), page);
    WindowTransparentCheckBox = new QCheckBox(tr("启用窗口半透明"), transparency);
    WindowOpacityTrackBar = new QSlider(Qt::Horizontal, transparency);
    // The slider works in percent, as the label text shows. Ticks and page steps mark every 10
    // percent.
    WindowOpacityTrackBar->setRange(TAppConfigMgr::WindowOpacityRange.Min, TAppConfigMgr::WindowOpacityRange.Max);
    WindowOpacityTrackBar->setTickInterval(10);
    WindowOpacityTrackBar->setTickPosition(QSlider::TicksBothSides);
    WindowOpacityTrackBar->setPageStep(10);
    WindowOpacityLabel = new QLabel(transparency);
    WindowOpacityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->addWidget(WindowOpacityTrackBar, 1);
    sliderRow->addWidget(WindowOpacityLabel);
    auto *transparencyLayout = new QVBoxLayout(transparency);
    transparencyLayout->addWidget(WindowTransparentCheckBox);
    transparencyLayout->addLayout(sliderRow);
    // Both signals redraw the preview, so the owner's opacity follows every toggle and every
    // slider move at once.
    connect(WindowTransparentCheckBox, &QCheckBox::toggled, this, &TConfigForm::UpdateTransparencyPreview);
    connect(WindowOpacityTrackBar, &QSlider::valueChanged, this, &TConfigForm::UpdateTransparencyPreview);

    auto *dblClick = new QGroupBox(tr("双击页面标题时"), page);
    DblClickTitleActionGroup = CreateRadioGroup(
        dblClick, {tr("无动作"), tr("删除页面"), tr("修改标题")}, 3);

    auto *corners = new QGroupBox(tr("触发角"), page);
    HotCornerAutoShowCheckBox = new QCheckBox(tr("鼠标移至触发角时自动显示窗口"), corners);
    HotCornerAutoHideCheckBox = new QCheckBox(tr("鼠标移至触发角时自动隐藏窗口"), corners);
    const auto corner = [corners](const QString &caption) {
        auto *box = new QCheckBox(caption, corners);
        box->setToolTip(caption);
        return box;
    };
    HotCornerTopLeftCheckBox = corner(tr("左上角"));
    HotCornerTopRightCheckBox = corner(tr("右上角"));
    HotCornerBottomLeftCheckBox = corner(tr("左下角"));
    HotCornerBottomRightCheckBox = corner(tr("右下角"));
    auto *cornerGrid = new QGridLayout;
    cornerGrid->addWidget(HotCornerTopLeftCheckBox, 0, 0);
    cornerGrid->addWidget(HotCornerTopRightCheckBox, 0, 1);
    cornerGrid->addWidget(HotCornerBottomLeftCheckBox, 1, 0);
    cornerGrid->addWidget(HotCornerBottomRightCheckBox, 1, 1);
    cornerGrid->setColumnStretch(2, 1);
    auto *cornersLayout = new QVBoxLayout(corners);
    cornersLayout->addWidget(HotCornerAutoShowCheckBox);
    cornersLayout->addWidget(HotCornerAutoHideCheckBox);
    cornersLayout->addLayout(cornerGrid);
    // On a desktop where the corners cannot work they are kept as they are
    // (for the next X11 session) and say why they are greyed.
    HotCornersNoteLabel = NoteLabel(DesktopNotes().HotCorners, corners);
    cornersLayout->addWidget(HotCornersNoteLabel);
    // The checks stay loaded and stored as they are; only their editing is turned off.
    if (!DesktopNotes().HotCorners.isEmpty())
        for (QCheckBox *box : {HotCornerAutoShowCheckBox, HotCornerAutoHideCheckBox, HotCornerTopLeftCheckBox,
                               HotCornerTopRightCheckBox, HotCornerBottomLeftCheckBox, HotCornerBottomRightCheckBox})
            box->setEnabled(false);

    layout->addWidget(general);
    layout->addWidget(transparency);
    layout->addWidget(dblClick);
    layout->addWidget(corners);
    layout->addStretch();
    return page;
}

QWidget *TConfigForm::CreateClipboardPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *collect = new QGroupBox(tr("剪贴板收集"), page);
    ClipStackTripleCopyCheckBox = new QCheckBox(tr("连续复制三次后捕获剪贴板内容到专用页"), collect);
    ClipStackPageTitleEdit = new QLineEdit(collect);
    ClipStackMaxItemsEdit = new QLineEdit(collect);
    auto *titleLabel = new QLabel(tr("页面名称:"), collect);
    auto *maxLabel = new QLabel(tr("最大数量:"), collect);
    titleLabel->setBuddy(ClipStackPageTitleEdit);
    maxLabel->setBuddy(ClipStackMaxItemsEdit);
    auto *grid = new QGridLayout;
    grid->addWidget(titleLabel, 0, 0);
    grid->addWidget(ClipStackPageTitleEdit, 0, 1);
    grid->addWidget(maxLabel, 1, 0);
    // Left-aligned so that the fixed width set in AdjustLayout holds instead of the column
    // stretching the field.
    grid->addWidget(ClipStackMaxItemsEdit, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    // AdjustLayout sets the horizontal spacing of every grid collected in FLabelGrids.
    FLabelGrids << grid;
    auto *collectLayout = new QVBoxLayout(collect);
    collectLayout->addWidget(ClipStackTripleCopyCheckBox);
    collectLayout->addLayout(grid);

    auto *quickCopy = new QGroupBox(tr("快捷复制"), page);
    // One column: each mode on its own row, with ids 0 to 4 in caption order.
    QuickCopyModeGroup = CreateRadioGroup(quickCopy,
                                          {tr("关闭"), tr("选择即复制"),
                                           tr("Ctrl+C 复制当前行"), tr("Ctrl+C 复制当前段"),
                                           tr("Ctrl+C 复制全文")},
                                          1);

    layout->addWidget(collect);
    layout->addWidget(quickCopy);
    layout->addStretch();
    return page;
}

QWidget *TConfigForm::CreateHotKeyPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *group = new QGroupBox(tr("显示/隐藏主窗口 快捷键"), page);
    HotKeyBaseEdit = new THotKeyEdit(group);
    HotKeyModifierList = new QListWidget(group);
    HotKeyModifierList->setSelectionMode(QAbstractItemView::SingleSelection);
    HotKeyModifierList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HotKeyModifierList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Exactly as tall as its four items (set in AdjustLayout).
    HotKeyModifierList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The fourth caption comes from WinModifierName, the name given to the Win key.
    for (const QString &caption : {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"),
                                   WinModifierName()}) {
        auto *item = new QListWidgetItem(caption, HotKeyModifierList);
        // Each modifier is a check state on its row, so any combination can be chosen; the row
        // selection is separate from the checks.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto *baseLabel = new QLabel(tr("基本键:"), group);
    auto *modifierLabel = new QLabel(tr("组合键:"), group);
    baseLabel->setBuddy(HotKeyBaseEdit);
    modifierLabel->setBuddy(HotKeyModifierList);
    // A list view does not take its name from its label.
    HotKeyModifierList->setAccessibleName(tr("组合键"));
    auto *grid = new QGridLayout(group);
    grid->addWidget(baseLabel, 0, 0);
    grid->addWidget(HotKeyBaseEdit, 0, 1);
    grid->addWidget(modifierLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(HotKeyModifierList, 1, 1);
    HotKeyNoteLabel = NoteLabel(DesktopNotes().HotKey, group);
    grid->addWidget(HotKeyNoteLabel, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    FLabelGrids << grid;

    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget *TConfigForm::CreateInsertTextPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    InsLineEdit = new QLineEdit(page);
    InsDateEdit = new QLineEdit(page);
    InsLineDateEdit = new QLineEdit(page);
    auto *grid = new QGridLayout;
    int row = 0;
    // Each caption is paired with its field so that labels, buddies and grid rows are made in one
    // loop, one row per pair.
    for (const auto &[caption, edit] : {std::pair{tr("分隔行:"), InsLineEdit},
                                        std::pair{tr("日期时间:"), InsDateEdit},
                                        std::pair{tr("日期时间分隔行:"), InsLineDateEdit}}) {
        auto *label = new QLabel(caption, page);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    FLabelGrids << grid;

    auto *customRow = new QHBoxLayout;
    auto *customLabel = new QLabel(tr("自定义:"), page);
    auto *rule = new QFrame(page);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    customRow->addWidget(customLabel);
    customRow->addWidget(rule, 1);

    InsCustomListBox = new QListWidget(page);
    // Every row has the same height (see the delegate's sizeHint), which lets the list measure
    // only one row.
    InsCustomListBox->setUniformItemSizes(true);
    InsCustomListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    InsCustomListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    InsCustomListBox->setItemDelegate(new TSnippetDelegate(InsCustomListBox, this));
    // The list takes the height the other pages leave; it never makes the
    // window taller.
    InsCustomListBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    customLabel->setBuddy(InsCustomListBox);
    InsCustomListBox->setAccessibleName(tr("自定义"));
    InsCustomAddButton = new QPushButton(tr("添加"), page);
    InsCustomModifyButton = new QPushButton(tr("修改"), page);
    InsCustomDeleteButton = new QPushButton(tr("删除"), page);
    // Without auto-default these buttons would become the default while focused, and Enter would
    // add or change snippets instead of pressing OK.
    for (QPushButton *b : {InsCustomAddButton, InsCustomModifyButton, InsCustomDeleteButton})
        b->setAutoDefault(false);
    connect(InsCustomAddButton, &QPushButton::clicked, this, &TConfigForm::InsCustomAddButtonClick);
    connect(InsCustomModifyButton, &QPushButton::clicked, this, &TConfigForm::InsCustomModifyButtonClick);
    connect(InsCustomDeleteButton, &QPushButton::clicked, this, &TConfigForm::InsCustomDeleteButtonClick);
    // A double click edits the row just as the Modify button does.
    connect(InsCustomListBox, &QListWidget::itemDoubleClicked, this, &TConfigForm::InsCustomModifyButtonClick);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(InsCustomAddButton);
    buttons->addWidget(InsCustomModifyButton);
    buttons->addWidget(InsCustomDeleteButton);
    buttons->addStretch();
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(InsCustomListBox, 1);
    listRow->addLayout(buttons);

    layout->addLayout(grid);
    layout->addLayout(customRow);
    layout->addLayout(listRow, 1);
    return page;
}

QWidget *TConfigForm::CreateUpgradePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *group = new QGroupBox(tr("自动升级"), page);
    CheckUpgradeIntervalComboBox = new QComboBox(group);
    // The index is stored as TCheckUpgradeInterval, so these captions follow that enum's order.
    CheckUpgradeIntervalComboBox->addItems(
        {tr("从不"), tr("每天"), tr("每周"), tr("每月")});
    auto *label = new QLabel(tr("自动检查新版本:"), group);
    label->setBuddy(CheckUpgradeIntervalComboBox);
    CheckUpgradeNowButton = new QPushButton(tr("立即检查新版本"), group);
    // Kept from becoming the default button so that Enter still goes to OK.
    CheckUpgradeNowButton->setAutoDefault(false);
    connect(CheckUpgradeNowButton, &QPushButton::clicked, this, &TConfigForm::CheckUpgradeNowButtonClick);
    auto *grid = new QGridLayout(group);
    grid->addWidget(label, 0, 0);
    grid->addWidget(CheckUpgradeIntervalComboBox, 0, 1);
    grid->addWidget(CheckUpgradeNowButton, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    FLabelGrids << grid;

    layout->addWidget(group);
    layout->addStretch();
    return page;
}

void TConfigForm::AdjustLayout()
{
    // The outer margin and the spacing between the pages and the buttons are both S(8).
    const int margin = S(8);
    layout()->setContentsMargins(margin, margin, margin, margin);
    layout()->setSpacing(margin);
    // The lowest control of the tallest page ends just above the page's
    // bottom edge.
    for (int i = 0; i < PageControl->count(); ++i)
        PageControl->widget(i)->layout()->setContentsMargins(margin, margin, margin, S(2));
    // The spacing between labels and fields applies only to grids collected in FLabelGrids.
    for (QGridLayout *grid : std::as_const(FLabelGrids))
        grid->setHorizontalSpacing(S(6));
    for (QPushButton *b : {OkButton, CancelButton})
        b->setMinimumWidth(S(75));
    ClipStackMaxItemsEdit->setFixedWidth(S(60));
    // Wide enough for the widest value the label can show, so the slider does not shift as the
    // percentage changes.
    WindowOpacityLabel->setMinimumWidth(WindowOpacityLabel->fontMetrics().horizontalAdvance(QStringLiteral("100%"))
                                        + S(4));
    // The modifier list shows its four items without scrolling.
    // A little room below the last: at fractional scales the rows' edges are
    // rounded to whole device pixels, which would cut a row that ends
    // exactly at the list's frame.
    const int rowHeight = HotKeyModifierList->sizeHintForRow(0);
    // For example, with four rows of 20 pixels and a frame width of 1, the height is 80 + 2 +
    // S(2).
    HotKeyModifierList->setFixedHeight(rowHeight * HotKeyModifierList->count() + 2 * HotKeyModifierList->frameWidth()
                                       + S(2));
    // Lays the snippet rows out again so that the list reflects any new font or row height before
    // it is measured.
    InsCustomListBox->doItemsLayout();
    // The client width is S(BaseClientWidth) less both outer margins. Wider texts can still make
    // the window wider.
    PageControl->setMinimumWidth(S(BaseClientWidth) - 2 * margin);
    // Applied now so that the sizes read below come from this layout pass.
    layout()->activate();
    // The first two pages decide the height: their lowest controls end just
    // above the bottom of the page. The tab frame around the pages is
    // known once the window is laid out for showing.
    if (isVisible()) {
        // The difference between the tab widget and its current page is the height of the tab bar
        // and frame.
        const int overhead = PageControl->height() - PageControl->currentWidget()->height();
        const int pages = qMax(PageControl->widget(cpGeneral)->sizeHint().height(),
                               PageControl->widget(cpClipboard)->sizeHint().height());
        // Fixed to the taller of the two pages plus the tab overhead. Other pages fit into that
        // height; the snippet list ignores its own height and takes what is left.
        PageControl->setFixedHeight(overhead + pages);
        layout()->activate();
    }
}

void TConfigForm::SelectPage(int pageIndex)
{
    // An index outside the pages is ignored, so a caller can pass any value and keep the current
    // page.
    if (pageIndex < 0 || pageIndex >= PageControl->count())
        return;
    PageControl->setCurrentIndex(pageIndex);
    // One control per page, in the order the tabs were added. This array and cpPageCount must
    // change together with the pages.
    QWidget *const first[cpPageCount] = {RunOnStartupCheckBox, ClipStackTripleCopyCheckBox, HotKeyBaseEdit,
                                         InsLineEdit, CheckUpgradeIntervalComboBox};
    first[pageIndex]->setFocus();
}

bool TConfigForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Backtab is the key reported for Shift+Tab, so both forms with Ctrl are caught here.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            const int count = PageControl->count();
            // Wraps around. With 5 pages, going back from page 0 gives (0 + 4) % 5 = 4, and going
            // forward from page 4 gives (4 + 1) % 5 = 0.
            SelectPage((PageControl->currentIndex() + (back ? count - 1 : 1)) % count);
            // Consumed, so the focused control never sees the key.
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

QString TConfigForm::SnippetListText(const QString &item)
{
    // Each line break, CR LF included, becomes one blank.
    QString text = TrimControls(TAppConfigMgr::ItemToSnippet(item));
    // The CR LF alternative comes first so that a CR LF pair becomes one blank. For example,
    // "a\r\nb\nc" gives "a b c".
    text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral(" "));
    return text;
}

void TConfigForm::LoadSettings()
{
    // The owner's opacity is saved only on the first load, so reloading after a preview does not
    // save the previewed value.
    if (FPreviewWindow && !FHasTransparencyBackup) {
        // Opacity 0.0–1.0 maps to 0–255. For example, 0.8 gives 204, which is below 255, so
        // blending counts as on.
        FOldAlphaBlendValue = static_cast<quint8>(qBound(0, qRound(FPreviewWindow->windowOpacity() * 255), 255));
        FOldAlphaBlend = FOldAlphaBlendValue < 255;
        FHasTransparencyBackup = true;
    }
    // With no configuration the controls keep their defaults, and StoreSettings also does nothing.
    if (!AppConfig)
        return;
    const TAppConfigMgr &c = *AppConfig;
    RunOnStartupCheckBox->setChecked(c.RunOnStartup());
    MinOnCloseCheckBox->setChecked(c.MinOnClose());
    ScreenSnapCheckBox->setChecked(c.ScreenSnap());
    ThemeComboBox->setCurrentIndex(c.Theme());
    // A value this version does not know shows as following the system.
    LanguageComboBox->setCurrentIndex(qMax(0, LanguageComboBox->findData(c.Language())));
    DataDirectoryEdit->setText(c.DataDirectory());
    KeepHistoryCheckBox->setChecked(c.KeepHistory());
    HistoryDaysSpinBox->setValue(c.HistoryDays());
    // Set directly because setChecked above emits toggled only if the state changes.
    HistoryDaysSpinBox->setEnabled(c.KeepHistory());
    WindowTransparentCheckBox->setChecked(c.WindowTransparent());
    WindowOpacityTrackBar->setValue(c.WindowOpacity());
    // A stored value that names no button leaves the group unchecked, and StoreSettings then keeps
    // the stored value.
    checkButton(DblClickTitleActionGroup, c.DblClickTitleActionType());

    HotKeyBaseEdit->SetHotKey(TSysHotKey::VirtualKeyToShortCut(c.HotKeyBase()));
    for (int i = 0; i < int(ModifierItems.size()); ++i)
        HotKeyModifierList->item(i)->setCheckState((c.HotKeyModifiers() & ModifierItems[i]) ? Qt::Checked
                                                                                             : Qt::Unchecked);

    // Long expressions are shown from their beginning.
    for (auto [edit, text] : {std::pair{InsLineEdit, c.InsertLineText()}, std::pair{InsDateEdit, c.InsertDateText()},
                              std::pair{InsLineDateEdit, c.InsertLineDateText()}}) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
    // Each row keeps the stored item in UserRole and a one-line view of it as its text, so
    // StoreSettings writes back the items unchanged.
    InsCustomListBox->clear();
    for (const QString &item : c.InsertCustomList()) {
        auto *row = new QListWidgetItem(SnippetListText(item), InsCustomListBox);
        row->setData(Qt::UserRole, item);
    }

    HotCornerAutoShowCheckBox->setChecked(c.HotCornerAutoShow());
    HotCornerAutoHideCheckBox->setChecked(c.HotCornerAutoHide());
    HotCornerTopLeftCheckBox->setChecked(c.HotCornerPositions() & hcpTopLeft);
    HotCornerTopRightCheckBox->setChecked(c.HotCornerPositions() & hcpTopRight);
    HotCornerBottomLeftCheckBox->setChecked(c.HotCornerPositions() & hcpBottomLeft);
    HotCornerBottomRightCheckBox->setChecked(c.HotCornerPositions() & hcpBottomRight);

    ClipStackTripleCopyCheckBox->setChecked(c.ClipStackTripleCopyEnabled());
    // The title passes through ClipStackTitle before it is shown and through ClipStackTitleToStore
    // before it is stored.
    ClipStackPageTitleEdit->setText(ClipStackTitle(c.ClipStackPageTitle()));
    ClipStackMaxItemsEdit->setText(QString::number(c.ClipStackMaxItems()));
    checkButton(QuickCopyModeGroup, c.QuickCopyMode());
    // A stored value past the last known entry leaves no selection (-1), so StoreSettings leaves
    // it unchanged.
    ReminderDisplayComboBox->setCurrentIndex(c.ReminderDisplay() <= rdPopup ? int(c.ReminderDisplay()) : -1);
    CheckUpgradeIntervalComboBox->setCurrentIndex(c.CheckUpgradeInterval() <= cuiEveryMonth
                                                      ? int(c.CheckUpgradeInterval())
                                                      : -1);
    // Also when nothing changed above: the slider's state and the preview
    // follow the loaded values.
    UpdateTransparencyPreview();
}

void TConfigForm::StoreSettings()
{
    // Each setter is called even when its value has not changed.
    if (!AppConfig)
        return;
    TAppConfigMgr &c = *AppConfig;
    c.SetRunOnStartup(RunOnStartupCheckBox->isChecked());
    c.SetMinOnClose(MinOnCloseCheckBox->isChecked());
    c.SetKeepHistory(KeepHistoryCheckBox->isChecked());
    c.SetHistoryDays(HistoryDaysSpinBox->value());
    c.SetScreenSnap(ScreenSnapCheckBox->isChecked());
    // A theme index of -1 (nothing selected) leaves the stored theme as it is.
    if (ThemeComboBox->currentIndex() >= 0)
        c.SetTheme(ThemeComboBox->currentIndex());
    // An unknown value read from the file stays until another is chosen.
    if (LanguageComboBox->currentIndex() > 0 || LanguageComboBox->findData(c.Language()) >= 0)
        c.SetLanguage(LanguageComboBox->currentData().toString());
    // Called before the remaining values are stored. It may show message boxes, and on a cancelled
    // choice it keeps the old folder while the other settings are still stored.
    StoreDataDirectory(c);
    if (ReminderDisplayComboBox->currentIndex() >= 0)
        c.SetReminderDisplay(static_cast<TReminderDisplay>(ReminderDisplayComboBox->currentIndex()));
    c.SetWindowTransparent(WindowTransparentCheckBox->isChecked());
    c.SetWindowOpacity(WindowOpacityTrackBar->value());
    if (DblClickTitleActionGroup->checkedId() >= 0)
        c.SetDblClickTitleActionType(static_cast<TDblClickTitleActionType>(DblClickTitleActionGroup->checkedId()));

    c.SetHotKeyBase(TSysHotKey::ShortCutToVirtualKey(HotKeyBaseEdit->HotKey()));
    // Built up from the checked rows. Each checked row adds its ModifierItems bit with OR.
    THotKeyModifiers modifiers = 0;
    for (int i = 0; i < int(ModifierItems.size()); ++i)
        if (HotKeyModifierList->item(i)->checkState() == Qt::Checked)
            modifiers |= ModifierItems[i];
    c.SetHotKeyModifiers(modifiers);

    c.SetInsertLineText(InsLineEdit->text());
    c.SetInsertDateText(InsDateEdit->text());
    c.SetInsertLineDateText(InsLineDateEdit->text());
    QStringList items;
    for (int i = 0; i < InsCustomListBox->count(); ++i)
        items << InsCustomListBox->item(i)->data(Qt::UserRole).toString();
    c.SetInsertCustomList(items);

    c.SetHotCornerAutoShow(HotCornerAutoShowCheckBox->isChecked());
    c.SetHotCornerAutoHide(HotCornerAutoHideCheckBox->isChecked());
    THotCornerPositions corners = 0;
    if (HotCornerTopLeftCheckBox->isChecked())
        corners |= hcpTopLeft;
    if (HotCornerTopRightCheckBox->isChecked())
        corners |= hcpTopRight;
    if (HotCornerBottomLeftCheckBox->isChecked())
        corners |= hcpBottomLeft;
    if (HotCornerBottomRightCheckBox->isChecked())
        corners |= hcpBottomRight;
    c.SetHotCornerPositions(corners);

    c.SetClipStackTripleCopyEnabled(ClipStackTripleCopyCheckBox->isChecked());
    c.SetClipStackPageTitle(ClipStackTitleToStore(ClipStackPageTitleEdit->text()));
    // Text that is not a number gives the default; anything else is clamped. For example, "abc" is
    // stored as the default and a value above the range as Max.
    int maxItems = TAppConfigMgr::ClipStackMaxItemsRange.Default;
    if (!TryStrToInt(TrimControls(ClipStackMaxItemsEdit->text()), maxItems))
        maxItems = TAppConfigMgr::ClipStackMaxItemsRange.Default;
    c.SetClipStackMaxItems(
        qBound(TAppConfigMgr::ClipStackMaxItemsRange.Min, maxItems, TAppConfigMgr::ClipStackMaxItemsRange.Max));
    // With no mode checked, the stored mode stays.
    if (QuickCopyModeGroup->checkedId() >= 0)
        c.SetQuickCopyMode(static_cast<TQuickCopyMode>(QuickCopyModeGroup->checkedId()));
    if (CheckUpgradeIntervalComboBox->currentIndex() >= 0)
        c.SetCheckUpgradeInterval(static_cast<TCheckUpgradeInterval>(CheckUpgradeIntervalComboBox->currentIndex()));
}

void TConfigForm::UpdateTransparencyPreview()
{
    // The label shows the slider's percent even while it is disabled, so the value to be restored
    // stays visible.
    const bool transparent = WindowTransparentCheckBox->isChecked();
    const int percent = WindowOpacityTrackBar->value();
    WindowOpacityTrackBar->setEnabled(transparent);
    WindowOpacityLabel->setEnabled(transparent);
    WindowOpacityLabel->setText(QString::asprintf("%d%%", percent));
    // The owner is redrawn with the chosen alpha at once, before anything is stored.
    SetOwnerAlpha(transparent, TransparencyAlpha(transparent, percent));
}

void TConfigForm::SetOwnerAlpha(bool alphaBlend, int alphaBlendValue)
{
    // Without blending the window is fully opaque (255 / 255 = 1.0). A value of 204 gives an
    // opacity of 0.8.
    if (FPreviewWindow)
        FPreviewWindow->setWindowOpacity((alphaBlend ? alphaBlendValue : 255) / 255.0);
}

void TConfigForm::InsCustomAddButtonClick()
{
    QString text;
    // Cancelling the input dialog adds nothing.
    if (!InputMemoDialog(this, tr("添加"), tr("请输入自定义文本:"), 0, false, text))
        return;
    // The list keeps the item form produced by SnippetToItem, and ItemToSnippet turns it back into
    // text for editing.
    const QString item = TAppConfigMgr::SnippetToItem(text);
    auto *row = new QListWidgetItem(SnippetListText(item), InsCustomListBox);
    row->setData(Qt::UserRole, item);
    // The new row becomes current so that Modify and Delete act on it at once.
    InsCustomListBox->setCurrentItem(row);
}

void TConfigForm::InsCustomModifyButtonClick()
{
    QListWidgetItem *row = InsCustomListBox->currentItem();
    // Needs a row that is both current and selected; a current row whose selection was cleared is
    // left alone.
    if (!row || !row->isSelected())
        return;
    QString text = TAppConfigMgr::ItemToSnippet(row->data(Qt::UserRole).toString());
    // Cancelling leaves both the stored item and the shown text unchanged.
    if (!InputMemoDialog(this, tr("修改"), tr("请输入自定义文本:"), 0, false, text))
        return;
    const QString item = TAppConfigMgr::SnippetToItem(text);
    row->setData(Qt::UserRole, item);
    row->setText(SnippetListText(item));
}

void TConfigForm::InsCustomDeleteButtonClick()
{
    QListWidgetItem *row = InsCustomListBox->currentItem();
    if (!row || !row->isSelected())
        return;
    // Only an explicit Yes deletes; any other answer keeps the row.
    if (ShowMsgBox(this, tr("确实删除吗？"), mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
    // Deleting the item also removes it from the list.
    delete row;
}

void TConfigForm::CheckUpgradeNowButtonClick()
{
    ShowUpgradeWindow(this);
}

void TConfigForm::DataDirectoryBrowseButtonClick()
{
    // The dialog opens at the folder currently typed. Cancelling returns an empty string, which
    // leaves the field as it is.
    const QString dir = QFileDialog::getExistingDirectory(this, tr("选择数据目录"), DataDirectoryEdit->text());
    if (!dir.isEmpty())
        DataDirectoryEdit->setText(QDir::toNativeSeparators(dir));
}

void TConfigForm::OkButtonClick()
{
    // A data folder that cannot be used is refused while the window is still
    // open, so that the user can correct it where they typed it.
    if (!DataDirectoryAcceptable(*AppConfig)) {
        // The general page is brought forward and the whole bad entry is selected so that typing
        // replaces it.
        PageControl->setCurrentIndex(cpGeneral);
        DataDirectoryEdit->setFocus();
        DataDirectoryEdit->selectAll();
        return;
    }
    // Whether the pages go along is settled while the window is open, so
    // that the user can still change their mind about the folder.
    if (!ChooseDataMove(*AppConfig))
        return;
    accept();
}

bool TConfigForm::DataDirectoryAcceptable(const TAppConfigMgr &c)
{
    // Surrounding blanks are ignored here and in each method below that reads the field.
    const QString dir = DataDirectoryEdit->text().trimmed();
    // The settings file holds one setting per line: a line break would end
    // the name there and make the rest a setting of its own.
    if (dir.contains(QLatin1Char('\n')) || dir.contains(QLatin1Char('\r'))) {
        ShowMsgBox(this,
                   tr("不能使用“%1”作为数据目录：它的名称中有换行，无法保存到设置中。原来的数据目录保持不变。")
                       .arg(dir),
                   mtError, {mbOK});
        return false;
    }
    // An empty field and the folder already in use are accepted without a check; only a new folder
    // must pass IsUsableDataDirectory.
    if (dir.isEmpty() || QDir::cleanPath(dir) == QDir::cleanPath(c.DataDirectory()) || IsUsableDataDirectory(dir))
        return true;
    // The pages must not land where they cannot be kept: the folder in use
    // stays and the user is told why.
    ShowMsgBox(this, tr("不能使用“%1”作为数据目录：它不是一个可以写入的文件夹。原来的数据目录保持不变。").arg(dir),
               mtError, {mbOK});
    return false;
}

bool TConfigForm::ChooseDataMove(const TAppConfigMgr &c)
{
    const QString dir = DataDirectoryEdit->text().trimmed();
    // The choice starts as "asked" and stays so whenever no question turns out to be needed.
    FDataMove = dmAsked;
    // Stored as a non-null empty string even for an empty field, so that isNull in
    // StoreDataDirectory means only "no choice made".
    FDataMoveChosenFor = dir.isNull() ? QStringLiteral("") : dir;
    // An unchanged folder needs no decision.
    if (QDir::cleanPath(dir) == QDir::cleanPath(c.DataDirectory()))
        return true;
    const QString oldRoot = c.PagesRootDir();
    const QString newRoot = DataRootDir(dir, AppDir());
    // Nothing to move when both names give the same pages folder, or when the old folder holds no
    // pages.
    if (QDir::cleanPath(oldRoot) == QDir::cleanPath(newRoot) || !TDataFolderMove::HoldsPages(oldRoot))
        return true;
    const QString oldData = QDir::toNativeSeparators(oldRoot + QStringLiteral("Data"));
    const QString newData = QDir::toNativeSeparators(newRoot + QStringLiteral("Data"));
    if (TDataFolderMove::HoldsPages(newRoot)) {
        // Another machine's synced folder, say: its pages are used as they
        // are, and the old ones are not mixed into them.
        const int answer = ShowMsgBox(
            this,
            tr("新的数据目录中已经有页面了（例如另一台电脑同步过来的）：\n%1\n\n"
               "重新启动 Jotterly 后将直接使用其中的页面。原来的页面不会移动，仍留在：\n%2")
                .arg(newData, oldData),
            mtConfirmation, {mbOK, mbCancel}, 0);
        // Cancelling clears the recorded folder and keeps the dialog open.
        if (answer != mrOk) {
            FDataMoveChosenFor.clear();
            return false;
        }
        // The pages there are used, and the old ones stay where they are.
        FDataMove = dmKeep;
        return true;
    }
    const int answer = ShowMsgBox(
        this,
        tr("要把页面和回收站移到新的数据目录吗？\n\n原来的位置：\n%1\n\n新的位置：\n%2\n\n"
           "移动在下次启动 Jotterly 时进行，在此之前写下的内容也会一起移过去。"
           "选择“否”则页面留在原来的位置，新的数据目录从空白开始。")
            .arg(oldData, newData),
        mtConfirmation, {mbYes, mbNo, mbCancel}, 0);
    // Any answer other than Yes or No, such as Cancel or closing the box, clears the recorded
    // folder and keeps the dialog open.
    if (answer != mrYes && answer != mrNo) {
        FDataMoveChosenFor.clear();
        return false;
    }
    FDataMove = answer == mrYes ? dmMove : dmKeep;
    return true;
}

void TConfigForm::StoreDataDirectory(TAppConfigMgr &c)
{
    const QString dir = DataDirectoryEdit->text().trimmed();
    // An unchanged folder is not stored again, and an unusable one keeps the old folder.
    if (QDir::cleanPath(dir) == QDir::cleanPath(c.DataDirectory()) || !DataDirectoryAcceptable(c))
        return;
    // Stored without OK (the window's owner stores on its own): asked now,
    // and going back keeps the old folder.
    if ((FDataMoveChosenFor.isNull() || FDataMoveChosenFor != dir) && !ChooseDataMove(c))
        return;
    const QString oldRoot = c.PagesRootDir();
    // Compared before SetDataDirectory changes which folder PagesRootDir reports.
    const bool sameFolder = QDir::cleanPath(oldRoot) == QDir::cleanPath(DataRootDir(dir, AppDir()));
    c.SetDataDirectory(dir);
    // The window in use holds the old folder's pages and keeps saving them
    // there until it ends: they move at the next start, before any page is
    // read, so that nothing typed until then stays behind.
    c.SetDataMoveFrom(FDataMove == dmMove && !sameFolder ? oldRoot : QString());
    // Only when no move question came up; otherwise the question already said the change takes
    // effect at the next start.
    if (FDataMove == dmAsked)
        ShowMsgBox(this, tr("数据目录将在重新启动 Jotterly 后生效。"), mtInformation, {mbOK});
}

bool ShowConfigDialog(QWidget *owner, int pageIndex)
{
    // The dialog lives only for this call. Its destructor decides whether the owner's opacity is
    // restored.
    TConfigForm form(owner);
    // A page index out of range leaves the general page shown.
    form.SelectPage(pageIndex);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Settings are stored only after acceptance; a cancelled dialog returns false and writes
    // nothing.
    form.StoreSettings();
    return true;
}
