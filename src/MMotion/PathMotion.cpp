/*
 * Turns elapsed time into a pose on a waypoint path: a speed law gives the distance made, the
 * distance gives a leg and an offset along it, and these give point, attitude and travel
 * direction. setMotionParams stores the request and has to come before startModelMotion, which
 * joins the path at its nearest point and settles direction and end. calcStartMotionState then
 * derives speed, acceleration and duration from the distance between the two. The pose and
 * velocity queries work from these stored values, not from the previous query, so times may be
 * asked in any order. A place on the path is a vertex index plus an offset along the leg that
 * starts there.
 */
#include "MMotion/PathMotion.h"

#include <algorithm>
#include <cmath>

#include "MMotion/MMotion.h"
#include "MMotion/Path.h"
#include "kernel/DataStream.h"
#include "kernel/DebugLogStream.h"
#include "platform/dbg.h"

namespace {
// Tolerance in path length: distanceAt holds the entity this far short of the end until arrival,
// and pointAt lets a position overrun the path by as much before it logs an error.
constexpr float kMargin = 0.2f;
constexpr double kDefaultDuration = 1.0;
constexpr double kNever = kSimTimeNever;
}  // namespace

// setMotionParams stores a path even when it has no legs, so the pointer alone doesn't show that
// there is something to follow.
bool PathMotion::usable() const { return path && path->hasLegs() && !_stopped; }

void PathMotion::setMotionParams(const Path* p, int dirType, int velType, int endTypeIn, const Vec3& endPoint,
                                 double duration) {
    debugLog() << "setMotionParams() - Path number: " << (p ? p->pathNumber() : 0) << " direction " << dirType
               << " With a duration of: " << duration << " (seconds)" << debugEndl;
    path = p;
    directionType = dirType;
    velocityType = velType;
    requestedDuration = duration;
    endType = endTypeIn;
    _stopped = false;
    if (!p || !p->hasLegs()) {
        plat::dbg::debugOut("PathMotion: no path, or a path without legs, was given; the entity stays.\n");
        return;
    }
    // Direction type 3 gets no end vertex here, because that choice needs the start velocity,
    // which startModelMotion receives.
    if (endType == 2) {
        if (directionType == 1) {
            endVertex = p->vertexCount() - 1;
            endOffset = 0.0f;
        } else if (directionType == 2) {
            endVertex = 0;
            endOffset = 0.0f;
        } else if (directionType != 3) {
            debugLog() << "No such direction: " << directionType << debugEndl;
        }
    } else if (endType == 1) {
        // Called for endVertex and endOffset, which it fills in. The direction type plays no part
        // with this end type: startModelMotion compares start and end instead.
        p->closestPoint(endPoint, endVertex, endOffset);
    } else {
        debugLog() << "ERROR: Invalid endType" << debugEndl;
        dumpPathDebugData(SimTime(0.0));
    }
}

void PathMotion::startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                  const Vec3& velocity) {
    startTime = time;
    startVelocity = velocity;
    _stopped = false;
    // Without legs the entity holds the pose it was given. The zero duration makes timeToPass
    // answer never, and the zero speed and acceleration make absVelocity 0.
    if (!path || !path->hasLegs()) {
        startPosition = position;
        startAttitude = attitude;
        startSpeed = acceleration = 0.0f;
        plannedDuration = 0.0;
        return;
    }
    // The start becomes the nearest point of the path, not the position passed in, so an entity
    // standing beside the path is placed on it.
    startPosition = path->closestPoint(position, startVertex, startOffset);
    if (endType == 2) {
        if (directionType == 1) {
            direction = Path::kForward;
        } else if (directionType == 2) {
            direction = Path::kBackward;
        } else if (directionType == 3) {
            // A start velocity of zero, or one square to the leg, gives a dot product of 0 and so
            // goes forward.
            if (path->legDirection(Path::kForward, startVertex).dot(startVelocity) >= 0.0f) {
                direction = Path::kForward;
                endVertex = path->vertexCount() - 1;
            } else {
                direction = Path::kBackward;
                endVertex = 0;
            }
            endOffset = 0.0f;
        } else {
            debugLog() << "No such _directionType: " << directionType << debugEndl;
        }
    } else {
        // On the same leg the offsets decide: from vertex 2 offset 30 to vertex 2 offset 10 the
        // motion runs backward.
        if (startVertex != endVertex)
            direction = startVertex < endVertex ? Path::kForward : Path::kBackward;
        else
            direction = endOffset >= startOffset ? Path::kForward : Path::kBackward;
    }
    // Has to come last, since it reads the start, the end and the direction settled above.
    calcStartMotionState(attitude);
}

