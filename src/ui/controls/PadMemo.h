#pragma once

#include "QuickCopyMode.h"

#include <QPlainTextEdit>
#include <memory>

class QTextDocument;
class QThread;
class TLineNumberGutter;
class TGutterArea;

// The editing surface of one page. On top of the plain-text editor it offers
// the edit-control model the program is written against: the text with CR LF
// line breaks, SelStart/SelLength as 0-based UTF-16 offsets into that text, a
// length limit, and insertions that undo in one step. It adds quick copy, a
// paste that normalises line breaks, Ctrl+Enter for the calculator, caret
// placement by the right button, fixed text margins and a line-number gutter
// whose numbers select whole lines when clicked or dragged over.
//
// Inside, every line is one block of the document, so an offset of the model
// maps to a document position by adding or removing one character per line
// break before it; block lookups are logarithmic, so no operation on a caret
// or selection reads the whole text.
class TPadMemo : public QPlainTextEdit {
    Q_OBJECT
    friend class TLineNumberGutter;
    friend class TGutterArea;

public:
    explicit TPadMemo(QWidget *parent = nullptr);
    ~TPadMemo() override;

    // The whole text; every line break reads as CR LF.
    QString Text() const;
    // Replaces the whole text. CR LF, a lone CR and a lone LF each make one
    // line break. The undo history is cleared and the modified flag reset.
    void SetText(const QString &text);
    // Replaces the text with a newer version of its file, keeping the caret
    // and the scroll position where the text allows; below a megabyte of
    // text the replacement can be undone. Leaves the text unmodified.
    void ReloadText(const QString &text);
    // SetText in two halves, for loading many pages: the document is built
    // on any thread (moved to target when given) and adopted on the UI
    // thread, which takes a small part of the time.
    static std::unique_ptr<QTextDocument> BuildDocument(const QString &text, const QFont &font,
                                                        QThread *target = nullptr);
    void AdoptDocument(std::unique_ptr<QTextDocument> doc);
    // SetText for a page being opened: a large text's document is built on a
    // worker thread while the window keeps painting, showing a wait cursor
    // and then progress if it takes long (TBusyWork).
    void LoadText(const QString &text);
    // The document LoadText builds, for any viewer of a page's text: null
    // when the program quits before a large one is built.
    static std::unique_ptr<QTextDocument> LoadDocument(QWidget *window, const QString &text, const QFont &font);
    // Length of Text() without building it.
    int GetTextLen() const;
    // Lines as a string list would hold them: none for an empty text, and a
    // break at the very end opens no further line.
    int LineCount() const;
    QString LineText(int index) const;

    int SelStart() const;
    void SetSelStart(int value);     // collapses the selection there
    int SelLength() const;
    void SetSelLength(int value);    // from SelStart
    // Selects without scrolling.
    void SetSel(int start, int length);
    // Scrolls the caret into view.
    void ScrollCaret();
    QString SelText() const;

    // Conversions between model offsets (CR LF text) and document positions.
    int OffsetToPosition(int offset) const;
    int PositionToOffset(int position) const;

    bool Modified() const;
    void SetModified(bool value);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value);
    // Most characters the text may hold; 0 is unlimited.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = value < 0 ? 0 : value; }
    // The settings' mode, read at the moment of use so a change reaches every
    // open page; SetQuickCopyMode pins a mode of this editor's own instead.
    TQuickCopyMode QuickCopyMode() const;
    void SetQuickCopyMode(TQuickCopyMode value)
    {
        FQuickCopyMode = value;
        FOwnQuickCopyMode = true;
    }
    // Page background and text colour.
    void SetMemoColors(const QColor &background, const QColor &text);

    // Recomputes the text margins and the gutter's place.
    void InitMargins();
    // Replaces the selection (or inserts at the caret) with s; with canUndo
    // the insertion is one undo step, otherwise the undo history is cleared,
    // as older steps would no longer fit the text.
    void SetMemoSelText(const QString &s, bool canUndo);
    void SetMemoWordWrap(bool value);
    bool MemoWordWrap() const;
    void SetShowLineNumbers(bool value);
    bool ShowLineNumbers() const;
    TLineNumberGutter *LineNumberGutter() const { return FLineNumberGutter.get(); }

    // The unit quick copy would copy in mode; changes nothing.
    QString GetQuickCopyText(TQuickCopyMode mode) const;
    // The caret's line up to the caret; when the caret directly follows line
    // breaks, the previous non-empty line followed by those breaks.
    void GetLineTextToCaret(int &lineStart, QString &text) const;
    // The calculator command run by Ctrl+Enter.
    virtual void ProcessCalculator();

    // The copy and paste requests of the edit commands (Ctrl+C, Ctrl+V and
    // the host's menu items end here).
    void CopyRequest();
    void PasteRequest();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void CopyQuickCopyText(TQuickCopyMode mode);
    void AutoCopySelection();
    void InsertPastedText(const QString &text);
    bool IsLineEmpty(int blockNumber) const;
    QString JoinLines(int firstBlock, int lastBlock) const;
    void UpdateGutterArea(const QRect &rect, int dy);

    QString FLastCopiedSelection;
    std::unique_ptr<TLineNumberGutter> FLineNumberGutter;
    TGutterArea *FGutterArea = nullptr;
    TQuickCopyMode FQuickCopyMode = qcmDisabled;
    bool FOwnQuickCopyMode = false;
    int FMaxLength = 0;
};

// Line-break helpers of the memo model.
namespace PadText {
// CR LF, lone CR and lone LF each become one LF (the document's break).
QString ToDocumentBreaks(const QString &text);
// A paste's breaks as CR LF: lone CR, lone LF and an LF CR pair each become
// one CR LF.
QString NormalizePasteBreaks(const QString &text);
}
