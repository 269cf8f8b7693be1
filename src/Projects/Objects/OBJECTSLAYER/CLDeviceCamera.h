#pragma once
// The one camera of the objects layer. From its pose, field of view, depth range and viewport
// it builds the device's view and projection and its own world-to-camera matrix, with which
// the renderer projects, measures depth, culls, maps screen points onto the ground, and places
// each drawn object. World axes: x east, y north, z up; device axes: (x, z, y).
#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "platform/video/d3d.h"

// The ground seen by the view: four corners (screen order top-left, top-right, bottom-right,
// bottom-left) with the edge points where a screen edge leaves the ground.
struct GroundFootprint {
    struct Corner {
        double groundX = 0, groundY = 0, planeHeight = 0;
        uint8_t groundValid = 0;
        double edgeX = 0, edgeY = 0;
        uint8_t edgeValid = 0;
    };
    Corner corners[4];
    double centroidX = 0, centroidY = 0, planeHeight = 0;
    uint8_t valid = 0;
};

struct ProjectedPoint {
    float x = 0, y = 0, depth = 0;
    bool visible = false;
};

class CLDeviceCamera : public CLDevice {
public:
    CLDeviceCamera();

    void setCameraPose(float x, float y, float z, float pitch, float heading, float roll);
    // tan(fov / 2).
    void setFieldOfView(float tanHalfFov);
    void setFarDistance(float far);
    void setNearDistance(float near) { _near = near; }
    void updateViewportValues();
    // For callers without a device: the viewport the values are taken from.
    void setViewportRect(int left, int top, int right, int bottom);

    void getPosition(float& x, float& y, float& z) const { x = _pos[0], y = _pos[1], z = _pos[2]; }
    void getAngles(float& heading, float& pitch, float& roll) const { heading = _heading, pitch = _pitch, roll = _roll; }
    float getHeading() const { return _heading; }
    float nearDistance() const { return _near; }
    float farDistance() const { return _far; }
    bool isCameraAboveLimit() const;

    ProjectedPoint projectPoint(float x, float y, float z) const;
    ProjectedPoint projectPointWithMargin(float margin, float depthMargin, float x, float y, float z) const;
    ProjectedPoint projectSphere(float radius, float x, float y, float z) const;
    ProjectedPoint projectPointStrict(float x, float y, float z) const;
    // Integer screen coordinates held within the viewport.
    bool projectPointClamped(float x, float y, float z, int& sx, int& sy, float& depth) const;
    float getViewDepth(float x, float y, float z) const;
    // The world point at height h under a screen point; false when the system is degenerate.
    bool screenToPlane(double h, double sx, double sy, double& x, double& y, bool& inFront) const;
    bool screenToGround(float height, float sx, float sy, float& x, float& y, float& z) const;
    const GroundFootprint* getGroundFootprint() const { return _footprint.valid ? &_footprint : nullptr; }
    const float* lookAheadPoint() const { return _lookAhead; }

    // The device world matrix of a display-list object; the child form multiplies it in.
    bool setObjectWorldTransform(const DisplayObject& object, bool applyOffset, const float worldOffset[2]);
    bool multiplyObjectTransform(const DisplayObject& child);
    bool setIdentityWorld();
    static plat::d3d::Matrix buildObjectMatrix(const DisplayObject& object, bool applyOffset, const float offset[2]);

    // Read by the terrains and the display list.
    int screenSizeClass() const { return _sizeClass; }
    float widthScale() const { return _widthScale; }
    float projectedSizeFactor() const { return _projectedSize; }
    float focalFactor() const { return _f; }
    float focalLength() const { return _F; }
    const float* forward() const { return _forward; }
    const float* up() const { return _up; }
    const plat::d3d::Matrix& viewMatrix() const { return _view; }
    const plat::d3d::Matrix& projectionMatrix() const { return _projection; }
    const float* worldToCamera() const { return _m; }

private:
    void buildProjection();
    void computeGroundFootprint(double h);
    void limitFootprintPoint(double startX, double startY, double dirX, double dirY, double h, double& outX,
                             double& outY) const;
    ProjectedPoint project(float x, float y, float z, float left, float top, float right, float bottom, float near,
                           float far, bool guardZero) const;

    float _pos[3] = {0, 0, 0};
    float _pitch = 0, _heading = 0, _roll = 0;
    float _near = 4.0f, _far = 30000.0f;
    float _f = 0.5f / 0.36397f;
    // (y, z, -x, 1) times M gives depth, up and left; stored row-major.
    float _m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float _forward[3] = {0, 1, 0}, _up[3] = {0, 0, 1};
    plat::d3d::Matrix _view = plat::d3d::identity(), _projection = plat::d3d::identity();
    int _vp[4] = {0, 0, 640, 480};
    float _cx = 320, _cy = 240, _F = 640;
    int _sizeClass = 0;
    float _widthScale = 1.0f, _projectedSize = 600.0f;
    GroundFootprint _footprint;
    float _lookAhead[3] = {0, 0, -800};
};
