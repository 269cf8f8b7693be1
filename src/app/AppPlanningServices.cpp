/*
 * Answers the planning screens from the running simulation: map entities, formations, waypoints,
 * loadouts and the rendered terrain map. Records from the global calls are converted into the
 * screens' own structures by toMapEntity and toWeapon. The list methods share one convention: a
 * null array asks for the count, otherwise count enters as the array's room and leaves as the
 * number written. drawTerrainMap notes whether the renderer was up, and the coordinate conversions
 * follow that note, so they match the map drawn last.
 */
#include "app/AppPlanningServices.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"
#include "CockpitRender/RenderBridge.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/PlayerSwitcher.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "camera/CameraManager.h"
#include "app/FacadeRecords.h"
#include "app/ShellFacadeAliases.h"
#include "app/ShellFacades.h"
#include "multiplayer/LobbyInterface.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "shell/ScreenLoadOut.h"
#include "shell/ShellConstants.h"
#include "shell/TacticalMapWnd.h"

namespace g2 = plat::gfx2d;

namespace {

// Both parts are needed: the object can exist before it is ready to draw.
bool rendererUp() { return theCLTgenAPI && theCLTgenAPI->isReady(); }
RenderBridge& bridge() { return SimGlobals::instance().renderBridge(); }

void toMapEntity(const AircraftInfo& a, MapEntityInfo& e) {
    e.upperLabel = a.text1;
    e.lowerLabel = a.text2;
    e.entityId = a.packedId;
    e.playerName = a.playerName;
    e.sideClass = a.sideClass;
    e.callsign = a.callsignName;
    // Slots count from 0 and positions from 1, so slot 0 is shown as position 1.
    e.position = a.slot + 1;
    // Values outside the three states move to the nearest one: -1 becomes 0 and 5 becomes 2.
    e.status = std::clamp(a.control, 0, 2);
    // The tables give the map layer as a number: the kinds' order.
    e.kind = a.filterCategory;
    // A single digit is an index into OBJECT_KINDS, so "3" takes its fourth entry. Other text
    // stays as assigned above. The highest digit accepted must stay within that table.
    if (a.filterCategory.size() == 1 && a.filterCategory[0] >= '0' && a.filterCategory[0] <= '5')
        e.kind = shellnames::OBJECT_KINDS[size_t(a.filterCategory[0] - '0')];
    e.symbolFile = a.iconName;
    // Keeps the frame within the eight headings 0 to 7.
    e.headingFrame = std::clamp(a.heading, 0, 7);
    e.x = a.x, e.y = a.y, e.z = a.z;
    e.threatRadius = a.threatRange;
}

template <class From, class To, class Convert>
bool listInto(bool (*facade)(From*, int&), To* out, int& count, Convert convert) {
    // The facade's own result is not used here. Since n starts at 0, a call that leaves it alone
    // gives a count of 0, and a negative count is raised to 0.
    if (!out) {
        int n = 0;
        facade(nullptr, n);
        return count = std::max(0, n), true;
    }
    std::vector<From> records;
    // A failed fetch also clears count, so a caller that looks only at count reads no entries.
    if (!fetchFacadeRecords(facade, records)) return count = 0, false;
    // With 12 records and room for 10, the first 10 are converted and count becomes 10; with 4
    // records it becomes 4.
    count = std::min(count, int(records.size()));
    for (int i = 0; i < count; ++i) convert(records[size_t(i)], out[i]);
    return true;
}

void toWeapon(const LoadoutManager::WeaponOption& o, LoadoutWeaponInfo& w) {
    w.name = o.name, w.category = o.loadoutFilter, w.iconFile = o.picture, w.description = o.description;
    w.quantity = o.count, w.unitWeight = o.weight, w.station = o.station;
}

}  // namespace

// --- Top view -------------------------------------------------------------------------------------

bool AppPlanningServices::drawTerrainMap(g2::DC& dc, float x, float y, const plat::ui::Rect& rect, float range) {
    // The base version runs in both cases; when the renderer is not up, its drawing is the whole
    // result.
    PlanningServices::drawTerrainMap(dc, x, y, rect, range);
    // Stored rather than asked again in the conversions: if the renderer comes up after this draw,
    // they keep using the base class until the next one.
    _rendered = rendererUp();
    if (!_rendered) return true;
    const int r[4] = {rect.left, rect.top, rect.right, rect.bottom};
    return bridge().renderMapView(dc, x, y, r, range);
}

bool AppPlanningServices::worldToMap(float x, float y, int16_t& mapX, int16_t& mapY) {
    if (!_rendered) return PlanningServices::worldToMap(x, y, mapX, mapY);
    // The bridge writes into locals, so mapX and mapY keep their values when the query fails.
    short sx = 0, sy = 0;
    if (!bridge().renderMapQuery(x, y, sx, sy)) return false;
    mapX = sx, mapY = sy;
    return true;
}

