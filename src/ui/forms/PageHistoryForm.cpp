/*
 * Lists a page's saved versions with their times and previews the selected one, marking the lines
 * that today's text lacks. Each row's size and first differing line are filled in as that
 * version's text is read. Texts come through a reader callback and are cached in FTexts, and
 * FState records for each index whether its read is pending, succeeded or failed. Load is the one
 * place that reads a version and fills its row, and the other methods go through it. The
 * constructor reads the first FirstReads versions at once, then a zero-interval timer reads 50 per
 * tick, while selecting, copying and restoring load on demand; restoring only records the index
 * and accepts the dialog.
 */
#include "PageHistoryForm.h"

#include "controls/ControlUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Initial splitter share for the list in 96-dpi pixels; the preview takes the rest of the
// 820-pixel width.
constexpr int ListWidth = 380;
constexpr int ButtonWidth = 90;
constexpr int ButtonHeight = 23;
constexpr int PanelPadding = 8;
// Each row stores its version index, so lookups never depend on where the row stands among visible
// rows.
constexpr int IndexRole = Qt::UserRole;

// The lines of a page text; CR LF, a lone CR and a lone LF each end one.
QStringList SplitLines(const QString &text)
{
    QString unified = text;
    // CR LF is collapsed first, because replacing lone CRs first would turn each CR LF into two
    // breaks. For example, "a\r\nb\rc\nd" becomes four lines.
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A text ending in a break yields a trailing empty line, and an empty text yields one empty
    // line.
    return unified.split(QLatin1Char('\n'));
}

} // namespace

// Only as many versions as there are texts are kept, and extra versions are dropped.
TPageHistoryForm::TPageHistoryForm(QWidget *owner, const QString &pageTitle, const TPageVersions &versions,
                                   const QStringList &texts, const QString &today, bool canRestore)
    : TPageHistoryForm(owner, pageTitle, versions.mid(0, texts.size()),
                       [texts](int index, QString &text) {
                           // value gives an empty string past the end, and the false return makes
                           // Load mark that index unreadable.
                           text = texts.value(index);
                           return index < texts.size();
                       },
                       today, canRestore)
{
}

