/*
 * Turns an object about its vertical axis while its position stays fixed. In mode 2 the whole turn
 * to a given azimuth is laid out at the start and evaluated in closed form. In mode 1 a repeated
 * event calls cyclicStateUpdate(), which aims at the target's predicted position and sets a rate
 * and an acceleration that hold until the next update. Parameters or target have to be set before
 * the start, which reads them to choose between the two. The pending event points back to the
 * motion, so it is cancelled before the motion goes away.
 */
#include "MMotion/YawMotion.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/DataStream.h"
#include "kernel/DebugLogStream.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "platform/dbg.h"

namespace {
const float kPi = Angle::pi().value();
const float kTwoPi = 2.0f * kPi;
// Upper limit for the elapsed time used in the turn formulas, in seconds.
constexpr double kMaxElapsed = 3600.0;
// Both [Debug] turn settings are in tens of degrees.
constexpr float kSettingUnit = 0.1745f;
// Seconds between tracking updates, and also how far ahead the target is predicted.
constexpr double kTrackingInterval = 5.0;

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Null both when the entity is gone and when it has no motion; yawErrorToTarget() treats the two
// alike.
MMotion* motionOf(const EntityId& id) {
    CEntity* e = EntityRegistry::findById(id);
    return e ? e->motion() : nullptr;
}
}  // namespace

// --- State record -----------------------------------------------------------------------------

void YawMotionState::write(DataStream& s) const {
    s.writeDouble(startTime).writeVec3(position).writeOrientation(attitude).writeFloat(maxTurnRate);
    s.writeFloat(targetYaw).writeInt(mode).writeFloat(turnAcceleration).writeFloat(yawAcceleration);
    s.writeInt(fireAllowed).writeDouble(accelerationTime).writeDouble(updateInterval).writeDouble(lastUpdateTime);
    s.writeOrientation(spareAttitude).writeFloat(turnDirection).writeFloat(yawRate).writeDouble(endTime);
    s.writeDouble(freezeTime);
}

// Reads in the order of write() into a local record, so a failed read cannot leave the state half
// replaced.
bool YawMotionState::read(DataStream& s) {
    YawMotionState r;
    r.startTime = s.readDouble();
    r.position = s.readVec3();
    r.attitude = s.readOrientation();
    r.maxTurnRate = s.readFloat();
    r.targetYaw = s.readFloat();
    r.mode = s.readInt();
    r.turnAcceleration = s.readFloat();
    r.yawAcceleration = s.readFloat();
    r.fireAllowed = s.readInt();
    r.accelerationTime = s.readDouble();
    r.updateInterval = s.readDouble();
    r.lastUpdateTime = s.readDouble();
    r.spareAttitude = s.readOrientation();
    r.turnDirection = s.readFloat();
    r.yawRate = s.readFloat();
    r.endTime = s.readDouble();
    r.freezeTime = s.readDouble();
    if (s.readFailed()) {
        plat::dbg::debugOut("YawMotion: a recorded state was short, mistagged or not finite; the state is kept.\n");
        return false;
    }
    *this = r;
    return true;
}

// --- Motion -----------------------------------------------------------------------------------

YawMotion::~YawMotion() { cancelUpdates(); }

// An id of 0 means that nothing is scheduled, so repeated calls do no harm.
void YawMotion::cancelUpdates() {
    if (updateEventId == 0) return;
    if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(updateEventId);
    updateEventId = 0;
}

