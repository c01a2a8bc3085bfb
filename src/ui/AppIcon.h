#pragma once

#include <QIcon>

// The program's icon (a note pad), drawn at every size the desktop asks for.
QIcon AppIcon();
