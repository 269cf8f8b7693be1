#pragma once
// The articulation of entities other than controlled aircraft: turrets, radars, launchers,
// rotors, wheels and parachutes.
#include "visuals/Articulation.h"

class EntityArticulation : public Articulation {
public:
    explicit EntityArticulation(CEntity* owner) : Articulation(owner) {}
    ~EntityArticulation() override;

    void channelValues(double time, int code, int& visible, Vec3& position, ChannelValues& values, int& extra) override;

    int missilePresent = 1;
    // Degrees, set by the entity's owner code.
    float turretAngle = 0.0f, carrierAngle = 0.0f, launcherAngle = 0.0f;
    float radarAngle = 0.0f, radarLastStep = 0.0f;
    float rotorAngle = 0.0f;
    // 1 to 4 while the parachute opens.
    int parachuteStage = 0;
};
