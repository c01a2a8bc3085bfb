#pragma once

#include "PageItem.h"

// May this page be written? One answer for the window, the running copy's
// commands from jotterly-cli and jotterly-cli on the page files, so that none
// of them writes a page another would keep as it is.
class TPageWriteRule {
public:
    // What keeps a page from being written.
    enum TBar {
        pwbNone,        // it may be written
        pwbReadOnly,    // the user marked it read-only
        pwbUnreadable,  // its file could not be read without loss: a write would put an empty or garbled page
                        // in place of what it holds
        pwbLongLines,   // a line too long for the editor: the page is shown as it is and its file kept
    };
    // What a page is judged by.
    struct TFacts {
        bool ReadOnly = false;
        bool Unreadable = false;
        bool LongLines = false;
    };

    // The facts of a page as its file was read.
    static TFacts FactsOf(const TPageItem &item);
    static TBar BarOf(const TFacts &facts);
    static bool MayWrite(const TFacts &facts) { return BarOf(facts) == pwbNone; }
    static bool MayWrite(const TPageItem &item) { return MayWrite(FactsOf(item)); }
};
