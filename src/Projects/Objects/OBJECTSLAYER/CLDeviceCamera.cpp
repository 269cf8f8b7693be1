/*
 * Keeps a camera's pose, projection scale and viewport, and turns them into matrices for the
 * device and into arithmetic of its own. setCameraPose derives both the world-to-camera matrix _m
 * and the device view, then works out which ground the view covers. The projection methods share
 * one routine that reads _m, the screen centre and _F, and screenToPlane runs the same equations
 * backwards. _F follows _f only when updateViewportValues runs, so set the field of view first,
 * then refresh the viewport values, then set the pose, whose footprint depends on both. The last
 * methods place objects through the device's world transform.
 */
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"

#include <algorithm>
#include <cmath>

#include "Projects/Objects/TGENAPI/ErrorLog.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/DeviceCamera";
constexpr float kDegrees = 0.017453292f;
// Pixels of slack on each side of the viewport, so that a point somewhat off screen still counts
// as visible in the non-strict projections.
constexpr int kMargin = 150;

using M3 = float[3][3];

// out is written while a and b are still being read, so it must be a different array from both.
void multiply3(const M3 a, const M3 b, M3 out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

d3d::Matrix multiply4(const d3d::Matrix& a, const d3d::Matrix& b) {
    // The zero fill matters because the loops below add into r.
    d3d::Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return r;
}

}  // namespace

// A viewport already set on the shared device replaces the default 640 by 480; an empty one leaves
// the default in place.
CLDeviceCamera::CLDeviceCamera() : CLDevice() {
    if (viewportRect[2] > viewportRect[0]) {
        for (int i = 0; i < 4; ++i) _vp[i] = viewportRect[i];
    }
    updateViewportValues();
}

