#pragma once

#include "CustomPadTabSet.h"

// The tab bar as the main window uses it; all behaviour is in
// TCustomPadTabSet.
class TPadTabSet : public TCustomPadTabSet {
    Q_OBJECT
public:
    using TCustomPadTabSet::TCustomPadTabSet;
};
