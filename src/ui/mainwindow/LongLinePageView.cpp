/*
 * Shows a page with an overlong line in a read-only plain-text viewer whose rows are the page's
 * lines, with long lines cut every RowLength characters. DisplayText builds the shown text and
 * notes which rows continue a line. LoadText marks those blocks with ContinuedRow so that
 * SelectedText can rejoin them, and keeps the page's own text in FText. ShownPos and PageOffset
 * walk FText just as DisplayText does, mapping positions between page text (where CR LF counts as
 * two) and shown text (one LF); PageSelection and SelectPageRange rely on them. The viewer
 * subclass reports keys that would edit, and the frame then shows its typing hint.
 */
#include "LongLinePageView.h"

#include "controls/ControlUtils.h"
#include "controls/PadMemo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// Rows that go on the line before them carry this block state.
constexpr int ContinuedRow = 1;

// Every event still reaches QPlainTextEdit, whose read-only mode drops edits. An attempted edit
// additionally tells the view to show its hint.
class TLongLineViewer : public QPlainTextEdit {
public:
    explicit TLongLineViewer(TLongLinePageView *view) : QPlainTextEdit(view), FView(view) {}

protected:
    // Keys that would type, delete or paste change nothing here; the
    // banner says why. Moving, selecting and copying work as usual.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (WouldEdit(event))
            FView->ShowTypingHint();
        QPlainTextEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        // Composition that has not committed any text does not count as typing.
        if (!event->commitString().isEmpty())
            FView->ShowTypingHint();
        QPlainTextEdit::inputMethodEvent(event);
    }
    // Copies and drags give the page's own text.
    QMimeData *createMimeDataFromSelection() const override
    {
        // Only plain text is offered. It is rebuilt by SelectedText, so the cuts made for display
        // never reach the clipboard or a drop.
        auto *data = new QMimeData;
        data->setText(FView->SelectedText());
        return data;
    }

private:
    static bool WouldEdit(const QKeyEvent *event)
    {
        // Standard edit shortcuts are checked first because they carry modifiers that the checks
        // below would reject.
        if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)
            || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
            return true;
        switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            // When held with Ctrl or Alt, these keys do not count as edits, so they show no hint.
            return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        default:
            break;
        }
        const QString text = event->text();
        // Any key whose text starts with a printable character counts as typing; control
        // characters and keys without text do not.
        return !text.isEmpty() && text.at(0).isPrint();
    }

    TLongLinePageView *FView;
};

} // namespace

TLongLinePageView::TLongLinePageView(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("LongLinePageView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *note = new QLabel(tr("此页面有超过 %1 个字符的行，为避免卡顿，只读显示，长行分段显示。"
                                           "页面文件保持原样，复制得到的是原文。")
                                .arg(LineLimit),
                            this);
    note->setObjectName(QStringLiteral("LongLineNote"));
    note->setWordWrap(true);
    note->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(note);
    auto *choices = new QHBoxLayout;
    choices->setContentsMargins(6, 0, 6, 4);
    FSplitButton = new QPushButton(tr("拆分长行"), this);
    FSplitButton->setObjectName(QStringLiteral("LongLineSplitButton"));
    FSplitButton->setToolTip(tr("在长行中每 %1 个字符处换行，此页随后可照常编辑；可以撤销。").arg(RowLength));
    FEditAsIsButton = new QPushButton(tr("照原样编辑"), this);
    FEditAsIsButton->setObjectName(QStringLiteral("LongLineEditAsIsButton"));
    FEditAsIsButton->setToolTip(tr("不改动长行，直接编辑；会很慢。"));
    for (QPushButton *button : {FSplitButton, FEditAsIsButton}) {
        // Each button gets a roomy minimum size for its caption.
        button->setMinimumSize(RoomyButtonSize(button, QSize(0, 0)));
        choices->addWidget(button);
    }
    choices->addStretch(1);
    layout->addLayout(choices);
    FTypingHint = new QLabel(this);
    FTypingHint->setObjectName(QStringLiteral("LongLineTypingHint"));
    FTypingHint->setWordWrap(true);
    FTypingHint->setContentsMargins(6, 0, 6, 4);
    QFont bold = FTypingHint->font();
    bold.setBold(true);
    FTypingHint->setFont(bold);
    FTypingHint->hide();
    layout->addWidget(FTypingHint);
    connect(FSplitButton, &QPushButton::clicked, this, &TLongLinePageView::SplitRequested);
    connect(FEditAsIsButton, &QPushButton::clicked, this, &TLongLinePageView::EditAsIsRequested);
    // Made after the banner parts so it sits last in the layout and takes all the spare height.
    FViewer = new TLongLineViewer(this);
    FViewer->setFrameShape(QFrame::NoFrame);
    FViewer->setReadOnly(true);
    FViewer->setUndoRedoEnabled(false);
    layout->addWidget(FViewer, 1);
    // Focus given to the frame goes on to the viewer.
    setFocusProxy(FViewer);
}

