#pragma once
// Motion type 1: the entity stays at one fixed pose. Every motion component embeds one as
// its default, so a component always has a current motion; the factory also builds it for the
// kinds without a class of their own.
#include "MMotion/MotionModel.h"

class StaticMotionParams : public MotionParams {
public:
    // The fixed position (the attitude is kept).
    virtual void setMotionParams(const SimTime& time, const Vec3& position) = 0;
    virtual void unusedParam() {}
};

class StaticMotion : public MotionModel, public StaticMotionParams {
public:
    static constexpr int kType = 1;

    StaticMotion(int category, MMotion* owner, int type = kType) : MotionModel(type, category, owner) {}

    void startModelMotion(const SimTime& time) override { _time = time; }
    void startModelMotion(const SimTime& time, const Pose& start, const Vec3&) override {
        _position = start.position;
        _attitude = start.angles;
        _time = time;
    }
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3&) override {
        _position = position;
        _attitude = attitude;
        _time = time;
    }
    void freezeMotion(const SimTime& time) override { stopModelMotion(time); }
    void resumeMotion(const SimTime& time) override { startModelMotion(time); }
    void stopModelMotion(const SimTime& time) override { _time = time; }
    MotionParams* paramsInterface() override { return static_cast<StaticMotionParams*>(this); }
    Pose location(const SimTime&) override { return Pose(_position, _attitude); }
    Vec3 linVelocity(const SimTime&) override { return Vec3(); }
    float absVelocity(const SimTime&) override { return 0.0f; }
    EulerAngles angVelocity(const SimTime&) override { return EulerAngles(); }
    Vec3 linAcceleration(const SimTime&) override { return Vec3(); }
    EulerAngles angAcceleration(const SimTime&) override { return EulerAngles(); }
    bool inMotion(const SimTime&) override { return false; }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
    SimTime timeToPass(const SimTime&, float) override { return SimTime(kSimTimeNever); }

    void setMotionParams(const SimTime& time, const Vec3& position) override {
        _position = position;
        _time = time;
        paramsChanged();
    }
    // The fixed attitude (the position is kept).
    virtual void setAttitude(const SimTime& time, const EulerAngles& attitude) {
        _attitude = attitude;
        _time = time;
        paramsChanged();
    }
    virtual void setValue(const SimTime&, float) {}
    // Height of the fixed position above the terrain (the ground at 0 without a renderer).
    virtual float heightAboveTerrain(const SimTime& time);

    SimTime time() const { return _time; }

private:
    SimTime _time = 0.0;
    Vec3 _position;
    EulerAngles _attitude;
};
