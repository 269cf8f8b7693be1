/*
 * Declares the program's own implementation of the interface that the planning screens call. The
 * map calls come first, then queries and edits for the mission, its formations and the player's
 * aircraft, and last the loadout calls. Results come back through return values, reference
 * parameters or arrays that the caller provides. The one piece of state kept here is a flag about
 * the last top view; it lives in the object, so a second instance would not know of a view drawn
 * through the first.
 */
#pragma once
// The planning screens' services in the program: the renderer's top view and conversions, and
// the formation, player-switch and loadout facades, their records turned into the screens' own.
#include "shell/PlanningServices.h"

class AppPlanningServices : public PlanningServices {
public:
    bool drawTerrainMap(plat::gfx2d::DC& dc, float x, float y, const plat::ui::Rect& rect, float range) override;
    bool worldToMap(float x, float y, int16_t& mapX, int16_t& mapY) override;
    // Works in the opposite direction to worldToMap, with no success result to test. The forward
    // call writes int16_t, so map positions it hands out lie in -32768..32767, while this one
    // accepts any int.
    void mapToWorld(int mapX, int mapY, float& x, float& y) override;
    void terrainExtent(float& width, float& height) override;
    bool terrainFileName(std::string& name) override;

    bool getPlayerSideInfo(const std::string& missionName, std::string& missionFile) override;
    bool getPlannedMissionName(std::string& name) override;
    bool getLoadedMissionFileName(std::string& name) override;
    double getSimulationTime() override;
    bool isGamePaused() override;
    // The array arrives as a bare pointer, so count is the one parameter that can speak for its
    // size.
    bool getMapEntities(MapEntityInfo* entities, int& count) override;
    bool getFormationWaypoints(MapWaypoint* waypoints, int& count, int formationId) override;
    bool applyFormationEdit(const MapWaypoint& waypoint) override;
    // Turns a name into the number that the other formation calls take as formationId.
    bool findFormationByName(const std::string& name, int& formationId) override;
    bool formationHasMembers(int formationId) override;
    bool getFormationLabel(int formationId, std::string& label) override;
    bool getFormationMemberInfo(MapEntityInfo& info, int formationId, int position) override;
    bool getPlayerAircraftSlots(MapEntityInfo* slots, int& count) override;
    bool querySwitchTarget(std::string& formation, int& position) override;
    bool getSwitchTargetInfo(std::string& formation) override;
    bool setSwitchTargetFormation(int formationId, int& position) override;
    bool canChangeLoadout() override;
    bool hasPendingHostRequest() override;
    int findLocalPlayerSlot() override;
    int getLocalPlayerSide() override;
    bool hasPlayerAircraft() override;
    void setRecorderFlag(bool on) override;
    bool isReplayingRecording() override;
    void setCameraReady(bool ready) override;

    bool getLoadoutAircraftInfo(LoadoutAircraftInfo& info) override;
    bool getLoadoutWeapons(LoadoutWeaponInfo* weapons, int& count) override;
    bool getLoadoutStations(LoadoutWeaponInfo* stations, int& count) override;
    bool getStationCapacities(int32_t* capacities, int& count, const std::string& weapon) override;
    bool setLoadoutStation(int station, int quantity, const std::string& weapon) override;
    bool loadLoadoutFile(const std::string& path) override;
    bool saveLoadoutFile(const std::string& path) override;
    bool applyDefaultLoadout() override;
    bool releaseLoadoutWork() override;

private:
    // Whether the renderer drew the last top view (else the plain one did).
    bool _rendered = false;
};
