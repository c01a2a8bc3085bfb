#pragma once

// Makes Qt's own dialogs and standard buttons (font, colour and file
// dialogs, their "确定"/"取消") speak the program's language, Simplified
// Chinese unless another was installed. Needs the application object; later
// calls do nothing.
void InstallQtTranslation();
