/*
 * Builds the whole landing as a chain of phases when it is bound, then walks through it one phase
 * at a time. The nearest tower gives the line-up point and heading, from which the fix and the
 * glide entry are placed back along the centre line. The aircraft type and the flight command
 * active at that moment decide speeds, limits and which phases are appended, so a later change of
 * command does not alter the chain. As phases begin, nextPhase also sets flaps, gear and speed
 * brake.
 */
#include "autopilot/LandingCL.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "autopilot/AirfieldSupport.h"
#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "radio/TowersManager.h"

using namespace apmath;

namespace {
constexpr int kGoHome = 12;
constexpr float kGearSpeed = 149.26944f;  // m/s: 290 knots

float terrainAt(const Vec3& p) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.x, p.y) : 0.0f; }
}  // namespace

void LandingCL::approachPoints(const Vec3& l, float h, Vec3& d, Vec3& c) {
    const Vec3 u(std::sin(h), std::cos(h), 0.0f);
    const float entryHeight = l.z + kGlideHeight;
    auto onPath = [&](float distance) {
        Vec3 p(l.x - distance * u.x, l.y - distance * u.y, 0.0f);
        const float ground = terrainAt(p);
        // Ground that leaves under 100 m of clearance lifts the point to the full glide height
        // above it. With a line-up point at 100 m the entry height is 911 m: ground at 800 m keeps
        // 911, ground at 850 m gives 1661.
        p.z = ground + 100.0f >= entryHeight ? ground + kGlideHeight : entryHeight;
        return p;
    };
    d = onPath(kGlideEntry);
    c = onPath(kFinalFix);
    // The fix is never below the entry, so the leg between them does not climb.
    if (c.z < d.z) c.z = d.z;
}

void LandingCL::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                             ListenerCondition* listener) {
    ControlLoop::initWithPose(time, motion, pose, parent, listener);
    nextIndex = -1;
    const bool heavy = airfield::isHeavy(aircraftType());
    const float f = heavy ? 2.0f : 1.0f;
    stopPose = pose;
    AirbaseTower* tower = airfield::nearestTower(pose.position);
    // Without a tower there is no geometry, and no phases are appended.
    if (!tower) return;
    const float h = airfield::runwayHeading(*tower);
    Vec3 l = tower->lineupLocation();
    l.z = terrainAt(l);
    const EulerAngles along(Angle(0.0f), Angle(0.0f), Angle(h));
    runwayPose = Pose(l, along);
    Vec3 d, c;
    approachPoints(l, h, d, c);
    glideEntry = Pose(d, along);
    finalFix = Pose(c, along);
    stopPose.position = tower->position();

    fixAltitudeReached.limit = heavy ? 500.0f : 250.0f;
    fixReached.reset(1852.0f);
    thresholdReached.reset(1852.0f);
    thresholdReached.radius = f * autopilotGains().allowedErrPt[6];
    Autopilot* ap = autopilot();
    const bool goingHome = ap && ap->currentCommand() == kGoHome;
    // Going home, the stop phase ends at 50 knots so that taxiing takes over while still rolling;
    // otherwise it lasts down to 2 knots.
    stopped.set(motion, goingHome ? 25.73611f : 1.02944f);

    turnToFix.headingTolerance = Angle(0.5f * kRadiansPerDegree);
    turnToFix.bankLimit = Angle(50.0f * kRadiansPerDegree);
    turnToFix.holdSpeed = heavy ? 102.94444f : 128.68056f;
    turnToFix.speedGiven = true;
    turnToFix.lineMode = false;
    interceptFinal.headingTolerance = Angle(1.0f * kRadiansPerDegree);
    interceptFinal.bankLimit = Angle(50.0f * kRadiansPerDegree);
    interceptFinal.holdSpeed = 92.65f;
    interceptFinal.speedGiven = true;
    // The line runs through the fix along the runway heading, so this turn ends up on the extended
    // centre line and not merely pointed at the glide entry.
    interceptFinal.setLinePoint(c, along);
    alignWithRunway.headingTolerance = Angle(0.5f * kRadiansPerDegree);
    alignWithRunway.bankLimit = Angle(40.0f * kRadiansPerDegree);
    alignWithRunway.holdSpeed = 87.50278f;
    alignWithRunway.speedGiven = true;
    alignWithRunway.setLinePoint(d, along);
    flyToFix.wantedSpeed = turnToFix.holdSpeed;

    climbToFix.initWithPose(time, motion, finalFix, this, &fixAltitudeReached);
    turnToFix.initWithPose(time, motion, finalFix, this, nullptr);
    flyToFix.initWithPose(time, motion, finalFix, this, &fixReached);
    interceptFinal.initWithPose(time, motion, glideEntry, this, nullptr);
    alignWithRunway.initWithPose(time, motion, runwayPose, this, nullptr);
    finalApproach.initWithPose(time, motion, runwayPose, this, &thresholdReached);
    stop.initWithPose(time, motion, stopPose, this, &stopped);
    taxi.initWithPose(time, motion, stopPose, this, nullptr);
    taxi.toHangar = 1;
    park.initWithPose(time, motion, stopPose, this, nullptr);

    appendPhase(&climbToFix);
    appendPhase(&turnToFix);
    appendPhase(&flyToFix);
    appendPhase(&interceptFinal);
    // Heavy aircraft get one more turn, onto the line through the glide entry, before the descent.
    if (heavy) appendPhase(&alignWithRunway);
    appendPhase(&finalApproach);
    appendPhase(&stop);
    if (goingHome) {
        appendPhase(&taxi);
        appendPhase(&park);
    }
}

void LandingCL::nextPhase(const SimTime& time) {
    ++nextIndex;
    // Past the last phase the index stays out of range, so a further call just finishes again.
    if (nextIndex < 0 || nextIndex > _lastPhase) {
        scheduleRing(time, kRingPeriod);
        setThrottle(0.0f);
        finish(time, 0);
        return;
    }
    _phaseIndex = int16_t(nextIndex);
    ControlLoop* current = _phases[nextIndex];
    // The new phase is advanced too, so one that has phases of its own starts on its first.
    current->nextPhase(time);
    const float speed = speedAt(time);
    if (current == &turnToFix) {
        setFlaps(time, true);
        // Above 290 knots the gear stays up here; the next leg tries again, and the final approach
        // lowers it at any speed.
        if (speed < kGearSpeed) setGear(time, true);
        setSpeedBrake(time, false);
    } else if (current == &interceptFinal) {
        if (speed < kGearSpeed && !isGearDown(time)) setGear(time, true);
        // The legs from here on lead down to the runway, and this loop does not set the ground
        // watch back.
        if (Autopilot* ap = autopilot()) ap->setGroundWatch(0);
    } else if (current == &finalApproach) {
        if (!isGearDown(time)) setGear(time, true);
    }
}
