/*
 * Computes a straight flight in closed form. setFlight() stores the parameters, a start adds the
 * launch data, plan() derives the phase end, the velocities and the end time in the next record,
 * and commit() publishes it. The queries then evaluate the current record for the time asked, with
 * no stepping between calls. Parameters have to be set before the start, because setFlight() alone
 * does not plan.
 */
#include "MMotion/WeaponFlightMotion.h"

#include <cmath>

#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/DataStream.h"
#include "kernel/SimHelpers.h"

// A negative clearance allows a point to lie below the terrain: with a height of 120 and a
// clearance of -1 the floor is 119, so z = 118 becomes 119 and the result is true. A point exactly
// on the floor counts as unchanged.
bool keepAboveGround(Vec3& p, float clearance) {
    const float h = (theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(p.x, p.y) : 0.0f) + clearance;
    if (p.z >= h) return false;
    p.z = h;
    return true;
}

void WeaponFlightState::write(DataStream& s) const {
    s.writeDouble(startTime.seconds()).writeVec3(startPosition);
    s.writeFloat(accelRate).writeFloat(maxSpeed).writeFloat(limitValue).writeFloat(launchBoost);
    s.writeVec3(target).writeDouble(arrivalTime.seconds()).writeVec3(velocity0).writeInt(mode).writeFloat(spin);
    s.writeVec3(accelVector).writeDouble(phaseEndTime.seconds()).writeOrientation(attitude);
    s.writeVec3(phaseEndPosition).writeDouble(endTime.seconds()).writeVec3(phaseEndVelocity);
    s.writeDouble(freezeTime.seconds());
}

WeaponFlightMotion::WeaponFlightMotion(int type, MMotion* owner) : MotionModel(type, 5, owner) {}

// The copy lets a writer change single fields and keep the rest, as freezeMotion() does with one
// time. Without it the next change would build on the record before last.
void WeaponFlightMotion::commit() {
    _index = 1 - _index;
    _records[1 - _index] = _records[_index];
}

void WeaponFlightMotion::announce() {
    if (_owner) _owner->recordStateQuery();
}

// Stores inputs only; the phase end, end time and velocities keep their former values until a
// start calls plan().
void WeaponFlightMotion::setFlight(float accelRate, float maxSpeed, float limitValue, float launchBoost,
                                   const Vec3& target, int mode, const SimTime& arrivalTime, float spin) {
    WeaponFlightState& n = next();
    n.accelRate = accelRate;
    n.maxSpeed = maxSpeed;
    n.limitValue = limitValue;
    n.launchBoost = launchBoost;
    n.target = target;
    n.mode = mode;
    n.arrivalTime = arrivalTime;
    n.spin = spin;
    commit();
}

void WeaponFlightMotion::setState(const WeaponFlightState& state) {
    next() = state;
    commit();
}

namespace {
float randomFraction() { return static_cast<float>(simRandom()) / 32767.0f; }
}  // namespace

// The spin set before the launch is scaled by a random fraction, so rounds with equal parameters
// roll differently. plan() works on the next record and has to run before commit().
void WeaponFlightMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                          const Vec3& velocity) {
    WeaponFlightState& n = next();
    n.attitude = attitude;
    n.startPosition = position;
    n.velocity0 = velocity;
    n.startTime = time;
    seedSimRandom();
    n.spin *= randomFraction();
    plan(time);
    commit();
    announce();
}

void WeaponFlightMotion::startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    WeaponFlightMotion::startModelMotion(time, pose.position, pose.angles, velocity);
    // This comes after the commit because it reads the current target, which plan() may have moved
    // closer.
    if (_owner) _owner->forwardToShape(time, Pose(current().target, EulerAngles()));
}

// Launches from the position and velocity already in the record.
void WeaponFlightMotion::startModelMotion(const SimTime& time) {
    next().startTime = time;
    seedSimRandom();
    next().spin *= randomFraction();
    plan(time);
    commit();
    announce();
}

void WeaponFlightMotion::stopModelMotion(const SimTime& time) {
    const Vec3 at = location(time).position;
    WeaponFlightState& n = next();
    n.startTime = time;
    // With start and target at the same point plan() takes its zero distance branch: the flight
    // ends at this time, and location() returns this point from then on.
    n.startPosition = n.target = at;
    n.accelRate = n.maxSpeed = n.launchBoost = 0.0f;
    n.arrivalTime = time;
    n.velocity0 = Vec3();
    n.mode = 2;
    n.spin = 0.0f;
    n.freezeTime = time;
    plan(time);
    commit();
    announce();
}

