#include "PadWindow.h"

#include "config/SysUtils.h"

int TPadWindow::FindPageById(const QString &pageId) const
{
    if (pageId.isEmpty())
        return -1;
    for (int i = 0; i < PageCount(); ++i)
        if (SameTextAscii(PageId(i), pageId))
            return i;
    return -1;
}
