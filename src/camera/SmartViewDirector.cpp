/*
 * Steps the automatic view through its sequence of cameras. choose makes one step: it picks a view
 * for the current _state and the entities at hand, switches to it, sets the following state and
 * usually schedules the next step as a SmartViewEvent. notify breaks into that sequence when
 * something happens, moving to state 7, 8 or 9. _pending holds the id of the step that a later one
 * replaces, and loose steps are left out of it.
 */
#include "camera/SmartViewDirector.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "MCockpit/MCockpit.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraManager.h"
#include "camera/SmartViewEvent.h"
#include "camera/TargetChaseCamera.h"
#include "camera/ViewTargets.h"

namespace {
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Farther apart than 4000 units now.
bool farApart(CEntity* a, CEntity* b) {
    // An entity without motion has no location to compare, so the pair counts as near.
    if (!camera_entity::hasMotion(a) || !camera_entity::hasMotion(b)) return false;
    const double t = now();
    return squaredDistance(camera_entity::location(a, t).position, camera_entity::location(b, t).position) > 16000000.0f;
}

int typeCode(CEntity* e) { return camera_entity::typeCode(e); }
}  // namespace

void SmartViewDirector::reset() {
    _state = 0;
    _pending = 0;
    _slot = 0;
}

// Any step left from an earlier run is cancelled before the first choice, so two chains do not run
// side by side.
void SmartViewDirector::start(const CameraTargets& targets, int slot) {
    _slot = slot;
    _state = 0;
    cancelPending();
    choose(targets);
    _alternate = 1;
}

void SmartViewDirector::cancelPending() {
    if (_pending && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_pending);
    _pending = 0;
}

void SmartViewDirector::schedule(const CameraTargets& targets, double time, int code) {
    cancelPending();
    if (!theSimGameEventHandler) return;
    auto* e = new SmartViewEvent(targets, code);
    _pending = theSimGameEventHandler->scheduleEvent(e, time, 0.0);
    // An id of zero means the handler did not take the event, so it is deleted here.
    if (!_pending) delete e;
}

// Since the id is not kept, a later cancelPending cannot remove this step.
void SmartViewDirector::scheduleLoose(const CameraTargets& targets, double time, int code) {
    if (!theSimGameEventHandler) return;
    auto* e = new SmartViewEvent(targets, code);
    if (!theSimGameEventHandler->scheduleEvent(e, time, 0.0)) delete e;
}

bool SmartViewDirector::switchTo(int type, const CameraTargets& targets) {
    if (!theCameraManager) return false;
    const bool ok = theCameraManager->switchCamera(type, targets, now(), 0, 0, true) == CameraManager::Switched;
    // Marked again after the switch because SmartViewEvent::execute does nothing once slot 0 is no
    // longer a smart view.
    theCameraManager->markSmartView(0);
    return ok;
}

