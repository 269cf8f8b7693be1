#pragma once
// The periodic event that steps a top-level control loop; while the entity's motion is no
// longer the flight model each tick ends the loop instead.
#include "SimUnit/SimEvent.h"
#include "kernel/PooledAllocation.h"

class ControlLoop;

// A loop schedules a new one each time its period changes (closing on a slot or a target).
class ControlRingEvent : public SimEvent, public PooledAllocation<ControlRingEvent> {
public:
    explicit ControlRingEvent(ControlLoop* owner) : _owner(owner) {}
    int execute() override;
    SimEvent* clone() const override { return new ControlRingEvent(_owner); }
    std::string describe() const override;
    bool rescheduleFromNow() const override { return false; }
    ControlLoop* owner() const { return _owner; }

private:
    ControlLoop* _owner;
};
