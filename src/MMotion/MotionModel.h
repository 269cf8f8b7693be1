#pragma once
// The root of every way an entity can move. The motion component forwards every question
// about the entity's movement to its current model; each operation has a neutral default so
// that a model overrides only what it supports. The declaration order is the slot order the
// callers rely on.
#include <cstdint>

#include "MMotion/MotionInput.h"
#include "MMotion/MotionParams.h"
#include "kernel/EulerAngles.h"
#include "kernel/Pose.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

class AircraftControls;
class AircraftFlightModel;
class CEntity;
class MMotion;

// The three values of a launch envelope: maximum range, a second range, minimum range.
struct MotionLimits {
    float maximum = 2000.0f;
    float second = 500.0f;
    float minimum = 50.0f;
};

// The motion trace: the defaults pass their own name with a level. Nothing is written unless
// a sink is installed.
using MotionTraceSink = void (*)(int level, const char* text);
void setMotionTraceSink(MotionTraceSink sink);
void motionTrace(int level, const char* text);

class MotionModel {
public:
    MotionModel(int type, int category, MMotion* owner) : _type(type), _category(category), _owner(owner) {}
    virtual ~MotionModel();
    MotionModel(const MotionModel&) = delete;
    MotionModel& operator=(const MotionModel&) = delete;

    virtual void startModelMotion(const SimTime& time);
    virtual void startModelMotion(const SimTime& time, const Pose& start, const Vec3& velocity);
    virtual void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                                  const Vec3& velocity);
    virtual void startClonerModelMotion();
    virtual void initNonStateMemebers();
    virtual void freezeMotion(const SimTime& time);
    virtual void resumeMotion(const SimTime& time);
    virtual void stopModelMotion(const SimTime& time);
    // Interface queries: null unless the class has that interface.
    virtual AircraftControls* aircraftInterface();
    // The flight model itself, which the motion component integrates every frame: the cross
    // cast this answer replaces was some 4 % of a flown frame.
    virtual AircraftFlightModel* flightModelInterface() { return nullptr; }
    virtual MotionParams* paramsInterface();
    virtual MotionParams* auxParamsInterface();
    virtual void handleInput(const MotionInput& input);
    virtual void hookA(int a);
    virtual void hookB(int a, int b, int c);
    virtual void hookC(int a, int b, int c, int d, int e, int f);

    virtual Pose location(const SimTime& time);
    virtual Vec3 linVelocity(const SimTime& time);
    virtual float absVelocity(const SimTime& time);
    virtual EulerAngles angVelocity(const SimTime& time);
    virtual Vec3 linAcceleration(const SimTime& time);
    virtual EulerAngles angAcceleration(const SimTime& time);
    virtual bool inMotion(const SimTime& time);
    virtual Vec3 position(const SimTime& time) { return location(time).position; }
    virtual EulerAngles attitude(const SimTime& time) { return location(time).angles; }
    virtual bool isInHover(const SimTime& time);
    virtual int calcAircraftMotionMode(const SimTime& time);
    // Writes 0 to both and answers the first.
    virtual int getIntPair(int& first, int& second);
    // The answer is left as the caller set it unless the class answers the request.
    virtual void motionRequest(const SimTime& time, int requestId, int* answer, void* argA, void* argB);
    // Numbered flight parameters; 27 is the on-ground flag (non-zero on the ground).
    virtual float getParameter(int id, const SimTime& time);
    virtual int motionType() const { return _type; }
    virtual int category() const { return _category; }
    virtual MotionLimits launchEnvelope(const Pose& location, const Vec3& velocity, CEntity* target);
    virtual bool goodFireConditions(const SimTime& time);
    // Times of use; 1e8 s means never (unlimited).
    virtual SimTime lastTimeToUse();
    virtual SimTime timeLeftToUse(const SimTime& time);
    virtual SimTime timeToPass(const SimTime& time, float distance);
    // Called by the class's own parameter setters after they store new parameters.
    virtual void paramsChanged();

    // The parameter interface of the class, or null when it has no interface of that type.
    template <class P>
    P* params() {
        return dynamic_cast<P*>(paramsInterface());
    }
    template <class P>
    P* auxParams() {
        return dynamic_cast<P*>(auxParamsInterface());
    }

    // The slope attitude under the position for a forward direction; the zero attitude
    // (heading included) when the terrain cannot be asked. height receives the terrain height.
    EulerAngles slopeAttitude(const Vec3& position, Angle heading, const Vec3& forward, float& height) const;
    // The pose of a body of this motion's category placed on the terrain at a height offset.
    Pose placeOnTerrain(const Vec3& position, const EulerAngles& attitude, const Vec3& forward, float offset) const;
    void fitPoseToTerrain(Pose& pose, float offset) const;

    MMotion* owner() const { return _owner; }

protected:
    int _type;
    int _category;
    MMotion* _owner;
};
