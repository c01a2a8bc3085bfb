#pragma once

#include <QString>
#include <vector>

// A page as the page store, the main window and the recycle bin window
// exchange it.
struct TPageItem {
    int PageIndex = -1;   // position in the page order; -1: empty or not found
    QString FileName;     // full path of the page file
    QString PageTitle;
    QString PageText;
    bool ReadOnly = false;
    // Why the file could not be read (or not without loss); empty when it
    // was read. Such a page is shown, never written.
    QString ReadError;
};
using TPageItems = std::vector<TPageItem>;

// A page in the recycle bin.
struct TRecycleItem {
    QString RecycleId;    // file name without extension
    QString FileName;     // bare name inside the recycle directory
    QString PageTitle;
    QString DeletedAt;    // "yyyy-mm-dd hh:nn:ss", local time; shown, never parsed
    int OriginalIndex = -1;
};
using TRecycleItems = std::vector<TRecycleItem>;
