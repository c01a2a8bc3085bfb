/*
 * Looks up a page by id and selects one whole line of a page in its editor, using only the
 * window's abstract page calls.
 */
#include "PadWindow.h"

#include "config/SysUtils.h"
#include "controls/PadMemo.h"

#include <QTextBlock>

int TPadWindow::FindPageById(const QString &pageId) const
{
    if (pageId.isEmpty())
        return -1;
    for (int i = 0; i < PageCount(); ++i)
        if (SameTextAscii(PageId(i), pageId))
            return i;
    return -1;
}

void TPadWindow::SelectPageLine(int pageIndex, int lineIndex)
{
    SelectPage(pageIndex);
    if (lineIndex < 0)
        return;
    TPadMemo *memo = PageMemo(pageIndex);
    if (!memo)
        return;
    const QTextBlock block = memo->document()->findBlockByNumber(lineIndex);
    // A block's length counts its closing separator, hence the minus one; a line index past the
    // last line, such as 5 on a three-line page, puts the caret at the end of the text.
    if (block.isValid())
        memo->SetSel(memo->PositionToOffset(block.position()), block.length() - 1);
    else
        memo->SetSel(memo->GetTextLen(), 0);
    memo->ScrollCaret();
    memo->setFocus();
}
