#include "MMotion/BallisticMotion.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "MMotion/MotionStepEvent.h"
#include "MMotion/WeaponFlightMotion.h"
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
    commit();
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
