/*
 * Places the eye behind the first of two objects so that both are in view. Each update builds the
 * plain framing with frame, then adds either the opening zoom or, once that is over, a blend
 * toward a new second object. The change flag and time in the mode's state are shared with this
 * code, which clears or moves them.
 */
#include "camera/DualViewCamera.h"

#include <algorithm>
#include <cmath>

#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "camera/CameraSteering.h"

using namespace camera_view;

DualViewCamera::DualViewCamera() {
    const char* s = "DualView";
    _zoomInTime = CameraSettings::readTenthSeconds(s, "zoomInTime", 20) * 0.1;
    _smoothTime = CameraSettings::readTenthSeconds(s, "smoothDualTime", 30) * 0.1;
    _sideways = float(CameraSettings::readDistance(s, "sidewaysFactor", 50));
    _stretch = float(CameraSettings::readDistance(s, "stretchFactor", 100));
    _viewCentre = float(CameraSettings::readDistance(s, "viewCenterFactor", 100));
}

void DualViewCamera::frame(const Vec3& a, const Vec3& b, float spread, Placement& out, Vec3& n) const {
    // Backs off further for a wide spread: 80 gives a factor of 2, and from 140 on it stays at
    // 3.5. At 40 the factor is 1 on both sides, so the eye does not jump.
    const float f = spread > 40.0f ? std::min(0.025f * spread, 3.5f) : 1.0f;
    n = (a - b).normalized();
    const Vec3 s(-n.y, n.x, 0.0f);
    const Vec3 eye = a + n * (_stretch * f) + s * _sideways;
    const Vec3 look = a - n * _viewCentre;
    sightAngles(eye, look, out.pitch, out.heading);
    out.roll = 0.0f;
    out.x = eye.x, out.y = eye.y, out.z = eye.z;
}

void DualViewCamera::update(int, const CameraTargetState* state, Placement& p, double time) {
    if (!state) return;
    // The controller owns the change flag's clearing and moves its time during the zoom.
    DualState& d = *const_cast<DualState*>(static_cast<const DualState*>(state));
    if (_restart) {
        _restart = 0;
        if (_openingZoom) {
            _startTime = time;
        } else {
            _openingZoom = 1;
            // Pretends the start was ten seconds ago, which skips a zoom shorter than that. The
            // flag is set again, so one start is skipped.
            _startTime = time - 10.0;
        }
        d.changed = 0;
    }
    const Vec3 a = d.locationA.position;
    Vec3 n;
    Placement now = p;
    frame(a, d.locationB.position, d.spread, now, n);
    const double u = time - _startTime;
    if (u < _zoomInTime) {
        // The extra distance shrinks from 80 at the start to 20 halfway and 0 at the end.
        const float q = float(u / _zoomInTime - 1.0), r = 80.0f * q * q;
        now.x += n.x * r, now.y += n.y * r, now.z += 0.2f * r;
        // Holds the blend at its beginning until the zoom is over.
        if (d.changed) d.changeTime = time;
    } else if (d.changed) {
        const double w = time - d.changeTime;
        Placement goal = p;
        Vec3 unused;
        frame(a, d.locationC.position, d.spread, goal, unused);
        if (w >= _smoothTime || _smoothTime <= 0.0) {
            d.changed = 0;
            now = goal;
        } else {
            const float x = float(2.0 * w / _smoothTime);
            // Eases in and out: a quarter of the time gives 0.125 and half gives 0.5.
            const float e = x <= 1.0f ? x * x * 0.5f : (2.0f - (x - 2.0f) * (x - 2.0f)) * 0.5f;
            now.x += (goal.x - now.x) * e, now.y += (goal.y - now.y) * e, now.z += (goal.z - now.z) * e;
            now.pitch += (goal.pitch - now.pitch) * e;
            // Wrapping the difference turns the short way: from 170 to -170 is 20 degrees, not
            // -340.
            now.heading += wrapDegrees(goal.heading - now.heading) * e;
            now.heading = wrapDegrees(now.heading);
        }
    }
    p.x = now.x, p.y = now.y, p.z = now.z;
    p.pitch = now.pitch, p.heading = now.heading, p.roll = 0.0f;
    _eye[0] = p.x, _eye[1] = p.y, _eye[2] = p.z;
}
