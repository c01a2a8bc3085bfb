#include "PadMemo.h"

#include "BusyWork.h"
#include "ControlUtils.h"
#include "LineNumberGutter.h"
#include "config/AppConfigMgr.h"
#include "expr/Calculator.h"
#include "forms/MessageForm.h"

#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

namespace {
constexpr QChar CR(u'\r');
constexpr QChar LF(u'\n');
const QString CRLF = QStringLiteral("\r\n");
} // namespace

// The strip left of the text where the gutter paints; a child of the memo so
// that scrolling and typing repaint only what changed. Its numbers select
// whole lines, as in code editors: a click puts the caret at the start of the
// line, a drag selects every line it passes over, and Shift extends the
// selection to the line clicked.
class TGutterArea : public QWidget {
public:
    explicit TGutterArea(TPadMemo *memo)
        : QWidget(memo), FMemo(memo)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.translate(-pos());
        FMemo->FLineNumberGutter->Paint(painter);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
        FMemo->setFocus(Qt::MouseFocusReason);
        FPointerY = MemoY(event);
        const int line = FMemo->FLineNumberGutter->LineAt(FPointerY);
        if (event->modifiers() & Qt::ShiftModifier) {
            FAnchorLine = -1;
            FAnchor = FMemo->textCursor().anchor();
        } else {
            FAnchorLine = line;
            FAnchor = LineStart(line);
            FLeftAnchorLine = false;
        }
        FDragging = true;
        SelectTo(line);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!FDragging || !(event->buttons() & Qt::LeftButton))
            return;
        event->accept();
        FPointerY = MemoY(event);
        // Beyond the text the view scrolls on by itself while the button is held.
        const QRect view = FMemo->viewport()->geometry();
        if (FPointerY < view.top() || FPointerY > view.bottom())
            FScrollTimer.start(50, this);
        else
            FScrollTimer.stop();
        SelectTo(FMemo->FLineNumberGutter->LineAt(FPointerY));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !FDragging) {
            QWidget::mouseReleaseEvent(event);
            return;
        }
        event->accept();
        FDragging = false;
        FScrollTimer.stop();
        FMemo->AutoCopySelection();
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != FScrollTimer.timerId()) {
            QWidget::timerEvent(event);
            return;
        }
        if (!FDragging) {
            FScrollTimer.stop();
            return;
        }
        const bool up = FPointerY < FMemo->viewport()->geometry().top();
        FMemo->verticalScrollBar()->triggerAction(up ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd);
        SelectTo(FMemo->FLineNumberGutter->LineAt(FPointerY));
    }

private:
    int MemoY(const QMouseEvent *event) const { return qRound(event->position().y()) + y(); }

    int LineStart(int line) const { return FMemo->document()->findBlockByNumber(line).position(); }

    // Where the line ends with its line break: the start of the next line,
    // or the end of the text after the last line.
    int LineEnd(int line) const
    {
        const QTextBlock block = FMemo->document()->findBlockByNumber(line);
        const QTextBlock next = block.next();
        return next.isValid() ? next.position() : block.position() + block.length() - 1;
    }

    void SelectTo(int line)
    {
        int anchor = FAnchor;
        int position;
        if (FAnchorLine < 0) {
            const int anchorLine = FMemo->document()->findBlock(FAnchor).blockNumber();
            position = line > anchorLine ? LineEnd(line) : LineStart(line);
        } else {
            // The pressed line alone stays a caret until the pointer has
            // been on another line; from then on whole lines are selected.
            FLeftAnchorLine = FLeftAnchorLine || line != FAnchorLine;
            if (!FLeftAnchorLine) {
                position = anchor;
            } else if (line >= FAnchorLine) {
                position = LineEnd(line);
            } else {
                anchor = LineEnd(FAnchorLine);
                position = LineStart(line);
            }
        }
        QTextCursor cursor(FMemo->document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        // The view stays where it is (only the caret's column is brought into
        // view); scrolling beyond the text is the timer's.
        QScrollBar *bar = FMemo->verticalScrollBar();
        const int v = bar->value();
        FMemo->setTextCursor(cursor);
        bar->setValue(v);
    }

    TPadMemo *FMemo;
    bool FDragging = false;
    // A press without Shift anchors at its line (FAnchorLine); with Shift
    // the selection's anchor stays and FAnchorLine is −1.
    int FAnchorLine = -1;
    int FAnchor = 0;
    bool FLeftAnchorLine = false;
    int FPointerY = 0;
    QBasicTimer FScrollTimer;
};