// The yaw comes in degrees, but the rate and the acceleration in radians. A yaw that is not finite
// becomes 0. Modes other than 1 leave the target fields as they were.
void YawMotion::setMotionParams(CEntity* target, int mode, float targetYawDegrees, float maxTurnRate,
                                float turnAcceleration, double updateInterval) {
    state.mode = mode;
    state.targetYaw = std::isfinite(targetYawDegrees) ? targetYawDegrees * kPi / 180.0f : 0.0f;
    state.maxTurnRate = maxTurnRate;
    state.turnAcceleration = turnAcceleration;
    state.updateInterval = updateInterval;
    if (mode != 1) return;
    if (target && target->descriptor()) {
        targetId = target->descriptor()->getIdentity();
        hasTarget = 1;
        _targetKnown = true;
        targetIsPlayer = targetId == playerEntityId ? 1 : 0;
    } else {
        targetId = EntityId();
        hasTarget = 0;
        _targetKnown = false;
        targetIsPlayer = 0;
    }
}

void YawToTargetMotion::setTarget(CEntity* target) {
    const float rate = readSimSettingFloat("Debug", "turnRate", 6.0f);
    const float limit = readSimSettingFloat("Debug", "turnRateLimit", 4.0f);
    setMotionParams(target, 1, 0.0f, limit * kSettingUnit, rate * kSettingUnit, kTrackingInterval);
}

// The azimuth stays in degrees because setMotionParams() converts it; the rate has to be converted
// here.
void YawToAzimuthMotion::setTurn(float maxRateDegrees, float azimuthDegrees) {
    setMotionParams(nullptr, 2, azimuthDegrees, maxRateDegrees * 0.0174533f, 0.08725f, kTrackingInterval);
}

double YawMotion::elapsed(const SimTime& time) const {
    const double e = time.seconds() - state.startTime;
    // Written as a negated test so that a NaN also gives 0.
    if (!(e > 0.0)) return 0.0;
    return e > kMaxElapsed ? kMaxElapsed : e;
}

// Replaces delta by the size of the shorter turn, 0 to pi, and returns its direction. 270 degrees
// become 90 with -1; -200 degrees become 160 with +1.
float YawMotion::normalizeTurn(float& delta) {
    delta = std::fmod(delta, kTwoPi);
    if (delta >= 0.0f) {
        if (delta <= kPi) return 1.0f;
        delta = kTwoPi - delta;
        return -1.0f;
    }
    if (delta >= -kPi) {
        delta = -delta;
        return -1.0f;
    }
    delta = kTwoPi + delta;
    return 1.0f;
}

// Signed yaw from the stored attitude to the target, not yet reduced to the shorter way;
// normalizeTurn() does that. The stored attitude has to be up to date before the call.
float YawMotion::yawErrorToTarget(const SimTime& time, bool& targetGone) {
    targetGone = false;
    Vec3 p, v;
    if (hasTarget && _targetKnown) {
        if (MMotion* m = motionOf(targetId)) {
            p = m->getLocation(time).position;
            v = m->getVelocity(time);
        } else {
            targetGone = true;
        }
    }
    // Aims where the target will be at the next update: at a speed of 20 and an interval of 5 s
    // that is 100 ahead of it.
    const Vec3 aim = p + v * static_cast<float>(state.updateInterval);
    const Vec3 d = aim - state.position;
    return safeAtan2(d.x, d.y) - state.attitude.yaw.value();
}

void YawMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                 const Vec3&) {
    state.startTime = time.seconds();
    state.position = position;
    state.attitude = attitude;
    const bool tracking = state.mode == 1 && hasTarget && _targetKnown;
    float delta = 0.0f;
    if (tracking) {
        // A restart would otherwise leave the former event running beside the new one.
        cancelUpdates();
        if (theSimGameEventHandler && state.updateInterval > 0.0) {
            auto* event = new yawStateUpdateEvent(this);
            updateEventId = theSimGameEventHandler->scheduleEvent(event, time.seconds(), state.updateInterval);
            // No id means that the event was not scheduled, so it is freed here.
            if (updateEventId == 0) delete event;
        }
        bool gone = false;
        delta = yawErrorToTarget(time, gone);
    } else if (state.mode != 1) {
        delta = state.targetYaw - attitude.yaw.value();
    }
    // From here on delta is a size without sign, as the dead zone test and the duration formulas
    // below need.
    state.turnDirection = normalizeTurn(delta);
    state.fireAllowed = delta <= kDeadZone ? 1 : 0;
    if (!canTurn()) {
        // Nothing turns: the yaw holds where it is.
        state.accelerationTime = 0.0;
        state.yawRate = state.yawAcceleration = 0.0f;
        state.lastUpdateTime = state.startTime;
        state.endTime = kSimTimeNever;
        if (state.mode == 2) state.targetYaw = attitude.yaw.value();
        return;
    }
    // Time to reach full rate: 10 degrees/s at about 5 degrees/s² takes 2 s.
    state.accelerationTime = state.maxTurnRate / state.turnAcceleration;
    if (state.mode == 2 || tracking) {
        // Angle turned while speeding up, 10 degrees in that example. A turn of 90 degrees then
        // ends after 2 + 80 / 10 = 10 s. One of 2.5 degrees never reaches full rate and ends after
        // sqrt(2 * 2.5 / 5) = 1 s. There is no braking phase.
        const double ramp = state.accelerationTime * state.turnAcceleration * state.accelerationTime / 2.0;
        if (ramp < delta)
            state.endTime = state.startTime + state.accelerationTime + (delta - ramp) / state.maxTurnRate;
        else
            state.endTime = state.startTime + std::sqrt(2.0 * delta / state.turnAcceleration);
    } else {
        cyclicStateUpdate();
        state.endTime = kSimTimeNever;
    }
}

// Drops the target and the pending update; the state record is not touched.
void YawMotion::initNonStateMemebers() {
    targetId = EntityId();
    _targetKnown = false;
    targetIsPlayer = 0;
    hasTarget = 0;
    cancelUpdates();
}

// The yaw depends only on time differences to these values, so moving them by the pause continues
// the turn where it stood.
void YawMotion::resumeMotion(const SimTime& time) {
    const double paused = time.seconds() - state.freezeTime;
    state.startTime += paused;
    state.lastUpdateTime += paused;
    state.endTime += paused;
}

void YawMotion::stopModelMotion(const SimTime& time) {
    // The pose has to be taken before startTime changes: location() returns the stored attitude
    // when asked for the start time, and the turn made so far would be lost.
    const Pose at = location(time);
    state.startTime = time.seconds();
    state.position = at.position;
    state.attitude = at.angles;
    state.yawAcceleration = 0.0f;
    cancelUpdates();
    _targetKnown = false;
}

void YawMotion::cyclicStateUpdate() {
    const SimTime now(simNow());
    // The yaw reached now becomes the base of the next stretch. It goes together with the new
    // lastUpdateTime set on the way out, from which location() counts.
    state.attitude = location(now).angles;
    bool gone = false;
    float delta = yawErrorToTarget(now, gone);
    if (gone) {
        debugLog() << "cyclicStateUpdate() - the target has gone, the turn stops" << debugEndl;
        cancelUpdates();
        _targetKnown = false;
        state.yawRate = state.yawAcceleration = 0.0f;
        state.lastUpdateTime = now.seconds();
        return;
    }
    // Needs the signed delta, so it has to come before normalizeTurn().
    state.targetYaw = state.attitude.yaw.value() + delta;
    state.turnDirection = normalizeTurn(delta);
    // Inside the dead zone the turn stops at once until the next update. The other two cases also
    // stop it, but fire stays forbidden unless the aim is reached.
    if (delta <= kDeadZone || !canTurn() || !(state.updateInterval > 0.0)) {
        state.fireAllowed = delta <= kDeadZone ? 1 : 0;
        state.yawRate = 0.0f;
        state.yawAcceleration = 0.0f;
        if (state.fireAllowed)
            debugLog() << "cyclicStateUpdate() - delta Yaw is: " << delta * 180.0f / kPi << "(deg), REACHED THE TARGET !"
                       << debugEndl;
    } else {
        state.fireAllowed = 0;
        // Read before the rate, the acceleration and lastUpdateTime are replaced, since it is
        // computed from them.
        const float w0 = angVelocity(now).yaw.value();
        const double t = state.updateInterval;
        // Acceleration that covers delta in one interval from the present rate. For 0.5 rad in 5 s
        // from rest it is 2 * 0.1 / 5 = 0.04 rad/s². The next line limits its size and keeps its
        // sign.
        float a = static_cast<float>(2.0 * (state.turnDirection * delta / t - w0) / t);
        if (std::fabs(a) >= state.turnAcceleration) a = a * state.turnAcceleration / std::fabs(a);
        state.yawRate = w0;
        state.yawAcceleration = a;
    }
    // Set last because location() and angVelocity() above still count from the previous update.
    state.lastUpdateTime = now.seconds();
}

