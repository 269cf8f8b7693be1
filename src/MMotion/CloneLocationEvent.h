#pragma once
// The periodic update of a motion component: reports the entity's location to the listeners
// (event 5) and, for an aircraft flying the flight model, throttle changes of 15 or more
// (event 26).
#include "SimUnit/SimEvent.h"
#include "kernel/PooledAllocation.h"

class CEntity;

class CloneLocationEvent : public SimEvent, public PooledAllocation<CloneLocationEvent> {
public:
    static constexpr int kLocationEvent = 5;
    static constexpr int kThrottleEvent = 26;
    static constexpr int kThrottleStep = 15;

    explicit CloneLocationEvent(CEntity* entity) : _entity(entity) {}

    int execute() override;
    SimEvent* clone() const override { return new CloneLocationEvent(*this); }
    std::string describe() const override;
    bool rescheduleFromNow() const override { return true; }

    CEntity* entity() const { return _entity; }
    int lastThrottle() const { return _lastThrottle; }

private:
    CEntity* _entity;
    int _lastThrottle = 0;
};