// Only notes the time, from which resumeMotion() works out the length of the pause.
void WeaponFlightMotion::freezeMotion(const SimTime& time) {
    next().freezeTime = time;
    commit();
    announce();
}

void WeaponFlightMotion::resumeMotion(const SimTime& time) {
    WeaponFlightState& n = next();
    // Frozen at 10 and resumed at 14, the three times move by 4 s, so the flight goes on from the
    // point where it was frozen.
    const double d = time.seconds() - n.freezeTime.seconds();
    n.startTime += d;
    n.phaseEndTime += d;
    n.endTime += d;
    commit();
    announce();
}

// Fills the derived fields of the next record from its inputs. The caller sets startTime first and
// commits afterwards.
void WeaponFlightMotion::plan(const SimTime& t) {
    WeaponFlightState& n = next();
    n.phaseEndPosition = n.startPosition;
    Vec3 offset = n.target - n.startPosition;
    float distance = offset.length();
    const Vec3 u = distance > 0.0f ? offset.divide(distance) : Vec3(0.0f, 1.0f, 0.0f);
    if (distance == 0.0f) {
        n.endTime = t;
        n.phaseEndVelocity = n.velocity0 = Vec3();
        n.accelVector = Vec3();
        n.phaseEndTime = t;
        return;
    }
    // A target 45000 away is replaced by the point 30000 away on the same line, and the flight
    // ends there.
    if (distance > kMaxRange) {
        n.target = n.startPosition + u * kMaxRange;
        distance = kMaxRange;
    }
    // The nose follows the line of flight, replacing the attitude given at the launch; yaw 0
    // points along +y.
    n.attitude = EulerAngles(Angle(std::atan2(u.z, std::sqrt(u.x * u.x + u.y * u.y))), Angle(0.0f),
                             Angle(std::atan2(u.x, u.y)));
    // Only the length of the launch velocity counts, not its direction: (30, 40, 0) with a boost
    // of 100 gives 150 along the line to the target.
    const float h = n.velocity0.length() + n.launchBoost;
    n.velocity0 = n.phaseEndVelocity = u * h;
    n.endTime = n.startTime;
    if (n.mode == 1) {
        const float r = n.accelRate, m = n.maxSpeed;
        n.accelVector = u * r;
        // Speed change at rate r from h to m, possible only when the sign of r leads towards m.
        // With h = 100, m = 300 and r = 50 it takes 4 s.
        if ((m > h && r > 0.0f) || (m < h && r < 0.0f))
            n.phaseEndTime = SimTime(t.seconds() + (m - h) / r);
        else if (m == h)
            n.phaseEndTime = t;
        // Otherwise the phase end stands, unless it lies before this plan: a round at constant speed
        // would be placed as if it had flown since that stale time (kilometres ahead of its gun).
        else if (n.phaseEndTime.seconds() < t.seconds())
            n.phaseEndTime = t;
        const double tau = n.phaseEndTime.seconds() - t.seconds();
        float first = 0.0f;
        // Distance covered in the first phase: 100 * 4 + 50 * 16 / 2 = 800 in the same example.
        if (tau > 0.0) {
            const float ft = static_cast<float>(tau);
            n.phaseEndPosition = n.startPosition + n.velocity0 * ft + n.accelVector * (ft * ft / 2.0f);
            first = (n.phaseEndPosition - n.startPosition).length();
        }
        // When the target lies inside the first phase, nothing is left for the cruise and the
        // phase is cut to the full distance.
        float rest = distance - first;
        if (rest < 0.0f) {
            rest = 0.0f;
            first = distance;
        }
        // A cruise speed of 0 never covers the rest.
        const double cruise = m > 0.0f ? rest / m : (rest > 0.0f ? kSimTimeNever : 0.0);
        if (r > 0.1f || (r < -0.01f && first > 0.0f)) {
            // Solves h * tau + r * tau * tau / 2 = first for the time. For first = 800 the root is
            // 300 and tau1 is 4 s; a target at 3000 leaves 2200 at speed 300, so the flight lasts
            // about 11.3 s.
            const float disc = h * h + 2.0f * r * first;
            if (disc < 0.0f) return;
            const float tau1 = (std::sqrt(disc) - h) / r;
            n.endTime = SimTime(n.startTime.seconds() + tau1 + cruise);
            n.phaseEndVelocity = n.velocity0 + n.accelVector * tau1;
        } else if (rest > 0.0f) {
            n.endTime = SimTime(n.startTime.seconds() + cruise);
            n.phaseEndVelocity = n.velocity0;
        }
    } else if (n.mode == 2) {
        // Timed arrival: the rate is chosen so that the distance is covered exactly at
        // arrivalTime. For 1000 in 10 s from speed 50 it is 2 * (1000 - 500) / 100 = 10. An
        // arrival time already reached gives rate 0, and location() returns the target at once.
        const double tau = n.arrivalTime.seconds() - t.seconds();
        if (tau > 0.0) {
            const float ft = static_cast<float>(tau);
            n.accelRate = 2.0f * (distance - h * ft) / (ft * ft);
        } else {
            n.accelRate = 0.0f;
        }
        n.accelVector = u * n.accelRate;
        n.phaseEndVelocity = n.velocity0 + n.accelVector * static_cast<float>(tau > 0.0 ? tau : 0.0);
        n.endTime = n.phaseEndTime = n.arrivalTime;
        n.phaseEndPosition = n.target;
    } else {
        n.endTime = SimTime(kSimTimeNever);
        n.phaseEndVelocity = n.velocity0;
    }
}

