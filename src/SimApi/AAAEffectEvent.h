#pragma once
// The barrage of an anti-aircraft site whose sensor a mission library switched off: its
// effect every 3 s, 22 times from the call on, then the event cancels itself.
#include <cstdint>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"
#include "kernel/EntityDescriptor.h"

class AAAEffectEvent : public SimEvent {
public:
    static constexpr float kBarrageSize = 10.0f;
    explicit AAAEffectEvent(CEntity* entity) : _entity(entity && entity->descriptor() ? entity->descriptor()->id : nullEntityId) {}
    int execute() override;
    SimEvent* clone() const override { return new AAAEffectEvent(*this); }
    std::string describe() const override { return "File: SimApi/SimApiTriggerScript Class: AAAEffectEvent"; }
    bool rescheduleFromNow() const override { return false; }
    void setEventId(uint32_t id) { _eventId = id; }
    int count() const { return _count; }

private:
    AAAEffectEvent(const AAAEffectEvent&) = default;
    uint32_t _eventId = 0;
    EntityId _entity;
    int _count = 0;
    int _limit = 20;
};
