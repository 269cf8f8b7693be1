#pragma once
// A turret's turn towards a target by its articulated part, once a second: the part's angle
// steps 10 degrees until it is within 10.5 degrees of the bearing. Without a target the second
// part angle is lowered 1.5 degrees a second down to -90.
#include <cstdint>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"
#include "kernel/EntityDescriptor.h"

class SubpartYawEvent : public SimEvent {
public:
    SubpartYawEvent(CEntity* entity, CEntity* target, bool useFirstAngle)
        : _entity(idOf(entity)), _target(idOf(target)), _hasTarget(target != nullptr), _useFirstAngle(useFirstAngle) {}
    int execute() override;
    SimEvent* clone() const override { return new SubpartYawEvent(_entity, _target, _hasTarget, _useFirstAngle); }
    std::string describe() const override { return "Subpart yaw to target motion."; }
    bool rescheduleFromNow() const override { return false; }
    void setEventId(uint32_t id) { _eventId = id; }

private:
    SubpartYawEvent(EntityId e, EntityId t, bool hasTarget, bool first)
        : _entity(e), _target(t), _hasTarget(hasTarget), _useFirstAngle(first) {}
    static EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
    uint32_t _eventId = 0;
    EntityId _entity, _target;
    bool _hasTarget;
    bool _useFirstAngle;
};
