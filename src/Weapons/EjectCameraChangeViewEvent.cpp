/*
 * Carries a delayed camera change to the ejection manager, holding identities so that both
 * entities are looked up again when the event runs.
 */
#include "Weapons/EjectCameraChangeViewEvent.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "Weapons/EjectionManager.h"
#include "kernel/EntityDescriptor.h"

namespace {
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : EntityId(); }
CEntity* find(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
}  // namespace

EjectCameraChangeViewEvent::EjectCameraChangeViewEvent(CEntity* aircraft, CEntity* parachuter, int cameraType)
    : _aircraft(idOf(aircraft)), _parachuter(idOf(parachuter)), _cameraType(cameraType) {}

int EjectCameraChangeViewEvent::execute() {
    // existing() is used so that a late event does not create a new manager. Entities no longer
    // found are passed as null.
    if (EjectionManager* m = EjectionManager::existing()) m->cameraChange(find(_aircraft), find(_parachuter), _cameraType);
    return 0;
}
