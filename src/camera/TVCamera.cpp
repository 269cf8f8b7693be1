#include "camera/TVCamera.h"

#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "kernel/Pose.h"

TVCamera::TVCamera() {
    static const char* const kZoomKeys[] = {"ZoomAngleOne", "ZoomAngleTwo", "ZoomAngleThree", "ZoomAngleFour"};
    static const int kZoomDefaults[] = {40, 20, 10, 5};
    for (int i = 0; i < 4; ++i) _zoomAngles[i] = float(CameraSettings::readInt("TVCamera", kZoomKeys[i], kZoomDefaults[i], 1, 179));
    _upperGimbal = CameraSettings::readAngle("TVCamera", "upperGimbal", 15);
    _lowerGimbal = -CameraSettings::readAngle("TVCamera", "lowerGimbal", 45);
    _yawGimbal = CameraSettings::readAngle("TVCamera", "yawGimbal", 30);
    _restart = 1;
}

float TVCamera::getZoomAngle() const { return _zoom >= 2 && _zoom <= 4 ? _zoomAngles[_zoom - 1] : _zoomAngles[0]; }

void TVCamera::update(int, const CameraTargetState* s, Placement& p, double) {
    if (_restart) {
        _zoom = 1;
        _verticalSlew = _horizontalSlew = 0;
        _restart = 0;
    }
    if (s) placeAt(p, static_cast<const TVState*>(s)->carrierLocation);
}
