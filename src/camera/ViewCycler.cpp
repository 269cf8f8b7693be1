/*
 * Steps a repeated view command to its next target and asks the camera manager for the switch. A
 * command value that differs from the slot's callback value starts a fresh wingman list; an equal
 * one goes on through the list already held. The list holds ids that are looked up again at their
 * turn, so no entity pointer is kept between two commands. The chase and mount-point cycle runs on
 * its own flags and the slot's camera type instead.
 */
#include "camera/ViewCycler.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraManager.h"
#include "camera/ViewTargets.h"

namespace {
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
}  // namespace

// Member 0 is left out. The cursor counts from 1, so the next entry is _wingmen[_cursor - 1];
// without a formation both numbers stay 0 and nextWingman gives null.
void ViewCycler::rebuildWingmen(CEntity* e) {
    _count = 0, _cursor = 0;
    Formation* f = e && theFormationsManager ? theFormationsManager->getFormationOf(e) : nullptr;
    if (!f) return;
    const int n = f->firstFreeSlot();
    for (int i = 1; i < n && _count < kMaxWingmen; ++i) {
        CEntity* m = f->getMember(i);
        if (view_targets::living(m)) _wingmen[_count++] = camera_entity::idOf(m);
    }
    _cursor = 1;
}

CEntity* ViewCycler::nextWingman() {
    if (_count == 0) return nullptr;
    if (_cursor < 1 || _cursor > _count) _cursor = 1;
    CEntity* w = camera_entity::find(_wingmen[_cursor - 1]);
    if (++_cursor > _count) _cursor = 1;
    return w;
}

CEntity* ViewCycler::findWingman() {
    CEntity* w = nextWingman();
    // One more step passes over the player. If he is the only entry he comes back again, and the
    // last test turns him into null.
    if (w && w == playerEntity) w = nextWingman();
    return w && w != playerEntity && view_targets::living(w) ? w : nullptr;
}

int ViewCycler::cycleView(int v, int kind, CEntity* e, int slot) {
    if (!theCameraManager) return 0;
    CameraManager& cameras = *theCameraManager;
    int result = 0, name = 0;
    switch (kind) {
    case PadlockWingman: {
        if (v != cameras.callbackValue(slot)) rebuildWingmen(e);
        CEntity* w = findWingman();
        if (!w) return 0;
        result = cameras.switchCamera(2, CameraTargets(e, w), now(), slot, v, true);
        break;
    }
    case WingmanDual: {
        name = v == 4 ? 4 : (v == 6 ? 3 : 0);
        int type = 0;
        CEntity *first = nullptr, *second = nullptr;
        cameras.getCurrentCamera(type, first, second);
        bool join;
        if (v != cameras.callbackValue(slot)) {
            rebuildWingmen(e);
            join = type == 5 && first == playerEntity;
        } else {
            // When the cycle continues, only value 4 re-aims the dual camera in place; at a fresh
            // start any value does, provided the player is its first target.
            join = v == 4 && type == 5 && first == playerEntity;
        }
        CEntity* w = findWingman();
        if (!w) return 0;
        if (join) {
            cameras.onIncomingMissile(w);
            cameras.setCurrentCamera(5, e, w, v, 0);
            result = 0;
        } else {
            result = cameras.switchCamera(5, CameraTargets(e, w), now(), slot, v, true);
        }
        break;
    }
    case ChaseAndMounts: {
        const int t = cameras.getCameraType(slot);
        bool chase = false;
        if (t != 15 && !_chaseCycle) {
            chase = true;
        } else if (t == 9) {
            cameras.setLookDirection(_mountToggle ? 22 : 23, true);
            _mountToggle = _mountToggle ? 0 : 1;
            // Starting the mount views sets the count to 1, so three further commands turn the
            // look (2, 3, 4). The third clears _chaseCycle, and the command after it returns to
            // the chase view.
            if (++_mountSteps > 3) _chaseCycle = 0;
        } else if (t == 15) {
            static const int kMounts[] = {130, 132, 133, 131, 139, 134, 135, 136};
            // A single mount point equal to a default Vec3 is enough to stay with the chase view.
            for (int code : kMounts)
                if (camera_entity::subPartPoint(e, code) == Vec3()) chase = true;
            if (!chase) {
                _mountSteps = 1;
                result = cameras.switchCamera(9, e, now(), slot, v, true);
            }
        } else {
            chase = true;
        }
        if (chase) {
            result = cameras.switchCamera(15, e, now(), slot, v, true);
            name = 7;
            _chaseCycle = 1;
        }
        break;
    }
    default:
        return 0;
    }
    if (slot == 0 && result == 0 && name) cameras.setViewName(name, 0);
    return result;
}
