#include "camera/ChooseCameraEvent.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "camera/CameraManager.h"
#include "camera/ViewTargets.h"
#include "kernel/EntityDescriptor.h"

namespace {
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
}  // namespace

ChooseCameraEvent::ChooseCameraEvent(int cameraType, CEntity* entity, CEntity* watched)
    : _cameraType(cameraType), _entity(idOf(entity)), _watched(idOf(watched)) {}

int ChooseCameraEvent::execute() {
    if (!theCameraManager) return 0;
    int type = 0;
    CEntity *first = nullptr, *second = nullptr;
    theCameraManager->getCurrentCamera(type, first, second);
    // A watched weapon that is gone is no longer in flight.
    CEntity* watched = _watched.isNull() ? nullptr : EntityRegistry::findById(_watched);
    const bool done = _watched.isNull() || (watched && watched == first) || !view_targets::weaponInFlight(watched);
    // A view the player chose himself (the front view, the missile chase) is his to leave.
    if (type != 12 && !(type == 17 && done)) return 0;
    CEntity* entity = _entity.isNull() ? nullptr : EntityRegistry::findById(_entity);
    if (!entity) return 0;
    theCameraManager->switchCamera(_cameraType, entity, currentSimTime(), 0, 0, true);
    return 0;
}

SimEvent* ChooseCameraEvent::clone() const { return new ChooseCameraEvent(_cameraType, _entity, _watched); }

std::string ChooseCameraEvent::describe() const { return "Choose Camera event."; }
