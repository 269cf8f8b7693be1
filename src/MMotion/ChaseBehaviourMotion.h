#pragma once
// What the two chasing behaviours (the smart chase of kind 11 and the dogfight of kinds 18 and
// 19, both type 18) share: two state records used as a double buffer, two update events that
// destruction and stop cancel, and a value drawn from the generator reseeded at construction.
// Until the chase behaviour is built the entity holds its start pose.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MMotion/ProfileMotion.h"

class DataStream;

struct ChaseBehaviourState {
    SimTime time = 0.0;
    Pose pose;
    EntityId targetId;
    // 1 = good fire conditions.
    int fireCondition = 0;
};

class ChaseBehaviourMotion : public ProfileMotion {
public:
    static constexpr int kType = 18;

    ChaseBehaviourMotion(int category, MMotion* owner, const char* header, const char* updateName,
                         const char* entryName);
    ~ChaseBehaviourMotion() override;

    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override;
    using ProfileMotion::startModelMotion;
    void stopModelMotion(const SimTime& time) override;
    void initNonStateMemebers() override {}
    bool inMotion(const SimTime&) override { return true; }
    bool goodFireConditions(const SimTime&) override { return current().fireCondition == 1; }
    SimTime lastTimeToUse() override { return SimTime(kSimTimeNever); }
    SimTime timeLeftToUse(const SimTime&) override { return SimTime(kSimTimeNever); }
    SimTime timeToPass(const SimTime& t, float distance) override { return distanceRule(absVelocity(t), distance); }
    virtual void unusedA() {}
    virtual void unusedB() {}

    const ChaseBehaviourState& current() const { return records[recordIndex]; }
    void writeState(DataStream& stream) const;
    // The steps the update and entry events run.
    virtual void updateStep(const SimTime&) {}
    virtual void scriptEntry(const SimTime&) { entryEventId = 0; }

    ChaseBehaviourState records[2];
    int recordIndex = 0;
    uint32_t updateEventId = 0;
    uint32_t entryEventId = 0;
    int word = 0;
    int randomSeedValue;

private:
    const char* _header;
    const char* _updateName;
    const char* _entryName;
};
