/*
 * Turns a right edge into the object pane's rectangle: x = 600 gives left 130.
 */
#include "shell/BriefObjectWnd.h"

bool BriefObjectWnd::create(plat::ui::Handle owner, const std::string&, const std::string& modelFile, int x, int y) {
    _model = modelFile;
    return ObjectPane::create(owner, modelFile, plat::ui::Rect{x - kWidth, y, x, y + kHeight});
}
