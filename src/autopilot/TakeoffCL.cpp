/*
 * Walks a take-off through stages kept in two flags. While rolling is clear, step asks cleared on
 * each call and stands on the brakes; once it is set, step gives full throttle and moves the stick
 * only above the type's rotation speed. Higher than 100 m above the terrain it sets airborne and
 * finishes, and later calls return at once. initWithPose has to come first, because it computes
 * the line-up slots against which the leader's clearance is measured.
 */
#include "autopilot/TakeoffCL.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/AirfieldSupport.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/FlightWaypoints.h"
#include "autopilot/TaxiCL.h"
#include "kernel/Matrix3d.h"
#include "radio/FlightController.h"
#include "radio/TowersManager.h"

using namespace apmath;

namespace {

int indexOf(const AirbaseTower* t) {
    if (!theTowersManager) return -1;
    for (int i = 0; i < theTowersManager->towerCount(); ++i)
        if (theTowersManager->tower(i) == t) return i;
    return -1;
}

AirbaseTower* nearestTower(const Vec3& p) {
    return theTowersManager ? theTowersManager->findNearestTower(p.x, p.y, p.z, "") : nullptr;
}

Formation* formationOf(const CEntity* e) { return theFormationsManager ? theFormationsManager->getFormationOf(e) : nullptr; }

}  // namespace

void TakeoffCL::rotation(int type, float& rotateSpeed, float& rotatePitch, float& climbSpeed, float& climbPitch) {
    // Types 211 to 213 rotate later and flatter than the rest: at 90 m/s they still hold 3
    // degrees, while another type is already past its climb speed and holds 8.
    if (type == 211 || type == 212 || type == 213) {
        rotateSpeed = 82.35556f;
        rotatePitch = 3.0f * kRadiansPerDegree;
        climbSpeed = 97.79722f;
        climbPitch = 5.0f * kRadiansPerDegree;
    } else {
        rotateSpeed = 56.61944f;
        rotatePitch = 7.0f * kRadiansPerDegree;
        climbSpeed = 82.35556f;
        climbPitch = 8.0f * kRadiansPerDegree;
    }
}

void TakeoffCL::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                             ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    airborne = 0;
    if (!motion) return;
    AirbaseTower* t = nearestTower(motion->getPosition(time));
    towerIndex = indexOf(t);
    if (!t) return;
    const float h = wrapDiff(0.0f, float(t->runwayHeading()) * kRadiansPerDegree);
    const Matrix3d r = Matrix3d::fromEuler(0.0, 0.0, h);
    // Every slot, whatever the flight's size: members past the fourth wait behind.
    for (int i = 0; i < 4; ++i) {
        // The offset is in runway axes, x to the right and y along the heading; the inverse
        // rotation turns it into map axes. With runway heading 0, slot 1 lies 30 m right of the
        // line-up location and 40 m beyond it.
        const Vec3 v = r.rotateVectorInverse(TaxiCL::lineupOffset(i));
        const Vec3& l = t->lineupLocation();
        lineupSlots[i] = Vec3(l.x + v.x, l.y + v.y, l.z);
    }
}

void TakeoffCL::onStart(const SimTime& time) {
    scheduleRing(time, 0.2);
    if (_motion) towerIndex = indexOf(nearestTower(_motion->getPosition(time)));
    setFlaps(time, true);
    setThrottle(1.0f);
    rolling = 0;
}

bool TakeoffCL::cleared(const SimTime& time) {
    CEntity* self = _motion ? _motion->owner() : nullptr;
    Formation* f = formationOf(self);
    if (!f) return true;
    const int own = flightwaypoints::position(self);
    CEntity* leader = f->getLeader();
    if (self == leader) {
        for (int slot = 0; slot < Formation::kSlotCount; ++slot) {
            CEntity* m = f->getMember(slot);
            if (!m || m == self || !Formation::isAliveAndControlled(m) || !m->motion()) continue;
            const int p = flightwaypoints::position(m);
            if (p < 1 || p > 3) continue;
            const Vec3 at = m->motion()->getPosition(time);
            bool inSlot = false;
            // Standing in whichever of the four slots counts, not just in the member's own.
            for (const Vec3& s : lineupSlots) inSlot = inSlot || horizontalDistance(at, s) < kLineupRadius;
            // Written as "not slower than" so that a speed that is not a number also withholds the
            // clearance.
            if (!inSlot || !(m->motion()->speed(time) < kStandstill)) return false;
        }
        return true;
    }
    // The live member of the next lower position is the aircraft ahead.
    CEntity* ahead = nullptr;
    int aheadPosition = -1;
    for (int slot = 0; slot < Formation::kSlotCount; ++slot) {
        CEntity* m = f->getMember(slot);
        if (!m || m == self || !Formation::isAliveAndControlled(m)) continue;
        const int p = flightwaypoints::position(m);
        // Lost members are skipped above, so the wait passes down the line: with position 2 gone,
        // position 3 watches position 1. With nobody lower left, the wingman is cleared at once.
        if (p < own && p > aheadPosition) {
            ahead = m;
            aheadPosition = p;
        }
    }
    if (!ahead || !ahead->motion()) return true;
    return ahead->motion()->speed(time) > kAheadRolling;
}

void TakeoffCL::step(const SimTime& time) {
    if (!_motion || airborne) return;
    if (!rolling && cleared(time)) rolling = 1;
    if (!rolling) {
        setWheelBrakes(time, true);
        setThrottle(0.0f);
        return;
    }
    // The first rolling step runs onStart, which clears rolling: the clearance is asked again.
    ControlLoop::step(time);
    setWheelBrakes(time, false);
    setSpeedBrake(time, false);
    setThrottle(1.0f);
    const Vec3 p = _motion->getLocation(time).position;
    const Pose own = ownPose();
    const LoopRates rates = ratesAt(time);
    const float speed = speedAt(time);
    const float height = p.z - terrainHeight(p.x, p.y);
    float rotateSpeed, rotatePitch, climbSpeed, climbPitch;
    rotation(aircraftType(), rotateSpeed, rotatePitch, climbSpeed, climbPitch);
    // Measured above the terrain, not above sea level, so a high airfield does not end the run
    // early. The ring returns here from the 0.2 of onStart to kRingPeriod.
    if (height > 100.0f) {
        scheduleRing(time, kRingPeriod);
        if (theSimGameEventHandler) {
            auto* report = new FlightControllerAirborneReport(_motion->owner());
            // A result of 0 means the event was not queued, so the report still belongs to this
            // method and is deleted here.
            if (theSimGameEventHandler->scheduleEvent(report, theSimGameEventHandler->getSimTime() + 3.0, 0.0) == 0)
                delete report;
        }
        setGear(time, false);
        setFlaps(time, false);
        airborne = 1;
        finish(time, 0);
        return;
    }
    // Below the rotation speed the stick is left alone. Above it the wings are held level, with
    // the lower speed's pitch first and the climb pitch after climbSpeed.
    if (speed > rotateSpeed) {
        const float wanted = speed > climbSpeed ? climbPitch : rotatePitch;
        const float pitch = pitchStickAtBank(time, wanted, own, rates);
        const float roll = rollStick(time, 0.0f, own, rates);
        setJoystick(pitch, roll);
    }
}
