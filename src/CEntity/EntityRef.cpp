/*
 * Copies an identity out of a descriptor and resolves it through the registry on each call,
 * skipping the lookup for a null identity.
 */
#include "CEntity/EntityRef.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "kernel/EntityDescriptor.h"

EntityRef::EntityRef(const CEntity* entity) {
    if (entity && entity->descriptor()) _id = entity->descriptor()->id;
}

CEntity* EntityRef::get() const { return _id.isNull() ? nullptr : EntityRegistry::findById(_id); }