// Angles are in degrees. With no roll, forward comes out as (sin h cos p, cos h cos p, -sin p) in
// world axes, so heading 90 looks east and a positive pitch looks down.
void CLDeviceCamera::setCameraPose(float x, float y, float z, float pitch, float heading, float roll) {
    _pos[0] = x, _pos[1] = y, _pos[2] = z;
    _pitch = pitch, _heading = heading, _roll = roll;
    const float ch = std::cos(heading * kDegrees), sh = std::sin(heading * kDegrees);
    const float cp = std::cos(pitch * kDegrees), sp = std::sin(pitch * kDegrees);
    const float cr = std::cos(roll * kDegrees), sr = std::sin(roll * kDegrees);
    const M3 rh = {{ch, 0, sh}, {0, 1, 0}, {-sh, 0, ch}};
    const M3 rp = {{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
    const M3 rr = {{cr, sr, 0}, {-sr, cr, 0}, {0, 0, 1}};
    M3 hp, r;
    multiply3(rh, rp, hp);
    multiply3(hp, rr, r);
    // Device forward and up are the third and second columns of R.
    const float fd[3] = {r[0][2], r[1][2], r[2][2]};
    const float ud[3] = {r[0][1], r[1][1], r[2][1]};
    // Swapping the last two components turns device order (x, z, y) into world order (x, y, z).
    _forward[0] = fd[0], _forward[1] = fd[2], _forward[2] = fd[1];
    _up[0] = ud[0], _up[1] = ud[2], _up[2] = ud[1];
    // Left in world axes: up x forward.
    const float lf[3] = {_up[1] * _forward[2] - _up[2] * _forward[1], _up[2] * _forward[0] - _up[0] * _forward[2],
                         _up[0] * _forward[1] - _up[1] * _forward[0]};
    // Rows of M act on (y, z, -x, 1); columns give depth, up, left.
    const float* axes[3] = {_forward, _up, lf};
    // The fourth row holds minus the dot product of the axis with the eye, so the eye itself maps
    // to depth, up and left of zero.
    for (int c = 0; c < 3; ++c) {
        const float* a = axes[c];
        _m[0 * 4 + c] = a[1];
        _m[1 * 4 + c] = a[2];
        _m[2 * 4 + c] = -a[0];
        _m[3 * 4 + c] = -(a[0] * x + a[1] * y + a[2] * z);
    }
    _m[3] = _m[7] = _m[11] = 0, _m[15] = 1;

    // Left-handed look-at in device axes: translate(-eye) * R.
    const float eye[3] = {x, z, y};
    float upd[3] = {ud[0], ud[1], ud[2]};
    const float dot = upd[0] * fd[0] + upd[1] * fd[1] + upd[2] * fd[2];
    // Removes the part of up that lies along forward and rescales the rest, which keeps rounding
    // errors in the rotation from skewing the view axes.
    for (int k = 0; k < 3; ++k) upd[k] -= dot * fd[k];
    const float n = std::sqrt(upd[0] * upd[0] + upd[1] * upd[1] + upd[2] * upd[2]);
    if (n > 0)
        for (float& v : upd) v /= n;
    const float right[3] = {upd[1] * fd[2] - upd[2] * fd[1], upd[2] * fd[0] - upd[0] * fd[2],
                            upd[0] * fd[1] - upd[1] * fd[0]};
    d3d::Matrix v = d3d::identity();
    for (int i = 0; i < 3; ++i) {
        v[i * 4 + 0] = right[i];
        v[i * 4 + 1] = upd[i];
        v[i * 4 + 2] = fd[i];
    }
    v[12] = -(right[0] * eye[0] + right[1] * eye[1] + right[2] * eye[2]);
    v[13] = -(upd[0] * eye[0] + upd[1] * eye[1] + upd[2] * eye[2]);
    v[14] = -(fd[0] * eye[0] + fd[1] * eye[1] + fd[2] * eye[2]);
    _view = v;
    // The matrix is stored before this, so the camera's own arithmetic works without a device, and
    // a failed call is logged without undoing the pose.
    if (d3d::Device* d = device()) {
        const int32_t res = d->setTransform(d3d::D3DTRANSFORMSTATE_VIEW, _view);
        if (res != plat::surf::D3D_OK) logDirect3DError(res, kSource, __LINE__);
    }
    // Must follow the filling of _m and _pos. The footprint also depends on _far and the viewport,
    // so a change to those shows up in it at the next pose.
    computeGroundFootprint(0.0);
    _lookAhead[0] = x + 0.75f * _far * _forward[0];
    _lookAhead[1] = y + 0.75f * _far * _forward[1];
    _lookAhead[2] = -800.0f;
}

// This is the usual left-handed perspective matrix with each term scaled by 0.5 / _near, which
// cancels in the divide by w. At depth _near, z is 0 and w is 0.5; at _far, z and w are both 0.5 *
// _far / _near, giving 1. _far must differ from _near. A new near distance reaches the device only
// when this runs again, through setFieldOfView or setFarDistance.
void CLDeviceCamera::buildProjection() {
    const float q = _far / (_far - _near);
    d3d::Matrix p{};
    p[0] = _f / _near;
    p[5] = _f / _near;
    p[10] = q * 0.5f / _near;
    p[11] = 0.5f / _near;
    p[14] = -q * 0.5f;
    _projection = p;
    if (d3d::Device* d = device()) {
        const int32_t res = d->setTransform(d3d::D3DTRANSFORMSTATE_PROJECTION, _projection);
        if (res != plat::surf::D3D_OK) logDirect3DError(res, kSource, __LINE__);
    }
}

void CLDeviceCamera::setFieldOfView(float t) {
    // A zero or negative tangent keeps the former scale. For a 40 degree view the tangent is
    // 0.36397 and _f becomes about 1.374.
    if (t > 0) _f = 0.5f / t;
    buildProjection();
}

void CLDeviceCamera::setFarDistance(float far) {
    _far = far;
    buildProjection();
}

// With a device and a non-empty shared viewport, the refresh below overwrites this rectangle at
// once.
void CLDeviceCamera::setViewportRect(int left, int top, int right, int bottom) {
    _vp[0] = left, _vp[1] = top, _vp[2] = right, _vp[3] = bottom;
    updateViewportValues();
}

void CLDeviceCamera::updateViewportValues() {
    if (device() && viewportRect[2] > viewportRect[0])
        for (int i = 0; i < 4; ++i) _vp[i] = viewportRect[i];
    const int w = _vp[2] - _vp[0];
    _cx = float(_vp[0] + w / 2);
    _cy = float(_vp[1] + (_vp[3] - _vp[1]) / 2);
    // Focal length in pixels, used for both x and y. For width 640 and a 40 degree view it is
    // about 879, and a point at l / d = 0.36397 lands 320 pixels left of centre, on the edge.
    _F = float(w) * _f;
    // The bounds are exclusive: a width of 1024 gives class 4, 800 gives 3 and 640 gives 2.
    _sizeClass = w > 1024 ? 5 : w > 800 ? 4 : w > 640 ? 3 : w > 320 ? 2 : w > 200 ? 1 : 0;
    _widthScale = float(w) / 640.0f;
    _projectedSize = float(w) * 2.0f * _f;  // w / tan(fov / 2)
}

bool CLDeviceCamera::isCameraAboveLimit() const {
    // The global options stand in until a device has been given its own.
    const float limit = options ? options->cloudsHeight : theRenderOptions.cloudsHeight;
    return _pos[2] > limit;
}

// Distance along the view direction, not straight-line distance; negative behind the eye. x is
// subtracted because the third row of _m acts on -x. For a level camera at y = 200 facing north, a
// point at y = 500 gives 500 - 200 = 300.
float CLDeviceCamera::getViewDepth(float x, float y, float z) const {
    return y * _m[0] + z * _m[4] - x * _m[8] + _m[12];
}

ProjectedPoint CLDeviceCamera::project(float x, float y, float z, float left, float top, float right, float bottom,
                                       float near, float far, bool guardZero) const {
    ProjectedPoint p;
    float d = y * _m[0] + z * _m[4] - x * _m[8] + _m[12];
    const float u = y * _m[1] + z * _m[5] - x * _m[9] + _m[13];
    const float l = y * _m[2] + z * _m[6] - x * _m[10] + _m[14];
    if (d == 0.0f) {
        if (!guardZero) {
            // A point in the eye's plane has no screen position.
            p.x = _cx, p.y = _cy, p.depth = 0, p.visible = false;
            return p;
        }
        // Keeps the division finite; the huge screen coordinates that result normally fail the
        // bounds test.
        d = 1e-8f;
    }
    p.x = _cx - _F * l / d;
    p.y = _cy - _F * u / d;
    p.depth = d;
    // The bounds are inclusive. Behind the eye d is negative and the screen position is mirrored,
    // so the near test is what rejects such points when near is positive.
    p.visible = p.x >= left && p.x <= right && d >= near && d <= far && p.y >= top && p.y <= bottom;
    return p;
}

ProjectedPoint CLDeviceCamera::projectPoint(float x, float y, float z) const {
    return project(x, y, z, float(_vp[0] - kMargin), float(_vp[1] - kMargin), float(_vp[2] + kMargin),
                   float(_vp[3] + kMargin), _near, _far, true);
}

ProjectedPoint CLDeviceCamera::projectPointWithMargin(float m, float dm, float x, float y, float z) const {
    return project(x, y, z, float(_vp[0] - kMargin) - m, float(_vp[1] - kMargin) - m, float(_vp[2] + kMargin) + m,
                   float(_vp[3] + kMargin) + m, _near - dm, _far + dm, true);
}

ProjectedPoint CLDeviceCamera::projectSphere(float r, float x, float y, float z) const {
    const float w = float(_vp[2] - _vp[0]);
    // The screen margin is based on the near distance rather than the point's own depth, so it is
    // the same for near and far spheres. The depth range also widens by r: with _near 4 and r 10,
    // a centre up to 6 units behind the eye passes the depth test.
    const float k = w * r / (2.0f * _f * _near);
    return project(x, y, z, float(_vp[0] - kMargin) - k, float(_vp[1] - kMargin) - k, float(_vp[2] + kMargin) + k,
                   float(_vp[3] + kMargin) + k, _near - r, _far + r, false);
}

ProjectedPoint CLDeviceCamera::projectPointStrict(float x, float y, float z) const {
    return project(x, y, z, float(_vp[0]), float(_vp[1]), float(_vp[2]), float(_vp[3]), _near, _far, true);
}

// The return value is the strict visibility found before clamping, so clamped coordinates can come
// back together with false.
bool CLDeviceCamera::projectPointClamped(float x, float y, float z, int& sx, int& sy, float& depth) const {
    const ProjectedPoint p = projectPointStrict(x, y, z);
    // Far off-screen values saturate rather than overflow the integer.
    auto trunc = [](float v) { return int(std::clamp(v, -2.0e9f, 2.0e9f)); };
    sx = trunc(p.x);
    sy = trunc(p.y);
    depth = p.depth;
    if (p.depth >= 0.0f) {
        sx = std::clamp(sx, _vp[0], _vp[2]);
        sy = std::clamp(sy, _vp[1], _vp[3]);
        depth = std::clamp(depth, _near, _far);
    } else {
        // Behind the eye the projected position is mirrored and of no use, so an edge is chosen
        // instead: the bottom when the camera is higher than the point, otherwise the top. depth
        // stays negative here.
        sy = _pos[2] > z ? _vp[3] : _vp[1];
        const float a = std::atan2(x - _pos[0], y - _pos[1]) / kDegrees + 180.0f - _heading;
        sx = a >= 0.0f ? _vp[0] : _vp[2];
    }
    return p.visible;
}

// Inverts project: b is left / depth and a is up / depth for the screen point, and the plane
// height fixes the third coordinate. With the eye 100 above the plane, pitched down 45 degrees,
// the screen centre gives a point 100 units ahead.
bool CLDeviceCamera::screenToPlane(double h, double sx, double sy, double& x, double& y, bool& inFront) const {
    const double b = (sx - _cx) / -double(_F);
    const double a = (sy - _cy) / -double(_F);
    // Camera-space components of a world point (X, Y, h): rows of M for (y, z, -x).
    const double fx = -_m[8], fy = _m[0], fz = _m[4], f0 = _m[12];
    const double ux = -_m[9], uy = _m[1], uz = _m[5], u0 = _m[13];
    const double lx = -_m[10], ly = _m[2], lz = _m[6], l0 = _m[14];
    // l - b d = 0 and u - a d = 0, linear in X and Y.
    const double a11 = lx - b * fx, a12 = ly - b * fy, c1 = -((lz - b * fz) * h + (l0 - b * f0));
    const double a21 = ux - a * fx, a22 = uy - a * fy, c2 = -((uz - a * fz) * h + (u0 - a * f0));
    const double det = a11 * a22 - a12 * a21;
    // det vanishes when the ray through the screen point runs parallel to the plane; x, y and
    // inFront are then left untouched.
    if (std::fabs(det) < 1e-12) return false;
    x = (c1 * a22 - a12 * c2) / det;
    y = (a11 * c2 - c1 * a21) / det;
    // A ray above the horizon meets the plane behind the eye, which the equations alone do not
    // tell apart.
    inFront = fx * x + fy * y + fz * h + f0 > 0.0;
    return true;
}

bool CLDeviceCamera::screenToGround(float height, float sx, float sy, float& x, float& y, float& z) const {
    double px, py;
    bool front = false;
    if (!screenToPlane(height, sx, sy, px, py, front)) return false;
    x = float(px), y = float(py), z = height;
    // A hit behind the eye returns false although x, y and z have been written.
    return front;
}

// Halving search along a ground direction for the last point whose view depth is below 0.72 *
// _far, assuming depth grows that way. With _far 30000 the span is 24000 and the limit 21600; if
// depth equals distance, t settles at 460/512, or 21562.5 units.
void CLDeviceCamera::limitFootprintPoint(double sxw, double syw, double dx, double dy, double h, double& ox,
                                         double& oy) const {
    double len = std::sqrt(dx * dx + dy * dy);
    // Without a usable direction a diagonal is taken, which avoids dividing by zero.
    if (len < 0.0001) dx = dy = 1.0, len = std::sqrt(2.0);
    const double step = 0.8 * double(_far);
    dx = dx / len * step, dy = dy / len * step;
    const double limit = 0.72 * double(_far);
    double t = 1.0;
    bool deep = true;  // the first move goes down
    for (int n = 1; n <= 9; ++n) {
        const double move = std::ldexp(1.0, -n);
        t += deep ? -move : move;
        deep = getViewDepth(float(sxw + t * dx), float(syw + t * dy), float(h)) >= limit;
    }
    // A last probe that was too deep steps back to the nearest shallower one, or to the start
    // point when every probe was too deep.
    if (deep) t -= std::ldexp(1.0, -9);
    ox = sxw + t * dx, oy = syw + t * dy;
}

void CLDeviceCamera::computeGroundFootprint(double h) {
    _footprint = GroundFootprint{};
    // From within 0.01 of the plane the view has no useful ground area, so the footprint stays
    // invalid and getGroundFootprint returns null.
    if (std::fabs(double(_pos[2]) - h) <= 0.01) return;
    const double l = _vp[0], t = _vp[1], r = _vp[2], b = _vp[3];
    // The corners sit two pixels outside the viewport, so the footprint slightly overlaps the
    // screen edge.
    const double cs[4][2] = {{l - 2, t - 2}, {r + 2, t - 2}, {r + 2, b + 2}, {l - 2, b + 2}};
    for (int i = 0; i < 4; ++i) {
        GroundFootprint::Corner& c = _footprint.corners[i];
        bool front = false;
        c.planeHeight = h;
        c.groundValid = screenToPlane(h, cs[i][0], cs[i][1], c.groundX, c.groundY, front) && front ? 1 : 0;
    }
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        GroundFootprint::Corner& a = _footprint.corners[i];
        const GroundFootprint::Corner& bc = _footprint.corners[j];
        // An edge point is needed only where one end of a screen edge sees ground and the other
        // does not. With the horizon across the screen, the right and left edges qualify, filling
        // the edge points of corners 1 and 3.
        if (bool(a.groundValid) == bool(bc.groundValid)) continue;
        const int from = a.groundValid ? i : j, to = a.groundValid ? j : i;
        const GroundFootprint::Corner& hit = _footprint.corners[from];
        double ex = cs[to][0] - cs[from][0], ey = cs[to][1] - cs[from][1];
        const double el = std::sqrt(ex * ex + ey * ey);
        // Five pixels from the corner that sees ground towards the other one; the ground point
        // found there gives the direction the screen edge takes on the plane.
        const double px = cs[from][0] + ex / el * 5.0, py = cs[from][1] + ey / el * 5.0;
        // Preset to the corner's own point, so a degenerate solve yields a zero direction and
        // limitFootprintPoint takes its diagonal.
        double gx = hit.groundX, gy = hit.groundY;
        bool front = false;
        screenToPlane(h, px, py, gx, gy, front);
        limitFootprintPoint(hit.groundX, hit.groundY, gx - hit.groundX, gy - hit.groundY, h, a.edgeX, a.edgeY);
        a.edgeValid = 1;
    }
    double sx = 0, sy = 0;
    int n = 0;
    for (const GroundFootprint::Corner& c : _footprint.corners) {
        if (c.groundValid) sx += c.groundX, sy += c.groundY, ++n;
        if (c.edgeValid) sx += c.edgeX, sy += c.edgeY, ++n;
    }
    // The mean of the valid corners and edge points. If there are none it stays at zero while
    // valid is still set, so check the corner flags too.
    if (n) _footprint.centroidX = sx / n, _footprint.centroidY = sy / n;
    _footprint.planeHeight = h;
    _footprint.valid = 1;
}

// Rows are the object's right, up and forward axes in device order, and the fourth row is its
// position. The offset shifts x and y, not height.
d3d::Matrix CLDeviceCamera::buildObjectMatrix(const DisplayObject& o, bool applyOffset, const float offset[2]) {
    d3d::Matrix m = d3d::identity();
    float x = o.x, y = o.y;
    if (applyOffset && offset) x += offset[0], y += offset[1];
    m[12] = x, m[13] = o.z, m[14] = y;
    // Three zero angle fields mean no rotation, even if an up vector is set.
    if (o.pitch == 0.0f && o.heading == 0.0f && o.roll == 0.0f) return m;
    // A non-zero up vector switches the angle fields to a forward vector: pitch is its east part,
    // heading north, roll height. Neither vector is normalised, so their lengths scale the object.
    if (std::fabs(o.upX) >= 0.005f || std::fabs(o.upY) >= 0.005f || std::fabs(o.upZ) >= 0.005f) {
        // Direction vectors: forward in the angle fields.
        const float up[3] = {o.upX, o.upZ, o.upY};
        const float fw[3] = {o.pitch, o.roll, o.heading};
        m[4] = up[0], m[5] = up[1], m[6] = up[2];
        m[8] = fw[0], m[9] = fw[1], m[10] = fw[2];
        m[0] = up[1] * fw[2] - up[2] * fw[1];
        m[1] = up[2] * fw[0] - up[0] * fw[2];
        m[2] = up[0] * fw[1] - up[1] * fw[0];
        return m;
    }
    // These angles are in radians, unlike the camera's degrees. Forward is (cos p sin h, sin p,
    // cos p cos h), so a positive pitch raises the nose, opposite to setCameraPose.
    const float cp = std::cos(o.pitch), sp = std::sin(o.pitch);
    const float ch = std::cos(o.heading), sh = std::sin(o.heading);
    const float cr = std::cos(o.roll), sr = std::sin(o.roll);
    const M3 rr = {{cr, sr, 0}, {-sr, cr, 0}, {0, 0, 1}};
    const M3 rp = {{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
    const M3 rh = {{ch, 0, -sh}, {0, 1, 0}, {sh, 0, ch}};
    M3 a, w;
    // Vertices are row vectors, so roll applies first, then pitch, then heading; another order
    // would turn the object about the wrong axes.
    multiply3(rr, rp, a);
    multiply3(a, rh, w);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 4 + j] = w[i][j];
    return m;
}

bool CLDeviceCamera::setObjectWorldTransform(const DisplayObject& object, bool applyOffset,
                                             const float worldOffset[2]) {
    d3d::Device* d = device();
    if (!d) return false;
    const int32_t r = d->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, buildObjectMatrix(object, applyOffset, worldOffset));
    if (r == plat::surf::D3D_OK) return true;
    logDirect3DError(r, kSource, __LINE__);
    return false;
}

// Child times parent places the child in its parent's frame. The parent must have been set by
// setObjectWorldTransform beforehand, and the product replaces it, so a sibling needs the parent
// set again.
bool CLDeviceCamera::multiplyObjectTransform(const DisplayObject& child) {
    d3d::Device* d = device();
    if (!d) return false;
    d3d::Matrix parent;
    int32_t r = d->getTransform(d3d::D3DTRANSFORMSTATE_WORLD, parent);
    if (r == plat::surf::D3D_OK)
        r = d->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, multiply4(buildObjectMatrix(child, false, nullptr), parent));
    if (r == plat::surf::D3D_OK) return true;
    logDirect3DError(r, kSource, __LINE__);
    return false;
}

// The world transform stays on the device until replaced; this clears the last object's placement
// before drawing vertices that need none.
bool CLDeviceCamera::setIdentityWorld() {
    d3d::Device* d = device();
    if (!d) return false;
    const int32_t r = d->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, d3d::identity());
    if (r == plat::surf::D3D_OK) return true;
    logDirect3DError(r, kSource, __LINE__);
    return false;
}
