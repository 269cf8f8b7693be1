/*
 * Turns the pose and speed an entity had when shot down into a fall that can be evaluated for a
 * given time without stepping. setMotionParams draws a duration first, then the full
 * startModelMotion chooses spin, rates and duration by category and fixes endTime; location and
 * linVelocity only compute from that state. For planes, helicopters and boats a scheduled event
 * runs check, which on contact freezes the pose through stopModelMotion and lets finish apply the
 * last damage. Changes of state go to the owner through report.
 */
#include "MMotion/DestructionMotion.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/StopDestructionMotionEv.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/DataStream.h"
#include "kernel/SimHelpers.h"
#include "kernel/SimSettings.h"
#include "platform/dbg.h"

namespace {
constexpr float kGravity = 9.806f;
constexpr float kPi = kmath::kPi;
constexpr float kTwoPi = kmath::kTwoPi;
constexpr float kHalfPi = kmath::kHalfPi;
// Seconds. Stands in wherever there is no real fall to time, and keeps the duration above zero for
// the divisions by it.
constexpr double kShortFall = 0.1;
// Below this the terrain under a helicopter counts as water.
constexpr float kWaterHeight = 0.1f;
// Heights are measured from 10 m below sea level.
constexpr float kFloorDepth = 10.0f;
constexpr float kHelicopterClimbLimit = 10.0f;
constexpr float kBoatSinkRate = 5.0f;
constexpr float kBoatMaxPitch = kPi / 4.0f;

enum Category { Ground = 1, Plane = 2, Helicopter = 3, Boat = 4, Human = 6 };

// Shared by all falls: a value read from the settings for one stays in force for the next.
float diveMargin = 0.0872665f;

float randomFraction() { return float(simRandom()) / 32767.0f; }

void readDiveMargin() {
    // A missing setting reads as 0, which leaves the margin as it was. A setting of 10 gives about
    // 0.1745 rad.
    const float degrees = readSimSettingFloat("FlightModel", "pitchEpsilon", 0.0f);
    if (degrees != 0.0f && std::isfinite(degrees)) diveMargin = degrees * kPi / 180.0f;
}
}  // namespace

float destructionDiveMargin() { return diveMargin; }

