#pragma once
// The moving parts of an entity's model: the current value of each part and the lights that
// turn. The display asks it for the values each frame.
#include <map>

class CEntity;

class EntityArticulation {
public:
    explicit EntityArticulation(CEntity* owner) : _owner(owner) {}
    virtual ~EntityArticulation();
    EntityArticulation(const EntityArticulation&) = delete;
    EntityArticulation& operator=(const EntityArticulation&) = delete;

    // Back to the rest position: every part still, no light turning.
    virtual void reset();
    // Turns the rotating part of a light at a rate in degrees per tick.
    void startLightRotation(int light, float rate);
    void stopLightRotation(int light);
    // The rate of a turning light, 0 when it does not turn.
    float lightRotationRate(int light) const;

    CEntity* owner() const { return _owner; }

private:
    CEntity* _owner;
    std::map<int, float> _rotatingLights;
};
