/*
 * Publishes one of two cues on each update: the refuelling code while the refuel flag is set,
 * otherwise clamped steering errors toward the nearest tower. Code and errors live in members, so
 * an update that finds no tower or no new stage publishes the last values again.
 */
#include "MCockpit/NavigationPage.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "kernel/Angle.h"
#include "radio/TowersManager.h"

namespace {
constexpr float kDegree = 0.017453292f;
const float kLateralLimit = 19.0f * kDegree;
const float kVerticalLimit = 5.0f * kDegree;
const float kGlideReference = -5.0f * kDegree;
}  // namespace

// Stages between the listed ones hold the cue: stage 4 gives 2, stages 5 and 6 keep it, and stage
// 7 moves on to 3.
int32_t NavigationPage::cueCodeOf(int stage, int32_t previous) {
    switch (stage) {
    case 1: return 1;
    case 4: return 2;
    case 7: return 3;
    case 8: return 4;
    default: return previous;
    }
}

void NavigationPage::approachErrors(const Vec3& aircraft, const Vec3& tower, float approachDegrees, float& lateral,
                                    float& vertical) {
    const float heading = kmath::wrapRadians(kmath::wrapDegrees(approachDegrees) * kDegree);
    Vec3 u = tower - aircraft;
    const float length = u.length();
    if (length > 0.0f) u = u * (1.0f / length);
    // Rounding can push the z of a unit vector just past 1, where asin gives NaN. For coinciding
    // points u stays zero and the elevation is 0.
    const float elevation = std::asin(std::clamp(u.z, -1.0f, 1.0f));
    vertical = std::clamp(angleDifference(kGlideReference, elevation).value(), -kVerticalLimit, kVerticalLimit);
    const float bearing = safeAtan2(u.x, u.y);
    lateral = std::clamp(angleDifference(heading, bearing).value(), -kLateralLimit, kLateralLimit);
}

bool NavigationPage::update() {
    commonUpdate();
    if (_refuelFlag) {
        _refuelCode = cueCodeOf(_owner ? _owner->refuelStage() : 0, _refuelCode);
        if (cockpitSharedData) cockpitSharedData->setRefuelCue(_refuelCode, _refuelFlag);
        _status = Updated;
        return true;
    }
    CEntity* a = aircraft();
    if (a && a->motion() && theTowersManager) {
        const Vec3 p = a->motion()->getPosition(SimTime(now()));
        const AirbaseTower* t = theTowersManager->findNearestTower(p.x, p.y, p.z, std::string());
        if (t) approachErrors(p, t->lineupLocation(), float(t->runwayHeading()), _lateral, _vertical);
    }
    if (cockpitSharedData) cockpitSharedData->setApproachCue(_lateral, _vertical);
    _status = Updated;
    return true;
}

// Clears the flag as well as the code, so the page opens on the approach cue until setRefuelCue is
// called again.
void NavigationPage::enterPage() {
    _refuelCode = 0;
    _refuelFlag = 0;
    if (cockpitSharedData) cockpitSharedData->setRefuelCue(0, 0);
}
