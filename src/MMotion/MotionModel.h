#pragma once
// The root of every way an entity can move. The motion component forwards every question
// about the entity's movement to its current model; each query has a neutral default so
// that a model overrides only what it supports.
#include "MMotion/MotionInput.h"
#include "kernel/EulerAngles.h"
#include "kernel/Pose.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

class CEntity;
class MMotion;

// The three values of a launch envelope: maximum range, a second range, minimum range.
struct MotionLimits {
    float maximum = 2000.0f;
    float second = 500.0f;
    float minimum = 50.0f;
};

class MotionModel {
public:
    MotionModel(int type, int category, MMotion* owner) : _type(type), _category(category), _owner(owner) {}
    virtual ~MotionModel();
    MotionModel(const MotionModel&) = delete;
    MotionModel& operator=(const MotionModel&) = delete;

    virtual void startModelMotion(const SimTime& time);
    virtual void startModelMotion(const SimTime& time, const Pose& start, const Vec3& velocity);
    virtual void freezeMotion(const SimTime& time);
    virtual void resumeMotion(const SimTime& time);
    virtual void stopModelMotion(const SimTime& time);
    virtual void handleInput(const MotionInput& input);

    virtual Pose location(const SimTime& time);
    virtual Vec3 linVelocity(const SimTime& time);
    virtual float absVelocity(const SimTime& time);
    virtual bool inMotion(const SimTime& time);
    virtual Vec3 position(const SimTime& time) { return location(time).position; }
    virtual EulerAngles attitude(const SimTime& time) { return location(time).angles; }
    virtual float getParameter(int id, const SimTime& time);
    virtual int motionType() const { return _type; }
    virtual int category() const { return _category; }
    virtual MotionLimits launchEnvelope(const Pose& location, const Vec3& velocity, CEntity* target);
    // How long the motion needs to cover the distance from the time; 1e8 s means never.
    virtual SimTime timeToPass(const SimTime& time, float distance);
    virtual void paramsChanged();

    MMotion* owner() const { return _owner; }

protected:
    int _type;
    int _category;
    MMotion* _owner;
};