Pose YawMotion::location(const SimTime& time) {
    if (time.seconds() == state.startTime) return Pose(state.position, state.attitude);
    const float yaw0 = state.attitude.yaw.value();
    float yaw;
    if (state.mode == 2) {
        const double e = elapsed(time);
        if (!canTurn()) {
            yaw = yaw0;
        } else if (time.seconds() >= state.endTime) {
            // Gives the commanded yaw itself, without the rounding of the formulas below.
            yaw = state.targetYaw;
        } else if (e < state.accelerationTime) {
            yaw = static_cast<float>(yaw0 + state.turnDirection * state.turnAcceleration * e * e / 2.0);
        } else {
            // Speeding up plus constant rate: 6 s into the 90 degree example, 10 + 4 * 10 = 50
            // degrees are done.
            const double ramp = state.accelerationTime * state.turnAcceleration * state.accelerationTime / 2.0;
            yaw = static_cast<float>(yaw0 + state.turnDirection *
                                                ((e - state.accelerationTime) * state.maxTurnRate + ramp));
        }
    } else {
        const double dt = time.seconds() - state.lastUpdateTime;
        yaw = static_cast<float>(yaw0 + state.yawRate * dt + state.yawAcceleration * dt * dt / 2.0);
    }
    EulerAngles a = state.attitude;
    a.yaw = Angle(yaw);
    return Pose(state.position, a);
}

// Mode 2 derives the rate from the planned turn, the other modes from the last update.
EulerAngles YawMotion::angVelocity(const SimTime& time) {
    float w = 0.0f;
    if (state.mode == 2) {
        const double e = elapsed(time);
        if (!canTurn() || time.seconds() >= state.endTime)
            w = 0.0f;
        else if (e < state.accelerationTime)
            w = static_cast<float>(state.turnDirection * state.turnAcceleration * e);
        else
            w = state.maxTurnRate * state.turnDirection;
    } else {
        w = static_cast<float>(state.yawRate + state.yawAcceleration * (time.seconds() - state.lastUpdateTime));
        // Limits the size and keeps the direction; a maximum of 0 or less gives 0 rather than a
        // reversed rate.
        if (std::fabs(w) > state.maxTurnRate) w = state.maxTurnRate > 0.0f ? w * state.maxTurnRate / std::fabs(w) : 0.0f;
    }
    return EulerAngles(Angle(0.0f), Angle(0.0f), Angle(w));
}

// In mode 2 only the speeding up has an acceleration; the constant rate part has none.
EulerAngles YawMotion::angAcceleration(const SimTime& time) {
    float a = 0.0f;
    if (state.mode == 2) {
        if (canTurn() && elapsed(time) < state.accelerationTime) a = state.turnDirection * state.turnAcceleration;
    } else {
        a = state.yawAcceleration;
    }
    return EulerAngles(Angle(0.0f), Angle(0.0f), Angle(a));
}

int yawStateUpdateEvent::execute() {
    if (_motion) _motion->cyclicStateUpdate();
    return 0;
}
