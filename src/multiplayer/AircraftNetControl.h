#pragma once
// The network control of a controlled aircraft, which also understands the aircraft's
// direct messages.
#include "MBrain/EntityNetControl.h"

class AircraftNetControl : public EntityNetControl {
public:
    explicit AircraftNetControl(CEntity* owner) : EntityNetControl(owner) {}
    ~AircraftNetControl() override;
};
