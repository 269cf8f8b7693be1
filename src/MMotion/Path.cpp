/*
 * Holds a line of vertices for motions to follow and answers questions by vertex, by distance
 * along it and by nearest point. The vertices are set first; buildLegs then derives one leg per
 * pair of neighbours and the running distance at each vertex, and the distance, direction and
 * attitude queries read those results. After a vertex is changed, buildLegs must run again, or
 * legs and distances still describe the old shape. Vertex numbers outside the path are clamped to
 * its ends by the queries, whereas setVertex refuses them.
 */
#include "MMotion/Path.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/Angle.h"
#include "platform/dbg.h"

namespace {
int g_pathCounter = 0;
const float kPi = Angle::pi().value();
constexpr float kNear = 0.1f;
// Lets leg() return a reference that stays valid even when there are no legs.
const PathLeg kNoLeg{};

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

Path::Path(int vertexCount) : _pathNumber(++g_pathCounter) {
    if (vertexCount >= kMinVertices && vertexCount <= kMaxVertices) {
        _vertices.resize(size_t(vertexCount));
    } else {
        plat::dbg::debugOut("Path: " + std::to_string(vertexCount) + " vertices, not within " +
                            std::to_string(kMinVertices) + ".." + std::to_string(kMaxVertices) +
                            "; the path has none and no motion follows it.\n");
    }
}

bool Path::setVertex(int i, const Vec3& point) {
    if (!valid(i) || !finite(point)) {
        plat::dbg::debugOut("Path " + std::to_string(_pathNumber) + ": vertex " + std::to_string(i) +
                            (valid(i) ? " is not a finite point" : " is outside the path") + "; refused.\n");
        return false;
    }
    _vertices[size_t(i)] = point;
    return true;
}

// The inner max keeps the upper bound at 0 for an empty path; std::clamp is undefined when the
// upper bound lies below the lower.
int Path::clampVertex(int i) const { return std::clamp(i, 0, std::max(vertexCount() - 1, 0)); }

Vec3 Path::vertex(int i) const { return _vertices.empty() ? Vec3() : _vertices[size_t(clampVertex(i))]; }

const PathLeg& Path::leg(int i) const {
    if (_legs.empty()) return kNoLeg;
    return _legs[size_t(std::clamp(i, 0, int(_legs.size()) - 1))];
}

void Path::buildLegs() {
    if (_vertices.empty()) return;
    // Fresh legs also clear the turns of an earlier build. The start of the first leg and the end
    // of the last have no neighbour and keep their defaults.
    _legs.assign(_vertices.size() - 1, PathLeg());
    _cumulative.assign(_vertices.size(), 0.0);
    for (size_t i = 0; i < _legs.size(); ++i) {
        Vec3 d = _vertices[i + 1] - _vertices[i];
        float length = d.length();
        if (length == 0.0f) {
            // Coinciding vertices would leave the leg without a direction, so the second is moved
            // 0.1 along +y. This changes the stored vertex, and the next leg is measured from the
            // moved point.
            _vertices[i + 1].y += kNear;
            d = _vertices[i + 1] - _vertices[i];
            length = d.length();
        }
        PathLeg& leg = _legs[i];
        leg.length = length;
        leg.direction = length > 0.0f ? d * (1.0f / length) : Vec3();
        // x comes first because heading 0 points along +y: direction (1, 0, 0) gives a quarter
        // turn.
        leg.heading = safeAtan2(leg.direction.x, leg.direction.y);
        leg.pitch = std::asin(std::clamp(leg.direction.z, -1.0f, 1.0f));
        if (i > 0) {
            PathLeg& prev = _legs[i - 1];
            // The change of direction at a vertex is split into halves of opposite sign, one for
            // the start of this leg and one for the end of the previous; attitudeAt fades them in
            // near the vertex.
            const float h = angleDifference(leg.heading, prev.heading).value();
            const float p = angleDifference(leg.pitch, prev.pitch).value();
            leg.startHeadingTurn = h / 2.0f;
            prev.endHeadingTurn = -h / 2.0f;
            leg.startPitchTurn = p / 2.0f;
            prev.endPitchTurn = -p / 2.0f;
        }
        _cumulative[i + 1] = _cumulative[i] + length;
    }
}

double Path::lengthTo(int i) const { return _cumulative.empty() ? 0.0 : _cumulative[size_t(clampVertex(i))]; }

float Path::lengthBetween(int a, int b) const {
    if (!hasLegs()) return 0.0f;
    return static_cast<float>(std::fabs(lengthTo(b) - lengthTo(a)));
}

int Path::legAtDistance(double s) const {
    if (!hasLegs()) return 0;
    // The last vertex whose distance is not beyond s; its leg (the last leg at the end).
    const auto it = std::upper_bound(_cumulative.begin(), _cumulative.end(), s);
    // With distances 0, 30, 70, an s of 30 gives leg 1. An s of 70 gives 2, clamped to leg 1, and
    // a negative s gives -1, clamped to leg 0.
    const int i = int(it - _cumulative.begin()) - 1;
    return std::clamp(i, 0, int(_legs.size()) - 1);
}

Vec3 Path::pointAtOffset(int i, float offset) const {
    i = clampVertex(i);
    // No leg leaves the last vertex, so the offset is ignored there. Elsewhere it is not limited
    // and may run past the leg's end.
    if (i >= vertexCount() - 1) return vertex(i);
    return _vertices[size_t(i)] + leg(i).direction * offset;
}

Vec3 Path::legDirection(int direction, int i) const {
    i = clampVertex(i);
    // Going backward, the leg that arrives at the vertex counts, reversed; vertex 0 has none and
    // uses leg 0.
    if (direction == kBackward) return -leg(i == 0 ? 0 : i - 1).direction;
    return leg(i >= vertexCount() - 1 ? i - 1 : i).direction;
}

Vec3 Path::closestPoint(const Vec3& p, int& bestLeg, float& bestOffset) const {
    bestLeg = 0;
    bestOffset = 0.0f;
    Vec3 best = vertex(0);
    if (!hasLegs()) return best;
    float bestDistance = 1e7f;
    // The search ends once a leg lies within 0.1. Together with the strict comparison below, this
    // lets the earlier leg win a tie.
    for (int i = 0; i < int(_legs.size()) && bestDistance > kNear; ++i) {
        const Vec3& v0 = _vertices[size_t(i)];
        const Vec3& v1 = _vertices[size_t(i) + 1];
        const Vec3 a = p - v0, b = p - v1, c = v1 - v0;
        const float la = a.length(), lb = b.length(), lc = c.length();
        float distance, offset;
        Vec3 point;
        if (la < kNear) {
            distance = 0.0f;
            offset = 0.0f;
            point = v0;
        } else {
            // The cosine of the angle at v0 between the leg and the line to p; zero or less means
            // p lies beside or behind the start, so v0 is nearest.
            const float k = lc > 0.0f ? c.dot(a) / lc / la : 0.0f;
            if (k <= 0.0f) {
                distance = la;
                offset = 0.0f;
                point = v0;
            } else {
                distance = lc > 0.0f ? c.cross(a).length() / lc : la;
                // The distance to the leg's line cannot exceed the distance to v1 except through
                // rounding; such a value is replaced by one just below lb.
                if (distance > lb && distance <= lb + kNear) distance = lb - kNear;
                offset = la * k;
                // For a leg from (0, 0, 0) to (10, 0, 0) and p (13, 4, 0) the offset is 13, so v1
                // is the nearest point, at distance 5.
                if (offset > lc) {
                    point = v1;
                    distance = lb;
                    offset = lc;
                } else {
                    point = v0 + _legs[size_t(i)].direction * offset;
                }
            }
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            bestLeg = i;
            bestOffset = offset;
            best = point;
        }
    }
    return best;
}

EulerAngles Path::attitudeAt(int direction, int i, float offset, int category) const {
    i = clampVertex(i);
    if (i >= vertexCount() - 1 && i > 0) {
        // The last vertex is treated as the end of the last leg, so that leg's end turn applies in
        // full.
        i -= 1;
        offset = leg(i).length;
    }
    const PathLeg& l = leg(i);
    const float length = l.length;
    float heading = l.heading, pitch = l.pitch;
    if (length > kNear) {
        // The length of the zone at each end in which the turn fades. It never exceeds half the
        // leg, so the two zones do not overlap: for category 2 a leg of 300 gives 150 and one of
        // 500 gives 200.
        float blend;
        if (category == 2 || category == 3)
            blend = length > 400.0f ? 200.0f : length / 2.0f;
        else
            blend = length <= 20.0f ? length / 2.0f : 10.0f;
        if (offset < blend) {
            // With a blend of 10 and an offset of 4, f is 0.6, so a half turn of 0.3 rad adds
            // 0.18. At the vertex it counts in full, at the zone's edge not at all.
            const float f = 1.0f - offset / blend;
            heading += f * l.startHeadingTurn;
            pitch += f * l.startPitchTurn;
        } else if (offset > length - blend) {
            const float f = 1.0f - (length - offset) / blend;
            heading += f * l.endHeadingTurn;
            pitch += f * l.endPitchTurn;
        }
    }
    float roll = l.roll;
    if (direction == kBackward) {
        heading += kPi;
        pitch = -pitch;
        roll = -roll;
    }
    return EulerAngles(Angle(pitch), Angle(roll), Angle(heading));
}
