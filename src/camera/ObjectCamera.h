#pragma once
// Camera type 3: flies in toward an object from far above and to the side, closing mostly at
// the end, then hands the slot to the cockpit view (type 6) of that object.
#include "camera/ViewController.h"

class ObjectCamera : public ViewController {
public:
    ObjectCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;

private:
    float _elevation = 0.0f, _azimuth = 0.0f, _radius = 0.0f, _finalRadius = 0.0f;
    float _initialRadius, _initialAzimuth, _initialElevation, _finalAzimuth, _finalElevation;
    double _firstMovementTime, _startTime = 0.0;
};