namespace PadText {

QString ToDocumentBreaks(const QString &text)
{
    if (!text.contains(CR))
        return text;
    QString result;
    result.reserve(text.size());
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    const QChar *run = p;
    for (; p < end; ++p) {
        if (*p == CR) {
            result.append(run, p - run);
            result.append(LF);
            if (p + 1 < end && p[1] == LF)
                ++p;
            run = p + 1;
        }
    }
    result.append(run, end - run);
    return result;
}

QString NormalizePasteBreaks(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 16);
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    for (; p < end; ++p) {
        if (*p == CR || *p == LF) {
            const QChar partner = *p == CR ? LF : CR;
            if (p + 1 < end && p[1] == partner)
                ++p;
            result.append(CRLF);
        } else {
            result.append(*p);
        }
    }
    return result;
}

} // namespace PadText

TPadMemo::TPadMemo(QWidget *parent)
    : QPlainTextEdit(parent),
      FLineNumberGutter(std::make_unique<TLineNumberGutter>(this))
{
    document()->setDocumentMargin(0);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The margins around the text show the page background.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    FGutterArea = new TGutterArea(this);
    FGutterArea->hide();
    connect(this, &QPlainTextEdit::updateRequest, this, &TPadMemo::UpdateGutterArea);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] {
        if (FLineNumberGutter->Visible())
            InitMargins();
    });
    InitMargins();
}

TPadMemo::~TPadMemo() = default;

// ---- Text and offsets -----------------------------------------------------

QString TPadMemo::Text() const
{
    // The raw text keeps every character as typed (a plain-text export would
    // turn no-break spaces into blanks); blocks are separated by U+2029.
    const QString raw = document()->toRawText();
    const int breaks = document()->blockCount() - 1;
    QString result;
    result.reserve(raw.size() + breaks);
    const QChar *p = raw.constData();
    const QChar *end = p + raw.size();
    const QChar *run = p;
    for (; p < end; ++p) {
        if (*p == QChar::ParagraphSeparator) {
            result.append(run, p - run);
            result.append(CRLF);
            run = p + 1;
        }
    }
    result.append(run, end - run);
    return result;
}

std::unique_ptr<QTextDocument> TPadMemo::BuildDocument(const QString &text, const QFont &font, QThread *target)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(PadText::ToDocumentBreaks(text));
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    if (target)
        doc->moveToThread(target);
    return doc;
}

void TPadMemo::ReloadText(const QString &text)
{
    // Above this many characters the document is replaced at once, several
    // times faster than an edit that can be undone.
    constexpr qsizetype UndoableReloadLimit = 1 << 20;
    const int selStart = SelStart();
    const int selLength = SelLength();
    const int scroll = verticalScrollBar()->value();
    const int hscroll = horizontalScrollBar()->value();
    if (text.size() <= UndoableReloadLimit) {
        // One undoable step: Ctrl+Z brings back what the page showed before.
        selectAll();
        SetMemoSelText(text, true);
    } else {
        SetText(text);
    }
    const int length = GetTextLen();
    const int start = qMin(selStart, length);
    SetSel(start, qMin(selLength, length - start));
    verticalScrollBar()->setValue(scroll);
    horizontalScrollBar()->setValue(hscroll);
    SetModified(false);
}

