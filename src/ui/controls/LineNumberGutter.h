#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;
class TPadMemo;

// Paints logical line numbers (one per line, not per wrapped row) into a
// strip at the left of a memo, inside the memo and left of its text. It is a
// helper of the memo, not a control: the memo asks it for its width when
// laying out its margins and lets it paint the strip.
//
// Lines are the document's blocks, so line counts and the line of a row come
// from the document's own index instead of a scan of the text.
class TLineNumberGutter {
public:
    explicit TLineNumberGutter(TPadMemo *memo);

    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    // Width of the numbers' column as last computed; 0 when hidden or reset.
    int Width() const { return FWidth; }

    void Reset() { FWidth = 0; }
    // Repaints the strip.
    void Invalidate();
    // The strip in the memo's coordinates: from the memo's left edge to the
    // text margin.
    QRect GutterRect() const;
    // Width of the widest number of the current line count (at least two
    // digits) plus the padding; stored in Width().
    int GutterWidth();
    // Number of logical lines; a break at the end numbers the empty line
    // after it.
    int LineCount() const;
    // The strip's background: the memo's background moved 10 % towards white
    // in the dark theme, 8 % towards black in the light one.
    QColor GutterBackColor() const;
    const QFont &Font() const { return FFont; }
    // Paints the strip; painter is in the memo's coordinates.
    void Paint(QPainter &painter);
    // The logical line (0-based) whose rows cover y, in the memo's
    // coordinates: above the first shown line the line before it, below the
    // last line of the text that last line.
    int LineAt(int y) const;

private:
    void SyncGutterFont();

    TPadMemo *FMemo;
    bool FVisible = false;
    int FWidth = 0;
    QFont FFont;
};
