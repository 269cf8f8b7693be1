/*
 * Holds what the single-mission screens share, a layout and an item prefix, and builds the screen
 * that belongs to an id.
 */
#include "shell/ScreenSingle.h"

#include "shell/ScreenSingleAll.h"
#include "shell/ScreenSingleCanyon.h"
#include "shell/ScreenSingleGermany.h"
#include "shell/ScreenSingleMissions.h"
#include "shell/ScreenSingleMyMissions.h"
#include "shell/ShellConstants.h"

ScreenSingle::ScreenSingle(ShellWnd& shell) : ScreenMissionList(shell) {
    layoutPath = layoutFile("ScreenSingle");
    _itemPrefix = "Single";
}

// The set indexes SINGLE_MISSION_SETS directly, so the caller must pass one that exists there;
// ScreenSingleAll passes 4 from its constructor, after the base one has run.
void ScreenSingle::setSet(int id, int set) {
    screenId = id;
    _category = shellnames::SINGLE_MISSION_SETS[size_t(set)];
}

std::unique_ptr<ScreenBase> makeSingleScreen(ShellWnd& shell, int id) {
    switch (id) {
    case 8: return std::make_unique<ScreenSingleAll>(shell);
    case 9: return std::make_unique<ScreenSingleMissions>(shell);
    case 10: return std::make_unique<ScreenSingleGermany>(shell);
    case 11: return std::make_unique<ScreenSingleCanyon>(shell);
    case 12: return std::make_unique<ScreenSingleMyMissions>(shell);
    default: return nullptr;
    }
}