void TPadMemo::SetText(const QString &text)
{
    AdoptDocument(BuildDocument(text, font()));
}

void TPadMemo::LoadText(const QString &text)
{
    std::unique_ptr<QTextDocument> doc = LoadDocument(window(), text, font());
    // Only a program that quits stops waiting; the page still gets its
    // text, so that nothing can take the empty editor for the page.
    if (!doc)
        doc = BuildDocument(text, font());
    AdoptDocument(std::move(doc));
}

std::unique_ptr<QTextDocument> TPadMemo::LoadDocument(QWidget *window, const QString &text, const QFont &font)
{
    if (text.size() < TBusyWork::LargeText)
        return BuildDocument(text, font);
    // The document belongs to this thread once built; should nobody take it
    // (the program quits meanwhile), it is deleted there.
    struct TBuilt {
        QTextDocument *Doc = nullptr;
        ~TBuilt()
        {
            if (Doc)
                Doc->deleteLater();
        }
    };
    auto built = std::make_shared<TBuilt>();
    QThread *target = QThread::currentThread();
    if (!TBusyWork::Run(window, tr("正在打开页面…"), false,
                        [built, text, font, target] { built->Doc = BuildDocument(text, font, target).release(); }))
        return nullptr;
    std::unique_ptr<QTextDocument> doc(built->Doc);
    built->Doc = nullptr;
    return doc;
}

void TPadMemo::AdoptDocument(std::unique_ptr<QTextDocument> doc)
{
    // The document is filled before a layout is attached to it, which loads
    // a large page in about half the time the editor's own text setter
    // takes.
    QTextDocument *d = doc.release();
    d->setParent(this);
    d->setDefaultFont(font());
    d->setDocumentLayout(new QPlainTextDocumentLayout(d));
    const bool readOnly = isReadOnly();
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    // The editor frees only the document it made itself; earlier pages'
    // documents are children of this memo and go here.
    const QPointer<QTextDocument> old = document();
    setDocument(d);
    if (old && old->parent() == this)
        delete old.data();
    setReadOnly(readOnly);
    setTextInteractionFlags(flags);
    InitMargins();
}

int TPadMemo::GetTextLen() const
{
    const QTextDocument *doc = document();
    return doc->characterCount() - 1 + doc->blockCount() - 1;
}

int TPadMemo::LineCount() const
{
    if (GetTextLen() == 0)
        return 0;
    const int blocks = document()->blockCount();
    return document()->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

QString TPadMemo::LineText(int index) const
{
    return document()->findBlockByNumber(index).text();
}

int TPadMemo::PositionToOffset(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    return position + std::max(block.blockNumber(), 0);
}

int TPadMemo::OffsetToPosition(int offset) const
{
    const QTextDocument *doc = document();
    if (offset <= 0)
        return 0;
    // Block b starts at offset position(b) + b in the model (one extra
    // character per earlier CR LF); find the last block starting at or
    // before the offset.
    int lo = 0;
    int hi = doc->blockCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(lo);
    const int inBlock = std::min(offset - (block.position() + lo), block.length() - 1);
    return block.position() + inBlock;
}

int TPadMemo::SelStart() const
{
    return PositionToOffset(textCursor().selectionStart());
}

int TPadMemo::SelLength() const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return 0;
    return PositionToOffset(c.selectionEnd()) - PositionToOffset(c.selectionStart());
}

void TPadMemo::SetSelStart(int value)
{
    SetSel(value, 0);
}

void TPadMemo::SetSelLength(int value)
{
    SetSel(SelStart(), value);
}

void TPadMemo::SetSel(int start, int length)
{
    const int len = GetTextLen();
    start = std::clamp(start, 0, len);
    const int stop = std::clamp(start + std::max(length, 0), 0, len);
    QTextCursor c = textCursor();
    c.setPosition(OffsetToPosition(start));
    if (stop != start)
        c.setPosition(OffsetToPosition(stop), QTextCursor::KeepAnchor);
    // Setting the selection does not scroll (ScrollCaret does); the editor
    // would otherwise bring the caret into view on its own.
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    setTextCursor(c);
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
}