void PathMotion::calcStartMotionState(const EulerAngles& attitude) {
    const float between = path->lengthBetween(startVertex, endVertex);
    startAttitude = path->attitudeAt(direction, startVertex, startOffset, _category);
    // The length between the two vertices is corrected by both offsets. With 400 between them,
    // going from vertex 1 offset 30 to vertex 4 offset 20 is 400 + 20 - 30 = 390; the same trip
    // backward is 400 - 30 + 20 = 390.
    if (direction == Path::kForward)
        distanceToEnd = between + endOffset - startOffset;
    else
        distanceToEnd = between - endOffset + startOffset;
    // Cleared before the law is chosen: timeToPass uses the acceleration whatever the velocity
    // type, and case 3 calls it before setting a new one.
    acceleration = 0.0f;
    // A velocity type 3 without a positive duration takes the constant-speed rule.
    int law = velocityType;
    // The negated test also catches a duration that is not a number. velocityType itself stays 3,
    // so distanceAt still adds the acceleration term, which is then 0.
    if (law == 3 && !(requestedDuration > 0.0)) law = 2;
    switch (law) {
        case 1:
            startSpeed = distanceToEnd != 0.0f ? startVelocity.length() : 0.0f;
            // Without speed the entity stays where it joined the path.
            plannedDuration = startSpeed > 0.0f ? distanceToEnd / startSpeed : (distanceToEnd != 0.0f ? kNever : 0.0);
            break;
        case 2:
            // A start that is already at the end gets duration 0, which the queries treat as
            // arrived.
            if (distanceToEnd != 0.0f) {
                plannedDuration = requestedDuration > 0.0 ? requestedDuration : kDefaultDuration;
                startSpeed = static_cast<float>(distanceToEnd / plannedDuration);
            } else {
                startSpeed = 0.0f;
                plannedDuration = 0.0;
            }
            break;
        case 3:
            if (distanceToEnd != 0.0f) {
                startSpeed = startVelocity.length();
                plannedDuration = requestedDuration;
                const double t = plannedDuration;
                // Solves d = v * t + a * t * t / 2 for a. With d = 300, v = 10 and t = 20 this is
                // 2 * (300 - 200) / 400 = 0.5.
                const float a = static_cast<float>(2.0 * (distanceToEnd - t * startSpeed) / (t * t));
                // For a negative a, timeToPass still sees acceleration 0 and so gives the time at
                // constant start speed. With d = 100, v = 10 and t = 20, a would be -0.5; constant
                // speed arrives after 10, which is under 20, so the speed becomes 100 / 20 = 5.
                if (a >= 0.0f) {
                    acceleration = a;
                } else if (timeToPass(startTime, distanceToEnd).seconds() < plannedDuration) {
                    // Arriving on time would need braking: run at the mean speed instead.
                    acceleration = 0.0f;
                    startSpeed = static_cast<float>(distanceToEnd / t);
                } else {
                    acceleration = a;
                }
            } else {
                startSpeed = acceleration = 0.0f;
                plannedDuration = 0.0;
            }
            break;
        default:
            debugLog() << "No such _velocityType: " << velocityType << debugEndl;
            break;
    }
    // startAttitude already holds the path's attitude here, while the parameter is the entity's
    // own. location fades this heading difference out.
    initialDeltaYaw = angleDifference(startAttitude.yaw, attitude.yaw).value();
    debugLog() << "calcStartMotionState() - distance to go is : " << distanceToEnd << " at velocity0: " << startSpeed
               << " accel: " << acceleration << " initialDeltaYaw: " << initialDeltaYaw * 57.29578f << debugEndl;
}

void PathMotion::stopModelMotion(const SimTime& time) {
    // The pose has to be taken before the fields below change, because location computes it from
    // them. Once _stopped is set, location returns the stored start pose, so a second stop keeps
    // the same pose.
    const Pose at = location(time);
    startTime = time;
    startPosition = at.position;
    startAttitude = at.angles;
    startVelocity = Vec3();
    startSpeed = 0.0f;
    acceleration = 0.0f;
    _stopped = true;
}

// Clamped to 0..plannedDuration, so callers test for arrival with e >= plannedDuration and a time
// before the start reads as the start.
double PathMotion::elapsed(const SimTime& t) const {
    const double e = t.seconds() - startTime.seconds();
    if (!(e > 0.0)) return 0.0;
    return e > plannedDuration ? plannedDuration : e;
}

