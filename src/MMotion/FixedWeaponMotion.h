#pragma once
// Kind 24: a gun bullet. The weapon flight with a periodic bullet update run by its
// GunBulletUpdateEvent, and an alternative location the weapons layer may supply.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MMotion/WeaponFlightMotion.h"

class MWeapon;

class FixedWeaponMotion : public WeaponFlightMotion {
public:
    static constexpr int kType = 24;
    // The weapons layer's bullet update and alternative location; unset until it installs them.
    using BulletUpdate = void (*)(FixedWeaponMotion& motion, const SimTime& now);
    using AlternativeLocation = Pose (*)(FixedWeaponMotion& motion, const SimTime& t, void* argument);
    static BulletUpdate bulletUpdate;
    static AlternativeLocation alternativeLocation;

    FixedWeaponMotion(int kind, MMotion* owner);
    ~FixedWeaponMotion() override;

    void startModelMotion(const SimTime& time) override;
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    void stopModelMotion(const SimTime& time) override;
    Pose location(const SimTime& t) override;

    void setWord(int w) override { word = w; }
    int alternativeLocationFlag() const override { return useAlternativeLocation; }
    void* alternativeLocationArgument() const override { return alternativeArgument; }
    int furtherWord() const override { return further; }

    // The bullet update at now: the weapons layer's step.
    void updateStep(const SimTime& now);

    int kind;
    EntityId slots[10];
    int words[2] = {0, 0};
    MWeapon* ownerTag = nullptr;
    float updateInterval = 0.1f;
    bool updateEnabled = false;
    uint32_t updateEventId = 0;
    int useAlternativeLocation = 0;
    void* alternativeArgument = nullptr;
    int word = 0;
    int further = 0;

private:
    void scheduleUpdate(const SimTime& start);
};
