#include "CEntity/CEntity.h"

#include <new>

#include "CEntity/DamageScaling.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/MBrain.h"
#include "MBrain/ScenarioSensor.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "Weapons/MWeaponHandler.h"
#include "kernel/EntityDescriptor.h"
#include "visuals/EntityArticulation.h"
#include "visuals/EntityGraphicObject.h"

double currentSimTime() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

CEntity::Creator::~Creator() = default;

CEntity::CEntity() { _visualSettings = new (std::nothrow) EntityVisualSettings(this); }

CEntity::~CEntity() { deleteComponents(); }

MWeapon* CEntity::asWeapon() { return nullptr; }
MWeapon* CEntity::asWeaponKind() { return nullptr; }

namespace {
// Deletes a slot's component and clears the slot before any later component goes.
template <class T>
void release(T*& slot) {
    T* component = slot;
    slot = nullptr;
    delete component;
}
}  // namespace

void CEntity::deleteComponents() {
    release(_visualSettings);
    release(_shape);
    release(_netControl);
    release(_damageScaling);
    release(_engineSound);
    release(_collision);
    release(_status);
    release(_scenarioSensor);
    release(_weaponHandler);
    release(_graphicObject);
    release(_brain);
    release(_descriptor);
    release(_cockpit);
    release(_motion);
    release(_articulation);
}