void TPadMemo::ScrollCaret()
{
    ensureCursorVisible();
}

QString TPadMemo::SelText() const
{
    QString s = textCursor().selectedText();
    s.replace(QChar::ParagraphSeparator, CRLF);
    return s;
}

bool TPadMemo::Modified() const
{
    return document()->isModified();
}

void TPadMemo::SetModified(bool value)
{
    document()->setModified(value);
}

void TPadMemo::SetReadOnly(bool value)
{
    setReadOnly(value);
    // A read-only page can still be browsed and selected with the keyboard.
    if (value)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TPadMemo::SetMemoColors(const QColor &background, const QColor &text)
{
    QPalette pal = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::Text, text);
    }
    pal.setColor(QPalette::Disabled, QPalette::Base, background);
    setPalette(pal);
}

// ---- Editing operations -----------------------------------------------------

void TPadMemo::SetMemoSelText(const QString &s, bool canUndo)
{
    QTextDocument *doc = document();
    QTextCursor c = textCursor();
    if (!canUndo)
        doc->setUndoRedoEnabled(false);
    c.beginEditBlock();
    c.insertText(PadText::ToDocumentBreaks(s));
    c.endEditBlock();
    if (!canUndo)
        doc->setUndoRedoEnabled(true);
    setTextCursor(c);
    ensureCursorVisible();
}

