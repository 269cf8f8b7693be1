/*
 * Answers lookups about towers, formations and the clock through the global managers, and falls
 * back to null, -1 or 0 when the manager does not exist, so callers check the result before using
 * it.
 */
#include "autopilot/AirfieldSupport.h"

#include "MBrain/FormationsManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/AutopilotMath.h"
#include "radio/TowersManager.h"

namespace airfield {

AirbaseTower* nearestTower(const Vec3& p) {
    return theTowersManager ? theTowersManager->findNearestTower(p.x, p.y, p.z, "") : nullptr;
}

int indexOf(const AirbaseTower* tower) {
    if (!theTowersManager || !tower) return -1;
    for (int i = 0; i < theTowersManager->towerCount(); ++i)
        if (theTowersManager->tower(i) == tower) return i;
    return -1;
}

AirbaseTower* towerAt(int index) { return theTowersManager ? theTowersManager->tower(index) : nullptr; }

float runwayHeading(const AirbaseTower& tower) {
    // Wrapping brings a table value of 270 degrees out as about -1.57 rad, not 4.71.
    return apmath::wrapDiff(0.0f, float(tower.runwayHeading()) * apmath::kRadiansPerDegree);
}

Formation* formationOf(const CEntity* e) { return theFormationsManager ? theFormationsManager->getFormationOf(e) : nullptr; }

double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

}  // namespace airfield
