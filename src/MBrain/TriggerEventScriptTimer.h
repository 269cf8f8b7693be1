#pragma once
// Ends the current entry of an entity's trigger script: the script moves on to the next entry.
#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class TriggerEventScriptTimer : public SimEvent {
public:
    explicit TriggerEventScriptTimer(const EntityId& owner) : _owner(owner) {}
    int execute() override;
    SimEvent* clone() const override { return new TriggerEventScriptTimer(_owner); }
    std::string describe() const override {
        return "File: GlobalSimIncludes/msc.TriggerEventScript Class: TriggerEventScriptTimer";
    }
    bool rescheduleFromNow() const override { return false; }
    const EntityId& owner() const { return _owner; }

private:
    EntityId _owner;
};