bool TLongLinePageView::Needed(const QString &text)
{
    return HasOverlongLine(text);
}

QString TLongLinePageView::DisplayText(const QString &text, QVector<int> *continuedRows)
{
    QString shown;
    // At most one extra character per RowLength cut, plus one. Line breaks never grow the text,
    // since CR LF becomes a single LF.
    shown.reserve(text.size() + text.size() / RowLength + 1);
    int row = 0;
    qsizetype rowStart = 0;
    const qsizetype n = text.size();
    // Example with RowLength 1000: a 2500-character line becomes rows of 1000, 1000 and 500
    // characters. Two LFs are inserted, and the numbers of the second and third rows go into
    // continuedRows.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            shown += QLatin1Char('\n');
            ++row;
            // A CR LF pair, a lone CR and a lone LF each become one LF.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            rowStart = i + 1;
            continue;
        }
        // A cut falls before the character at offset RowLength within the row. A line of exactly
        // 1000 characters is not cut, because its line break or the end of the text comes first.
        if (i - rowStart == RowLength) {
            shown += QLatin1Char('\n');
            ++row;
            if (continuedRows)
                continuedRows->append(row);
            // The new row starts with the current character, which is appended just below.
            rowStart = i;
        }
        shown += c;
    }
    return shown;
}

