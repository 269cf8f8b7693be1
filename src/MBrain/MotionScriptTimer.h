#pragma once
// Ends the current entry of an entity's motion script: the script moves on to the next entry.
// Holds the entity's identity, so a timer that outlives its entity does nothing.
#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class MotionScriptTimer : public SimEvent {
public:
    explicit MotionScriptTimer(const EntityId& owner) : _owner(owner) {}
    int execute() override;
    SimEvent* clone() const override { return new MotionScriptTimer(_owner); }
    std::string describe() const override { return "File: GlobalSimIncludes/msc.MotionScript Class: MotionScriptTimer"; }
    bool rescheduleFromNow() const override { return false; }
    const EntityId& owner() const { return _owner; }

private:
    EntityId _owner;
};
