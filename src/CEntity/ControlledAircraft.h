#pragma once
// The entity kind of every aircraft of object type 28, the player's among them: a cockpit and
// a brain, and a pose cache that is good for 0.2 s.
#include "CEntity/CEntity.h"
#include "kernel/Pose.h"

class DataStream;

class ControlledAircraft : public CEntity {
public:
    static constexpr double kPoseCacheLife = 0.2;
    static constexpr int kFlightMotionKind = 16;

    explicit ControlledAircraft(const EntityId& description);
    ~ControlledAircraft() override;

    // Placed from the initial record as UnarmedObject::init; -1 for a record refused.
    int init(DataStream& record);

    virtual void setPose(double time, const Pose& pose);
    // A motion's report of where it starts the aircraft: kept as the cached pose.
    void reportPose(double time, const Pose& pose) { setPose(time, pose); }
    // The pose at the time through the motion component, stored in the cache.
    virtual void updatePose(double time);
    // The cached pose, or a computed one (not stored) more than 0.2 s after the cached time.
    virtual Pose getPose(double time);

    double poseTime() const { return _poseTime; }
    const Pose& cachedPose() const { return _pose; }

private:
    Pose computePose(double time);

    Pose _pose;
    double _poseTime = -1.0;
};
