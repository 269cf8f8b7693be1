/*
 * Looks up the mission tables and their columns by name and keeps the resulting numbers in one
 * shared object, so that readers can go straight to a cell. One fill method covers the mission
 * list and the name and rank tables, the other the tables of a single mission; they write separate
 * members and can run in either order. Both rest on helpers that pair names with destinations
 * purely by position. A column of a table that is not open is stored as -1. The numbers belong to
 * the table set passed in, so a fill has to be repeated when another set is opened.
 */
#include "mission/MissionTableHandles.h"

#include <string>

#include "tables/TablesManager.h"

MissionTableHandles missionTableHandles;

namespace {

// Looks the table up, then each column on its handle; unknown names store the table set's
// failure value. A table that is not open answers no column, so the lookup stays silent.
void columns(const TablesManager& t, int32_t h, std::initializer_list<int32_t*> cols,
             std::initializer_list<const char*> names) {
    // The names drive the loop and cols is not checked against them, so both lists need the same
    // length and order. A missing destination would make the iterator run past the end.
    auto c = cols.begin();
    // The test is >= 0, so an open table without rows still gets its column indices.
    for (const char* n : names) **c++ = t.recordCount(h) >= 0 ? t.getColumnIndex(h, n) : -1;
}

// Returns the table handle even when the lookup failed, so the caller's member then holds the
// failure value of findTable.
int32_t fill(const TablesManager& t, const char* table, std::initializer_list<int32_t*> cols,
             std::initializer_list<const char*> names) {
    const int32_t h = t.findTable(table);
    columns(t, h, cols, names);
    return h;
}

// Writes one number per name from out onward without knowing the size of the array, which has to
// hold at least as many elements as there are names.
void fillArray(const TablesManager& t, int32_t h, int32_t* out, std::initializer_list<const char*> names) {
    for (const char* n : names) *out++ = t.recordCount(h) >= 0 ? t.getColumnIndex(h, n) : -1;
}

// Clears the list first, since otherwise each new mission would append its columns to the old
// ones. A column of a closed table still adds a -1, so positions keep matching the names.
void fillList(const TablesManager& t, int32_t h, std::vector<int32_t>& list, const std::vector<std::string>& names) {
    list.clear();
    for (const std::string& n : names) list.push_back(t.recordCount(h) >= 0 ? t.getColumnIndex(h, n) : -1);
}

// Builds the numbered column names for stations 1 to 11: the prefix S with the suffix WeaponPtr
// gives S1WeaponPtr up to S11WeaponPtr. Station n therefore sits at index n - 1.
std::vector<std::string> stations(const char* prefix, const char* suffix) {
    std::vector<std::string> out;
    for (int i = 1; i <= 11; ++i) out.push_back(prefix + std::to_string(i) + suffix);
    return out;
}

}  // namespace

// The handle of the mission list comes from the caller; the two enum tables are looked up by name.
void MissionTableHandles::fillCatalogue(const TablesManager& t, int32_t missionListHandle) {
    missionList = missionListHandle;
    columns(t, missionList,
            {&missionListName, &missionListCampaignPtr, &missionListBriefSummeryFileName, &missionListMissionId,
             &missionListMissionFileName, &missionListBlueControllable, &missionListRedControllable},
            {"Name", "CampaignPtr", "BriefSummeryFileName", "MissionID", "MissionFileName",
               "NumberOfBlueControllablePlanes", "NumberOfRedControllablePlanes"});
    nameEnum = fill(t, "NameEnum", {&nameEnumName, &nameEnumShortName}, {"Name", "ShortName"});
    rankEnum = fill(t, "RankEnum", {&rankEnumName, &rankEnumIconFileName}, {"Name", "IconFileName"});
}

