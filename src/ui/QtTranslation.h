#pragma once

// Makes Qt's own dialogs and standard buttons (font, colour and file
// dialogs, their "确定"/"取消") speak Simplified Chinese like the rest of the
// program. Needs the application object; later calls do nothing.
void InstallQtTranslation();
