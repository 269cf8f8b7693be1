/*
 * Holds a wingman in a slot that turns with the lead's body axes. A step first lets the speed
 * recovery fly a slow aircraft, then finds the lead and works out the slot and an aim point ahead
 * of it. From there approachSlot chases the aim point, or, close behind a steady lead, the loop
 * commands a velocity directly. The two branches switch the autopilot control flag on and off, so
 * a change to either must keep that flag matched to who is flying.
 */
#include "autopilot/FormationCL.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/Formation.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/AutopilotMath.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/EntityDescriptor.h"

using namespace apmath;

namespace {

constexpr int kRefuel = 36;
constexpr float kGoInRadius = 400.0f;  // m
constexpr float kGainX = 0.1f, kGainY = 0.1f, kGainZ = 0.05f;  // 1/s
constexpr float kSteady = 15.0f;  // degrees of lead pitch, roll and heading difference
constexpr double kApproachPeriod = 0.2;
constexpr int kLeadThrottle = 10;

bool largeAircraft(int type) { return type == 211 || type == 212 || type == 213; }

bool withinDegrees(float radians, float limit) { return std::fabs(degrees(radians)) < limit; }

// A lead without a status object counts as not alive.
bool leadAlive(CEntity* lead) {
    MStatus* st = lead ? lead->status() : nullptr;
    if (!st) return false;
    const int life = st->lifeStatus();
    return life != MStatus::DESTROYED && life != MStatus::KILLED && life != MStatus::NOT_ACTIVE;
}

}  // namespace

float formationAimDistance(float heightDifference) {
    // A height difference of 100 m gives 1150 m.
    return 2000.0f - 8.5f * std::fmin(std::fabs(heightDifference), 200.0f);
}

// The angle between the lead's velocity and the line from slot to wingman sets the sign: pi
// directly behind, zero directly ahead. For a lead at 200 m/s, 1000 m behind gives g = 0.349, a
// series of 0.295 and about 288 m/s; 1000 m ahead falls to the 103 floor.
float formationSpeedTarget(const Vec3& p, const Vec3& w, const Vec3& s) {
    Vec3 d = p - s;
    // Exactly on the slot there is no direction, so a unit vector stands in and the division by
    // len stays valid.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) d = Vec3(1.0f, 0.0f, 0.0f);
    const float len = d.length();
    // Distances past 5562 m count as 5562 m, which keeps g within about 1.94 either way.
    const float m = std::fmin(len, 5562.0f);
    const float lead = w.length();
    const Vec3 u = d * (1.0f / len);
    const Vec3 wu = lead > 0.0f ? w * (1.0f / lead) : Vec3();
    const float a = std::acos(clampTo(u.dot(wu), -1.0f, 1.0f));
    const float g = (a - 0.5f * kPi) * m / 4500.0f;
    // The first four terms of the series for 1 - exp(-g).
    const float series = g - g * g / 2.0f + g * g * g / 6.0f - g * g * g * g / 24.0f;
    const float v = lead + lead * 2.0f * series - 30.0f;
    return std::isfinite(v) ? clampTo(v, 103.0f, 515.0f) : 103.0f;
}

int FormationCL::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                                ListenerCondition* listener) {
    ControlLoop::initWithTarget(time, motion, target, parent, listener);
    recovering = 0;
    // Has no parent and is not appended as a phase; flySpeedRecovery steps it by hand.
    speedRecovery.initWithPose(time, motion, zeroPoseCopy(), nullptr, nullptr);
    // Starts again from the base steps, so that binding a large aircraft repeatedly does not
    // multiply them each time.
    lateralStep = baseLateralStep;
    longitudinalStep = baseLongitudinalStep;
    if (largeAircraft(aircraftType())) {
        longitudinalStep = 2.0f * baseLongitudinalStep;
        lateralStep = 3.0f * baseLateralStep;
    }
    return -1;
}

// Kinds up to 40 line up on one side. Above 40, positions 1 and 2 mirror each other across the
// lead, and position 3 sits two steps out and two along on the side of position 2.
Vec3 FormationCL::slotOffset(int n) const {
    if (formationKind <= 40) return Vec3(n * lateralStep, n * longitudinalStep, 0.0f);
    if (n == 1) return Vec3(-lateralStep, longitudinalStep, 0.0f);
    return Vec3((n - 1) * lateralStep, (n - 1) * longitudinalStep, 0.0f);
}

bool flySpeedRecovery(const SimTime& time, AircraftControls* a, LevelWingsAccel& recovery, int& recovering,
                      float speed, float height) {
    if (!a) return false;
    // Between the two thresholds the answer depends on the latch: an aircraft already recovering
    // goes on, one that is not stays in formation.
    if (!recovering && !(speed < a->referenceSpeed(height, 1.25f, a->referenceAltitude(1.25f)))) return false;
    recovering = 1;
    recovery.step(time);
    // Clearing the latch still returns true, so formation flying resumes on the next step.
    if (speed > a->referenceSpeed(height, 2.5f, a->referenceAltitude(2.5f))) recovering = 0;
    return true;
}