float PathMotion::distanceAt(double e) const {
    double d;
    if (velocityType == 1 || velocityType == 2)
        d = startSpeed * e;
    else if (velocityType == 3)
        d = startSpeed * e + acceleration * e * e / 2.0;
    else
        d = 0.0;
    const float made = static_cast<float>(d);
    // With distanceToEnd 100, a distance of 99.7 is returned as it is, 99.9 becomes 99.8, and
    // 100.5 is logged with the path data and returned unchanged.
    if (made <= distanceToEnd - kMargin) return made;
    if (made <= distanceToEnd + kMargin) return distanceToEnd - kMargin;
    dumpPathDebugData(SimTime(startTime.seconds() + e));
    return made;
}

PathMotion::PathPoint PathMotion::pointAt(double e) const {
    PathPoint r;
    const int last = path->vertexCount() - 1;
    // On arrival the stored end is used directly, so the final point is the end itself and not the
    // one held back by kMargin. moving stays false, which makes the velocity zero.
    if (e >= plannedDuration) {
        if (direction == Path::kForward) {
            r.point = path->pointAtOffset(endVertex, endOffset);
            r.attitude = path->attitudeAt(Path::kForward, endVertex, endOffset, _category);
            r.travel = path->legDirection(Path::kForward, endVertex);
        } else if (endOffset != 0.0f) {
            // The end lies inside leg endVertex. Going backward, legDirection at vertex i reverses
            // leg i - 1, hence endVertex + 1 to get this leg.
            r.point = path->pointAtOffset(endVertex, endOffset);
            r.attitude = path->attitudeAt(Path::kBackward, endVertex, endOffset, _category);
            r.travel = path->legDirection(Path::kBackward, endVertex + 1);
        } else {
            r.point = path->vertex(endVertex);
            r.attitude = path->attitudeAt(Path::kBackward, endVertex, 0.0f, _category);
            r.travel = path->legDirection(Path::kBackward, endVertex);
        }
        return r;
    }
    if (direction == Path::kForward) {
        // Joined at the very end of the last leg: nothing lies ahead, so the entity stays there
        // with moving false.
        if (startVertex == last - 1 && startOffset == path->leg(startVertex).length) {
            r.point = path->pointAtOffset(startVertex, startOffset);
            r.attitude = path->attitudeAt(Path::kForward, startVertex, startOffset, _category);
            r.travel = path->legDirection(Path::kForward, startVertex);
            return r;
        }
        // s counts from the start vertex and base from vertex 0. With the start vertex 2 at 500,
        // start offset 30 and 100 made, the sum is 630; if vertex 3 lies at 600, the point is on
        // leg 3 at offset 30.
        const double s = distanceAt(e) + startOffset;
        const double base = path->lengthTo(startVertex);
        if (base + s > path->lengthTo(last) + kMargin) {
            debugLog() << "ERROR - Index of end point is too big." << debugEndl;
            dumpPathDebugData(SimTime(startTime.seconds() + e));
        }
        // The maximum keeps the leg from falling behind the start vertex when the position lies
        // right at it.
        const int i = std::max(path->legAtDistance(base + s), startVertex);
        const float offset = static_cast<float>(base + s - path->lengthTo(i));
        r.point = path->pointAtOffset(i, offset);
        r.attitude = path->attitudeAt(Path::kForward, i, offset, _category);
        r.travel = path->legDirection(Path::kForward, i);
        r.moving = true;
        return r;
    }
    if (direction == Path::kBackward) {
        // Joined at vertex 0 going backward: no leg is left to travel, so the entity stays there.
        if (startVertex == 0 && startOffset == 0.0f) {
            r.point = path->vertex(0);
            r.attitude = path->attitudeAt(Path::kBackward, 0, 0.0f, _category);
            r.travel = path->legDirection(Path::kBackward, 0);
            return r;
        }
        double s = distanceAt(e);
        int j0 = startVertex;
        // Backward distance is counted from the vertex at the far end of the start leg. Starting
        // at vertex 3 offset 40 on a leg of 100, j0 is 4 and s grows by 60; with vertex 4 at 900
        // and 50 made, reached is 900 - 110 = 790.
        if (startOffset != 0.0f) {
            s += path->leg(startVertex).length - startOffset;
            j0 = startVertex + 1;
        }
        // The leg j whose start lies behind the distance made: lengthBetween(j0, j) > s.
        const double reached = path->lengthTo(j0) - s;
        if (reached < -kMargin) {
            debugLog() << "ERROR - Index of end point is too small." << debugEndl;
            dumpPathDebugData(SimTime(startTime.seconds() + e));
        }
        int j = path->legAtDistance(reached);
        // A position exactly on a vertex belongs to the leg before it, the one about to be
        // travelled backward. Its offset is then that leg's full length.
        if (path->lengthTo(j) >= reached && j > 0) --j;
        j = std::min(j, j0 - 1 >= 0 ? j0 - 1 : 0);
        const float offset = static_cast<float>(reached - path->lengthTo(j));
        r.point = path->pointAtOffset(j, offset);
        r.attitude = path->attitudeAt(Path::kBackward, j, offset, _category);
        // The backward direction at vertex j + 1 is leg j reversed.
        r.travel = path->legDirection(Path::kBackward, j + 1);
        r.moving = true;
        return r;
    }
    return r;
}

