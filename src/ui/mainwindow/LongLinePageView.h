#pragma once

#include "text/LongLines.h"

#include <QFrame>
#include <QVector>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Stands in the page area for a page holding a line too long for the editor:
// its text layout lays a line out whole, so such a line would freeze the
// window for seconds at every key (minutes when wrapped). The page is shown
// read-only, its long lines cut into rows of a bounded length, and nothing
// is ever written from here: the page file keeps the text as it is, and a
// copy yields the text without the cuts. Its banner offers the ways to edit
// the page (split the long lines into rows, or edit it as it is, slowly);
// keys that would type say so there.
class TLongLinePageView : public QFrame {
    Q_OBJECT
public:
    // Lines up to this many characters open in the editor.
    static constexpr int LineLimit = EditableLineLimit;
    // Longest row a long line is shown in.
    static constexpr int RowLength = 1000;

    explicit TLongLinePageView(QWidget *parent = nullptr);

    // Some line of the text is longer than LineLimit.
    static bool Needed(const QString &text);
    // The text as shown: every line break as LF, lines longer than RowLength
    // cut into rows of RowLength characters; continuedRows gets the numbers
    // of the rows that go on the line before them.
    static QString DisplayText(const QString &text, QVector<int> *continuedRows = nullptr);
    // The view a page's layer holds, if any.
    static TLongLinePageView *Of(const QWidget *layer);

    void SetPageLook(const QFont &font, const QColor &background, const QColor &text, bool wordWrap);
    // Shows the text; a large one is prepared on a worker thread (TBusyWork).
    void LoadText(const QString &text);
    QPlainTextEdit *Viewer() const { return FViewer; }
    // The selection as the page holds it: the rows of a long line rejoined,
    // line breaks as CR LF.
    QString SelectedText() const;
    // The selection in offsets of the page's text (CR LF counts two).
    void PageSelection(qsizetype &start, qsizetype &length) const;
    // Selects a range given in offsets of the page's text and shows it.
    void SelectPageRange(qsizetype start, qsizetype length);
    // A page marked read-only may not be edited: its banner's choices are
    // off.
    void SetPageReadOnly(bool readOnly);
    // Says in the banner why keys change nothing here.
    void ShowTypingHint();
    // The page's text as shown.
    QString PageText() const { return FText; }
    // Gives the page a new text, written as an edited page's is, and shows
    // it; false when the page cannot take one. The view never changes the
    // text itself: this is for what the program adds to a page (collected
    // clipboard texts), through the writer the page views set.
    bool WritePageText(const QString &text) { return FTextWriter && FTextWriter(text); }
    void SetTextWriter(std::function<bool(const QString &)> writer) { FTextWriter = std::move(writer); }
    QPushButton *SplitButton() const { return FSplitButton; }
    QPushButton *EditAsIsButton() const { return FEditAsIsButton; }
    QLabel *TypingHint() const { return FTypingHint; }

signals:
    void SplitRequested();
    void EditAsIsRequested();

private:
    // The position in the shown rows of an offset in the page's text, or
    // the other way round.
    qsizetype ShownPos(qsizetype pageOffset) const;
    qsizetype PageOffset(qsizetype shownPos) const;

    QPlainTextEdit *FViewer = nullptr;
    QPushButton *FSplitButton = nullptr;
    QPushButton *FEditAsIsButton = nullptr;
    QLabel *FTypingHint = nullptr;
    bool FPageReadOnly = false;
    QString FText;
    std::function<bool(const QString &)> FTextWriter;
};
