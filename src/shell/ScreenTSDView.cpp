/*
 * Switches the inherited planning screen to in-flight use: activation resets its buttons and map,
 * and a pause change then decides whether visiting and flying are open.
 */
#include "shell/ScreenTSDView.h"

#include "platform/fs.h"
#include "shell/PlanningServices.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"

ScreenTSDView::ScreenTSDView(ShellWnd& shell) : ScreenTSD(shell) {
    screenId = 20;
    recordButton.setCheck(recordOn ? 1 : 0, true);
    if (shellServices().isMultiplayer()) {
        std::string formation;
        int position = 0;
        if (planningServices().querySwitchTarget(formation, position)) checkFormationButton(formation);
    }
}

bool ScreenTSDView::activate() {
    // For these buttons true means off, so both planning buttons are closed on activation.
    loadOutButton.enable(true);
    recordButton.enable(true);
    _map->setWaypointEditing(false);
    _map->setDoubleClickVisit(true);
    briefingShown = false;
    const std::string file = missionCompanion("rtf");
    if (file.empty() || !plat::fs::exists(file)) {
        briefButton.enable(true);
    } else {
        briefButton.enable(false);
        briefButton.setCheck(0, true);
    }
    mapSwitchButton.setCheck(mapShown ? 1 : 0, true);
    return true;
}

bool ScreenTSDView::onPauseChanged(bool paused) {
    _map->setDoubleClickVisit(!paused);
    // True turns these two off as well, whereas enableMainButton takes true for on.
    visitButton.enable(paused);
    flyButton.enable(paused);
    shell.navigation().enableMainButton(!paused);
    return true;
}