Pose PathMotion::location(const SimTime& t) {
    if (!usable()) return Pose(startPosition, startAttitude);
    const double e = elapsed(t);
    // After arrival the elapsed time stays at plannedDuration and the path point no longer
    // changes, so the owner's update timer is stopped. This makes the query change the owner's
    // state.
    if (e >= plannedDuration && owner() && owner()->isUpdateTimerRunning()) owner()->stopUpdateTimer();
    PathPoint p = pointAt(e);
    if (direction != Path::kForward && direction != Path::kBackward) return Pose();
    const double blend = (_category == 2 || _category == 3) ? 10.0 : 3.0;
    // The whole heading difference is added at the start and none after the blend time. With a
    // blend of 3 and a difference of 0.6, elapsed time 1 still adds 0.4.
    if (e < blend) p.attitude.yaw = Angle(static_cast<float>(p.attitude.yaw.value() + (1.0 - e / blend) * initialDeltaYaw));
    // The z of a path point is a height above the terrain, so it is also handed over as the height
    // to place the entity at.
    return placeOnTerrain(p.point, p.attitude, p.travel, p.point.z);
}

// Follows the speed law alone: after arrival it still gives the law's last speed, while
// linVelocity gives zero.
float PathMotion::absVelocity(const SimTime& t) {
    if (_stopped) return 0.0f;
    const double e = elapsed(t);
    switch (velocityType) {
        case 1:
        case 2: return startSpeed;
        case 3: return static_cast<float>(startSpeed + acceleration * e);
        default: return 0.0f;
    }
}

Vec3 PathMotion::linVelocity(const SimTime& t) {
    if (!usable()) return Vec3();
    const double e = elapsed(t);
    if (e >= plannedDuration) return Vec3();
    // travel is the direction of the leg, so the velocity turns at once at a vertex, although the
    // attitude is blended around it.
    const PathPoint p = pointAt(e);
    if (!p.moving) return Vec3();
    return p.travel * absVelocity(SimTime(startTime.seconds() + e));
}

Vec3 PathMotion::linAcceleration(const SimTime& t) {
    if (!usable() || velocityType != 3) return Vec3();
    const double e = elapsed(t);
    if (e >= plannedDuration) return Vec3();
    const PathPoint p = pointAt(e);
    return p.moving ? p.travel * acceleration : Vec3();
}

// Same formula as in calcStartMotionState, taken afresh from the path so that readState can
// restore distanceToEnd, which isn't in the record.
float PathMotion::recomputedDistanceToEnd() const {
    if (!path || !path->hasLegs()) return 0.0f;
    const float between = path->lengthBetween(startVertex, endVertex);
    return direction == Path::kForward ? between + endOffset - startOffset : between - endOffset + startOffset;
}

