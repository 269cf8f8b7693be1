#pragma once
// The scheduled steps of a destruction and the listener records the status component raises.
// Events keep the entity's identity and do nothing once it is gone.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/GameEventRecord.h"

class CEntity;

// Posts game event 141 with the owner's packed id: the end of the player's mission.
class SetFinalStatusEvent : public SimEvent {
public:
    explicit SetFinalStatusEvent(CEntity* owner);
    int execute() override;
    std::string describe() const override;

private:
    EntityId _owner;
};

// Starts the render bridge's fade-in.
class FadeInEvent : public SimEvent {
public:
    int execute() override;
    std::string describe() const override;
};

// Ends a smoke trail unless the damage has grown to 0.5 or more.
class EndSmokeTrailEvent : public SimEvent {
public:
    explicit EndSmokeTrailEvent(CEntity* owner);
    int execute() override;
    std::string describe() const override;
    int flag() const { return _flag; }

private:
    EntityId _owner;
    int _flag = 0;
};

// Listener event 19: damage applied (owner, damage, packed attacker, life status).
class DamageEventRecord : public GameEventRecord {
public:
    DamageEventRecord(CEntity* owner, float damage, uint32_t attacker, int lifeStatus);
    float damage;
    uint32_t attacker;
    int lifeStatus;
};

// Listener event 1: a hit registered (owner, damage x 100, destroyed flag, weapon).
class HitEventRecord : public GameEventRecord {
public:
    HitEventRecord(CEntity* owner, int damagePercent, bool destroyed, CEntity* weapon);
    int damagePercent;
    bool destroyed;
    CEntity* weapon;
};
