#pragma once
// The motion component of an entity: its current motion model, the queries of location and
// velocity at a time, and the inputs that drive it.
#include "MMotion/MotionInput.h"

class CEntity;

class MMotion {
public:
    MMotion(CEntity* owner, int kind);
    virtual ~MMotion();
    MMotion(const MMotion&) = delete;
    MMotion& operator=(const MMotion&) = delete;

    // Stamps the input with the current simulation time and hands it to the current motion.
    virtual void handleMotionInput(MotionInput& input);
    // Speed at a time; 0 without a motion model.
    float speed(double time) const;

    CEntity* owner() const { return _owner; }
    int kind() const { return _kind; }

private:
    CEntity* _owner;
    int _kind;
};