void FormationCL::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion) return;
    const Vec3 p = _motion->getPosition(time);
    const float speed = _motion->getVelocity(time).length();
    if (flySpeedRecovery(time, aircraft(), speedRecovery, recovering, speed, p.z)) return;

    int n = 1;
    CEntity* lead = nullptr;
    if (formationKind == kRefuel) {
        // Refuelling follows the given target and keeps n at 1; the other kinds read position and
        // leader from the membership record.
        lead = targetEntity();
    } else {
        CEntity* owner = _motion->owner();
        const EntityDescriptor* d = owner ? owner->descriptor() : nullptr;
        const FormationMembership* f = d ? d->formation : nullptr;
        n = f ? f->position : 0;
        lead = f && f->formation ? f->formation->getLeader() : nullptr;
        // Found afresh each step: a lead replaced or gone is never flown on by a stale id.
        _targetId = lead && lead->descriptor() ? lead->descriptor()->id : nullEntityId;
    }
    // Position 0, or a lead that is missing, dead or the aircraft itself, leaves this step without
    // a formation command.
    if (n == 0 || !lead || lead == _motion->owner() || !leadAlive(lead)) return;
    MMotion* lm = lead->motion();
    AircraftControls* la = lm ? lm->aircraftControls() : nullptr;
    AircraftControls* own = aircraft();
    if (!la || !own) return;

    const Pose q = lm->getLocation(time);
    const float reach = formationAimDistance(q.position.z - p.z);
    const Vec3 slotBody = slotOffset(n);
    Vec3 slotWorld, aimWorld;
    la->bodyToWorld(slotBody, slotWorld);
    // Lies further along the lead's nose than the slot by the reach, so it swings with the lead's
    // attitude.
    la->bodyToWorld(slotBody + Vec3(0.0f, reach, 0.0f), aimWorld);
    const Vec3 s = q.position + slotWorld, aim = q.position + aimWorld;
    // Height is measured against the lead rather than the slot, so a lead's bank or pitch does not
    // shift the wanted height.
    const Vec3 o(p.x - s.x, p.y - s.y, p.z - q.position.z);
    const Pose fp = ownPose();
    const float e = wrapDiff(fp.angles.yaw.value(), q.angles.yaw.value());
    Vec3 b;
    la->worldToBody(o, b);
    // Direct velocity control needs the wingman within 400 m and not ahead of the slot, with the
    // lead's pitch, roll and heading difference all under 15 degrees.
    const bool keep = o.length() < kGoInRadius && withinDegrees(q.angles.pitch.value(), kSteady) &&
                      withinDegrees(q.angles.roll.value(), kSteady) && std::fabs(e) < kSteady * kRadiansPerDegree &&
                      b.y <= 0.0f;
    if (!keep) {
        approachSlot(time, aim, s, lead);
        return;
    }
    own->setAutopilotControl(true);
    const Vec3 w = lm->getVelocity(time);
    const LoopRates rates = ratesAt(time);
    Vec3 wb;
    la->worldToBody(w, wb);
    // Adds a closing velocity to the lead's own: 40 m behind the slot gives 4 m/s more forward, 20
    // m too high gives 1 m/s down.
    const Vec3 cb = wb - Vec3(kGainX * b.x, kGainY * b.y, kGainZ * b.z);
    Vec3 c;
    la->bodyToWorld(cb, c);
    own->setCommandedVelocity(0, c);
    const AutopilotGains& g = autopilotGains();
    // Starts from the lead's roll and leans back toward the slot: 100 m to the right takes off 15
    // degrees.
    const float bank = clampTo(-0.0025f * (kPi / 3.0f) * b.x + g.changeHeadK * e - g.changeHeadBeta * rates.yaw +
                                   q.angles.roll.value(),
                               -kPi / 3.0f, kPi / 3.0f);
    float roll = rollStick(time, bank, fp, rates);
    float pitch = pitchStick(time, q.angles.pitch.value(), fp, rates);
    // Used only if the terrain watch takes over; otherwise the lead's throttle is copied below.
    float throttle = speedThrottle(time, w.length() - 10.0f, c.length(), fp.angles);
    if (watchGround(time, roll, pitch, throttle, fp, rates, speed)) {
        setJoystick(2.0f * pitch, roll);
        setThrottle(throttle);
        // Takes back the control handed over above, so that the escape is flown by stick and
        // throttle.
        own->setAutopilotControl(false);
    } else {
        setJoystick(pitch, roll);
        setThrottle(lm->getParameter(kLeadThrottle, time));
    }
}

void FormationCL::approachSlot(const SimTime& time, const Vec3& aim, const Vec3& slot, CEntity* lead) {
    AircraftControls* own = aircraft();
    // The chase flies by stick, so the velocity control a previous step may have switched on has
    // to end first.
    if (own) own->setAutopilotControl(false);
    scheduleRing(time, kApproachPeriod);
    const Pose fp = ownPose();
    const LoopRates rates = ratesAt(time);
    Pose leadPath;
    if (AircraftControls* la = lead->motion()->aircraftControls()) la->flightPathPose(leadPath);
    const float speed = velocityAt(time).length();
    float pitch = 0.0f, roll = 0.0f;
    chaseSteering(time, fp, rates, aim, leadPath.angles, 1, pitch, roll);
    // Speed is judged against the slot although the steering goes for the aim point, which lies
    // ahead of it; measured to the aim point, a wingman in place would still be told to catch up.
    const float wanted = formationSpeedTarget(fp.position, lead->motion()->getVelocity(time), slot);
    float throttle = speedThrottle(time, wanted, speed, fp.angles);
    watchGround(time, roll, pitch, throttle, fp, rates, speed);
    setJoystick(pitch, roll);
    setThrottle(throttle);
}
