#pragma once
// The periodic update of a motion component: reports the entity's location to the listeners
// (event 5) and, for an aircraft flying the flight model, throttle changes of 15 or more
// (event 26).
#include "MMotion/EventStorage.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class CloneLocationEvent : public SimEvent {
public:
    static constexpr int kLocationEvent = 5;
    static constexpr int kThrottleEvent = 26;
    static constexpr int kThrottleStep = 15;

    explicit CloneLocationEvent(CEntity* entity) : _entity(entity) {}

    int execute() override;
    SimEvent* clone() const override { return new CloneLocationEvent(*this); }
    static void* operator new(std::size_t size) { return EventStorage<CloneLocationEvent>::take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { EventStorage<CloneLocationEvent>::give(p, size); }
    std::string describe() const override;
    bool rescheduleFromNow() const override { return true; }

    CEntity* entity() const { return _entity; }
    int lastThrottle() const { return _lastThrottle; }

private:
    CEntity* _entity;
    int _lastThrottle = 0;
};
