#include "CEntity/CEntity.h"

#include <new>

#include "CEntity/DamageScaling.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/EntityNetControl.h"
#include "MShape/MShape.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"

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

// The components whose classes stand above the entity go through their rows. A component in a
// slot was built by its class, whose object holds the row; a row still missing keeps the
// component rather than delete it as a stranger.
template <class T>
void release(T*& slot, void (*destroy)(T*), const char* component) {
    T* held = slot;
    slot = nullptr;
    if (!held) return;
    if (destroy)
        destroy(held);
    else
        reportMissingComponentRow(component);
}
}  // namespace

void CEntity::deleteComponents() {
    release(_visualSettings);
    release(_shape);
    release(_netControl);
    release(_damageScaling);
    release(_engineSound, entityComponents.engineSound.destroy, "engine sound");
    release(_collision);
    release(_status, entityComponents.status.destroy, "status");
    release(_scenarioSensor, entityComponents.scenarioSensor.destroy, "scenario sensor");
    release(_weaponHandler, entityComponents.weaponHandler.destroy, "weapon handler");
    release(_graphicObject, entityComponents.graphicObject.destroy, "graphic object");
    release(_brain, entityComponents.brain.destroy, "brain");
    release(_descriptor);
    release(_cockpit, entityComponents.cockpit.destroy, "cockpit");
    release(_motion, entityComponents.motion.destroy, "motion");
    release(_articulation, entityComponents.articulation.destroy, "articulation");
}
