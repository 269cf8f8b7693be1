#pragma once
// The table handles and column numbers of the mission tables, filled when the databases are
// opened and when a mission is read; -1 until then. A negative value means "not available".
#include <cstdint>
#include <vector>

class TablesManager;

struct MissionTableHandles {
    // Filled when the databases are opened.
    int32_t missionList = -1, missionListName = -1, missionListCampaignPtr = -1, missionListBriefSummeryFileName = -1,
            missionListMissionId = -1, missionListMissionFileName = -1, missionListBlueControllable = -1,
            missionListRedControllable = -1;
    int32_t nameEnum = -1, nameEnumName = -1, nameEnumShortName = -1;
    int32_t rankEnum = -1, rankEnumName = -1, rankEnumIconFileName = -1;

    // Filled by every mission read with a mission id.
    int32_t motionScript = -1;
    int32_t motionScriptColumns[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t missionSide = -1, missionSideSide = -1, missionSideExplodeIcon = -1, missionSideBriefFile = -1;
    int32_t userMissionExt = -1, userMissionExtAirToAir = -1, userMissionExtAirToGround = -1;
    int32_t graphicRep = -1, graphicRepName = -1, graphicRep3DFile = -1, graphicRep2DFile = -1;
    int32_t entity = -1, entityBaseObjectPtr = -1, entityName = -1, entityMissionTask = -1, entityLoadoutPtr = -1,
            entityBrainPtr = -1;
    int32_t baseObject = -1;
    int32_t baseObjectColumns[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t planeExt = -1, planeExtName = -1, planeExtIsTanker = -1;
    int32_t resourcesRequired = -1, resourcesRequiredName = -1, resourcesRequiredQuantity = -1;
    int32_t weaponExt = -1;
    int32_t weaponExtColumns[13] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t triggerScript = -1;
    int32_t triggerScriptColumns[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t loadout = -1, loadoutEntityName = -1, loadoutFuel = -1;
    int32_t weaponConfiguration = -1, weaponConfigurationCarrierPtr = -1, weaponConfigurationName = -1,
            weaponConfigurationWeaponPtr = -1;

    // Station column lists; station i is element i - 1.
    std::vector<int32_t> loadoutWeaponColumns;         // S1WeaponPtr..S11WeaponPtr
    std::vector<int32_t> loadoutQuantityColumns;       // S1Quantity..S11Quantity, Gun, Chaff, Flare quantities
    std::vector<int32_t> configurationStationColumns;  // S1..S11
    std::vector<int32_t> loadoutStoreQuantityColumns;  // as loadoutQuantityColumns
    std::vector<int32_t> loadoutStoreColumns;          // S1WeaponPtr..S11WeaponPtr, GunPtr, ChaffPtr, FlarePtr

    void fillCatalogue(const TablesManager& tables, int32_t missionListHandle);
    void fillMission(const TablesManager& tables);
};

extern MissionTableHandles missionTableHandles;