void TPadMemo::SetMemoWordWrap(bool value)
{
    setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(value ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    InitMargins();
}

bool TPadMemo::MemoWordWrap() const
{
    return lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TPadMemo::SetShowLineNumbers(bool value)
{
    if (value == FLineNumberGutter->Visible())
        return;
    FLineNumberGutter->SetVisible(value);
    FLineNumberGutter->Reset();
    InitMargins();
}

bool TPadMemo::ShowLineNumbers() const
{
    return FLineNumberGutter->Visible();
}

void TPadMemo::InitMargins()
{
    const int m = ScaledPx(this, 5);
    const int w = FLineNumberGutter->GutterWidth();
    const int left = w > 0 ? m + w + m : m;
    const QMargins margins(left, m, m, m);
    if (viewportMargins() != margins)
        setViewportMargins(margins);
    if (w > 0) {
        FGutterArea->setGeometry(FLineNumberGutter->GutterRect());
        FGutterArea->show();
        FGutterArea->update();
    } else {
        FGutterArea->hide();
    }
}

void TPadMemo::UpdateGutterArea(const QRect &rect, int dy)
{
    if (!FLineNumberGutter->Visible())
        return;
    if (dy != 0)
        FGutterArea->update();
    else
        FGutterArea->update(0, viewport()->y() - FGutterArea->y() + rect.y(), FGutterArea->width(), rect.height());
}

TQuickCopyMode TPadMemo::QuickCopyMode() const
{
    if (FOwnQuickCopyMode || !AppConfig)
        return FQuickCopyMode;
    return AppConfig->QuickCopyMode();
}

void TPadMemo::ProcessCalculator()
{
    if (isReadOnly())
        return;
    int lineStart = 0;
    QString lineText;
    GetLineTextToCaret(lineStart, lineText);
    const TCalculatorAction action = ProcessCalculatorText(CalculatorParser(), lineText);
    switch (action.Kind) {
    case TCalculatorAction::caNothing:
        break;
    case TCalculatorAction::caError:
        ShowMsgBox(window(), action.ErrorMessage, mtInformation, {mbOK});
        break;
    case TCalculatorAction::caInsert:
        SetMemoSelText(action.InsertText, true);
        if (action.Select)
            SetSel(lineStart + action.SelStart, action.SelLength);
        ScrollCaret();
        break;
    }
}

// ---- Quick copy -------------------------------------------------------------

bool TPadMemo::IsLineEmpty(int blockNumber) const
{
    return document()->findBlockByNumber(blockNumber).length() <= 1;
}

QString TPadMemo::JoinLines(int firstBlock, int lastBlock) const
{
    QString result;
    QTextBlock block = document()->findBlockByNumber(firstBlock);
    for (int i = firstBlock; i <= lastBlock && block.isValid(); ++i, block = block.next()) {
        if (i > firstBlock)
            result.append(CRLF);
        result.append(block.text());
    }
    return result;
}

QString TPadMemo::GetQuickCopyText(TQuickCopyMode mode) const
{
    if (mode == qcmDisabled || GetTextLen() == 0)
        return {};
    if (mode == qcmAll)
        return Text();

    // Every break of the model is a CR LF pair between two blocks, so the
    // character steps over breaks become steps from block to block.
    const QTextCursor caret = textCursor();
    const int caretPos = caret.selectionStart();
    const QTextBlock caretBlock = document()->findBlock(caretPos);
    const int b = caretBlock.blockNumber();
    const int inBlock = caretPos - caretBlock.position();
    const int lineLen = caretBlock.length() - 1;
    const int lastBlock = document()->blockCount() - 1;

    if (mode == qcmLine) {
        if (lineLen > 0)
            return caretBlock.text();
        // On an empty line: the line just above, when it has characters.
        if (b > 0 && !IsLineEmpty(b - 1))
            return JoinLines(b - 1, b - 1);
        return {};
    }

    // Paragraph: find a line with characters, forwards first when the caret
    // stands before a break, then backwards.
    int line = -1;
    const bool atTextEnd = b == lastBlock && inBlock == lineLen;
    if (inBlock < lineLen || (atTextEnd && lineLen > 0)) {
        line = b;
    } else {
        for (int i = b + 1; i <= lastBlock; ++i) {
            if (!IsLineEmpty(i)) {
                line = i;
                break;
            }
        }
        if (line < 0) {
            if (inBlock > 0) {
                line = b;
            } else {
                for (int i = b - 1; i >= 0; --i) {
                    if (!IsLineEmpty(i)) {
                        line = i;
                        break;
                    }
                }
            }
        }
    }
    if (line < 0)
        return {};
    int top = line;
    while (top > 0 && !IsLineEmpty(top - 1))
        --top;
    int bottom = line;
    while (bottom < lastBlock && !IsLineEmpty(bottom + 1))
        ++bottom;
    return JoinLines(top, bottom);
}

void TPadMemo::GetLineTextToCaret(int &lineStart, QString &text) const
{
    lineStart = 0;
    text.clear();
    if (GetTextLen() == 0)
        return;
    const int caretPos = textCursor().selectionStart();
    const QTextBlock caretBlock = document()->findBlock(caretPos);
    const int inBlock = caretPos - caretBlock.position();
    if (inBlock > 0) {
        lineStart = PositionToOffset(caretBlock.position());
        text = caretBlock.text().left(inBlock);
        return;
    }
    // The caret follows line breaks: walk back to the previous line with
    // characters; the breaks walked over end the text.
    if (caretBlock.blockNumber() == 0)
        return;
    QTextBlock block = caretBlock;
    int breaks = 0;
    while (block.blockNumber() > 0) {
        block = block.previous();
        ++breaks;
        if (block.length() > 1)
            break;
    }
    lineStart = PositionToOffset(block.position());
    text = block.text();
    for (int i = 0; i < breaks; ++i)
        text.append(CRLF);
}

void TPadMemo::CopyQuickCopyText(TQuickCopyMode mode)
{
    const QString s = GetQuickCopyText(mode);
    if (s.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(s);
}

void TPadMemo::AutoCopySelection()
{
    if (QuickCopyMode() != qcmSelection)
        return;
    const QString s = SelText();
    if (s.isEmpty() || s == FLastCopiedSelection)
        return;
    FLastCopiedSelection = s;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(s);
}

void TPadMemo::CopyRequest()
{
    const TQuickCopyMode mode = QuickCopyMode();
    if (SelLength() <= 0 && (mode == qcmLine || mode == qcmParagraph || mode == qcmAll)) {
        CopyQuickCopyText(mode);
        return;
    }
    copy();
}

// ---- Paste ------------------------------------------------------------------

void TPadMemo::PasteRequest()
{
    if (isReadOnly())
        return;
    const QMimeData *data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    const QString text = data && data->hasText() ? data->text() : QString();
    if (text.isEmpty()) {
        paste();
        return;
    }
    InsertPastedText(text);
}

void TPadMemo::InsertPastedText(const QString &text)
{
    QString s = PadText::NormalizePasteBreaks(text);
    if (FMaxLength > 0) {
        const int room = FMaxLength + SelLength() - GetTextLen();
        if (room <= 0)
            return;
        if (s.size() > room) {
            s.truncate(room);
            // Never keep half of a CR LF pair or of a surrogate pair: either
            // would grow the text past the limit or corrupt it.
            if (s.endsWith(CR) || s.back().isHighSurrogate())
                s.chop(1);
        }
    }
    if (!s.isEmpty())
        SetMemoSelText(s, true);
}

bool TPadMemo::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

QMimeData *TPadMemo::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(SelText());
    return data;
}

void TPadMemo::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText() && !isReadOnly())
        InsertPastedText(source->text());
}

