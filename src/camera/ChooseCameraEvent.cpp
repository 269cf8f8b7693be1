#include "camera/ChooseCameraEvent.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"

namespace {
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
}  // namespace

ChooseCameraEvent::ChooseCameraEvent(int cameraType, CEntity* entity, CEntity* watched)
    : _cameraType(cameraType), _entity(idOf(entity)), _watched(idOf(watched)) {}

int ChooseCameraEvent::execute() {
    CEntity* entity = _entity.isNull() ? nullptr : EntityRegistry::findById(_entity);
    if (!entity || !theCameraManager) return 0;
    theCameraManager->switchCamera(_cameraType, entity, currentSimTime(), 0, 0, true);
    return 0;
}

SimEvent* ChooseCameraEvent::clone() const { return new ChooseCameraEvent(_cameraType, _entity, _watched); }

std::string ChooseCameraEvent::describe() const { return "File: " __FILE__ " Class: ChooseCameraEvent"; }
