/*
 * Manages what the laser pod points at and tells the display, the network and a falling bomb about
 * it. Pool A holds the candidates, pool B the designations of cockpits and the flagged objects;
 * the selection is a bare pointer to an entry. A full refreshTargetList() rebuilds the lists,
 * repairs the selection and steers the bomb, while designationRecord() turns the selection into a
 * point in the world. The mode decides which pool is preferred and whether the own designation
 * counts.
 */
#include "MCockpit/LaserDesignation.h"

#include <algorithm>
#include <vector>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/WeaponAim.h"
#include "MMotion/MMotion.h"
#include "Weapons/MWeapon.h"
#include "camera/CameraManager.h"
#include "camera/TVCamera.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "SimUnit/MultiplayerSession.h"

void LaserDesignation::init() {
    // The selection may point into either pool, so it is dropped before the entries are cleared.
    if (_poolA.owns(_selection) || _poolB.owns(_selection)) _selection = nullptr;
    _poolA.clear();
    _poolB.clear();
    _mode = 1;
    _status = Ready;
}

bool LaserDesignation::setLaserMode(int mode) {
    if (mode < 0 || mode > 2) return false;
    _mode = mode;
    return true;
}

CEntity* LaserDesignation::cameraCarrier() const { return aircraft(); }

// Gives 0 when no weapon of type 650 is selected, 2 without a usable target point, 1 when the
// point is in range and within the sight limits, and 3 when either of those fails.
int LaserDesignation::designationStatus() {
    if (!_owner) return 0;
    const int32_t selected = _owner->getSms()->selectedWeaponType();
    if (selected == 655) return 0;  // the JDAM's own status is not computed here
    if (selected != 650) return 0;
    if (!_selection) return 2;
    CEntity* a = aircraft();
    Vec3 p;
    if (!a || !a->motion() || !entryPoint(*_selection, p)) return 2;
    const Pose own = a->motion()->getLocation(SimTime(now()));
    return weaponInRange(_owner->getSms()->storesList().getSelectedStation(), (p - own.position).length()) &&
                   withinSightLimits(own, p)
               ? 1
               : 3;
}

// Mode 0 needs no designation from elsewhere. In the other modes a plain candidate counts only if
// pool B lists the same entity.
bool LaserDesignation::designationHeld() {
    if (_mode == 0) return true;
    if (!_selection) return false;
    if (_selection->kind == DesignationEntry::Designator || _selection->kind == DesignationEntry::Flagged) return true;
    return _poolB.find(_selection->entity) != nullptr;
}

// Resolves the selection to a pose, and to an entity where one is to be followed. In mode 0 a
// target gives its own pose and a cockpit's designation gives the boresight spot. In the other
// modes a designation gives the spot of the cockpit that holds it, without an entity.
DesignationObject::Record LaserDesignation::designationRecord() {
    Record r;
    r.weight = 1.0f;
    if (!_owner) return r;
    const SimTime t(now());
    const Pose boresight(_owner->boresightLaserSpot(), EulerAngles());
    if (!_selection) {
        r.pose = boresight;
        return r;
    }
    CEntity* e = _selection->resolve();
    const int kind = _selection->kind;
    if (_mode == 0) {
        if (kind == DesignationEntry::Designator) {
            r.pose = boresight;
        } else if (e && e->motion()) {
            r.pose = e->motion()->getLocation(t);
            r.entity = _selection->entity;
        }
        return r;
    }
    if (kind == DesignationEntry::Designator) {
        // The own aircraft, or one without a cockpit, has no foreign spot to use, so the boresight
        // spot stands in.
        if (e == aircraft() || !e || !e->cockpit()) {
            r.pose = boresight;
        } else {
            r.pose = Pose(e->cockpit()->spot().pose.position, EulerAngles());
        }
    } else if (kind == DesignationEntry::Flagged) {
        if (e && e->motion()) {
            r.pose = e->motion()->getLocation(t);
            r.entity = _selection->entity;
        }
    } else if (DesignationEntry* b = _poolB.find(_selection->entity, DesignationEntry::Flagged)) {
        // This query changes state: a selected candidate that is also flagged in pool B is swapped
        // for that entry, so later calls see the new selection.
        _selection = b;
        if (e && e->motion()) {
            r.pose = Pose(e->motion()->getPosition(t), EulerAngles());
            r.entity = b->entity;
        }
    }
    return r;
}