// Cases fall through when their subject is missing, so a state without a target or wingman still
// finds a view. With a living target the run is 13, 5, 5 with the pair swapped, then back to state
// 0; without one it uses the wingman or the chase view, and later type 15.
void SmartViewDirector::choose(const CameraTargets& targets) {
    if (!theCameraManager) return;
    CameraManager& cameras = *theCameraManager;
    CEntity* a = targets.first;
    const bool cockpit = a && a->cockpit();
    const double t = now();
    CEntity* target = cockpit ? view_targets::cockpitTarget(a) : nullptr;
    switch (_state) {
    case 0:
        // This branch schedules nothing itself; state 1 waits for the next call of choose.
        if (cockpit && !view_targets::lastReleasedWeapon(a)) {
            switchTo(4, targets);
            _state = 1;
            return;
        }
        [[fallthrough]];
    case 1:
        if (cockpit && target && camera_entity::alive(target)) {
            switchTo(13, CameraTargets(a, target));
            _state = 3;
            // Code 5 passes the event's comparison with the state up to state 5, so the step is
            // dropped if a release or launch has raised the state to 8 or 9 by then.
            schedule(CameraTargets(a, target), t + 4.0, 5);
            return;
        }
        // The wingman is looked up from playerEntity, not from the first target, and must be a
        // living entity other than the player.
        if (CEntity* w = view_targets::wingman(playerEntity); w && w != playerEntity && view_targets::living(w)) {
            switchTo(5, CameraTargets(a, w));
            _state = 2;
            schedule(CameraTargets(a, w), t + 4.0, 5);
            return;
        }
        [[fallthrough]];
    case 2:
        // The viewpoint is set before the switch so that the chase view starts from it.
        cameras.targetChaseCamera().setViewpoint(-45.0f, 0.0f, -400.0f, false);
        switchTo(14, targets);
        _state = 5;
        schedule(targets, t + 4.0, 5);
        return;
    case 3:
        // Leaves the switch for the restart at the end of the method, since these states need the
        // first target's cockpit.
        if (!cockpit) break;
        if (target) {
            switchTo(5, CameraTargets(a, target));
            _state = 4;
            schedule(targets, t + 4.0, 5);
            return;
        }
        [[fallthrough]];
    case 4:
        if (!cockpit) break;
        if (target) {
            switchTo(5, CameraTargets(target, a));
            _state = 0;
            schedule(targets, t + 4.0, 5);
            return;
        }
        [[fallthrough]];
    case 5:
        switchTo(15, targets);
        _state = 0;
        schedule(targets, t + 3.5, 5);
        return;
    case 8: {
        if (cameras.getCameraType(0) == 17) {
            switchTo(4, targets);
            return;
        }
        if (!cockpit) return;
        CEntity* weapon = view_targets::lastReleasedWeapon(a);
        // With no released weapon left the sequence starts over from the player at once. The step
        // is loose, but its code 5 passes because the state is already 0.
        if (!weapon) {
            cancelPending();
            _state = 0;
            scheduleLoose(CameraTargets(playerEntity), t, 5);
            return;
        }
        const int code = typeCode(weapon);
        // Without a target there is no pair to show, so the weapon is followed with its carrier as
        // second target; the listed type codes take the same path.
        if (!target || code == 660 || code == 565 || code == 500 || code == 510) {
            cancelPending();
            switchTo(17, CameraTargets(weapon, a));
            return;
        }
        if (!farApart(weapon, target)) return;
        // _alternate flips at each step, so the view changes between the two pairs every 3.5
        // seconds while weapon and target stay more than 4000 units apart.
        if (_alternate) {
            CEntity* locked = camera_entity::find(a->cockpit()->getLockedTarget());
            switchTo(16, CameraTargets(locked, weapon));
            cancelPending();
            _alternate = 0;
        } else {
            switchTo(16, CameraTargets(weapon, target));
            _alternate = 1;
        }
        scheduleLoose(targets, t + 3.5, 8);
        return;
    }
    case 9:
        // Either target may be the weapon, so both must be out of flight before the sequence
        // returns to the player.
        if (!view_targets::weaponInFlight(targets.first) && !view_targets::weaponInFlight(targets.second)) {
            cancelPending();
            _state = 0;
            scheduleLoose(CameraTargets(playerEntity), t, 5);
            return;
        }
        if (!farApart(a, playerEntity)) return;
        if (_alternate) {
            switchTo(16, CameraTargets(a, playerEntity));
            cancelPending();
            _alternate = 0;
        } else {
            switchTo(16, CameraTargets(playerEntity, a));
            _alternate = 1;
        }
        scheduleLoose(targets, t + 3.5, 9);
        return;
    case 7:
    default:
        cameras.markSmartView(0);
        _state = 0;
        schedule(targets, t, 5);
        return;
    }
    // States 3 and 4 without the entity or its cockpit.
    _state = 0;
    // Due at the current time, so the sequence restarts from state 0 without a wait.
    schedule(targets, t, 5);
}

void SmartViewDirector::notify(const CameraTargets& targets, int code) {
    if (!theCameraManager) return;
    CameraManager& cameras = *theCameraManager;
    const double t = now();
    switch (code) {
    case 7:
        _state = 7;
        switchTo(9, targets);
        cameras.setLookDirection(22, true);
        schedule(targets, t + 5.0, 6);
        return;
    case 8: {
        // A missile launched at the player, state 9, is not interrupted by a weapon release.
        if (_state > 8) return;
        _state = 8;
        _alternate = 1;
        const bool shown = switchTo(17, CameraTargets(targets.second, playerEntity));
        schedule(targets, t + 1.2, 8);
        // Only a weapon the launch view cannot show falls back to the fly-by.
        if (!shown && cameras.getCameraType(0) != 4) {
            switchTo(4, targets);
            // Drops the step scheduled just above, so the fly-by is not cut off after 1.2 seconds.
            cancelPending();
        }
        return;
    }
    case 9:
        _state = 9;
        // Cleared so that the first step of state 9 shows the pair with the player first.
        _alternate = 0;
        switchTo(16, targets);
        cameras.setViewName(21, 0);
        schedule(targets, t + 3.5, 9);
        return;
    default:
        return;
    }
}
