/*
 * Plans a ground route once, in onStart, and then follows it point by point. Each step first
 * settles who may move: a hold with a departure time, and the gap to the aircraft ahead. It then
 * picks a throttle from the distance to the current point, steers along the leg or through the
 * turn, and at the last point latches finalLeg to align and stop. buildRoute resets the progress
 * flags and sets the leader and position number that step and aircraftAhead rely on, so it has to
 * run before them.
 */
#include "autopilot/TaxiCL.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotMath.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix3d.h"
#include "radio/TowersManager.h"

using namespace apmath;

namespace {

constexpr float kKnots5 = 2.5736f, kKnots10 = 5.147222f, kKnots15 = 7.720833f, kKnots20 = 10.294445f,
                kKnots50 = 25.73611f;
constexpr float kStopped = 0.6f;  // m/s
constexpr float kBodyHeadingSpeed = 5.0f;  // m/s: below it the loop steers by the nose

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// For these types step doubles the throttle and most pedal commands, and taxiing in sends them to
// the last hangar in the list.
bool isLarge(int type) { return type == 211 || type == 212 || type == 213; }

// An aircraft without formation data counts as position 0, so no other aircraft is ever ahead of
// it.
int positionOf(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->formation ? e->descriptor()->formation->position : 0;
}

Formation* formationOf(const CEntity* e) { return theFormationsManager ? theFormationsManager->getFormationOf(e) : nullptr; }

EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }

bool available(const CEntity* e) {
    const MStatus* s = e ? e->status() : nullptr;
    return s && s->lifeStatus() == MStatus::ALIVE && s->controlStatus() != MStatus::UNCONTROLLED;
}

// The point in the axes of a heading: x to its right, y along it.
Vec3 inAxes(float headingRadians, const Vec3& d) { return Matrix3d::fromEuler(0.0, 0.0, headingRadians).rotateVector(d); }
Vec3 fromAxes(float headingRadians, const Vec3& d) {
    return Matrix3d::fromEuler(0.0, 0.0, headingRadians).rotateVectorInverse(d);
}

float degreesToRadians(float d) { return angleDifference(0.0f, d * kRadiansPerDegree).value(); }

}  // namespace

Vec3 TaxiCL::lineupOffset(int position) {
    // Even positions stand left of the centre line and odd ones right, staggered along it.
    // taxiOutOffset uses the same pattern 10 m further out to each side.
    static const float slots[4][2] = {{-30, 60}, {30, 40}, {-30, -40}, {30, -60}};
    return position >= 0 && position < 4 ? Vec3(slots[position][0], slots[position][1], 0.0f) : Vec3();
}

Vec3 TaxiCL::taxiOutOffset(int position) {
    static const float slots[4][2] = {{-40, 60}, {40, 40}, {-40, -40}, {40, -60}};
    return position >= 0 && position < 4 ? Vec3(slots[position][0], slots[position][1], 0.0f) : Vec3();
}

float TaxiCL::turnPedals(float e, bool large) {
    // Small errors get a steep gain capped at 0.7, large ones a gentle gain: 10 degrees give 0.4,
    // 20 give 0.7, 40 give 0.4 and 90 give 0.9. A large aircraft gets twice that, so its value can
    // exceed 1.
    const float p = std::fabs(e) > 35.0f ? clampTo(e * 0.01f, -1.0f, 1.0f) : clampTo(e * 0.04f, -0.7f, 0.7f);
    return large ? 2.0f * p : p;
}

AirbaseTower* TaxiCL::tower() const { return theTowersManager ? theTowersManager->tower(_towerIndex) : nullptr; }

CEntity* TaxiCL::owner() const { return _motion ? _motion->owner() : nullptr; }

CEntity* TaxiCL::aircraftAhead() const {
    Formation* f = formationOf(owner());
    if (!f) return nullptr;
    CEntity* best = nullptr;
    int bestPosition = -1;
    for (int slot = 0; slot < Formation::kSlotCount; ++slot) {
        CEntity* m = f->getMember(slot);
        if (!m || m == owner() || !Formation::isAliveAndControlled(m)) continue;
        const int p = positionOf(m);
        // Takes the highest position still below the own one; a dead or uncontrolled neighbour is
        // passed over for the next one further ahead.
        if (p < positionNumber && p > bestPosition) {
            best = m;
            bestPosition = p;
        }
    }
    return best;
}

void TaxiCL::append(const Pose& p) {
    // Poses beyond kMaxRoute are dropped, so the array is never overrun.
    if (pointCount < kMaxRoute) route[pointCount++] = p;
}

void TaxiCL::onStart(const SimTime& time) {
    buildRoute(time);
    scheduleRing(time, 0.2);
}

