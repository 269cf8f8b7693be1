#pragma once
// Camera type 8, the formation view: the eye beyond the leader, looking back at the group
// along the line from the group's weighted centre to the leader.
#include "camera/ViewController.h"

class GroupCamera : public ViewController {
public:
    GroupCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;

private:
    float _xx, _yy, _yx, _zz, _zy;
    int _leaderWeight;
};
