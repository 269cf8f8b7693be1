#pragma once
// What the planning screens (the tactical map, its screens and the loadout editor) ask of the
// game beyond the shell's own services: the terrain's top view and its conversions, the
// mission's map objects and the player formations' waypoints, the aircraft the player will fly,
// and the loadout of its flight. The program installs its own; the defaults answer as a program
// with no mission loaded, and their top view is a plain black picture whose conversions are
// those of the renderer's top view (north up, the range across the picture's width).
#include <cstdint>
#include <string>

#include "platform/video/gfx2d.h"

struct MapEntityInfo;
struct MapWaypoint;
struct LoadoutWeaponInfo;
struct LoadoutAircraftInfo;

class PlanningServices {
public:
    virtual ~PlanningServices() = default;

    // --- The terrain's top view ---
    // Draws the top view centred on (x, y) metres, `range` metres across the rectangle, and
    // remembers the view for the conversions. True.
    virtual bool drawTerrainMap(plat::gfx2d::DC& dc, float x, float y, const plat::ui::Rect& rect, float range);
    // World metres to map units of the view last drawn; false before any.
    virtual bool worldToMap(float x, float y, int16_t& mapX, int16_t& mapY);
    virtual void mapToWorld(int mapX, int mapY, float& x, float& y);
    // Metres; 500000 by 500000 without a terrain.
    virtual void terrainExtent(float& width, float& height) { width = height = 500000.0f; }
    // The terrain's "File2" name; false when it has none.
    virtual bool terrainFileName(std::string& name) { return (void)name, false; }

    // --- The mission and its map ---
    // The mission file of the player's side of the selected mission.
    virtual bool getPlayerSideInfo(const std::string& missionName, std::string& missionFile) {
        return (void)missionName, (void)missionFile, false;
    }
    virtual bool getPlannedMissionName(std::string& name) { return (void)name, false; }
    // The loader's mission file name ("QME" for a generated quick mission).
    virtual bool getLoadedMissionFileName(std::string& name) { return (void)name, false; }
    virtual double getSimulationTime() { return 0.0; }
    virtual bool isGamePaused() { return false; }
    // Lists keep the two-call protocol: no array, the count; an array, count is its capacity
    // and comes back as the number filled.
    virtual bool getMapEntities(MapEntityInfo* entities, int& count) { return (void)entities, count = 0, false; }
    virtual bool getFormationWaypoints(MapWaypoint* waypoints, int& count, int formationId) {
        return (void)waypoints, (void)formationId, count = 0, false;
    }
    virtual bool applyFormationEdit(const MapWaypoint& waypoint) { return (void)waypoint, false; }

    // --- Formations and the aircraft the player will fly ---
    virtual bool findFormationByName(const std::string& name, int& formationId) {
        return (void)name, formationId = -1, false;
    }
    virtual bool formationHasMembers(int formationId) { return (void)formationId, false; }
    virtual bool getFormationLabel(int formationId, std::string& label) { return (void)formationId, (void)label, false; }
    virtual bool getFormationMemberInfo(MapEntityInfo& info, int formationId, int position) {
        return (void)info, (void)formationId, (void)position, false;
    }
    virtual bool getPlayerAircraftSlots(MapEntityInfo* slots, int& count) { return (void)slots, count = 0, false; }
    // The formation's name and the member slot of the aircraft the player will fly.
    virtual bool querySwitchTarget(std::string& formation, int& position) {
        return (void)formation, (void)position, false;
    }
    virtual bool getSwitchTargetInfo(std::string& formation) { return (void)formation, false; }
    // Makes the formation's first available aircraft the one the player will fly.
    virtual bool setSwitchTargetFormation(int formationId, int& position) {
        return (void)formationId, position = -1, false;
    }
    virtual bool canChangeLoadout() { return false; }

    // --- Session, recorder, cameras ---
    virtual bool hasPendingHostRequest() { return false; }
    virtual int findLocalPlayerSlot() { return -1; }
    // 1, 2 or 3 in a session.
    virtual int getLocalPlayerSide() { return 0; }
    // Whether the simulation holds a player-controlled aircraft.
    virtual bool hasPlayerAircraft() { return false; }
    virtual void setRecorderFlag(bool on) { (void)on; }
    virtual bool isReplayingRecording() { return false; }
    // The camera manager's ready flag: its per-frame update pauses while it is clear.
    virtual void setCameraReady(bool ready) { (void)ready; }

    // --- The loadout of the flight being planned ---
    virtual bool getLoadoutAircraftInfo(LoadoutAircraftInfo& info) { return (void)info, false; }
    virtual bool getLoadoutWeapons(LoadoutWeaponInfo* weapons, int& count) { return (void)weapons, count = 0, false; }
    // Always eleven stations.
    virtual bool getLoadoutStations(LoadoutWeaponInfo* stations, int& count) { return (void)stations, count = 11, false; }
    virtual bool getStationCapacities(int32_t* capacities, int& count, const std::string& weapon) {
        return (void)capacities, (void)weapon, count = 11, false;
    }
    virtual bool setLoadoutStation(int station, int quantity, const std::string& weapon) {
        return (void)station, (void)quantity, (void)weapon, false;
    }
    virtual bool loadLoadoutFile(const std::string& path) { return (void)path, false; }
    virtual bool saveLoadoutFile(const std::string& path) { return (void)path, false; }
    virtual bool applyDefaultLoadout() { return false; }
    virtual bool releaseLoadoutWork() { return false; }

protected:
    // The view last drawn by the default top view.
    float _viewX = 0.0f, _viewY = 0.0f, _metresPerUnit = 0.0f;
    plat::ui::Rect _viewRect;
};

// The installed services (the defaults until one is set); set(nullptr) restores them.
PlanningServices& planningServices();
void setPlanningServices(PlanningServices* services);