void TaxiCL::buildRoute(const SimTime& time) {
    pointIndex = aligning = finalLeg = finalAligned = 0;
    pointCount = 0;
    hangar = -1;
    nearTower = holding = spacingHold = 0;
    if (Autopilot* ap = autopilot()) ap->setGroundWatch(0);
    if (!_motion || !theTowersManager) return;
    const Pose here = _motion->getLocation(time);
    const Vec3& p = here.position;
    AirbaseTower* t = theTowersManager->findNearestTower(p.x, p.y, p.z, "");
    if (!t) return;
    _towerIndex = -1;
    for (int i = 0; i < theTowersManager->towerCount(); ++i)
        if (theTowersManager->tower(i) == t) _towerIndex = i;
    CEntity* self = owner();
    Formation* f = formationOf(self);
    CEntity* lead = f ? f->getLeader() : nullptr;
    leader = idOf(lead);
    positionNumber = positionOf(self);
    runwayHeading = float(t->runwayHeading());
    const float runway = degreesToRadians(runwayHeading);
    const bool large = isLarge(aircraftType());

    if (!toHangar) {
        nearTower = horizontalDistance(p, t->position()) < 200.0f;
        departureTime = f && f->getWaypointCount() > 0 ? f->getWaypoint(0).time : 0.0;
        // Wingmen leave 10 s apart: position 2 gets 20 s after the first waypoint's time. In step
        // this holds only while no available leader is found; otherwise the leader's movement sets
        // the time.
        if (lead != self && !nearTower) departureTime += 10.0 * positionNumber;
        holding = 1;
    }
    if (!toHangar && nearTower) {
        // Already at the runway: put on the line-up place at once.
        auto place = [&](int position) {
            Vec3 q = t->position() + fromAxes(runway, lineupOffset(position));
            q.z = terrainHeight(q.x, q.y);
            return Pose(q, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(runway)));
        };
        // The route stays empty in this branch. With nearTower and holding set, step only waits
        // and then ends at the line-up.
        _motion->relocateFlightModel(time, place(positionNumber), Vec3());
        // Position 1 also places its leader when that leader is the player's aircraft.
        if (lead && lead->motion() && positionNumber == 1 && lead->descriptor() && lead->descriptor()->id == playerEntityId)
            lead->motion()->relocateFlightModel(time, place(0), Vec3());
        return;
    }
    if (toHangar) {
        for (int i = 0; i < t->fromTaxiCount(); ++i) append(t->fromTaxiPoint(i));
        if (t->hangarCount() > 0) {
            // A large aircraft takes the last hangar without a search for a free one: of five
            // hangars it gets index 4.
            hangar = large ? t->hangarCount() - 1 : t->findFreeHangar();
            t->occupyHangar(hangar);
            append(t->toHangarTurnPoint(hangar));
            append(t->hangarPoint(hangar));
        }
    } else {
        hangar = t->findNearestHangar(p.x, p.y);
        // Without a hangar nearby the route starts at the taxi points.
        if (hangar >= 0) {
            t->occupyHangar(hangar);
            append(t->fromHangarTurnPoint(hangar));
        }
        for (int i = 0; i < t->toTaxiCount(); ++i) append(t->toTaxiPoint(i));
        append(Pose(t->position(), EulerAngles(Angle(0.0f), Angle(0.0f), Angle(runway))));
        const Vec3 offset = fromAxes(runway, taxiOutOffset(positionNumber));
        // Only the last two points, the final taxi point and the tower point, are moved sideways
        // and along the runway, so the flight shares one path and spreads out at its end.
        // Positions from 4 get a zero offset.
        for (int i = pointCount >= 2 ? pointCount - 2 : 0; i < pointCount; ++i) {
            route[i].position.x += offset.x;
            route[i].position.y += offset.y;
        }
        // Start at the route point nearest to the aircraft.
        int nearest = 0;
        for (int i = 1; i < pointCount; ++i)
            if (horizontalDistance(p, route[i].position) < horizontalDistance(p, route[nearest].position)) nearest = i;
        // Points before the nearest one are cut off by shifting the rest down. With six points and
        // index 2 nearest, four remain and the old point 2 becomes route[0].
        for (int i = nearest; i < pointCount; ++i) route[i - nearest] = route[i];
        pointCount -= nearest;
        if (hangar < 0 || horizontalDistance(p, t->hangarPoint(hangar).position) > 100.0f) {
            route[0].position.z = p.z;
            setPedals(0.0f);
            setJoystick(0.0f, 0.0f);
        }
        // If what is left of the route already starts within 100 m of the tower, there is nothing
        // worth taxiing; step ends at the line-up once the hold is over.
        nearTower = pointCount > 0 && horizontalDistance(route[0].position, t->position()) < 100.0f;
    }
}

