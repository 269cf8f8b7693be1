#pragma once
// The weapons' timers. Each holds its weapon by identity: a weapon gone before its timer runs
// makes the timer do nothing.
#include "CEntity/EntityRef.h"
#include "SimUnit/SimEvent.h"
#include "kernel/Pose.h"

class MWeapon;

// Ends a fixed weapon's flight at its motion's last time of use.
class WpnExplodeEvent : public SimEvent {
public:
    explicit WpnExplodeEvent(MWeapon* weapon);
    int execute() override;
    SimEvent* clone() const override { return new WpnExplodeEvent(*this); }
    std::string describe() const override;

private:
    EntityRef _weapon;
};

// Lights a homing weapon's trail once its release phase is over.
class DelayedTrailEv : public SimEvent {
public:
    explicit DelayedTrailEv(MWeapon* weapon);
    int execute() override;
    SimEvent* clone() const override { return new DelayedTrailEv(*this); }
    std::string describe() const override;

private:
    EntityRef _weapon;
};

// One burst of a napalm explosion; the last one frees the weapon.
class DelayedNaplamExplosion : public SimEvent {
public:
    DelayedNaplamExplosion(MWeapon* weapon, const Pose& pose, float size, bool last);
    int execute() override;
    SimEvent* clone() const override { return new DelayedNaplamExplosion(*this); }
    std::string describe() const override;
    const Pose& pose() const { return _pose; }
    float size() const { return _size; }
    bool last() const { return _last; }

private:
    EntityRef _weapon;
    Pose _pose;
    float _size;
    bool _last;
};
