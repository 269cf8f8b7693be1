/*
 * Works out whether the held television weapon can be used on the locked target, and sends that
 * status with the camera's view to the shared cockpit data. Each update runs the base class first,
 * then computes the status, then reads the camera. The page and the pod output share the same eye
 * angles and status, so both are written from one pass.
 */
#include "MCockpit/TvDesignation.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "Weapons/MWeapon.h"
#include "camera/CameraManager.h"
#include "camera/TVCamera.h"
#include "kernel/EntityDescriptor.h"

namespace {
bool isTvWeapon(int32_t subtype) { return subtype == 635 || subtype == 640 || subtype == 650; }
}  // namespace

// Gives 0 without a television weapon, owner or remaining round, 2 when there is no target or a
// position cannot be read, 3 when the target is out of range or outside the sight limits, and 1
// when it can be engaged.
int TvDesignation::designationStatus() {
    CEntity* w = heldWeapon();
    const int32_t subtype = w && w->descriptor() ? w->descriptor()->typeCode : 0;
    if (!isTvWeapon(subtype) || !_owner) return 0;
    MWeapon* weapon = w->asWeapon();
    if (weapon && weapon->inFlight()) return 1;  // in flight: guided
    // Tested after the flight check, so a missile under way still reports 1 when no rounds are
    // left.
    if (_owner->getSms()->selectedWeaponCount() <= 0) return 0;
    CEntity* target = _owner->lockedTargetEntity();
    CEntity* a = aircraft();
    if (!target || !target->motion() || !a || !a->motion()) return 2;
    const SimTime t(now());
    const Pose own = a->motion()->getLocation(t);
    const Vec3 p = target->motion()->getPosition(t);
    return weaponInRange(w, (p - own.position).length()) && withinSightLimits(own, p) ? 1 : 3;
}

bool TvDesignation::update() {
    if (!DesignationObject::update()) return false;
    const int status = designationStatus();
    CEntity* target = _owner ? _owner->lockedTargetEntity() : nullptr;
    // The named target only fills the page and the range. The status looks at the locked target
    // alone, so it can be 2 while a target id is shown.
    if (!target && _owner) target = _owner->namedTarget();
    float eye[2] = {0.0f, 0.0f};
    float zoom = 0.0f;
    if (theCameraManager) {
        TVCamera& tv = theCameraManager->getTVCamera();
        zoom = tv.getZoomLevel();
        // Eye angles in the display's units: radians times 6 / pi.
        eye[0] = tv.azimuthOffset() * 0.017453292f * 6.0f / 3.14159265f;
        // An offset of 30 comes out as about 1: 30 times 0.01745 is 0.5236, and times 6 / 3.14159
        // that is 1.
        eye[1] = tv.elevationOffset() * 0.017453292f * 6.0f / 3.14159265f;
    }
    if (cockpitSharedData)
        cockpitSharedData->setTvPage(zoom, eye[0], eye[1], target && target->descriptor() ? target->descriptor()->id.packed() : 0,
                                     status, 0.0f);
    CEntity* a = aircraft();
    float range = 0.0f;
    if (target && target->motion() && a && a->motion())
        range = (target->motion()->getPosition(SimTime(now())) - a->motion()->getPosition(SimTime(now()))).length();
    publishPod(eye[0], eye[1], status, range, 0);
    return true;
}
