#pragma once
// The engine the two chasing motions share (the smart chase of kind 11 and the dogfight of
// kinds 18 and 19, both motion type 18): a double-buffered segment state that every query
// evaluates in closed form, the start, the entry start of a script manoeuvre, the turns, the
// dog-chase step and the stop. The subclasses bring their script tables and choice and their
// policy values (height floor, bank fade, bank time factor, pitch target).
//
// The target is held by its identity and looked up at every step and query; a target gone
// reads as the zero pose and speed 0.
#include <cstdint>

#include "MMotion/DogfightScript.h"
#include "MMotion/DogfightState.h"
#include "MMotion/MotionModel.h"

class CEntity;
class DataStream;
class MMotion;

class ChaseBehaviourMotion : public MotionModel {
public:
    static constexpr int kType = 18;

    struct Policy {
        float heightFloor;     // above the terrain, when holding height above sea level
        float rollFade;        // seconds over which the bank fades after a turn
        float rollTimeFactor;  // of the bank control
        const char* source;    // the events' source path
        const char* updateName;
        const char* entryName;
    };

    ChaseBehaviourMotion(int category, MMotion* owner, const Policy& policy);
    ~ChaseBehaviourMotion() override;

    void startModelMotion(const SimTime& time) override;
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override {
        startModelMotion(time, Pose(position, attitude), velocity);
    }
    void initNonStateMemebers() override;
    void freezeMotion(const SimTime&) override {}
    void resumeMotion(const SimTime&) override {}
    void stopModelMotion(const SimTime& time) override;

    Pose location(const SimTime& time) override;
    Vec3 linVelocity(const SimTime& time) override;
    float absVelocity(const SimTime& time) override { return speedAt(read(), elapsed(time)); }
    EulerAngles angVelocity(const SimTime& time) override;
    Vec3 linAcceleration(const SimTime& time) override;
    EulerAngles angAcceleration(const SimTime&) override { return EulerAngles(); }
    bool inMotion(const SimTime& time) override;
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
    SimTime timeToPass(const SimTime& time, float distance) override;
    virtual void unusedA() {}
    virtual void unusedB() {}

    // --- The engine ------------------------------------------------------------------------
    void startScriptEntry(const SimTime& time, const DogfightScriptEntry& entry);
    virtual void handleScriptEntryEnd(const SimTime& time);
    virtual void selectScriptAndEntry(const SimTime& time) = 0;
    void chaseMotion(const SimTime& time);
    void constantTurn(float radius);
    void turnToPoint(const Vec3& point);
    float setNewRadiusMotionTowardPoint(const Vec3& point);
    float getTargateAngleFromYaw(const Vec3& point);
    void turnToAzimuth(float azimuth, float speed);
    void setSpeedChange(float duration, float speed);
    void refreshWorkingState(const SimTime& time);
    void commitState();
    float distanceToTarget(const SimTime& time);
    float enemyAbsVelocity(const SimTime& time);
    Pose targetLocation(const SimTime& time);
    // The target entity now, or null when it has gone (or there is none).
    CEntity* target() const;

    const DogfightState& read() const { return _records[_readIndex]; }
    DogfightState& write() { return _records[1 - _readIndex]; }
    void writeState(DataStream& stream) const { read().write(stream); }
    // Into both records; a refused read keeps the state.
    bool readState(DataStream& stream);
    bool targetIsPlayer() const { return _targetIsPlayer; }

    uint32_t updateEventId = 0;
    uint32_t entryEventId = 0;

protected:
    // The current table's entry of the write state's script position.
    virtual DogfightScriptEntry& currentEntry() = 0;
    // The pitch target for a speed, at the start and at each entry start.
    virtual float pitchFor(float speed) const { return speed * kPitchPerSpeed; }
    // Steer modes beyond the shared five; false when unknown.
    virtual bool steerOwnMode(const SimTime&, int) { return false; }
    // The start's steps up to the commit, with the script position the subclass gives.
    void prepareStart(const SimTime& time, const Pose& pose, const Vec3& velocity, int dgftState);
    void setTarget(CEntity* target);
    void writePerformance();
    void scheduleUpdate(const SimTime& time, void (*step)(MotionModel&, const SimTime&), const char* name);
    // Commit, the state-changed notice and the shape's update.
    void publish(const SimTime& time);
    void cancelEvents();

    static constexpr float kPitchPerSpeed = -0.0043f;
    Policy _policy;

private:
    float elapsed(const SimTime& time) const { return float(time.seconds() - read()._startTime.seconds()); }
    static float speedAt(const DogfightState& s, float dt);
    static float distanceAt(const DogfightState& s, float dt);
    static Vec3 turnPosition(const DogfightState& s, float theta);
    // The track heading at dt (yaw rate 0 after a turn-then-straight turn).
    static float trackHeading(const DogfightState& s, float dt);
    Vec3 turnCentreFor(const DogfightState& s) const;

    DogfightState _records[2];
    int _readIndex = 0;
    bool _targetIsPlayer = false;
};

// The bank for a signed turn radius: 200 / R radians, 0 for straight flight.
float bankForRadius(float radius);