// The upper limit is applied first, so an end time before the start still gives 0 and not a
// negative time.
double WeaponFlightMotion::elapsed(const SimTime& t) const {
    const WeaponFlightState& c = current();
    double e = t.seconds() - c.startTime.seconds();
    const double limit = c.endTime.seconds() - c.startTime.seconds();
    if (e > limit) e = limit;
    if (e < 0.0) e = 0.0;
    return e;
}

Pose WeaponFlightMotion::location(const SimTime& t) {
    const WeaponFlightState& c = current();
    // From the end time on the target itself is returned, with the planned attitude and no roll.
    if (t.seconds() >= c.endTime.seconds()) return Pose(c.target, c.attitude);
    const float e = static_cast<float>(elapsed(t));
    Vec3 p;
    if (t.seconds() < c.phaseEndTime.seconds())
        p = c.startPosition + c.velocity0 * e + c.accelVector * (e * e / 2.0f);
    else
        p = c.phaseEndPosition + c.phaseEndVelocity * static_cast<float>(t.seconds() - c.phaseEndTime.seconds());
    EulerAngles a = c.attitude;
    // The roll grows from 0 at the launch, whatever roll the planned attitude holds.
    a.roll = Angle(e * c.spin);
    // Only the returned point is raised; the planned path stays as it is.
    keepAboveGround(p, kTerrainClearance);
    return Pose(p, a);
}

// Follows the same stages as location(): changing speed, constant speed, then zero from the end
// time on.
Vec3 WeaponFlightMotion::linVelocity(const SimTime& t) {
    const WeaponFlightState& c = current();
    if (t.seconds() >= c.endTime.seconds()) return Vec3();
    if (t.seconds() >= c.phaseEndTime.seconds()) return c.phaseEndVelocity;
    return c.velocity0 + c.accelVector * static_cast<float>(elapsed(t));
}

float WeaponFlightMotion::absVelocity(const SimTime& t) {
    if (t.seconds() >= current().endTime.seconds()) return 0.0f;
    return linVelocity(t).length();
}

Vec3 WeaponFlightMotion::linAcceleration(const SimTime& t) {
    return t.seconds() < current().phaseEndTime.seconds() ? current().accelVector : Vec3();
}

bool WeaponFlightMotion::inMotion(const SimTime& t) {
    if (t.seconds() >= current().endTime.seconds()) return false;
    return !linVelocity(t).equals(Vec3());
}

// The launch situation and target play no part; the upper limits come from the flight parameters.
MotionLimits WeaponFlightMotion::launchEnvelope(const Pose&, const Vec3&, CEntity*) {
    MotionLimits l;
    l.maximum = l.second = current().limitValue;
    l.minimum = 100.0f;
    return l;
}

SimTime WeaponFlightMotion::timeToPass(const SimTime& t, float distance) {
    if (!inMotion(t)) return SimTime(kSimTimeNever);
    // Past the phase end the speed is constant, so the rate must not be counted any more.
    const float a = t.seconds() < current().phaseEndTime.seconds() ? current().accelRate : 0.0f;
    return timeToCoverDistance(absVelocity(t), a, distance);
}
