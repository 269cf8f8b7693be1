#pragma once
// Motion type 14: the entity follows a path of the mission. Until the path following is built
// the entity holds its start pose; the speed and the end of the path follow the path's
// speed mode.
#include "MMotion/ProfileMotion.h"

class Path;

class PathMotionParams : public MotionParams {
public:
    // Speed mode (1 and 2 constant speed, 3 accelerating), speed, acceleration and duration.
    virtual void setMotionParams(int mode, float speed, float accelerationRate, double seconds) = 0;
    // The path and its end vertex closest to the entity.
    virtual void setMotionParams(const Path* path, int closestEnd) = 0;
};

class PathMotion : public ProfileMotion, public PathMotionParams {
public:
    static constexpr int kType = 14;

    PathMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<PathMotionParams*>(this); }
    void setMotionParams(int mode, float speed, float accelerationRate, double seconds) override {
        speedMode = mode;
        pathSpeed = speed;
        pathAcceleration = accelerationRate;
        pathDuration = seconds;
    }
    void setMotionParams(const Path* p, int end) override {
        path = p;
        closestEnd = end;
    }
    void resumeMotion(const SimTime& time) override { startTime += time.seconds() - freezeTime.seconds(); }
    void stopModelMotion(const SimTime& time) override;
    float absVelocity(const SimTime& t) override;
    bool inMotion(const SimTime&) override { return true; }
    SimTime lastTimeToUse() override { return MotionModel::lastTimeToUse(); }
    SimTime timeLeftToUse(const SimTime& t) override { return MotionModel::timeLeftToUse(t); }
    // The end of the path.
    SimTime pathEndTime() const { return SimTime(startTime.seconds() + pathDuration); }

    const Path* path = nullptr;
    int closestEnd = 0;
    Vec3 cleared;
    int speedMode = 0;
    float pathSpeed = 0.0f;
    float pathAcceleration = 0.0f;
    double pathDuration = 0.0;
};
