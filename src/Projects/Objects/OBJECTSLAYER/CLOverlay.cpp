#include "Projects/Objects/OBJECTSLAYER/CLOverlay.h"

bool CLOverlay::drawRectangle(const int*, int, int, int, int, bool) { return true; }
bool CLOverlay::updateGVision(float, bool) { return false; }