// Can be run again for each mission, since every member and list it fills is overwritten.
void MissionTableHandles::fillMission(const TablesManager& t) {
    // Shared by the motion and trigger tables, so one index means the same column in both arrays:
    // 0 is the owner, 4 is NextEntry and 5 to 9 are the parameters.
    static const std::initializer_list<const char*> kScript = {"OwnerEntityPtr", "Name",  "Type",   "TimeToNextEntry",
                                                               "NextEntry",      "Param1", "Param2", "Param3",
                                                               "Param4",         "Param5"};
    motionScript = t.findTable("MotionScript");
    fillArray(t, motionScript, motionScriptColumns, kScript);
    missionSide = fill(t, "MissionSide", {&missionSideSide, &missionSideExplodeIcon, &missionSideBriefFile},
                       {"Side", "ExplodeIconFileName", "BriefFileName"});
    userMissionExt = fill(t, "UserMissionExt", {&userMissionExtAirToAir, &userMissionExtAirToGround},
                          {"IsAirToAir", "IsAirToGround"});
    graphicRep = fill(t, "GraphicRep", {&graphicRepName, &graphicRep3DFile, &graphicRep2DFile},
                      {"Name", "3DFileName", "2DFileName"});
    entity = fill(t, "Entity", {&entityBaseObjectPtr, &entityName, &entityMissionTask, &entityLoadoutPtr, &entityBrainPtr},
                  {"BaseObjectPtr", "Name", "MissionTask", "LoadoutPtr", "BrainPtr"});
    baseObject = t.findTable("BaseObject");
    // The position in this list is the index into baseObjectColumns, for example 5 for
    // NormalGraphicRepPtr. A new name belongs at the end, because one put in the middle shifts the
    // meaning of all that follow.
    fillArray(t, baseObject, baseObjectColumns,
              {"Name", "StationsQuantity", "BlueIconFileName", "RedIconFileName", "GreenIconFileName",
               "NormalGraphicRepPtr", "Description", "MaxTakeOffWeight", "TsdFilterCat", "BasicOperationWeight"});
    planeExt = fill(t, "PlaneExt", {&planeExtName, &planeExtIsTanker}, {"Name", "IsTanker"});
    resourcesRequired = fill(t, "ResourcesRequiredForNextMission", {&resourcesRequiredName, &resourcesRequiredQuantity},
                             {"Name", "Quantity"});
    weaponExt = t.findTable("WeaponExt");
    // The same rule holds for these 13 names: NormalGraphicRepPtr is index 9 here, not 5 as for
    // base objects.
    fillArray(t, weaponExt, weaponExtColumns,
              {"Name", "Category", "LoadoutFilter", "SubType", "Pressure", "Radius", "Weight", "Drag", "MaxRange",
               "NormalGraphicRepPtr", "Description", "Type", "PenetrationFactor"});
    triggerScript = t.findTable("TriggerScript");
    fillArray(t, triggerScript, triggerScriptColumns, kScript);
    loadout = fill(t, "Loadout", {&loadoutEntityName, &loadoutFuel}, {"EntityName", "Fuel"});
    weaponConfiguration = fill(t, "WeaponConfiguration",
                               {&weaponConfigurationCarrierPtr, &weaponConfigurationName, &weaponConfigurationWeaponPtr},
                               {"CarrierPtr", "Name", "WeaponPtr"});

    // The station column names are the same for every mission.
    static const std::vector<std::string> weapons = stations("S", "WeaponPtr");
    // Fourteen names: the stations at indices 0 to 10, then gun, chaff and flare at 11 to 13. The
    // lambda runs once, on the first call.
    static const std::vector<std::string> quantities = [] {
        std::vector<std::string> out = stations("S", "Quantity");
        for (const char* n : {"GunQuantity", "ChaffQuantity", "FlareQuantity"}) out.push_back(n);
        return out;
    }();
    // Kept parallel to quantities: index 11 is GunPtr here and GunQuantity there. An extra store
    // has to be added to both lists at the same place.
    static const std::vector<std::string> stores = [] {
        std::vector<std::string> out = weapons;
        for (const char* n : {"GunPtr", "ChaffPtr", "FlarePtr"}) out.push_back(n);
        return out;
    }();
    static const std::vector<std::string> configurationStations = stations("S", "");
    fillList(t, loadout, loadoutWeaponColumns, weapons);
    fillList(t, loadout, loadoutQuantityColumns, quantities);
    fillList(t, weaponConfiguration, configurationStationColumns, configurationStations);
    // Receives the same names as loadoutQuantityColumns, so that it can be read side by side with
    // loadoutStoreColumns, index for index.
    fillList(t, loadout, loadoutStoreQuantityColumns, quantities);
    fillList(t, loadout, loadoutStoreColumns, stores);
}
