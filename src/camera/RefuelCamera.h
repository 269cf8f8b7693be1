#pragma once
// The refuelling tour (camera type 7): four viewpoints around the aircraft, each held deltaT1
// seconds, with an eased move of deltaT2 seconds to the next; the first one sits behind and
// below the tanker while there is one.
#include "camera/ViewController.h"

class RefuelCamera : public ViewController {
public:
    struct Viewpoint {
        float radius = 0, elevation = 0, azimuth = 0;
    };
    RefuelCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    int viewpointIndex() const { return _index; }
    double holdTime() const { return _deltaT1; }
    double moveTime() const { return _deltaT2; }

private:
    Viewpoint _points[5];
    int _index = 0;
    double _phaseStart = 0.0;
    double _deltaT1 = 2.0, _deltaT2 = 2.0;
    Viewpoint _current;
};