// FTexts and FState are sized once to the version count and run in parallel with the list rows;
// every state starts at 0.
TPageHistoryForm::TPageHistoryForm(QWidget *owner, const QString &pageTitle, const TPageVersions &versions,
                                   const TReader &read, const QString &today, bool canRestore)
    : TBaseForm(owner), FRead(read), FTexts(versions.size()), FState(versions.size(), 0), FToday(today),
      FCanRestore(canRestore)
{
    setWindowTitle(tr("历史版本 - %1").arg(pageTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    ListView = new QTreeWidget;
    ListView->setObjectName(QStringLiteral("HistoryList"));
    ListView->setAccessibleName(tr("历史版本"));
    ListView->setColumnCount(3);
    ListView->setHeaderLabels({tr("时间"), tr("字符数"), tr("第一处改动")});
    SetUpReportList(ListView);
    QHeaderView *header = ListView->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(true);

    PreviewMemo = new QPlainTextEdit;
    PreviewMemo->setObjectName(QStringLiteral("HistoryPreview"));
    PreviewMemo->setAccessibleName(tr("预览"));
    PreviewMemo->setReadOnly(true);
    PreviewMemo->setLineWrapMode(QPlainTextEdit::NoWrap);

    FSplitter = new QSplitter(Qt::Horizontal);
    FSplitter->addWidget(ListView);
    FSplitter->addWidget(PreviewMemo);
    FSplitter->setChildrenCollapsible(false);
    FSplitter->setStretchFactor(1, 1);

    FBottomPanel = new QWidget;
    RestoreButton = new QPushButton(tr("恢复"), FBottomPanel);
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    CopyButton = new QPushButton(tr("复制"), FBottomPanel);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CloseButton = new QPushButton(tr("关闭"), FBottomPanel);
    for (QPushButton *b : {RestoreButton, CopyButton, CloseButton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout(FBottomPanel);
    buttons->addWidget(RestoreButton);
    buttons->addWidget(CopyButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FSplitter, 1);
    layout->addWidget(FBottomPanel);

    // The time of each version; its size and first changed line once read.
    QList<QTreeWidgetItem *> items;
    items.reserve(versions.size());
    for (int i = 0; i < versions.size(); ++i) {
        auto *item = new QTreeWidgetItem;
        const QDateTime local = versions.at(i).Time.toLocalTime();
        const QDate date = local.date();
        const QTime time = local.time();
        // The local time is formatted field by field into a fixed-width timestamp that does not
        // depend on the locale.
        item->setText(0, QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                                           time.hour(), time.minute(), time.second()));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, IndexRole, i);
        items.append(item);
    }
    // The rows must exist before Load runs, because Load writes into
    // ListView->topLevelItem(index).
    ListView->addTopLevelItems(items);
    // FNextRead moves past each version whether or not it reads, so later batches never retry a
    // failed index.
    while (FNextRead < FirstReads && FNextRead < FTexts.size())
        Load(FNextRead++);
    if (FNextRead < FTexts.size()) {
        // An interval of 0 fires whenever the event loop is idle, so the remaining versions are
        // read in batches between user events. The timer is a child of the form and stops itself
        // when all are read.
        auto *reader = new QTimer(this);
        connect(reader, &QTimer::timeout, this, [this, reader] {
            ReadSome();
            if (FNextRead >= FTexts.size())
                reader->stop();
        });
        reader->start(0);
    }

    connect(ListView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // Uses the index stored in the row rather than the row's position.
        ShowPreview(current ? current->data(0, IndexRole).toInt() : -1);
    });
    // Activation restores only when the Restore button is enabled, that is when the version was
    // read and restoring is allowed.
    connect(ListView, &QTreeWidget::itemActivated, this, [this] {
        if (RestoreButton->isEnabled())
            RestoreSelected();
    });
    connect(RestoreButton, &QPushButton::clicked, this, &TPageHistoryForm::RestoreSelected);
    connect(CopyButton, &QPushButton::clicked, this, &TPageHistoryForm::CopySelected);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    AdjustLayout();
    // The splitter sizes are set after resize so that both panes get their intended share of the
    // new width.
    resize(S(820), S(460));
    FSplitter->setSizes({S(ListWidth), S(820 - ListWidth)});
    // The newest version that can be read.
    int first = 0;
    // Reads forward until a version succeeds, hiding the unreadable ones on the way. When none can
    // be read, -1 selects nothing, leaves the preview empty and disables both action buttons.
    while (first < FTexts.size() && !Load(first))
        ++first;
    SelectVersion(first < FTexts.size() ? first : -1);
    ListView->setFocus();
}

bool TPageHistoryForm::Load(int index)
{
    // An out-of-range index, including -1 for no selection, reports unreadable without touching
    // any row.
    if (index < 0 || index >= FTexts.size())
        return false;
    if (FState.at(index) == 0) {
        QString text;
        // An empty reader counts as a failed read.
        const bool read = FRead && FRead(index, text);
        // The outcome is cached, so each version is read at most once and a failed one is never
        // retried.
        FState[index] = read ? 1 : -1;
        QTreeWidgetItem *item = ListView->topLevelItem(index);
        if (read) {
            FTexts[index] = text;
            // Column 1 shows the character count in the user's locale, and column 2 shows the
            // first changed line cut to 200 characters.
            item->setText(1, QLocale().toString(text.size()));
            item->setText(2, FirstChangedLine(text, FToday).left(200));
        } else {
            // Hiding instead of removing keeps each row's position equal to its version index.
            item->setHidden(true);
        }
    }
    return FState.at(index) == 1;
}

void TPageHistoryForm::ReadSome()
{
    // Fifty reads per call bound the time each timer tick spends away from the event loop.
    for (int n = 0; n < 50 && FNextRead < FTexts.size(); ++n)
        Load(FNextRead++);
}

void TPageHistoryForm::ReadAll()
{
    while (FNextRead < FTexts.size())
        Load(FNextRead++);
}

TPageHistoryForm::~TPageHistoryForm() = default;

void TPageHistoryForm::AdjustLayout()
{
    setMinimumSize(S(560), S(320));
    ListView->setColumnWidth(0, S(135));
    ListView->setColumnWidth(1, S(60));
    for (QPushButton *b : {RestoreButton, CopyButton, CloseButton})
        b->setFixedSize(qMax(S(ButtonWidth), b->sizeHint().width()), qMax(S(ButtonHeight), b->sizeHint().height()));
    // This cast holds because the constructor gave FBottomPanel a QHBoxLayout.
    auto *buttons = static_cast<QHBoxLayout *>(FBottomPanel->layout());
    buttons->setContentsMargins(S(PanelPadding), S(PanelPadding), S(PanelPadding), S(PanelPadding));
    buttons->setSpacing(S(PanelPadding));
}

int TPageHistoryForm::SelectedIndex() const
{
    const QTreeWidgetItem *item = ListView->currentItem();
    return item ? item->data(0, IndexRole).toInt() : -1;
}

void TPageHistoryForm::SelectVersion(int index)
{
    // An index past the list, or -1, clears the preview without changing the current row.
    QTreeWidgetItem *item = index >= 0 ? ListView->topLevelItem(index) : nullptr;
    if (item)
        ListView->setCurrentItem(item);
    ShowPreview(item ? index : -1);
}

void TPageHistoryForm::ShowPreview(int index)
{
    // Loads on demand, so a version the timer has not reached yet is read the moment it is shown.
    const bool valid = Load(index);
    RestoreButton->setEnabled(valid && FCanRestore);
    CopyButton->setEnabled(valid);
    if (!valid) {
        PreviewMemo->clear();
        return;
    }
    PreviewMemo->setPlainText(FTexts.at(index));
    // The lines today's text no longer holds are marked; a screen reader
    // hears their count with the preview's description.
    const QVector<int> changed = LinesNotIn(FTexts.at(index), FToday);
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(changed.size());
    QTextCharFormat format;
    const QColor base = PreviewMemo->palette().color(QPalette::Base);
    // Uses dark amber on dark backgrounds and pale yellow on light ones, judged by the base
    // colour's lightness.
    format.setBackground(base.lightness() < 128 ? QColor(0x5a, 0x4a, 0x10) : QColor(0xff, 0xf0, 0xa0));
    // Marks each line across the whole width rather than only under its characters.
    format.setProperty(QTextFormat::FullWidthSelection, true);
    for (int line : changed) {
        const QTextBlock block = PreviewMemo->document()->findBlockByNumber(line);
        // A line with no matching block is skipped rather than marked at a wrong place.
        if (!block.isValid())
            continue;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        mark.format = format;
        marks.append(mark);
    }
    PreviewMemo->setExtraSelections(marks);
    PreviewMemo->setAccessibleDescription(tr("%1 行与现在的文本不同").arg(changed.size()));
}

void TPageHistoryForm::RestoreSelected()
{
    const int index = SelectedIndex();
    // Restoring needs a readable version and permission; otherwise nothing happens.
    if (!Load(index) || !FCanRestore)
        return;
    // Stored before accept so that the caller can read RestoreIndex and RestoreText after exec
    // returns.
    FRestoreIndex = index;
    accept();
}

void TPageHistoryForm::CopySelected()
{
    const int index = SelectedIndex();
    if (!Load(index))
        return;
    QApplication::clipboard()->setText(FTexts.at(index));
}

QString TPageHistoryForm::FirstChangedLine(const QString &text, const QString &today)
{
    // Walks both texts only as far as they agree, so that a long page with
    // a thousand versions costs what the versions differ in, not their size.
    const qsizetype shorter = std::min(text.size(), today.size());
    qsizetype at = 0;
    // Stops at the first differing character, so at is either that position or the shorter length.
    while (at < shorter && text.at(at) == today.at(at))
        ++at;
    // text equals today's text or is a start of it, so there is no change to report. For example,
    // text "ab" against today "abc" gives at = 2 and an empty result.
    if (at == text.size())
        return QString();
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    // Today's text ends where this version's line ends: that line is the
    // same, the lines after it are the change.
    if (at == today.size() && isBreak(text.at(at)))
        at += text.mid(at, 2) == QLatin1String("\r\n") ? 2 : 1;
    qsizetype start = at;
    // Backs up to the start of the line holding at and then scans forward to its end; break
    // characters are excluded from the result.
    while (start > 0 && !isBreak(text.at(start - 1)))
        --start;
    qsizetype end = at;
    while (end < text.size() && !isBreak(text.at(end)))
        ++end;
    return text.mid(start, end - start);
}

QVector<int> TPageHistoryForm::LinesNotIn(const QString &text, const QString &today)
{
    const QStringList todayLines = SplitLines(today);
    // A line counts as held if it appears anywhere in today's text, whatever its position or
    // count, so a line that only moved is not marked.
    const QSet<QString> held(todayLines.cbegin(), todayLines.cend());
    const QStringList lines = SplitLines(text);
    QVector<int> changed;
    for (int i = 0; i < lines.size(); ++i)
        if (!held.contains(lines.at(i)))
            changed.append(i);
    return changed;
}
