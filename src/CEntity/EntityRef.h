#pragma once
// A reference to an entity that survives the entity: it keeps the identity and looks the
// entity up in the registry each time, so anything that holds an entity across frames
// (events, timers, lists) finds null instead of freed memory once the entity is gone.
#include "CEntity/EntityId.h"

class CEntity;

class EntityRef {
public:
    EntityRef() = default;
    explicit EntityRef(const EntityId& id) : _id(id) {}
    // Takes the entity's identity from its descriptor; an entity without one gives a null ref.
    explicit EntityRef(const CEntity* entity);

    // The registered entity under the identity, or null.
    CEntity* get() const;
    const EntityId& id() const { return _id; }
    bool isNull() const { return _id.isNull(); }
    void reset() { _id = nullEntityId; }

private:
    EntityId _id;
};
