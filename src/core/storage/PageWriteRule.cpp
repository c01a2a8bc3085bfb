#include "PageWriteRule.h"

#include "text/LongLines.h"

TPageWriteRule::TFacts TPageWriteRule::FactsOf(const TPageItem &item)
{
    TFacts facts;
    facts.ReadOnly = item.ReadOnly;
    facts.Unreadable = !item.ReadError.isEmpty();
    // An unreadable page has no text to look at.
    facts.LongLines = !facts.Unreadable && HasOverlongLine(item.PageText);
    return facts;
}

TPageWriteRule::TBar TPageWriteRule::BarOf(const TFacts &facts)
{
    // The gravest reason first: it is the one the user must hear of.
    if (facts.Unreadable)
        return pwbUnreadable;
    if (facts.LongLines)
        return pwbLongLines;
    if (facts.ReadOnly)
        return pwbReadOnly;
    return pwbNone;
}
