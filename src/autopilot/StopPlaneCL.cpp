/*
 * Takes the aircraft from the flare to a standstill, choosing the branch anew on each step. In the
 * air or with the nose not yet level it flies a pitch target with zero bank; on the ground within
 * 2 degrees of level it cuts the throttle and brakes. The listener is asked before either branch,
 * and its first yes runs the stop actions and sets stopped, which blocks later steps until onStart
 * clears it.
 */
#include "autopilot/StopPlaneCL.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/AirfieldSupport.h"
#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotMath.h"
#include "autopilot/FlightWaypoints.h"
#include "radio/FlightController.h"

using namespace apmath;

namespace {
constexpr int kOnGround = 27;
constexpr int kChute = GameEvent::LandingParachute, kAutopilotMode = GameEvent::Autopilot;

// Division by a zero speed gives an infinite value, which becomes 0 here; finite values are
// clamped because asin is undefined beyond 1, so -3 / 2 yields -90 degrees.
float safeAsin(float v) { return std::asin(std::isfinite(v) ? clampTo(v, -1.0f, 1.0f) : 0.0f); }
}  // namespace

void sendCockpitCommand(ControlLoop& loop, int command) {
    CEntity* owner = loop.motion() ? loop.motion()->owner() : nullptr;
    if (!owner || !owner->cockpit()) return;
    GameEventPayload zero;
    owner->cockpit()->handleCommand(command, &zero, 1);
}

void reportLanded(ControlLoop& loop) {
    CEntity* owner = loop.motion() ? loop.motion()->owner() : nullptr;
    if (!owner) return;
    Autopilot* ap = loop.autopilot();
    if (ap && ap->currentCommand() != 0) flightwaypoints::sendWingmenToLastWaypointOnce(owner);
    if (!theSimGameEventHandler) return;
    auto* report = new FlightControllerLandedReport(owner);
    // A result of 0 means the handler did not take the report, so it is still owned here and must
    // be deleted.
    if (theSimGameEventHandler->scheduleEvent(report, theSimGameEventHandler->getSimTime() + 3.0, 0.0) == 0) delete report;
}

float StopPlaneCL::flarePitch(int type, float speed, float height) {
    if (airfield::isHeavy(type)) return safeAsin(-3.0f / speed);
    if (type == 100) return 5.0f * kRadiansPerDegree;
    if (type == 216) return 1.0f * kRadiansPerDegree;
    return safeAsin((height > 5.0f ? -3.0f : -0.5f) / speed);
}

bool StopPlaneCL::flareByAttitude(int type) { return type == 100 || type == 216; }

void StopPlaneCL::onStart(const SimTime& time) {
    scheduleRing(time, 0.2);
    if (_motion) towerIndex = airfield::indexOf(airfield::nearestTower(_motion->getPosition(time)));
    chuteArmed = 1;
    stopped = 0;
}

void StopPlaneCL::stopActions(const SimTime& time) {
    sendCockpitCommand(*this, kChute);
    reportLanded(*this);
    (void)time;
}

void StopPlaneCL::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion || !aircraft() || stopped) return;
    const float speed = speedAt(time);
    const Pose f = ownPose();
    const Pose own = _motion->getLocation(time);
    const Vec3& p = own.position;
    const bool onGround = parameter(kOnGround, time) != 0.0f;
    if (notifyListener(time, f)) {
        scheduleRing(time, kRingPeriod);
        setPedals(0.0f);
        setWheelBrakes(time, false);
        stopActions(time);
        stopped = 1;
        finish(time, 0);
        Autopilot* ap = autopilot();
        if (!ap || ap->currentCommand() == 0) sendCockpitCommand(*this, kAutopilotMode);
        return;
    }
    const int type = aircraftType();
    const bool heavy = airfield::isHeavy(type);
    const LoopRates rates = ratesAt(time);
    const float pitchDeg = own.angles.pitch.value() / kRadiansPerDegree;
    // Also true again after a bounce, so the aircraft is flown rather than braked until it is back
    // on the ground.
    if (std::fabs(pitchDeg) > 2.0f || !onGround) {
        float pitch;
        if (onGround) {
            setThrottle(0.0f);
            // Both targets, -1 and 1 degree, lie inside the 2-degree band that lets braking begin.
            pitch = pitchStickAtBank(time, (heavy ? -1.0f : 1.0f) * kRadiansPerDegree, f, rates);
        } else {
            setThrottle(speedThrottle(time, heavy ? 87.50278f : 82.35556f, speed, own.angles));
            // The F16's and F22's flare angles are nose attitudes: held as flight-path angles they
            // would climb the aircraft away from the runway.
            const Pose& held = flareByAttitude(type) ? own : f;
            pitch = pitchStickAtBank(time, flarePitch(type, speed, p.z - terrainHeight(p.x, p.y)), held, rates);
        }
        const float roll = rollStick(time, 0.0f, f, rates);
        setJoystick(pitch, roll);
        return;
    }
    setPedals(0.0f);
    setThrottle(0.0f);
    setWheelBrakes(time, true);
    // Limits the braking branch to one chute command per run; stopActions sends the command again
    // at the stop.
    if (chuteArmed) {
        sendCockpitCommand(*this, kChute);
        chuteArmed = 0;
    }
}