void AppPlanningServices::mapToWorld(int mapX, int mapY, float& x, float& y) {
    if (!_rendered) return PlanningServices::mapToWorld(mapX, mapY, x, y);
    bridge().mapToWorld(mapX, mapY, x, y);
}

void AppPlanningServices::terrainExtent(float& width, float& height) {
    // The defaults are set first and stay in place when there is no terrain object to ask.
    width = height = CLTgenAPI::kDefaultTerrainExtent;
    if (theCLTgenAPI) bridge().getTerrainExtent(width, height);
}

bool AppPlanningServices::terrainFileName(std::string& name) {
    char buf[260] = {};
    if (!theCLTgenAPI || !bridge().getTerrainFile2(buf)) return false;
    // Guarantees an end for the string: a name that filled all 260 bytes would be cut to 259
    // characters.
    buf[259] = '\0';
    name = buf;
    // An empty name counts as a failure, although name has been overwritten by then.
    return !name.empty();
}

// --- Mission and map --------------------------------------------------------------------------------

bool AppPlanningServices::getPlayerSideInfo(const std::string& mission, std::string& file) {
    return ::getPlayerSideInfo(mission, file);
}
bool AppPlanningServices::getPlannedMissionName(std::string& name) { return ::getPlannedMissionName(name); }
bool AppPlanningServices::getLoadedMissionFileName(std::string& name) { return ::getLoadedMissionFileName(name); }
double AppPlanningServices::getSimulationTime() { return ::getSimulationTime(); }
bool AppPlanningServices::isGamePaused() { return ::isGamePaused(); }

bool AppPlanningServices::getMapEntities(MapEntityInfo* out, int& count) {
    // listInto handles the counting and the room; toMapEntity converts each record.
    return listInto<AircraftInfo>(&::getMapEntities, out, count, toMapEntity);
}

bool AppPlanningServices::getPlayerAircraftSlots(MapEntityInfo* out, int& count) {
    // The facade lists only into an array: at most 16 slots are asked for.
    std::vector<AircraftInfo> slots(16);
    // Passed in as the room and returned as the number of slots. It is clamped afterwards so that
    // the loop cannot run past the vector.
    int n = int(slots.size());
    if (!::getPlayerAircraftSlots(slots.data(), n)) return count = 0, false;
    n = std::clamp(n, 0, int(slots.size()));
    if (!out) return count = n, true;
    count = std::min(count, n);
    for (int i = 0; i < count; ++i) toMapEntity(slots[size_t(i)], out[i]);
    return true;
}

bool AppPlanningServices::getFormationWaypoints(MapWaypoint* out, int& count, int formationId) {
    const Formation* f = theFormationsManager ? theFormationsManager->getFormation(formationId) : nullptr;
    const int n = f ? f->getWaypointCount() : 0;
    // When only the count is asked for, false tells an unknown formation from one without
    // waypoints; both give 0.
    if (!out) return count = n, f != nullptr;
    int side = 0;
    // The side comes from the first member; without one, or without its descriptor, it stays 0.
    if (const CEntity* head = f ? f->getMember(0) : nullptr; head && head->descriptor()) {
        const int s = head->descriptor()->side;
        // The descriptor's numbering differs from the screens': 0 becomes 2, 1 becomes 0, and any
        // other value becomes 1.
        side = s == 0 ? 2 : s == 1 ? 0 : 1;
    }
    // n keeps the formation's full length. With 10 waypoints and room for 6, six are written and
    // none gets the last waypoint's marker. A single waypoint is marked as the start, because that
    // case is tested first.
    count = std::min(count, n);
    // Without a formation n is 0, so the loop does not run and f is not dereferenced.
    for (int i = 0; i < count; ++i) {
        const FormationWaypoint& w = f->getWaypoint(i);
        MapWaypoint& m = out[i];
        m.formationName = f->getName();
        m.formationId = formationId;
        m.sideClass = side;
        m.index = i;
        // The length is bounded by the array, since a name that fills it may have no terminator.
        m.name = std::string(w.name, strnlen(w.name, sizeof w.name));
        m.x = w.x, m.y = w.y, m.z = w.z, m.speed = w.speed;
        m.colour = uint32_t(f->getPathColour());
        // The start a triangle, the last waypoint a square, the others circles.
        m.markerType = i == 0 ? 5 : i == n - 1 ? 6 : 1;
    }
    return true;
}