// ---- Keyboard and mouse -----------------------------------------------------

void TPadMemo::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Enter (and Ctrl+J, the other key that types a line feed) runs the
    // calculator and never breaks the line.
    if ((enter && (event->modifiers() & Qt::ControlModifier))
        || ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_J)) {
        event->accept();
        if (!isReadOnly())
            ProcessCalculator();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        CopyRequest();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        PasteRequest();
        return;
    }
    if (!isReadOnly() && FMaxLength > 0) {
        int added = 0;
        if (enter)
            added = 2;
        else if (!event->text().isEmpty() && (event->text().at(0).isPrint() || event->text().at(0) == u'\t'))
            added = event->text().size();
        if (added > 0 && GetTextLen() - SelLength() + added > FMaxLength) {
            event->accept();
            return;
        }
    }
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        // Shift+Enter would make a soft break inside the line, which the
        // CR LF model cannot express: it breaks the line like Enter.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TPadMemo::keyReleaseEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    AutoCopySelection();
}

void TPadMemo::inputMethodEvent(QInputMethodEvent *event)
{
    if (FMaxLength > 0 && !event->commitString().isEmpty()) {
        const int room = FMaxLength + SelLength() - GetTextLen();
        if (event->commitString().size() > room) {
            QInputMethodEvent cut(event->preeditString(), event->attributes());
            cut.setCommitString(event->commitString().left(std::max(room, 0)), event->replacementStart(),
                                event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&cut);
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void TPadMemo::mousePressEvent(QMouseEvent *event)
{
    QPlainTextEdit::mousePressEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    event->accept();
    const QPoint pos = event->position().toPoint();
    int target;
    const QTextBlock last = document()->lastBlock();
    const qreal lastBottom = blockBoundingGeometry(last).translated(contentOffset()).bottom();
    if (pos.y() >= lastBottom) {
        // Below the last line there is no character: the caret goes to the end.
        target = GetTextLen();
    } else {
        target = PositionToOffset(cursorForPosition(pos).position());
        const int selLength = SelLength();
        const int selStart = SelStart();
        if (selLength > 0 && target >= selStart && target <= selStart + selLength)
            return;
    }
    SetSelStart(target);
}

void TPadMemo::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    AutoCopySelection();
}

void TPadMemo::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    InitMargins();
}

void TPadMemo::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        InitMargins();
    else if (event->type() == QEvent::PaletteChange && FGutterArea)
        FGutterArea->update();
}
