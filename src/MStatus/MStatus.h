#pragma once
// The status component of an entity: life, damage and who controls it, and what follows when
// the entity is hit, destroyed or revived.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class CEntity;
struct EffectRecord;
struct DamageRecord;

class MStatus {
public:
    enum ControlStatus {
        UNCONTROLLED = 0,
        BRAIN_CONTROLLED = 1,
        MISSION_CONTROLLED = 2,
        PLAYER_CONTROLLED = 3,
        MASTER_CONTROLED = 4,
    };
    enum LifeStatus { ALIVE = 1, NOT_ACTIVE = 2, DAMAGED = 3, DESTROYED = 4, KILLED = 5 };

    // kind: the starting life status and damage level (2 for objects that wait for the mission
    // start, 1 for aircraft).
    MStatus(CEntity* owner, int kind);
    // Leaves the spatial index and ends the smoke.
    virtual ~MStatus();
    MStatus(const MStatus&) = delete;
    MStatus& operator=(const MStatus&) = delete;

    // --- life and damage ---
    // Level 1..5, or any other value for a level that follows from the damage.
    void applyDamage(float damage, int level, const EntityId& attacker);
    void setDamage(float damage, int level);
    // A weapon's explosion reaches the entity.
    void onWeaponHit(const EntityId& weapon, DamageRecord& hit);
    // A hit whose effect is already computed (locally, or reported by the machine of the shooter).
    void registerHit(const EntityId& weapon, bool destroyed, float damage);
    // A hit reported over the network by a player: applied only when the entity is controlled
    // here and the weapon belongs to the sender (an attacker-less report only from the host).
    bool receiveHit(int sender, const EntityId& weapon, bool destroyed, float damage);
    // Damage reported over the network, with the same checks as receiveHit.
    bool receiveDamage(int sender, float damage, int level, const EntityId& attacker);
    void endSmoke();
    void setEjected(uint8_t on) { _ejected = on; }
    bool isEjected() const { return _ejected != 0; }

    // --- control, revival, restore ---
    // Leaves the current control status and enters the new one; an unknown status, old or
    // new, refuses the switch.
    void switchControlStatus(int newStatus);
    // The end of an uncontrolled flight, confirmed by the player (flag 1): listener event 28.
    void handleUncontrolledEnd(int flag);
    void revive(bool forced, const Pose& pose);
    void restartMotion(const Pose& pose);
    // A new life for a destroyed, uncontrolled aircraft.
    void reviveAircraft(bool asPlayer);
    void restore(float damage, int lifeStatus, int controlStatus, const Pose& pose, bool keepSmoke);
    void updateVisualState();

    // --- automatic revival ---
    void scheduleRevival();

    int lifeStatus() const { return _lifeStatus; }
    void setLifeStatus(int life) { _lifeStatus = life; }
    float damage() const { return _damage; }
    int damageLevel() const { return _damageLevel; }
    int controlStatus() const { return _controlStatus; }
    // The mission load's initial control status, stored without the work of a switch.
    void setControlStatus(int status) { _controlStatus = status; }
    const EntityId& lastAttacker() const { return _lastAttacker; }
    // What the player's stick feels of a hit: the weapon's jolt, a shake from heavy damage on,
    // the crash at destruction. Nothing for any other aircraft.
    void playHitForce(CEntity* weapon, bool destroyed, float damage);
    int deaths() const { return _deaths; }
    int kills() const { return _kills; }
    // The counters a player's machine reported (the game's score message).
    void setScoreCounters(int kills, int deaths) { _kills = kills, _deaths = deaths; }
    // Whether the map screens list the entity among the mission's objects (an ejection's canopy
    // and pilot are shown through the mission's recent events instead).
    bool shownOnMaps() const { return _shownOnMaps != 0; }
    void setShownOnMaps(bool on) { _shownOnMaps = on ? 1 : 0; }
    int rwrAppearanceMode() const { return _rwrMode; }
    void setRwrAppearanceMode(int mode) { _rwrMode = mode; }
    int passFailTerms() const { return _word2; }
    void setPassFailTerms(int terms) { _word2 = terms; }
    uint32_t smokeTimer() const { return _smokeTimer; }
    // The smoke trail's record while it lives, null otherwise.
    const EffectRecord* smokeEffect() const;
    const Pose& lastPose() const { return _lastPose; }
    bool isAliveAndControlled() const {
        return _lifeStatus != DESTROYED && _lifeStatus != KILLED && _controlStatus != UNCONTROLLED;
    }
    CEntity* owner() const { return _owner; }
    int kind() const { return _kind; }

    // Called by the smoke timer when it runs.
    void onSmokeTimer();

private:
    void onDamaged(float damage);
    void onDestroyed(const EntityId& attacker);
    void onKilled(const EntityId& attacker);
    void finishDestruction();
    void showDamage(const EntityId& attacker);
    void reportLoss(const EntityId& attacker);
    void creditKill();
    void announceKill(bool crash, CEntity* killer);
    void sendScore(int kills, int deaths);
    void startSmoke(int kind);
    void removeTanker();
    void notifyLockedTarget();
    void raise(int eventId);
    bool controlledElsewhere() const;
    bool isPlayer() const;
    Vec3 smokePoint() const;
    // Checks of a network report: the entity is controlled here and the sender owns the attacker.
    bool acceptsReportFrom(int sender, const EntityId& attacker) const;

    CEntity* _owner;
    int _kind;
    int _lifeStatus;
    float _damage = 0.0f;
    int _controlStatus = UNCONTROLLED;
    int _word2 = 2;
    int _word3 = 3;
    int _deaths = 0;
    int _kills = 0;
    int _damageLevel;
    EntityId _lastAttacker = nullEntityId;
    // The stall shake this aircraft's hits started, stopped by its destruction: one per owner,
    // so another aircraft or the next mission starts its own.
    bool _hitShaking = false;
    int _rwrMode = 0;
    uint32_t _smokeTimer = 0;
    Pose _lastPose;
    Vec3 _vector{0.0f, 1.0f, 0.0f};
    uint32_t _smoke = 0;
    uint8_t _ejected = 0;
    uint8_t _shownOnMaps = 1;
};

// The two score counters of a quick mission (friendly and enemy losses).
extern int quickMissionScore[2];