bool LaserDesignation::refreshTargetList(bool full) {
    // The cheap path only moves known entries to their new screen positions; pools and selection
    // stay as they are.
    if (!full) {
        reprojectPool(_poolA);
        reprojectPool(_poolB);
        exportTargetList();
        return true;
    }
    gather(_gathered);
    const bool ok = buildCandidates(_gathered.entities);
    _seen.clear();
    for (CEntity* e : _gathered.entities) {
        Vec3 point;
        int kind = 0;
        // The cockpit test comes first, so an entity that passes both is listed as a designator.
        if (e && e->cockpit() && eligible(e, DesignationEntry::Designator, point))
            kind = DesignationEntry::Designator;
        else if (e && e->descriptor() && e->descriptor()->getFlag() && eligible(e, DesignationEntry::Flagged, point))
            kind = DesignationEntry::Flagged;
        if (!kind) continue;
        // The search ignores the kind, so an entity has one entry here and keeps the kind it was
        // first listed with.
        DesignationEntry* entry = _poolB.find(e->descriptor()->id);
        if (!entry) {
            entry = _poolB.take();
            // With the pool full the entity is passed over and can be taken in a later full
            // refresh, once an entry is free.
            if (!entry) continue;
            entry->set(kind, e);
            _poolBChanged = 1;
        }
        _seen.push_back(entry);
    }
    _poolBHasEntries = 0;
    for (int i = 0; i < DesignationPool::kCapacity; ++i) {
        if (!_poolB.used(i)) continue;
        DesignationEntry& entry = _poolB.at(i);
        CEntity* e = entry.resolve();
        const bool own = e == aircraft() && entry.kind == DesignationEntry::Designator;
        // In mode 0 the own designation follows a selected candidate or radar lock, with the
        // camera slaved to it; with anything else selected, or nothing, it becomes the selection
        // itself.
        if (_mode == 0 && own) {
            if (_selection && (_selection->kind == DesignationEntry::Candidate || _selection->kind == DesignationEntry::RadarLock)) {
                slaveCamera();
                entry.x = _selection->x, entry.y = _selection->y;
            } else {
                _selection = &entry;
            }
        }
        const bool wasSeen = std::find(_seen.begin(), _seen.end(), &entry) != _seen.end();
        Vec3 point;
        // A deleted entity, an own designation in mode 1 or an entry no longer eligible goes.
        if (!e || (wasSeen && ((_mode == 1 && own) || !eligible(e, entry.kind, point)))) {
            // Cleared before the release, since the slot can be taken by another entity.
            if (_selection == &entry) _selection = nullptr;
            _poolB.release(&entry);
            _poolBChanged = 1;
            continue;
        }
        _poolBHasEntries = 1;
    }
    reprojectPool(_poolA);
    reprojectPool(_poolB);
    exportTargetList();
    // A selection lost above falls back to the first used entry of pool B, or stays null when
    // there is none.
    if (!_selection) {
        for (int i = 0; i < DesignationPool::kCapacity && !_selection; ++i)
            if (_poolB.used(i)) _selection = &_poolB.at(i);
    }
    // The aim is sent anew on each full refresh, so the last released bomb follows a moving or
    // newly chosen target while it is in flight.
    MWeapon* bomb = _owner && _owner->lastReleasedWeapon() ? _owner->lastReleasedWeapon()->asWeapon() : nullptr;
    if (_selection && (_selection->kind == DesignationEntry::Designator || _selection->kind == DesignationEntry::Flagged || _mode == 0) &&
        bomb && bomb->subtype() == 650 && bomb->inFlight() == 1 && !_noSteering) {
        Vec3 p;
        if (entryPoint(*_selection, p)) {
            WeaponAim aim;
            aim.pose = Pose(p, EulerAngles());
            aim.target = _selection->resolve();
            bomb->setTarget(aim, now());
        }
    }
    return ok;
}

void LaserDesignation::exportTargetList() {
    DesignationObject::exportTargetList();
    exportPool(_poolB);
    if (cockpitSharedData) cockpitSharedData->setForeignDesignations(_poolBHasEntries);
}

// Outside mode 0 the entries of pool B take precedence; the candidates are picked from only when
// it has none.
bool LaserDesignation::pickNearestToCentre() {
    if (_poolBHasEntries && _mode != 0) return pickFrom(_poolB);
    return pickFrom(_poolA);
}

void LaserDesignation::onSelectionChanged() {
    slaveCamera();
    CEntity* a = aircraft();
    if (!_owner || !a || !isMultiplayerSession()) return;
    // Only the machine that controls the aircraft sends its spot; a remote copy must not overwrite
    // it.
    if (a->netControl() && !a->netControl()->isLocal()) return;
    // Mode 0 sends a zero point instead of the designated position.
    const Vec3 p = _mode == 0 ? Vec3() : designationRecord().pose.position;
    _owner->setLaserSpot(1, p.x, p.y, p.z);
}

bool LaserDesignation::update() {
    if (!DesignationObject::update()) return false;
    CEntity* a = aircraft();
    float eye = 0.0f;
    // Scales the camera's elevation, raised by 5 degrees, so that 45 degrees becomes 1: an offset
    // of 40 gives 1.0. The azimuth below uses the same scale without the added angle.
    if (theCameraManager) eye = (theCameraManager->getTVCamera().elevationOffset() * 0.017453292f + 0.08726646f) * 4.0f / 3.14159265f;
    float range = 0.0f;
    // Runs before the status is taken, because designationRecord() may swap the selection that
    // designationStatus() judges.
    if (a && a->motion()) range = (designationRecord().pose.position - a->motion()->getPosition(SimTime(now()))).length();
    const int status = designationStatus();
    if (cockpitSharedData) cockpitSharedData->setLaserPod(eye, _designating, status, range, _laserSwitch);
    const float azimuth =
        theCameraManager ? theCameraManager->getTVCamera().azimuthOffset() * 0.017453292f * 4.0f / 3.14159265f : 0.0f;
    publishPod(azimuth, eye, status, range, _laserSwitch);
    return true;
}
