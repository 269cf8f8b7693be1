/*
 * Computes one viewpoint for a whole formation, using only the current positions and the settings.
 * It averages the positions into a centre, takes the unit direction from there to the leader,
 * pushes the eye beyond the leader, and derives the view angles from that same direction rather
 * than from the eye.
 */
#include "camera/GroupCamera.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "camera/CameraSteering.h"

using namespace camera_view;

GroupCamera::GroupCamera() {
    const char* s = "GroupCamera";
    _xx = float(CameraSettings::readDistance(s, "offsetXx", 80));
    _yy = float(CameraSettings::readDistance(s, "offsetYy", 100));
    _yx = float(CameraSettings::readDistance(s, "offsetYx", 10));
    _zz = float(CameraSettings::readDistance(s, "offsetZz", 90));
    _zy = float(CameraSettings::readDistance(s, "offsetZy", 10));
    _leaderWeight = CameraSettings::readInt(s, "leaderWeight", 2, CameraSettings::kWeightMin, CameraSettings::kWeightMax);
}

void GroupCamera::update(int, const CameraTargetState* state, Placement& p, double) {
    _restart = 0;
    if (!state) return;
    const GroupState& g = *static_cast<const GroupState*>(state);
    // The limit keeps the loop inside the locations array; an empty group leaves the placement as
    // it was.
    const int n = std::min(g.count, GroupState::kMaxLocations);
    if (n <= 0) return;
    const Vec3 leader = g.locations[0].position;
    // With no weight at all the leader alone is the centre (then the lone-leader direction).
    const int m = n - 1 + _leaderWeight;
    Vec3 centre = leader;
    if (m > 0) {
        // With weight 2 and four members, m is 3 + 2 = 5, so the leader supplies 2/5 of the
        // centre.
        Vec3 sum = leader * float(_leaderWeight);
        for (int i = 1; i < n; ++i) sum += g.locations[i].position;
        centre = sum * (1.0f / float(m));
    }
    Vec3 d = (leader - centre).normalized();
    if (d.x + d.y + d.z == 0.0f) d = Vec3(0.5f, 0.5f, 0.5f);
    const Vec3 eye(leader.x + d.x * _xx, leader.y + d.y * _yy + d.x * _yx, leader.z + d.z * _zz - d.y * _zy);
    // Looking back along d negates the pitch and turns the heading by 180; the clamp keeps
    // rounding beyond 1 from making asin return NaN.
    p.pitch = -std::asin(std::clamp(d.z, -1.0f, 1.0f)) / kRadiansPerDegree;
    p.heading = wrapDegrees(std::atan2(d.x, d.y) / kRadiansPerDegree + 180.0f);
    p.roll = 0.0f;
    p.x = eye.x, p.y = eye.y, p.z = eye.z;
    _eye[0] = eye.x, _eye[1] = eye.y, _eye[2] = eye.z;
}
