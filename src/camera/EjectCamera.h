#pragma once
// Camera type 18: films an ejection from outside: a fixed eye ahead of the player's own
// aircraft, or a sight line past the seat toward the aircraft that hands over to the
// turn-around view near the ground. A seat handed in later is followed by its identity.
#include "CEntity/EntityId.h"
#include "camera/CameraSteering.h"
#include "camera/ViewController.h"

class CEntity;

class EjectCamera : public ViewController {
public:
    EjectCamera();
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    // The eye follows this entity's motion instead of the first target's.
    void handEntity(CEntity* entity);
    bool hasHandedEntity() const { return _hasHandedEntity != 0; }
    const SteeringState& steering() const { return _s; }
    bool userControl() const { return _userControl != 0; }

private:
    SteeringLaw _law;
    SteeringState _s;
    float _forward, _sideways, _sideRadius;
    double _zoomOutTime, _startTime = 0.0;
    float _stopSize = 0.0f;
    unsigned char _placedOnce = 0, _placed = 0, _userControl = 0, _hasHandedEntity = 0;
    EntityId _handed;
    Vec3 _fixedEye;
};
