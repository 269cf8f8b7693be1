#include "MMotion/BallisticMotion.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "MMotion/MotionStepEvent.h"
#include "MMotion/WeaponFlightMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "Weapons/MWeapon.h"
#include "kernel/DataStream.h"

void BallisticFlightState::write(DataStream& s) const {
    s.writeDouble(launchTime.seconds()).writeVec3(launchPosition).writeVec3(launchVelocity).writeVec3(acceleration);
    s.writeOrientation(attitude).writeVec3(position).writeDouble(flightEndTime.seconds()).writeInt(stopped);
}

BallisticMotionBase::BallisticMotionBase(int kind, MMotion* owner) : MotionModel(kind, 5, owner) {
    ownerTag = owner ? owner->ownerTag() : nullptr;
}

BallisticMotionBase::~BallisticMotionBase() { MotionStepEvent::cancel(updateEventId); }

void BallisticMotionBase::commit() {
    _index = 1 - _index;
    _records[1 - _index] = _records[_index];
}

Pose BallisticMotionBase::location(const SimTime& t) {
    const BallisticFlightState& c = current();
    if (c.stopped) return Pose(c.position, c.attitude);
    const float e = static_cast<float>(elapsed(t));
    Vec3 p = c.launchPosition + c.launchVelocity * e + c.acceleration * (e * e / 2.0f);
    const Vec3 w = c.launchVelocity + c.acceleration * e;
    const float speed = w.length();
    // At rest the body lies level.
    float s = speed > 0.0f ? w.z / speed : 0.0f;
    s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    const EulerAngles a(Angle(std::asin(s)), Angle(0.0f), Angle(safeAtan2(w.x, w.y)));
    keepAboveGround(p, WeaponFlightMotion::kTerrainClearance);
    next().position = p;
    next().attitude = a;
    return Pose(p, a);
}

Vec3 BallisticMotionBase::linVelocity(const SimTime& t) {
    return current().launchVelocity + current().acceleration * static_cast<float>(elapsed(t));
}

float BallisticMotionBase::absVelocity(const SimTime& t) {
    if (t.seconds() >= current().flightEndTime.seconds()) return 0.0f;
    return linVelocity(t).length();
}

bool BallisticMotionBase::inMotion(const SimTime& t) {
    if (t.seconds() >= current().flightEndTime.seconds()) return false;
    return !linVelocity(t).equals(Vec3());
}

BallisticMotion::BallisticMotion(int kind, MMotion* owner) : BallisticMotionBase(kind, owner) {
    setMotionParams(Vec3());
}

void BallisticMotion::startModelMotion(const SimTime& time) {
    next().launchTime = time;
    commit();
}

void BallisticMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                       const Vec3& velocity) {
    BallisticFlightState& n = next();
    n.launchTime = time;
    n.launchPosition = n.position = position;
    n.launchVelocity = velocity;
    n.attitude = attitude;
    n.acceleration = _acceleration.equals(Vec3()) ? Vec3(0.0f, 0.0f, -kGravity) : _acceleration;
    n.flightEndTime = SimTime(kSimTimeNever);
    n.stopped = 0;
    if (ownerTag) {
        // The fall ends at the ground under the aim point (under the release without one); a
        // release below that ground ends at once.
        const Vec3 under = _hasAim ? _aim : position;
        const float ground = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(under.x, under.y) : 0.0f;
        const float a = -n.acceleration.z, vz = velocity.z, h = position.z - ground;
        double fall = 0.0;
        if (a > 0.0f) {
            const float disc = vz * vz + 2.0f * a * h;
            fall = disc > 0.0f && h > 0.0f ? (vz + std::sqrt(disc)) / a : 0.0;
        } else if (vz < 0.0f && h > 0.0f) {
            fall = h / -vz;
        }
        n.flightEndTime = SimTime(time.seconds() + fall);
    }
    commit();
    if (ownerTag) {
        MotionStepEvent::cancel(updateEventId);
        updateEventId = MotionStepEvent::schedule(
            this, [](MotionModel& m, const SimTime& now) { static_cast<BallisticMotion&>(m).impactStep(now); },
            "..\\GlobalSimIncludes\\mmt.BallisticMotion", "BallisticStateUpdateEvent",
            current().flightEndTime.seconds(), 0.0);
    }
}

void BallisticMotion::impactStep(const SimTime& now) {
    // A one-shot event: its id is spent once it runs.
    updateEventId = 0;
    if (!ownerTag || current().stopped) return;
    const SimTime t = current().flightEndTime.seconds() < now.seconds() ? current().flightEndTime : now;
    ownerTag->explode(t.seconds(), location(t), 0, 0);
}

void BallisticMotion::freezeMotion(const SimTime& time) {
    next().freezeTime = time;
    commit();
}

void BallisticMotion::resumeMotion(const SimTime& time) {
    BallisticFlightState& n = next();
    const double d = time.seconds() - n.freezeTime.seconds();
    n.launchTime += d;
    if (n.flightEndTime.seconds() < kSimTimeNever) n.flightEndTime += d;
    commit();
}

void BallisticMotion::stopModelMotion(const SimTime& time) {
    const Pose at = location(time);
    BallisticFlightState& n = next();
    n.position = at.position;
    n.attitude = at.angles;
    n.stopped = 1;
    n.flightEndTime = time;
    commit();
    MotionStepEvent::cancel(updateEventId);
}