void TaxiCL::endAtLineup(const SimTime& time) {
    setPedals(0.0f);
    setThrottle(0.0f);
    scheduleRing(time, kRingPeriod);
    setWheelBrakes(time, false);
    finish(time, 0);
}

void TaxiCL::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion) return;
    const double now = simNow();
    const bool large = isLarge(aircraftType());
    CEntity* self = owner();
    CEntity* lead = leader.isNull() ? nullptr : EntityRegistry::findById(leader);
    const bool isLeader = lead && lead == self;
    const float s = speedAt(time);
    const Pose own = ownPose();
    const Vec3& P = own.position;
    // The flight-path heading is the body heading less the sideslip; at a walk the smallest
    // sideways speed is a large sideslip, so there the nose's heading is the one to steer by.
    float yaw = own.angles.yaw.value();
    if (AircraftControls* a = aircraft(); a && s < kBodyHeadingSpeed) {
        Vec3 euler;  // roll, pitch, heading
        a->eulerAngles(0, euler);
        if (std::isfinite(euler.z)) yaw = euler.z;
    }

    float leaderSpeed = 0.0f;
    if (lead && lead->motion()) leaderSpeed = lead->motion()->speed(time);
    const bool leaderMoving = leaderSpeed > 1.0f;
    const bool leaderAvailable = lead && available(lead);

    bool inLine = false, closeBehind = false;
    const bool spacing = !toHangar && !isLeader && leaderAvailable;
    if (spacing) {
        if (CEntity* ahead = aircraftAhead(); ahead && ahead->motion()) {
            const Vec3 gap = inAxes(yaw, ahead->motion()->getPosition(time) - P);
            // The gap is taken in the aircraft's own axes, x sideways and y along the nose. A
            // neighbour 20 m aside and 200 m along is in line but not close; at 120 m along it is
            // both, and at 60 m aside neither.
            inLine = std::fabs(gap.x) < 50.0f && std::fabs(gap.y) < 300.0f;
            closeBehind = std::fabs(gap.x) < 50.0f && std::fabs(gap.y) < 150.0f;
        }
        // Waiting for a standing leader is for the flight's start: a wingman already on its
        // way that stopped behind the aircraft ahead goes on 3 s after the gap opens, or it
        // would wait for a leader that waits at the runway for it.
        if (!spacingHold) departureTime = leaderMoving ? now : now + 10.0;
    }

    if (holding) {
        if (now < departureTime) {
            // A wingman already at the runway does not wait for the time to run out unless it is
            // close behind another aircraft. If it is close, the next test keeps pushing the
            // departure 3 s ahead until the gap opens.
            if (!isLeader && !(closeBehind && leaderAvailable) && nearTower) {
                endAtLineup(time);
                return;
            }
            if (!isLeader && closeBehind && leaderAvailable) departureTime = now + 3.0;
            setWheelBrakes(time, true);
            setThrottle(0.0f);
            return;
        }
        holding = spacingHold = 0;
        setWheelBrakes(time, false);
        setSpeedBrake(time, false);
        if (nearTower) {
            endAtLineup(time);
            return;
        }
        // The aircraft is leaving its parking place, so the hangar that buildRoute occupied
        // becomes available to others.
        if (AirbaseTower* t = tower()) t->freeHangar(t->findNearestHangar(P.x, P.y));
    }
    if (pointCount <= 0) {
        // Nothing to taxi along: stopped where it is.
        endAtLineup(time);
        return;
    }
    if (pointIndex >= pointCount) pointIndex = pointCount - 1;

    const Pose& point = route[pointIndex];
    const float e = wrapDiff(yaw, point.angles.yaw.value());
    const float eDeg = degrees(e);
    // Distance along the nose only, without a sign: it shrinks towards the point and grows again
    // once the point is passed.
    const float d = std::fabs(inAxes(yaw, point.position - P).y);
    const float twice = large ? 2.0f : 1.0f;

    float throttle = 0.0f;
    // 10 knots in a turn, 20 within 250 m of the point and 50 on longer stretches. On the final
    // leg the throttle stays 0 unless the code below sets it.
    if (aligning && !finalLeg) throttle = taxiThrottle(time, kKnots10, s, own.angles);
    else if (!finalLeg) throttle = taxiThrottle(time, d <= 250.0f ? kKnots20 : kKnots50, s, own.angles);
    if (spacing) {
        // Too close: brake at once and hold for at least 3 s. spacingHold keeps the next steps
        // from replacing that time with the wait for the leader to move.
        if (closeBehind) {
            holding = spacingHold = 1;
            departureTime = now + 3.0;
            setWheelBrakes(time, true);
            setThrottle(0.0f);
            return;
        }
        if (inLine && leaderMoving) throttle = taxiThrottle(time, leaderSpeed, s, own.angles);
    }

    const bool last = pointIndex == pointCount - 1;
    // A turn begins within 50 m of a point that is not the last, and aligning keeps it going after
    // the distance has grown past 50 m.
    const bool turning = !finalLeg && (aligning || (!last && d <= 50.0f));
    if (toHangar && pointIndex == 0 && s < 50.0f && !turning && !finalLeg && !(last && d <= 50.0f)) {
        // Off the runway: back onto the centre line of the first point.
        const float lateral = inAxes(degreesToRadians(runwayHeading), P - point.position).x;
        // More than 5 m off the line the pedals work against the offset, otherwise they correct
        // the heading. For a normal aircraft 8 m off gives 0.08, cut to 0.05, because at runway
        // speed only small deflections are allowed.
        const float pedals = std::fabs(lateral) < 5.0f ? eDeg * 0.1f : -0.01f * lateral;
        setPedals(clampTo(pedals * twice, -0.05f, 0.05f));
    } else if (turning) {
        aligning = 1;
        setPedals(turnPedals(eDeg, large));
        // The turn is over when the nose is within 5 degrees of the point's heading and the point
        // lies 50 m away along it. Since last was worked out for the old point, the final leg
        // cannot start in this same step.
        if (std::fabs(eDeg) < 5.0f && d >= 50.0f) {
            ++pointIndex;
            aligning = 0;
            setPedals(0.0f);
            setJoystick(0.0f, 0.0f);
        }
    } else if (pointIndex > 0 && !finalLeg && !(last && d <= 50.0f)) {
        // A point's heading is the direction in which it is left, so the current leg is flown on
        // the heading of the previous point. Far from the next point or right at it the offset
        // from that line is corrected; in between, only the heading is.
        const Pose& previous = route[pointIndex - 1];
        const float ePrevious = degrees(wrapDiff(yaw, previous.angles.yaw.value()));
        float pedals;
        if (d >= 250.0f || d <= 50.0f) {
            const float lateral = inAxes(previous.angles.yaw.value(), P - previous.position).x;
            pedals = clampTo((std::fabs(lateral) > 5.0f ? -0.01f * lateral : 0.1f * ePrevious) * twice, -0.05f, 0.05f);
        } else {
            pedals = clampTo(ePrevious * (std::fabs(ePrevious) > 20.0f ? 0.01f : 0.04f), -0.8f, 0.8f);
        }
        setPedals(pedals);
    }

    if ((last && d <= 50.0f) || finalLeg) {
        finalLeg = 1;
        if (toHangar) {
            // Latched: once within 3 degrees the aircraft only brakes, even if the heading drifts
            // off again.
            if (std::fabs(eDeg) < 3.0f) finalAligned = 1;
            if (!finalAligned) {
                setPedals(clampTo(eDeg * 0.04f, -1.0f, 1.0f) * twice);
                const float t = taxiThrottle(time, std::fabs(eDeg) >= 35.0f ? kKnots5 : 5.0f, s, own.angles);
                setThrottle(std::fmin(t * twice, 0.75f));
                return;
            }
            if (s < kStopped) {
                setPedals(0.0f);
                scheduleRing(time, kRingPeriod);
                setWheelBrakes(time, false);
                setSpeedBrake(time, false);
                setThrottle(0.0f);
                // The stop is rarely exact, so the aircraft is put on the hangar pose itself,
                // level and at terrain height.
                Vec3 q = point.position;
                q.z = terrainHeight(q.x, q.y);
                _motion->relocateFlightModel(time, Pose(q, EulerAngles(Angle(0.0f), Angle(0.0f), point.angles.yaw)), Vec3());
                finish(time, 0);
                return;
            }
            throttle = 0.0f;
            setWheelBrakes(time, true);
            setSpeedBrake(time, true);
        } else {
            // Unlike in the hangar, the heading is tested anew on each step: it creeps round under
            // power until within 2 degrees, then brakes, and finishes below 0.6 m/s with the wheel
            // brakes left on.
            if (std::fabs(eDeg) >= 2.0f) {
                setPedals(turnPedals(eDeg, large));
                throttle = taxiThrottle(time, std::fabs(eDeg) >= 35.0f ? kKnots10 : kKnots15, s, own.angles);
            } else if (s < kStopped) {
                setPedals(0.0f);
                setThrottle(0.0f);
                scheduleRing(time, kRingPeriod);
                setWheelBrakes(time, true);
                setSpeedBrake(time, false);
                finish(time, 0);
                return;
            } else {
                throttle = 0.0f;
                setWheelBrakes(time, true);
            }
        }
    }
    // The cap applies after the doubling: 0.3 becomes 0.6 for a large aircraft, but 0.5 becomes
    // 0.75.
    setThrottle(std::fmin(throttle * twice, 0.75f));
}
