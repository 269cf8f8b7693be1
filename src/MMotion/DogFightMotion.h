#pragma once
// Kinds 18 and 19 (type 18): the combat manoeuvring of aircraft and helicopters against one
// target. At the end of every manoeuvre the geometry decides attack (1) or evade (2); each
// state plays scripts of its own table, chasing the target or running from it between
// manoeuvres.
#include "MMotion/ChaseBehaviourMotion.h"

class DogFightMotionParams : public MotionParams {
public:
    virtual void setMotionParams(CEntity* target) = 0;
};

class DogFightMotion : public ChaseBehaviourMotion, public DogFightMotionParams {
public:
    static constexpr int kAttack = 1, kEvade = 2;

    DogFightMotion(int category, MMotion* owner);
    MotionParams* paramsInterface() override { return static_cast<DogFightMotionParams*>(this); }
    // A new target cancels the pending chase or run-away step.
    void setMotionParams(CEntity* target) override;
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override;
    using ChaseBehaviourMotion::startModelMotion;
    // The target lies within 45 degrees of the nose, at any height.
    bool goodFireConditions(const SimTime& time) override;

    int decideDogfightState(const SimTime& time);
    void selectScriptAndEntry(const SimTime& time) override;
    void runAwayMotion(const SimTime& time);

protected:
    DogfightScriptEntry& currentEntry() override;
    float pitchFor(float speed) const override { return _category == 2 ? 0.0f : speed * kPitchPerSpeed; }
    bool steerOwnMode(const SimTime& time, int mode) override;
};

DogfightScriptTable& dogfightScripts(int dgftState);
