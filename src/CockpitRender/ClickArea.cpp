/*
 * Keeps the help id terminated: a null gives an empty string, and longer ids are cut.
 */
#include "CockpitRender/ClickArea.h"

#include <cstring>

void ClickArea::setHelpId(const char* id) {
    std::memset(helpId, 0, sizeof helpId);
    if (id) std::strncpy(helpId, id, kHelpIdLength);
}
