#pragma once

#include <QtGlobal>

// What quick copy does; the ordinals are those stored in the settings.
enum TQuickCopyMode : quint8 { qcmDisabled, qcmSelection, qcmLine, qcmParagraph, qcmAll };
