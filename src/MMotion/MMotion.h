#pragma once
// The motion component of an entity: its current motion model, the queries of location and
// velocity at a time, and the inputs that drive it.
#include "MMotion/MotionInput.h"
#include "kernel/Pose.h"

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

    // Position and attitude of the owner at a time; the position alone.
    virtual Pose getLocation(double time);
    virtual Vec3 getPosition(double time);
    // The current motion model's type (20 destruction motion, 30 table-driven flight model);
    // 0 without a model.
    virtual int currentMotionType() const { return _motionType; }
    // Switches to the falling motion (kind 20) at the time.
    virtual void startDestructionMotion(double time);
    // Ends the motion at the time: the owner stays where it is.
    virtual void freezeInPlace(double time);
    // Places the owner at a pose (the current model's state).
    void setPose(const Pose& pose) { _pose = pose; }

    CEntity* owner() const { return _owner; }
    int kind() const { return _kind; }

private:
    CEntity* _owner;
    int _kind;
    int _motionType = 0;
    Pose _pose;
};
