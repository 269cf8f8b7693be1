#pragma once
// Motion type 20: the entity falls and breaks up after it has been shot down. Until the fall
// itself is built the entity holds the pose it had when it was hit, for the drawn time.
#include "MMotion/ProfileMotion.h"

class DataStream;

class DestructionMotionParams : public MotionParams {
public:
    // Bounds of the time the destruction takes, seconds; one value between them is drawn.
    virtual void setMotionParams(double lower, double upper) = 0;
};

class DestructionMotion : public ProfileMotion, public DestructionMotionParams {
public:
    static constexpr int kType = 20;

    DestructionMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {}
    MotionParams* paramsInterface() override { return static_cast<DestructionMotionParams*>(this); }
    // Reseeds the generator from the wall clock, then draws lower + r (upper - lower), r in [0, 1].
    void setMotionParams(double lower, double upper) override;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void freezeMotion(const SimTime& time) override;
    void resumeMotion(const SimTime& time) override;
    // A destroyed entity answers 0 to the cockpit's and the stores' requests about it.
    void motionRequest(const SimTime& time, int requestId, int* answer, void* argA, void* argB) override;
    void writeState(DataStream& stream) const;

    double duration = 0.0;
    SimTime breakTime = 0.0;
};
