#pragma once

#include "text/LongLines.h"

#include <QFrame>
#include <QVector>

class QPlainTextEdit;

// Stands in the page area for a page holding a line too long for the editor:
// its text layout lays a line out whole, so such a line would freeze the
// window for seconds at every key (minutes when wrapped). The page is shown
// read-only, its long lines cut into rows of a bounded length, and nothing
// is ever written from here: the page file keeps the text as it is, and a
// copy yields the text without the cuts.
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

private:
    QPlainTextEdit *FViewer = nullptr;
};
