/*
 * Copies a formation's waypoints into flat records for reading and writes an edited record back
 * into its path. Heights are converted both ways with the same terrain lookup: absolute in the
 * path, above the terrain in the screen's field. In a multiplayer game the host also sends each
 * edit to the players. A separate entry passes game events to their handler.
 */
#include "SimUnit/WaypointAccess.h"

#include <cstring>

#include "CEntity/CEntity.h"
#include "MBrain/FormationsManager.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "multiplayer/WaypointEditMessage.h"

namespace {
// Without the terrain interface the ground counts as 0, and both height conversions leave the
// value as it is.
float terrainAt(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

// Member 0 decides for the whole formation. A missing leader or descriptor counts as side 0 and
// gives 2; side 3 gives 1.
int32_t sideCodeOf(const Formation& f) {
    CEntity* lead = f.getMember(0);
    int32_t side = lead && lead->descriptor() ? lead->descriptor()->side : 0;
    if (side == 0) return 2;
    return side == 1 ? 0 : 1;
}

bool fixedKind(int kind) { return kind == 2 || kind == 7; }
}  // namespace

bool getFormationWaypoints(WaypointView* views, int& count, int formationId) {
    Formation* f = theFormationsManager ? theFormationsManager->getFormation(formationId) : nullptr;
    if (!f) return false;
    const int given = count;
    const int n = f->getWaypointCount();
    // Written before the size check, so a call with a null array can ask for the size: room for 3
    // of 5 waypoints returns false with count 5.
    count = n;
    if (!views || given < n) return false;
    for (int i = 0; i < n; ++i) {
        FormationWaypoint w = f->getWaypoint(i);
        WaypointView& v = views[i];
        v = WaypointView{};
        v.formationName = f->getName().c_str();
        v.formationId = formationId;
        v.side = sideCodeOf(*f);
        v.index = i;
        std::memcpy(v.name, w.name, strnlen(w.name, sizeof v.name - 1));  // v.name is zeroed: stays terminated
        v.x = w.x;
        v.y = w.y;
        v.z = w.z;
        // A stored height of 1200 over ground at 300 gives 900.
        v.heightAboveTerrain = w.z - terrainAt(w.x, w.y);
        v.speed = w.speed;
        v.formationValue = f->getPathColour();
        v.kind = w.stage;
    }
    return true;
}

bool setFormationWaypoint(const WaypointView& view) {
    // Sending comes before the local checks, so it does not depend on their outcome.
    if (theMultiplayerGameManager && theMultiplayerGameManager->isMultiplayer() && theMultiplayerGameManager->isHost() &&
        theNetMessageRouter) {
        // One byte longer than the record's name, so a name filling all 12 bytes still ends in a
        // zero.
        char name[sizeof view.name + 1] = {};
        std::memcpy(name, view.name, strnlen(view.name, sizeof view.name));
        theNetMessageRouter->send(new WaypointEditMessage(WaypointEditMessage::kEditKind, MultiplayerGameManager::kEveryPlayer,
                                                          view.formationId, view.index, view.x, view.y,
                                                          // the others store absolute heights, as the path does
                                                          view.heightAboveTerrain + terrainAt(view.x, view.y), name),
                                  0, 0);
    }
    if (theSimGameEventHandler && theSimGameEventHandler->runState() == SimGameEventHandler::Running) return false;
    Formation* f = theFormationsManager ? theFormationsManager->getFormation(view.formationId) : nullptr;
    if (!f || view.index < 0 || view.index >= f->getWaypointCount()) return false;
    // Editing starts from a copy of the stored waypoint, so fields the record does not change,
    // such as the stage, survive.
    FormationWaypoint w = f->getWaypoint(view.index);
    if (fixedKind(w.stage)) return false;
    std::memset(w.name, 0, sizeof w.name);
    std::memcpy(w.name, view.name, strnlen(view.name, sizeof view.name - 1));
    w.speed = view.speed;
    w.x = view.x;
    w.y = view.y;
    // The screen works in heights above the terrain; the path keeps absolute heights.
    w.z = view.heightAboveTerrain + terrainAt(view.x, view.y);
    f->setWaypoint(view.index, w);
    // Position and speed may both have changed, so the times follow after the new waypoint is
    // stored.
    f->recomputeTimes();
    return true;
}

int postGameEventCallback(int eventId, const GameEventPayload* payload) {
    if (eventId != 0 && theSimGameEventHandler) theSimGameEventHandler->postGameEvent(eventId, payload);
    return 0;
}
