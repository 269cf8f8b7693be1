#pragma once
// Motion type 1: the entity stays at one fixed pose. Every motion component embeds one as
// its default, so a component always has a current motion.
#include "MMotion/MotionModel.h"

class StaticMotion : public MotionModel {
public:
    static constexpr int kType = 1;

    StaticMotion(int category, MMotion* owner, int type = kType) : MotionModel(type, category, owner) {}

    void startModelMotion(const SimTime& time) override { _time = time; }
    void startModelMotion(const SimTime& time, const Pose& start, const Vec3&) override {
        _position = start.position;
        _attitude = start.angles;
        _time = time;
    }
    void freezeMotion(const SimTime& time) override { stopModelMotion(time); }
    void resumeMotion(const SimTime& time) override { startModelMotion(time); }
    void stopModelMotion(const SimTime& time) override { _time = time; }
    Pose location(const SimTime&) override { return Pose(_position, _attitude); }
    Vec3 linVelocity(const SimTime&) override { return Vec3(); }
    float absVelocity(const SimTime&) override { return 0.0f; }
    bool inMotion(const SimTime&) override { return false; }
    SimTime timeToPass(const SimTime&, float) override { return SimTime(kSimTimeNever); }

    // The fixed position (the attitude is kept).
    void setMotionParams(const SimTime& time, const Vec3& position) {
        _position = position;
        _time = time;
        paramsChanged();
    }
    // The fixed attitude (the position is kept).
    void setAttitude(const SimTime& time, const EulerAngles& attitude) {
        _attitude = attitude;
        _time = time;
        paramsChanged();
    }

    SimTime time() const { return _time; }

private:
    SimTime _time = 0.0;
    Vec3 _position;
    EulerAngles _attitude;
};
