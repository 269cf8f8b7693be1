#pragma once
// The entity's scenario checks: which mission reactions its hits, destruction, combat and the
// approach of another entity raise, and its motion and trigger scripts. The entity kinds build
// it; its destructor cancels a pending check.
#include <cstdint>
#include <string>

#include "CEntity/EntityId.h"
#include "MBrain/ScenarioScriptTable.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class ScenarioSensor {
public:
    // The distance checks repeat at this period.
    static constexpr double kCheckPeriod = 4.0;

    explicit ScenarioSensor(CEntity* owner)
        : _owner(owner), _motionScript(owner, ScenarioScriptTable::kMotion),
          _triggerScript(owner, ScenarioScriptTable::kTrigger) {}
    ~ScenarioSensor();
    ScenarioSensor(const ScenarioSensor&) = delete;
    ScenarioSensor& operator=(const ScenarioSensor&) = delete;

    // The scenario event ids of the entity's hit, destruction and combat (0: none).
    void setReactions(int hitEvent, int destroyEvent, int combatEvent);
    // The mission load's reactions (event row numbers, -1 none), the entity whose approach the
    // sensor watches and the distance; both scripts start at entry 1.
    void init(int hitEvent, int destroyEvent, int reachEvent, int leftEvent, int combatEvent, const EntityId& reachTo,
              float reachDistance);
    int reachEvent() const { return _reachEvent; }
    int leftEvent() const { return _leftEvent; }
    int hitEvent() const { return _hitEvent; }
    int destroyEvent() const { return _destroyEvent; }
    int combatEvent() const { return _combatEvent; }
    float reachDistance() const { return _reachDistance; }
    // The entity was hit hard: raises the hit event while the sensor is on and not killed.
    void evHit();
    // The entity was destroyed: raises the destroy event while the sensor is on, even killed.
    void evDestroy();
    // The entity entered combat: raises the combat event unless killed, sensor on or off.
    void evCombat();
    // Ends the scenario of the entity (until start): scripts and checks stop, later events but
    // the destroy event raise nothing, and the entity loses control.
    void killScenario();
    // Starts the scripts at their first entries and the distance check again; nothing while the
    // mission library drives the entity or on a multiplayer client.
    void start();
    void pauseScripts();
    void resumeScripts();
    // The distance check: every 4 s until the watched entity comes within reach, then (with a
    // leave event) until it is out of reach again.
    void submitReachCheck();
    void evReached();
    void evLeft();
    bool isKilled() const { return _killed != 0; }
    void setEnabled(bool on) { _enabled = on ? 1 : 0; }

    CEntity* owner() const { return _owner; }
    void setOwner(CEntity* owner);
    ScenarioScriptTable& motionScript() { return _motionScript; }
    ScenarioScriptTable& triggerScript() { return _triggerScript; }
    int firstMotionEntry() const { return _firstMotionEntry; }
    int firstTriggerEntry() const { return _firstTriggerEntry; }
    const EntityId& reachTarget() const { return _reachTarget; }
    bool isEnabled() const { return _enabled != 0; }
    uint32_t pendingCheck() const { return _pendingCheck; }
    // A reaction event's jump of the entity's motion or trigger script to an entry; 0 while
    // the sensor is off or the script has no such entry.
    int skipMotionScript(int entryId);
    int skipTriggerScript(int entryId);

private:
    // The watched entity is strictly within reach (updates the own position).
    bool withinReach(CEntity* target);
    void cancelCheck();
    std::string ownerText() const;

    CEntity* _owner;
    ScenarioScriptTable _motionScript;
    ScenarioScriptTable _triggerScript;
    int _firstMotionEntry = 0;
    int _firstTriggerEntry = 0;
    EntityId _reachTarget = nullEntityId;
    uint32_t _pendingCheck = 0;
    uint8_t _enabled = 1;
    int _killed = 0;
    int _hitEvent = 0;
    int _destroyEvent = 0;
    int _combatEvent = 0;
    int _reachEvent = 0;
    int _leftEvent = 0;
    float _reachDistance = 0.0f;
    float _ownPosition[3] = {};
};

// The distance checks' timers; each holds its entity's identity.
class MScenarioEntityReachedTimer : public SimEvent {
public:
    explicit MScenarioEntityReachedTimer(const EntityId& owner) : _owner(owner) {}
    int execute() override;
    SimEvent* clone() const override { return new MScenarioEntityReachedTimer(_owner); }
    std::string describe() const override {
        return "File: GlobalSimIncludes/msc.MScenarioTimer Class: MScenarioEntityReachedTimer";
    }

private:
    EntityId _owner;
};

class MScenarioEntityLeftTimer : public SimEvent {
public:
    explicit MScenarioEntityLeftTimer(const EntityId& owner) : _owner(owner) {}
    int execute() override;
    SimEvent* clone() const override { return new MScenarioEntityLeftTimer(_owner); }
    std::string describe() const override {
        return "File: GlobalSimIncludes/msc.MScenarioTimer Class: MScenarioEntityLeftTimer";
    }

private:
    EntityId _owner;
};

// " Obj:" + the type name of the id's object type + "Seq:" + its sequence + ", ".
std::string printEntityType(const EntityId& id);
