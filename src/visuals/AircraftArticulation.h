#pragma once
// The articulation of a controlled aircraft (its canopy, gear and control surfaces).
#include "visuals/EntityArticulation.h"

class AircraftArticulation : public EntityArticulation {
public:
    explicit AircraftArticulation(CEntity* owner) : EntityArticulation(owner) {}
    ~AircraftArticulation() override;
};