TLongLinePageView *TLongLinePageView::Of(const QWidget *layer)
{
    // Only direct children are searched, so a view nested deeper inside the layer is not found.
    return layer ? layer->findChild<TLongLinePageView *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TLongLinePageView::SetPageLook(const QFont &font, const QColor &background, const QColor &text, bool wordWrap)
{
    FViewer->setFont(font);
    // LoadText builds each document with the viewer's font, so this font applies to later loads;
    // the default font set here covers the document already shown.
    FViewer->document()->setDefaultFont(font);
    QPalette pal = FViewer->palette();
    // All three colour groups are set, so the colours also hold when the window is inactive or the
    // viewer is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::Text, text);
    }
    FViewer->setPalette(pal);
    FViewer->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TLongLinePageView::LoadText(const QString &text)
{
    FText = text;
    QVector<int> continued;
    const QString shown = DisplayText(text, &continued);
    // The document may be prepared while events keep running, and the view can be deleted
    // meanwhile; the QPointer detects that.
    const QPointer<TLongLinePageView> self(this);
    std::unique_ptr<QTextDocument> doc = TPadMemo::LoadDocument(window(), shown, FViewer->font());
    // The program quits, or the page went, while the rows were prepared:
    // the page's text is where it was, untouched.
    if (!self || !doc)
        return;
    // Block numbers equal row numbers because DisplayText emits exactly one LF between rows.
    for (int row : continued)
        doc->findBlockByNumber(row).setUserState(ContinuedRow);
    // Ownership moves from the unique_ptr to the viewer through the QObject parent.
    QTextDocument *d = doc.release();
    d->setParent(FViewer);
    d->setDocumentMargin(4);
    // The layout is set before the document reaches the viewer, since QPlainTextEdit works only
    // with a QPlainTextDocumentLayout.
    d->setDocumentLayout(new QPlainTextDocumentLayout(d));
    // The old document is deleted only when the viewer owns it. The QPointer copes with one that
    // is already gone.
    const QPointer<QTextDocument> old = FViewer->document();
    FViewer->setDocument(d);
    if (old && old->parent() == FViewer)
        delete old.data();
    FViewer->setReadOnly(true);
}

QString TLongLinePageView::SelectedText() const
{
    const QTextCursor cursor = FViewer->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QString text;
    // Each block is one shown row, from the row holding the selection start to the last row that
    // starts at or before its end.
    for (QTextBlock block = FViewer->document()->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        const int from = qMax(start, block.position()) - block.position();
        // The clamp to length minus one leaves out the block's own separator.
        const int to = qMin(end, block.position() + block.length() - 1) - block.position();
        text += block.text().mid(from, to - from);
        const QTextBlock next = block.next();
        // A line break is added only where the next row starts a new line, so the rows of a long
        // line rejoin without breaks. Breaks always come out as CR LF, whatever the page used.
        if (next.isValid() && next.position() <= end && next.userState() != ContinuedRow)
            text += QStringLiteral("\r\n");
    }
    return text;
}

void TLongLinePageView::SetPageReadOnly(bool readOnly)
{
    FPageReadOnly = readOnly;
    FSplitButton->setEnabled(!readOnly);
    FEditAsIsButton->setEnabled(!readOnly);
    // A visible hint is reworded for the new read-only state; a hidden hint stays hidden.
    if (FTypingHint->isVisible())
        ShowTypingHint();
}

void TLongLinePageView::ShowTypingHint()
{
    FTypingHint->setText(FPageReadOnly ? tr("此页面是只读的，输入不会写入。")
                                       : tr("此页面只读显示，输入不会写入。要编辑，请点“拆分长行”或“照原样编辑”。"));
    FTypingHint->show();
}

qsizetype TLongLinePageView::ShownPos(qsizetype pageOffset) const
{
    // Walks the text as DisplayText shows it: one LF per line break, one
    // more at every cut of a long line.
    qsizetype shown = 0;
    qsizetype rowStart = 0;
    // Offsets past the end of the text count as its end.
    const qsizetype n = qMin(pageOffset, FText.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = FText.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++shown;
            // Example: in "ab\r\ncd", offset 4 ('c') gives shown position 3, where 'c' sits in
            // "ab\ncd".
            if (c == QLatin1Char('\r') && i + 1 < FText.size() && FText.at(i + 1) == QLatin1Char('\n'))
                ++i;
            rowStart = i + 1;
            continue;
        }
        // Each cut adds one shown position before the character that starts the new row.
        if (i - rowStart == RowLength) {
            ++shown;
            rowStart = i;
        }
        ++shown;
    }
    return shown;
}

qsizetype TLongLinePageView::PageOffset(qsizetype shownPos) const
{
    qsizetype shown = 0;
    qsizetype rowStart = 0;
    const qsizetype n = FText.size();
    qsizetype i = 0;
    // The walk stops once the shown count reaches shownPos; i is then the page offset of the
    // character at that shown position.
    for (; i < n && shown < shownPos; ++i) {
        const QChar c = FText.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++shown;
            if (c == QLatin1Char('\r') && i + 1 < n && FText.at(i + 1) == QLatin1Char('\n'))
                ++i;
            rowStart = i + 1;
            continue;
        }
        if (i - rowStart == RowLength) {
            // A position at a cut is the start of the row after it.
            ++shown;
            rowStart = i;
            // The break skips the loop's ++i, so i stays on the row's first character. Example:
            // shown positions 1000 (the end of the first row) and 1001 (the start of the next)
            // both map to page offset 1000.
            if (shown >= shownPos)
                break;
        }
        ++shown;
    }
    return i;
}

void TLongLinePageView::PageSelection(qsizetype &start, qsizetype &length) const
{
    const QTextCursor cursor = FViewer->textCursor();
    start = PageOffset(cursor.selectionStart());
    // The end is mapped on its own, so a selection across a cut keeps its exact page length.
    length = PageOffset(cursor.selectionEnd()) - start;
}

void TLongLinePageView::SelectPageRange(qsizetype start, qsizetype length)
{
    QTextCursor cursor(FViewer->document());
    // QTextCursor takes int positions, hence the casts.
    cursor.setPosition(int(ShownPos(start)));
    cursor.setPosition(int(ShownPos(start + length)), QTextCursor::KeepAnchor);
    FViewer->setTextCursor(cursor);
    FViewer->ensureCursorVisible();
}
