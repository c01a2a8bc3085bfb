#pragma once

#include <QString>

#include <functional>

class TRecycleManager;

// A page whose file someone else removed while the program ran: on another
// machine it may have gone to that machine's bin (which a sync engine
// brings here too), or it was deleted for good there. Its last text, as the
// window held it, decides whether this machine's bin must keep it.
struct TLeftPage {
    QString PageId;
    QString Title;
    QString Text;
    bool ReadOnly = false;
    int OriginalIndex = -1;
    // The window held edits that never reached the file.
    bool UnsavedEdits = false;
    // The window held the page's text (not so for a file it could not read).
    bool TextKnown = true;
};

// What is known about a left page's last text when it is decided.
struct TLeftPageFacts {
    bool UnsavedEdits = false;
    bool TextKnown = true;
    bool TextEmpty = false;
    // A page in the bin holds this very text.
    bool TextInBin = false;
    // A page of the window holds this very text (the file came back under
    // another name).
    bool TextStillAPage = false;
};

// Whether the last text goes to this machine's bin: whenever it would be
// lost otherwise, never when it is kept somewhere already. An empty page
// without edits holds nothing to keep.
bool LastTextGoesToBin(const TLeftPageFacts &facts);

// Decides one left page against the bin as it is now and puts its last text
// there when the rule says so; true when it did. isPageText tells whether a
// page of the window holds a text. Raises EOSError when the bin cannot be
// written.
bool KeepLeftPage(TRecycleManager &bin, const TLeftPage &page, const std::function<bool(const QString &)> &isPageText);