DestructionMotion::~DestructionMotion() {
    // The scheduled event was built with a pointer to this motion, so it must not outlive it.
    if (checkEventId != 0 && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(checkEventId);
}

// Call before the full start: ground units and people keep the duration drawn here, while boats
// and planes overwrite it. Bounds 2 and 6 with r = 0.5 give 4 s.
void DestructionMotion::setMotionParams(double lower, double upper) {
    seedSimRandom();
    const double r = double(simRandom()) / 32767.0;
    state.fallDuration = SimTime(lower + r * (upper - lower));
}

void DestructionMotion::startModelMotion(const SimTime& time) { state.startTime = time; }

void DestructionMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                         const Vec3& velocity) {
    DestructionState& s = state;
    s.startTime = time;
    s.startPosition = position;
    s.startAttitude = attitude;
    seedSimRandom();
    const float r = randomFraction();
    s.pitchRate = 0.0f;
    // Not just a sign but a factor from -1 to 1 that scales the rates in location: r = 0.75 gives
    // 0.5.
    s.spinSign = (r - 0.5f) * 2.0f;
    const int c = _category;
    bool still = true;
    if (c == Ground || c == Human || c == Boat) {
        s.startVelocity = Vec3();
        if (c == Boat) {
            s.startVelocity = Vec3(0.0f, 0.0f, -kBoatSinkRate);
            s.spinSign = 1.0f;
            s.pitchRate = kPi / 18.0f;
            // A boat explodes here, as it starts to sink; check makes no explosion for it when it
            // goes under.
            if (theSimEffectManager)
                theSimEffectManager->createExplosion(_owner ? _owner->owner() : nullptr, Pose(position, attitude), 0.0f);
        }
        s.rollRate = 0.0f;
        still = false;
    } else if (c == Plane || c == Helicopter) {
        s.rollRate = randomFraction() * kPi;
        s.startVelocity = velocity;
        if (c == Helicopter)
            s.startVelocity.z = std::clamp(s.startVelocity.z, -kHelicopterClimbLimit, kHelicopterClimbLimit);
        const float v = s.startVelocity.length(), vz = s.startVelocity.z;
        const float h = position.z + kFloorDepth;
        const bool overWater = c == Helicopter && terrainHeightUnder(position) < kWaterHeight;
        // An aircraft counts as still only with no speed, no water beneath it and a height of
        // exactly zero above the floor.
        if (v > 0.0f || overWater || h != 0.0f) {
            still = false;
            if (h > 0.0f || overWater) {
                if (c == Plane) {
                    // A plane has no computed end; check ends its fall at the ground.
                    s.fallDuration = kSimTimeNever;
                } else {
                    // Solves h + vz t - g t²/2 = 0 for the later root. From z = 39.03 with vz = 0,
                    // h is 49.03 and the fall lasts about 3.16 s. Without a real root the drawn
                    // duration stays.
                    const float d = vz * vz + 2.0f * kGravity * h;
                    if (d > 0.0f) s.fallDuration = SimTime((std::sqrt(d) + vz) / kGravity);
                }
                // Written as a negation so that a NaN duration is replaced too. The helicopter's
                // pitch rate below divides by this value.
                if (!(s.fallDuration.seconds() > 0.0)) s.fallDuration = kShortFall;
            } else {
                s.fallDuration = kShortFall;
            }
            readDiveMargin();
            const float u = attitude.pitch.value();
            if (c == Plane) {
                s.rollRate = kPi;
                s.pitchRate = kPi / 10.0f;
                // The usual case, nose not yet in the dive: pitch goes down at 18 degrees a
                // second. From level with a 5 degree margin it reaches -85 degrees after 85 / 18 =
                // 4.7 s, and location holds it there.
                if (u > -kHalfPi + diveMargin && u < kHalfPi) s.spinSign = -1.0f;
                if (s.spinSign < 0.0f) {
                    s.finalPitch = Angle(-kHalfPi + diveMargin);
                    s.finalPitchTime = SimTime((u - s.finalPitch.value()) / s.pitchRate);
                } else if (s.spinSign == 0.0f) {
                    s.finalPitch = Angle(u);
                    s.finalPitchTime = 0.0;
                    // Zero would also stop the roll, so the pitch is held from the first moment
                    // and the factor becomes 1.
                    s.spinSign = 1.0f;
                } else {
                    s.finalPitch = Angle(-kHalfPi - diveMargin);
                    s.finalPitchTime = SimTime((s.finalPitch.value() - u) / s.pitchRate);
                }
            } else {
                const int turns = int(3.0f * randomFraction());
                s.pitchRate = (float(turns) * kTwoPi - u * s.spinSign) / float(s.fallDuration.seconds());
            }
        }
    }
    // Reached by categories not handled above and by aircraft at rest on the floor height.
    if (still) {
        s.pitchRate = 0.0f;
        s.rollRate = 0.0f;
        s.fallDuration = kShortFall;
        s.startVelocity = velocity;
    }
    if (c == Boat) s.fallDuration = kSimTimeNever;
    // Must come before the location call below, which asks inMotion and so reads endTime.
    s.endTime = SimTime(s.startTime.seconds() + s.fallDuration.seconds());
    s.endPose = location(s.endTime);
    // A restart drops the check of the previous fall, so one motion never has two pending.
    if (checkEventId != 0 && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(checkEventId);
    checkEventId = 0;
    if ((c == Plane || c == Helicopter || c == Boat) && theSimGameEventHandler) {
        auto* check = new StopDestructionMotionEv(this);
        checkEventId = theSimGameEventHandler->scheduleEvent(check, theSimGameEventHandler->getSimTime(), kCheckPeriod);
        // An id of 0 means nothing was scheduled, so the event is still ours to delete.
        if (checkEventId == 0)
            delete check;
        else
            check->setId(checkEventId);
    }
    report();
}

double DestructionMotion::elapsed(const SimTime& time) const {
    // Times before the start give the start pose and times after the end give the last one. The
    // inner max keeps the upper bound from falling below the lower, which std::clamp does not
    // allow.
    return std::clamp(time.seconds() - state.startTime.seconds(), 0.0, std::max(state.fallDuration.seconds(), 0.0));
}

Pose DestructionMotion::location(const SimTime& time) {
    const DestructionState& s = state;
    const double ed = elapsed(time);
    const float e = float(ed);
    const int c = _category;
    Vec3 v = s.startVelocity;
    if (c != Boat) v.z -= kGravity * e;
    // Mean of first and current velocity times the elapsed time, exact under constant
    // acceleration. With 5 m/s upwards and e = 2, z changes by (5 - 14.612) * 1 = -9.612 m.
    Pose p(s.startPosition + (s.startVelocity + v) * (0.5f * e), s.startAttitude);
    const float p0 = s.startAttitude.pitch.value(), r0 = s.startAttitude.roll.value(), y0 = s.startAttitude.yaw.value();
    const bool moving = inMotion(time);
    if (c == Plane && moving) {
        p.angles.pitch = ed >= s.finalPitchTime.seconds() ? s.finalPitch : Angle(p0 + s.spinSign * s.pitchRate * e);
        p.angles.roll = Angle(r0 + s.spinSign * s.rollRate * e);
    } else if (c == Helicopter && moving) {
        const float t = float(s.fallDuration.seconds());
        p.angles.pitch = Angle(p0 + s.spinSign * s.pitchRate * e);
        // Roll fades linearly to level over the fall: 0.4 rad becomes 0.3 after a quarter of it.
        p.angles.roll = Angle(t > 0.0f ? r0 - r0 * e / t : r0);
        p.angles.yaw = Angle(y0 + s.spinSign * s.rollRate * e);
    } else if (c == Boat) {
        // From level, at 10 degrees a second, the 45 degree limit is reached after 4.5 s.
        p.angles.pitch = Angle(std::min(p0 + s.spinSign * s.pitchRate * e, kBoatMaxPitch));
    }
    const float ground = terrainHeightUnder(p.position);
    // Gravity applies to ground units too, so this is what holds them on land. Boats are exempt
    // because they must sink, and over water nothing is lifted.
    if (c != Boat && ground > kWaterHeight && p.position.z < ground) p.position.z = ground;
    return p;
}

Vec3 DestructionMotion::linVelocity(const SimTime& time) {
    // Tests the duration rather than endTime; from its end on the entity reports no speed.
    if (!(time.seconds() - state.startTime.seconds() < state.fallDuration.seconds())) return Vec3();
    Vec3 v = state.startVelocity;
    if (_category != Boat) v.z -= kGravity * float(elapsed(time));
    return v;
}

Vec3 DestructionMotion::linAcceleration(const SimTime& time) {
    if (_category == Boat || !(time.seconds() - state.startTime.seconds() < state.fallDuration.seconds())) return Vec3();
    return Vec3(0.0f, 0.0f, -kGravity);
}

void DestructionMotion::freezeMotion(const SimTime& time) {
    state.freezeTime = time;
    report();
}

void DestructionMotion::resumeMotion(const SimTime& time) {
    const double pause = time.seconds() - state.freezeTime.seconds();
    // Shifting both ends by the pause keeps the elapsed time: start 100, freeze 103, resume 110
    // gives start 107 and still 3 s. finalPitchTime counts from the start and needs no shift. Each
    // resume needs its own freeze before it.
    state.startTime += pause;
    state.endTime += pause;
    report();
}

void DestructionMotion::stopModelMotion(const SimTime& time) {
    DestructionState& s = state;
    // Taken before the fields below are overwritten, since location computes from them.
    s.endPose = location(time);
    if (_category == Ground || _category == Plane || _category == Helicopter) {
        float ground = 0.0f;
        const EulerAngles aligned = terrainAlignedAttitude(s.endPose.position, s.endPose.angles.yaw, ground);
        if (ground > kWaterHeight) {
            s.endPose.angles = aligned;
            s.endPose.position.z = ground;
        }
    }
    // The short fall is placed wholly in the past, so elapsed is already at its limit and the pose
    // stays put. The rest pose becomes the start pose because location returns the start attitude
    // once motion has ended.
    s.startTime = SimTime(time.seconds() - kShortFall);
    s.fallDuration = kShortFall;
    s.endTime = time;
    s.startVelocity = Vec3();
    s.startPosition = s.endPose.position;
    s.startAttitude = s.endPose.angles;
    s.spinSign = s.rollRate = s.pitchRate = 0.0f;
    report();
    if (checkEventId != 0 && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(checkEventId);
    checkEventId = 0;
}

void DestructionMotion::check(const SimTime& now, uint32_t& checkId) {
    if (!inMotion(now)) {
        finish(checkId);
        return;
    }
    const Pose p = location(now);
    const float ground = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.position.x, p.position.y) : 0.0f;
    const float h = p.position.z - ground;
    CEntity* entity = _owner ? _owner->owner() : nullptr;
    if (_category == Boat) {
        const float depth = entity && entity->shape() ? entity->shape()->radius() : 0.0f;
        // The boat is gone once it lies deeper than its shape's radius. With radius 20 and a start
        // at terrain height, that takes just over 4 s at 5 m/s.
        if (-h <= depth) return;
        stopModelMotion(now);
    } else {
        // No lower limit: at 50 m/s a wreck covers 25 m between two checks and may already be
        // below the ground.
        if (h > kGroundMargin) return;
        stopModelMotion(now);
        // The kill that finishes the fall makes the status explode the wreck; one explosion
        // per crash, so the motion makes it only when the status will not.
        MStatus* status = entity ? entity->status() : nullptr;
        const int life = status ? status->lifeStatus() : 0;
        // With a zero id finish returns before the damage, so the status would make no explosion
        // and the motion has to.
        const bool statusExplodes = checkId != 0 && (life == MStatus::ALIVE || life == MStatus::DAMAGED);
        if (!statusExplodes && theSimEffectManager) theSimEffectManager->createExplosion(entity, p, 0.0f);
    }
    finish(checkId);
}

// Acts once per fall. The damage comes last: it may replace this motion.
void DestructionMotion::finish(uint32_t& checkId) {
    // The id doubles as the once-only mark: it is zeroed before the damage, so a repeated call
    // ends here.
    if (checkId == 0) return;
    if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(checkId);
    if (checkEventId == checkId) checkEventId = 0;
    checkId = 0;
    CEntity* entity = _owner ? _owner->owner() : nullptr;
    MStatus* status = entity ? entity->status() : nullptr;
    if (status && status->lifeStatus() != MStatus::DESTROYED && status->lifeStatus() != MStatus::KILLED)
        status->applyDamage(0.0f, 5, EntityId());
}

void DestructionMotion::motionRequest(const SimTime&, int id, int* answer, void*, void*) {
    if (!answer) return;
    // Other requests leave the caller's answer untouched.
    if ((id >= 23 && id <= 31) || id == 54 || (id >= 85 && id <= 90)) *answer = 0;
}

SimTime DestructionMotion::timeToPass(const SimTime& time, float distance) {
    // Takes the speed at this moment as constant, ignoring the pull of gravity: 100 m at 20 m/s
    // gives 5 s.
    const float v = absVelocity(time);
    return v == 0.0f ? SimTime(kSimTimeNever) : SimTime(distance / v);
}

void DestructionMotion::report() {
    if (_owner) _owner->recordStateQuery();
}

void DestructionState::write(DataStream& s) const {
    // The order and types here must match read field by field.
    s.writeDouble(startTime.seconds()).writeVec3(startVelocity).writeVec3(startPosition).writeOrientation(startAttitude);
    s.writeDouble(fallDuration.seconds()).writePose(endPose);
    s.writeFloat(spinSign).writeFloat(rollRate).writeFloat(pitchRate);
    s.writeDouble(endTime.seconds()).writeDouble(finalPitchTime.seconds()).writeAngle(finalPitch);
    s.writeDouble(freezeTime.seconds());
}

bool DestructionState::read(DataStream& s) {
    // Filled aside and copied only after the tests, so a refused record changes nothing.
    DestructionState r;
    r.startTime = s.readDouble();
    r.startVelocity = s.readVec3();
    r.startPosition = s.readVec3();
    r.startAttitude = s.readOrientation();
    r.fallDuration = s.readDouble();
    r.endPose = s.readPose();
    r.spinSign = s.readFloat();
    r.rollRate = s.readFloat();
    r.pitchRate = s.readFloat();
    r.endTime = s.readDouble();
    r.finalPitchTime = s.readDouble();
    r.finalPitch = s.readAngle();
    r.freezeTime = s.readDouble();
    const double times[] = {r.startTime.seconds(), r.fallDuration.seconds(), r.endTime.seconds(),
                            r.finalPitchTime.seconds(), r.freezeTime.seconds()};
    bool finite = true;
    for (double t : times) finite = finite && std::isfinite(t);
    // A negative duration is refused as well, as no fall can have one.
    if (s.readFailed() || !finite || r.fallDuration.seconds() < 0.0) {
        plat::dbg::debugOut("DestructionMotion: a recorded fall was short, mistagged or not finite; kept.\n");
        return false;
    }
    *this = r;
    return true;
}