SimTime PathMotion::timeToPass(const SimTime& t, float d) {
    const double e = elapsed(t);
    if (e >= plannedDuration) return SimTime(kNever);
    const float remaining = recomputedDistanceToEnd() - distanceAt(e);
    // Capped at what is left, so a longer distance gives the time to the end of the motion.
    d = std::min(d, remaining);
    // Tested before the speed, so that an entity at rest needs no time for no distance instead of
    // getting never.
    if (d == 0.0f) return SimTime(0.0);
    const float a = acceleration;
    if (a != 0.0f) {
        const float v = static_cast<float>(startSpeed + a * e);
        // Solves a * x * x / 2 + v * x = d for the time x. With v = 10, a = 0.5 and d = 300, q is
        // 400, its root 20, and x = (-10 + 20) / 0.5 = 20.
        const float q = v * v + 2.0f * a * d;
        if (q == 0.0f) return SimTime(-v / a);
        // A braking run that stops short of the distance never covers it.
        if (q < 0.0f) return SimTime(kNever);
        const float r = std::sqrt(q);
        const float root1 = (-v + r) / a, root2 = (-v - r) / a;
        // When slowing down, root1 is the earlier passage: v = 10, a = -1 and d = 32 give 4 and
        // 16, and 4 is the first time the distance is covered.
        if (a < 0.0f) return SimTime(root1);
        if (root1 >= 0.0f) return SimTime(root1);
        if (root2 >= 0.0f) return SimTime(root2);
        return SimTime(kNever);
    }
    if (startSpeed != 0.0f) return SimTime(d / startSpeed);
    return SimTime(kNever);
}

void PathMotion::dumpPathDebugData(const SimTime& time) const {
    debugLog() << "ERROR in PathMotion - Dumping all the Path Data." << debugEndl;
    debugLog() << "==================================================" << debugEndl;
    debugLog() << "dumpPathDebugData() - Path number: " << (path ? path->pathNumber() : 0) << " direction " << direction
               << " With a duration of: " << requestedDuration << " (seconds)" << " TimeToEnd: " << plannedDuration
               << " Elapssed time: " << time.seconds() - startTime.seconds() << debugEndl;
    // The log counts vertices from 1: index 0 is printed as 1.
    debugLog() << "Start vertex number: " << startVertex + 1 << " with offset " << startOffset << debugEndl;
    debugLog() << "End vertex number: " << endVertex + 1 << " with offset " << endOffset << debugEndl;
    debugLog() << "Distance to End is : " << distanceToEnd << " at velocity0: " << startSpeed
               << " and accel: " << acceleration << debugEndl;
}

// The order and types have to match readState field by field. The two zero vectors fill places
// that readState reads and drops.
void PathMotion::writeState(DataStream& s) const {
    s.writeDouble(startTime.seconds()).writeVec3(startPosition).writeOrientation(startAttitude).writeVec3(startVelocity);
    s.writeDouble(requestedDuration).writeVec3(Vec3()).writeInt(velocityType).writeInt(directionType).writeInt(endType);
    s.writeFloat(startSpeed).writeFloat(acceleration).writeVec3(Vec3()).writeDouble(plannedDuration);
    s.writeInt(direction).writeInt(startVertex).writeFloat(startOffset).writeInt(endVertex).writeFloat(endOffset);
    s.writeDouble(freezeTime.seconds());
}

bool PathMotion::readState(DataStream& s) {
    // Everything is read into locals first, so a record refused below leaves the motion untouched.
    const double st = s.readDouble();
    const Vec3 sp = s.readVec3();
    const EulerAngles sa = s.readOrientation();
    const Vec3 sv = s.readVec3();
    const double rd = s.readDouble();
    s.readVec3();
    const int vt = s.readInt(), dt = s.readInt(), et = s.readInt();
    const float v0 = s.readFloat(), acc = s.readFloat();
    s.readVec3();
    const double pd = s.readDouble();
    const int dir = s.readInt(), sv0 = s.readInt();
    const float so = s.readFloat();
    const int ev = s.readInt();
    const float eo = s.readFloat();
    const double ft = s.readDouble();
    // This is also the highest valid vertex index: a path of 5 vertices accepts 0..4. Without a
    // usable path only index 0 passes.
    const int legs = path && path->hasLegs() ? path->vertexCount() - 1 : 0;
    const bool vertices = sv0 >= 0 && sv0 <= legs && ev >= 0 && ev <= legs;
    if (s.readFailed() || !vertices || pd < 0.0 || (dir != Path::kForward && dir != Path::kBackward)) {
        plat::dbg::debugOut("PathMotion: a recorded state was short, mistagged or does not fit the path; kept.\n");
        return false;
    }
    startTime = st;
    startPosition = sp;
    startAttitude = sa;
    startVelocity = sv;
    requestedDuration = rd;
    velocityType = vt;
    directionType = dt;
    endType = et;
    startSpeed = v0;
    acceleration = acc;
    plannedDuration = pd;
    direction = dir;
    startVertex = sv0;
    startOffset = so;
    endVertex = ev;
    endOffset = eo;
    freezeTime = ft;
    // Has to follow the assignments above, since it is computed from the restored direction,
    // vertices and offsets.
    distanceToEnd = recomputedDistanceToEnd();
    return true;
}
