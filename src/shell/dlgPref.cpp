#include "shell/dlgPref.h"

#include "platform/video/ui.h"

int dlgPref::doModal() { return plat::ui::IDCANCEL; }
