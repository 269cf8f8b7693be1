/*
 * Carries out one delayed step of the smart view. execute first looks for a missile or threat near
 * the player, which takes over the view and puts the director in state 9; otherwise it passes its
 * own targets on to the manager's chooseSmartView. Targets are held as ids and looked up when the
 * step runs, because an entity may be gone by then.
 */
#include "camera/SmartViewEvent.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraManager.h"
#include "camera/SmartViewDirector.h"
#include "camera/ViewTargets.h"

SmartViewEvent::SmartViewEvent(const CameraTargets& targets, int code)
    : _first(camera_entity::idOf(targets.first)), _second(camera_entity::idOf(targets.second)), _code(code) {}

namespace {
bool within4000(CEntity* a, CEntity* b, double t) {
    if (!camera_entity::hasMotion(a) || !camera_entity::hasMotion(b)) return false;
    return squaredDistance(camera_entity::location(a, t).position, camera_entity::location(b, t).position) < 16000000.0f;
}
}  // namespace

int SmartViewEvent::execute() {
    CameraManager* cameras = theCameraManager;
    if (!cameras || !cameras->isSmartView(0)) return 0;
    SmartViewDirector& director = cameras->smartViewDirector();
    const double t = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
    // Skipped in state 9, so a running alert is not restarted by its own steps.
    if (director.state() != 9 && playerEntity) {
        struct Alert {
            CEntity* entity;
            int viewName;
        } alerts[] = {{view_targets::closingMissile(playerEntity), 6}, {view_targets::nearestThreat(playerEntity), 5}};
        // The missile comes first in the list and wins when both are in range.
        for (const Alert& a : alerts) {
            if (!a.entity || !within4000(a.entity, playerEntity, t)) continue;
            const CameraTargets pair(playerEntity, a.entity);
            cameras->switchCamera(5, pair, t, 0, 0, true);
            cameras->markSmartView(0);
            director.setState(9);
            if (theSimGameEventHandler) {
                auto* step = new SmartViewEvent(pair, 9);
                if (!theSimGameEventHandler->scheduleEvent(step, t + 3.5, 0.0)) delete step;
            }
            cameras->setViewName(a.viewName, 0);
            return 0;
        }
    }
    // A step outranked by the present state is stale: code 5 is ignored in state 8, while code 8
    // runs.
    if (_code < director.state()) return 0;
    const CameraTargets targets(camera_entity::find(_first), camera_entity::find(_second));
    cameras->chooseSmartView(targets, t);
    cameras->markSmartView(0);
    return 0;
}
