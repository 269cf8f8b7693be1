#pragma once
// Where a camera's eye is and where it looks: turns the record of its camera mode into the eye
// placement of a view slot, once per frame.
#include "camera/Placement.h"

struct CameraTargetState;
class Pose;

class ViewController {
public:
    virtual ~ViewController() = default;
    // look: the manager's look-direction code (0 for the TV camera); state: the record that the
    // mode of the same type reported this frame; placement: the slot's eye, read and written.
    virtual void update(int look, const CameraTargetState* state, Placement& placement, double time) = 0;
    // Re-initialise at the next update.
    void restart() { _restart = 1; }
    bool restartPending() const { return _restart != 0; }

protected:
    float _eye[3] = {0, 0, 0};
    unsigned char _restart = 0;
};

// Degrees from radians, reduced by fmod 360 and less 360 above 180.
float cameraDegrees(float radians);
// The placement at a pose: position and the attitude in degrees.
void placeAt(Placement& p, const Pose& pose);
