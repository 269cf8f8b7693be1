/*
 * Passes an event only if its subject's identity equals the stored one; a null stored identity
 * matches nothing.
 */
#include "Weapons/EntityEventFilter.h"

#include "CEntity/CEntity.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/EntityDescriptor.h"

bool EntityEventFilter::accept(const GameEventRecord& event) {
    const CEntity* subject = event.subject;
    return !_entity.isNull() && subject && subject->descriptor() && subject->descriptor()->id == _entity.id();
}
