#pragma once

#include "storage/PageItem.h"

#include <QFrame>

class QLabel;

// Stands in the page area for a page whose file could not be read, or not
// without loss: it says why instead of showing an editor, so nothing can be
// typed into the page and nothing is ever written to its file.
class TUnreadablePageView : public QFrame {
    Q_OBJECT
public:
    TUnreadablePageView(const QString &readError, QWidget *parent = nullptr);

    QString ReadError() const { return FReadError; }

    // The view a page's layer holds, if any.
    static TUnreadablePageView *Of(const QWidget *layer);
    // The title to show for a page: a file that could not be read gave none,
    // so its name stands in.
    static QString TitleOf(const TPageItem &item);
    // The error box shown once at start for the pages that could not be read;
    // empty when every page was read.
    static QString StartMessage(const TPageItems &items);

private:
    QString FReadError;
};
