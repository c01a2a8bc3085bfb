#pragma once

// What quick copy does; defined with the other settings' enumerations.
#include "config/AppTypes.h"
