#pragma once
// The entity's scenario checks: which mission reactions its hits, destruction and arrivals
// raise. The entity kinds build it; its destructor cancels a pending check.
#include <cstdint>

#include "CEntity/EntityId.h"

class CEntity;

class ScenarioSensor {
public:
    explicit ScenarioSensor(CEntity* owner) : _owner(owner) {}
    ~ScenarioSensor();
    ScenarioSensor(const ScenarioSensor&) = delete;
    ScenarioSensor& operator=(const ScenarioSensor&) = delete;

    CEntity* owner() const { return _owner; }
    void setOwner(CEntity* owner) { _owner = owner; }
    const EntityId& reachTarget() const { return _reachTarget; }
    bool isEnabled() const { return _enabled != 0; }
    uint32_t pendingCheck() const { return _pendingCheck; }

private:
    CEntity* _owner;
    EntityId _reachTarget = nullEntityId;
    uint32_t _pendingCheck = 0;
    uint8_t _enabled = 1;
};
