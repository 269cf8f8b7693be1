// ScenarioManager: the campaign screens' questions about supply missions and campaign state.
#include <vector>

#include "debrief/CareerTable.h"
#include "gamedb/CampaignManager.h"
#include "gamedb/CampaignResourceManager.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionLoader.h"


namespace {

TablesManager* tablesOf() { return theMissionLoader ? theMissionLoader->tables() : nullptr; }

// A mission without a MissionData record counts as never flown, so a pilot who has not touched it
// still has every flight left.
int32_t timesPlayed(const std::string& mission) {
    career::Table data(tablesOf(), "MissionData");
    const int32_t r = data.find("MissionPtr", mission);
    return r >= 0 ? data.integer(r, "MissionPlayed") : 0;
}

// The first supply mission of the campaign of that kind with a flight left.
std::string nextSupplyMission(const std::string& campaign, const char* flag) {
    career::Table list(tablesOf(), "MissionList");
    for (int32_t r = 0; r < list.count(); ++r) {
        if (!career::Table::equalsNoCase(list.text(r, "CampaignPtr"), campaign) || !list.flag(r, flag)) continue;
        const std::string name = list.text(r, "Name");
        if (timesPlayed(name) < ScenarioManager::kSupplyFlights) return name;
    }
    return {};
}

// The percent of each listed resource of the category.
std::vector<ResourceListEntry> listed(const std::string& category, const std::string& campaign) {
    if (!theMissionLoader) return {};
    CampaignResourceManager& stock = theMissionLoader->resourceManager();
    int count = 0;
    stock.listResources(nullptr, count, category, campaign);
    std::vector<ResourceListEntry> entries(size_t(count > 0 ? count : 0));
    if (!stock.listResources(entries.data(), count, category, campaign)) return {};
    entries.resize(size_t(count));
    return entries;
}

}  // namespace

// Sums the flights left over all supply missions of the campaign. With two weapon missions, one
// flown once and one never, the weapon total is 1 + 2 = 3. Either output pointer may be null.
void ScenarioManager::supplyMissionsLeft(const std::string& campaign, int* weaponFlights, int* aircraftFlights) {
    int weapon = 0, aircraft = 0;
    career::Table list(tablesOf(), "MissionList");
    for (int32_t r = 0; r < list.count(); ++r) {
        if (!career::Table::equalsNoCase(list.text(r, "CampaignPtr"), campaign)) continue;
        const bool w = list.flag(r, "IsWeaponSupplyMission"), a = list.flag(r, "IsAircraftSupplyMission");
        if (!w && !a) continue;
        const int32_t played = timesPlayed(list.text(r, "Name"));
        // Skipping missions flown often enough keeps the difference below from going negative and
        // eating into the flights of other missions.
        if (played >= kSupplyFlights) continue;
        // A pilot file may hold a negative count; it never gives more than two flights.
        const int left = played < 0 ? kSupplyFlights : kSupplyFlights - played;
        (w ? weapon : aircraft) += left;
    }
    if (weaponFlights) *weaponFlights = weapon;
    if (aircraftFlights) *aircraftFlights = aircraft;
}

// True only while a weapon supply flight is left and stock is short: one AA or AG resource under
// 20 percent is enough, otherwise two under 50 are needed. Entries at 45 and 30 give true, 45 and
// 60 give false.
bool ScenarioManager::needsWeaponSupply(const std::string& campaign) {
    int weapon = 0, aircraft = 0;
    supplyMissionsLeft(campaign, &weapon, &aircraft);
    if (weapon <= 0) return false;
    // Counted across both categories together, so one low AA entry and one low AG entry also make
    // two.
    int low = 0;
    for (const char* category : {"AA", "AG"})
        for (const ResourceListEntry& e : listed(category, campaign)) {
            if (e.percent < 20) return true;
            if (e.percent < 50) ++low;
        }
    return low >= 2;
}

// Works like the weapon test but goes by quantity instead of percent, and a single short type is
// not enough: quantities 7 and 3 give true, 0 and 8 give false.
bool ScenarioManager::needsAircraftSupply(const std::string& campaign) {
    int weapon = 0, aircraft = 0;
    supplyMissionsLeft(campaign, &weapon, &aircraft);
    if (aircraft <= 0) return false;
    int low = 0;
    for (const ResourceListEntry& e : listed("Aircraft", campaign))
        if (e.quantity < 8) ++low;
    return low > 1;
}

std::string ScenarioManager::nextWeaponSupplyMission(const std::string& campaign) {
    return nextSupplyMission(campaign, "IsWeaponSupplyMission");
}

std::string ScenarioManager::nextAircraftSupplyMission(const std::string& campaign) {
    return nextSupplyMission(campaign, "IsAircraftSupplyMission");
}

int ScenarioManager::campaignStatus(const std::string& campaign) {
    CampaignManager* c = theMissionLoader ? theMissionLoader->campaignManager() : nullptr;
    if (!c) return 0;
    // The order decides when several marks are set: failed wins over completed, and both win over
    // active. Without a campaign manager the campaign counts as not started.
    if (c->isCampaignFailed(campaign)) return 2;
    if (c->isCampaignCompleted(campaign)) return 3;
    return c->isCampaignActive(campaign) ? 1 : 0;
}

int ScenarioManager::startCampaign(const std::string& campaign) {
    if (CampaignManager* c = theMissionLoader ? theMissionLoader->campaignManager() : nullptr)
        c->setCampaignActive(campaign, true);
    return 1;
}

// Only clears the active mark, then reads the status afresh. The result is therefore 2 or 3 when
// the campaign manager still reports the campaign as failed or completed, and 0 otherwise.
int ScenarioManager::restartCampaign(const std::string& campaign) {
    if (CampaignManager* c = theMissionLoader ? theMissionLoader->campaignManager() : nullptr)
        c->setCampaignActive(campaign, false);
    return campaignStatus(campaign);
}
