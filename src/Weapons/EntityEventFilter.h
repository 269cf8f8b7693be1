#pragma once
// A registration filter that lets through the events about one entity (by its identity).
#include "CEntity/EntityRef.h"
#include "SimUnit/SimRegistration.h"

class EntityEventFilter : public RegistrationFilter {
public:
    explicit EntityEventFilter(const CEntity* entity) : _entity(entity) {}
    // True when the event's subject has the entity's four identity fields.
    bool accept(const GameEventRecord& event) override;
    RegistrationFilter* clone() const override { return new EntityEventFilter(*this); }
    const EntityId& entity() const { return _entity.id(); }

private:
    EntityRef _entity;
};
