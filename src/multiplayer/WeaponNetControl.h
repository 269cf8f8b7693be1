#pragma once
// The network control of a weapon entity: recreates a remote weapon's firing (8) and its
// burst (9) here, from messages of the machine that drives it.
#include <cstdint>

#include "MBrain/EntityNetControl.h"

class Vec3;

class WeaponNetControl : public EntityNetControl {
public:
    explicit WeaponNetControl(CEntity* weapon);
    bool handleMessage(BitPackBuffer& stream, int kind, int sender) override;
    // A remote weapon flies its own motion from its launch; while a recording plays it follows
    // the recorded states instead (the gun's bullets, subtype 565, never do).
    void giveRemoteControl(int address) override;

    // Fires the weapon from its launcher's station at the target; false without a launcher.
    bool remoteFire(uint32_t target, const Vec3& position);
    // Bursts the weapon where its flight has taken it, as its driver's did; false for an entity
    // that is no weapon.
    bool remoteLaunch();

    static constexpr int kGunSubtype = 565;
};
