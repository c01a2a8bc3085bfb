#include "UnreadablePageView.h"

#include "storage/DataManager.h"

#include <QLabel>
#include <QVBoxLayout>

TUnreadablePageView::TUnreadablePageView(const QString &readError, QWidget *parent)
    : QFrame(parent), FReadError(readError)
{
    setObjectName(QStringLiteral("UnreadablePageView"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // The stretches of 1 here and 2 below put the text block about a third of the way down the
    // frame.
    layout->addStretch(1);

    auto *heading = new QLabel(tr("无法读取此页面"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto *error = new QLabel(tr("读取页面失败：") + readError, this);
    error->setObjectName(QStringLiteral("ReadErrorLabel"));
    error->setWordWrap(true);
    error->setAlignment(Qt::AlignCenter);
    // The path can be copied from here.
    error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(error);

    auto *note = new QLabel(tr("为保护文件内容，此页面只读显示，程序不会写入该文件。"
                                           "文件可读后会自动重新载入；删除页面会将其移到回收站。"),
                            this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    layout->addStretch(2);
}

TUnreadablePageView *TUnreadablePageView::Of(const QWidget *layer)
{
    // Only a view placed directly on the layer is found, not one nested deeper; a null layer gives
    // null.
    return layer ? layer->findChild<TUnreadablePageView *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QString TUnreadablePageView::TitleOf(const TPageItem &item)
{
    // The stored title is kept when the page was read (even if it is empty) or when it has one;
    // only an unreadable, untitled page falls back to the id taken from its file name.
    if (item.ReadError.isEmpty() || !item.PageTitle.isEmpty())
        return item.PageTitle;
    return TDataManager::PageIdOf(item.FileName);
}

QString TUnreadablePageView::StartMessage(const TPageItems &items)
{
    QStringList lines;
    // Gives one line per failed page, in the order of items; with no failures the joined result is
    // an empty string.
    for (const TPageItem &item : items)
        if (!item.ReadError.isEmpty())
            lines << tr("读取页面失败：") + item.ReadError;
    return lines.join(QLatin1Char('\n'));
}
