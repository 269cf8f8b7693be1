#pragma once
// Motion type 14: the entity follows a mission path from the point nearest to where it stands,
// forward or backward, to an end of the path or to the point nearest a given end point. The
// distance follows one of three speed laws; the attitude follows the path with blended
// corners, and the entity's own heading at the start fades into the path's.
#include "MMotion/ProfileMotion.h"

class DataStream;
class Path;

class PathMotionParams : public MotionParams {
public:
    // Direction type 1 forward, 2 backward, 3 the way the start velocity points; velocity type
    // 1 keep the current speed, 2 arrive after the duration at constant speed, 3 arrive after it
    // accelerating uniformly; end type 1 the point nearest endPoint, 2 an end of the path.
    virtual void setMotionParams(const Path* path, int directionType, int velocityType, int endType,
                                 const Vec3& endPoint, double duration) = 0;
    // Velocity type 2 toward the point of the path nearest endPoint.
    virtual void setMotionParams(const Path* path, int directionType, const Vec3& endPoint, double duration) = 0;
};

class PathMotion : public ProfileMotion, public PathMotionParams {
public:
    static constexpr int kType = 14;

    PathMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<PathMotionParams*>(this); }
    void setMotionParams(const Path* path, int directionType, int velocityType, int endType, const Vec3& endPoint,
                         double duration) override;
    void setMotionParams(const Path* p, int directionType, const Vec3& endPoint, double duration) override {
        setMotionParams(p, directionType, 2, 1, endPoint, duration);
    }
    using ProfileMotion::startModelMotion;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void resumeMotion(const SimTime& time) override { startTime += time.seconds() - freezeTime.seconds(); }
    // The entity holds the pose reached.
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override;
    Vec3 linVelocity(const SimTime& t) override;
    float absVelocity(const SimTime& t) override;
    Vec3 linAcceleration(const SimTime& t) override;
    bool inMotion(const SimTime&) override { return true; }
    SimTime lastTimeToUse() override { return MotionModel::lastTimeToUse(); }
    SimTime timeLeftToUse(const SimTime& t) override { return MotionModel::timeLeftToUse(t); }
    SimTime timeToPass(const SimTime& t, float distance) override;
    Vec3 velocityAt(const SimTime& t) { return linVelocity(t); }
    // The arrival time.
    SimTime pathEndTime() const { return SimTime(startTime.seconds() + plannedDuration); }
    // Distance made along the path at an elapsed time, held short of the end.
    float distanceAt(double e) const;
    // Writes every path datum to the debug log.
    void dumpPathDebugData(const SimTime& time) const;

    // The record in its stream form (without the path, initialDeltaYaw and distanceToEnd,
    // which a read takes from the path it follows); a read that fails, or names vertices the
    // path does not have, keeps the state as it was.
    void writeState(DataStream& s) const;
    bool readState(DataStream& s);

    const Path* path = nullptr;
    double requestedDuration = 0.0;
    int velocityType = 1;
    int directionType = 1;
    int endType = 1;
    float startSpeed = 0.0f;
    float acceleration = 0.0f;
    double plannedDuration = 0.0;
    int direction = 1;
    int startVertex = 0;
    float startOffset = 0.0f;
    int endVertex = 0;
    float endOffset = 0.0f;
    float initialDeltaYaw = 0.0f;
    float distanceToEnd = 0.0f;

private:
    // The point, attitude and travel direction at an elapsed time; false when the motion has
    // nothing to follow (or has been stopped) and the entity holds its pose.
    struct PathPoint {
        Vec3 point;
        EulerAngles attitude;
        Vec3 travel;
        bool moving = false;
    };
    bool usable() const;
    double elapsed(const SimTime& t) const;
    PathPoint pointAt(double e) const;
    void calcStartMotionState(const EulerAngles& attitude);
    float recomputedDistanceToEnd() const;
    bool _stopped = false;
};