bool AppPlanningServices::applyFormationEdit(const MapWaypoint& w) {
    return ::applyFormationEdit(w.formationId, w.index, w.name, w.speed, w.x, w.y, w.z);
}
bool AppPlanningServices::findFormationByName(const std::string& name, int& id) { return ::findFormationByName(name, id); }
bool AppPlanningServices::formationHasMembers(int id) { return ::formationHasMembers(id); }
bool AppPlanningServices::getFormationLabel(int id, std::string& label) { return ::getFormationLabel(id, label); }
bool AppPlanningServices::getFormationMemberInfo(MapEntityInfo& info, int id, int position) {
    AircraftInfo a;
    // info is written only after the call succeeds, so on false the caller's values remain.
    if (!::getFormationMemberInfo(a, id, position)) return false;
    toMapEntity(a, info);
    return true;
}
bool AppPlanningServices::querySwitchTarget(std::string& formation, int& position) {
    return ::querySwitchTarget(formation, position);
}
bool AppPlanningServices::getSwitchTargetInfo(std::string& formation) { return ::getSwitchTargetInfo(formation); }
bool AppPlanningServices::setSwitchTargetFormation(int id, int& position) { return ::setSwitchTargetFormation(id, position); }
bool AppPlanningServices::canChangeLoadout() { return ::canChangeLoadout(); }
bool AppPlanningServices::hasPendingHostRequest() {
    return theMultiplayerGameManager && theMultiplayerGameManager->hasPendingHostRequest();
}
int AppPlanningServices::findLocalPlayerSlot() {
    // -1 stands for no seat outside a session, because 0 could be taken for a real one.
    return theMultiplayerGameManager && theMultiplayerGameManager->isInSession() ? theMultiplayerGameManager->getLocalSeat()
                                                                                 : -1;
}
int AppPlanningServices::getLocalPlayerSide() { return ::getLocalPlayerSide(); }
void AppPlanningServices::setCameraReady(bool ready) {
    if (theCameraManager) theCameraManager->setRunning(ready);
}
bool AppPlanningServices::hasPlayerAircraft() {
    std::string formation;
    // Only the result matters here; the formation name is fetched and dropped.
    return ::getSwitchTargetInfo(formation);
}
void AppPlanningServices::setRecorderFlag(bool on) { ::setRecorderFlag(on ? 1 : 0); }
bool AppPlanningServices::isReplayingRecording() { return ::isReplayingRecording(); }

// --- Loadout ----------------------------------------------------------------------------------------

bool AppPlanningServices::getLoadoutAircraftInfo(LoadoutAircraftInfo& info) {
    LoadoutManager::LoadoutSummary s;
    if (!::getLoadoutAircraftInfo(s)) return false;
    info.name = s.plane, info.pictureFile = s.picture, info.description = s.description, info.flightName = s.formation;
    info.stationCount = s.stationCount, info.totalWeight = s.totalWeight, info.firstHalfWeight = s.leftWeight;
    info.secondHalfWeight = s.rightWeight, info.maxTakeOffWeight = s.maxTakeOffWeight;
    return true;
}

bool AppPlanningServices::getLoadoutWeapons(LoadoutWeaponInfo* out, int& count) {
    return listInto<LoadoutManager::WeaponOption>(&::getLoadoutWeapons, out, count, toWeapon);
}

bool AppPlanningServices::getLoadoutStations(LoadoutWeaponInfo* out, int& count) {
    std::vector<LoadoutManager::WeaponOption> st(LoadoutManager::kStations);
    int n = int(st.size());
    const bool ok = ::getLoadoutStations(st.data(), n);
    // The number of stations is fixed, so a request for the count succeeds whatever the call above
    // returned.
    if (!out) return count = LoadoutManager::kStations, true;
    if (!ok) return false;
    // The returned n is first held within the vector, then cut to the caller's room.
    count = std::min(count, std::clamp(n, 0, int(st.size())));
    for (int i = 0; i < count; ++i) toWeapon(st[size_t(i)], out[i]);
    return true;
}

bool AppPlanningServices::getStationCapacities(int32_t* out, int& count, const std::string& weapon) {
    // Starts at zero, so a station the call does not fill reads as capacity 0.
    std::vector<int32_t> caps(LoadoutManager::kStations, 0);
    int n = int(caps.size());
    const bool ok = ::getStationCapacities(caps.data(), n, weapon);
    // Same order as in getLoadoutStations: the count is answered before the call's result is
    // looked at, and a failure with an array leaves out and count unchanged.
    if (!out) return count = LoadoutManager::kStations, true;
    if (!ok) return false;
    count = std::min(count, std::clamp(n, 0, int(caps.size())));
    std::copy_n(caps.begin(), count, out);
    return true;
}

bool AppPlanningServices::setLoadoutStation(int station, int quantity, const std::string& weapon) {
    return ::setLoadoutStation(station, quantity, weapon);
}
bool AppPlanningServices::loadLoadoutFile(const std::string& path) { return ::loadLoadoutFile(path); }
bool AppPlanningServices::saveLoadoutFile(const std::string& path) { return ::saveLoadoutFile(path); }
bool AppPlanningServices::applyDefaultLoadout() { return ::applyDefaultLoadout(); }
bool AppPlanningServices::releaseLoadoutWork() { return ::releaseLoadoutWork(); }
