/*
 * Reads and changes campaign progress through career tables opened anew in each call on the
 * mission loader's data. MissionList ties missions to campaigns, CampaignData holds the campaign
 * flags and MissionData the mission results. Lookups go by name, and a campaign or mission that is
 * not found reads as false or empty. Activating, deactivating and quitting save the campaign data,
 * while asking for campaign information can set the failed flag without a save.
 */
#include "gamedb/CampaignManager.h"

#include <algorithm>

#include "debrief/CareerTable.h"
#include "gamedb/CampaignResourceManager.h"
#include "gamedb/ScenarioManager.h"
#include "mission/MissionLoader.h"


namespace {
TablesManager* tablesOf() { return theMissionLoader ? theMissionLoader->tables() : nullptr; }
}  // namespace

std::map<std::string, int32_t>& CampaignManager::ids() {
    static std::map<std::string, int32_t> map;
    return map;
}

std::vector<std::string> CampaignManager::getCampaignMissions(const std::string& campaign) {
    std::vector<std::string> out;
    career::Table list(tablesOf(), "MissionList");
    for (int32_t r = 0; r < list.count(); ++r) {
        if (!career::Table::equalsNoCase(list.text(r, "CampaignPtr"), campaign)) continue;
        const std::string name = list.text(r, "Name");
        ids()[name] = list.integer(r, "MissionID");
        out.push_back(name);
    }
    // The loop has already put the ID of each listed name into ids(), so the comparison finds them
    // all. Missions with equal IDs keep their table order.
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return ids()[a] < ids()[b]; });
    return out;
}

// Gives a negative index when there is no row and create is false, so such a caller must test it
// or know that the row exists.
int32_t CampaignManager::campaignRecord(const std::string& campaign, bool create) const {
    career::Table data(tablesOf(), "CampaignData");
    int32_t r = data.find("CampaignPtr", campaign);
    if (r < 0 && create) {
        r = data.append();
        data.setText(r, "CampaignPtr", campaign);
    }
    return r;
}

bool CampaignManager::isCampaignActive(const std::string& campaign) const { return getCampaignFlag(campaign, "Active"); }

bool CampaignManager::getCampaignFlag(const std::string& campaign, const std::string& column) const {
    career::Table data(tablesOf(), "CampaignData");
    const int32_t r = data.find("CampaignPtr", campaign);
    return r >= 0 && data.flag(r, column.c_str());
}

// Activating resets the campaign's resources and does not touch the mission rows here;
// deactivating is the reset that wipes their results. To stop a campaign and keep the results,
// quitCampaign clears just the Active flag.
void CampaignManager::setCampaignActive(const std::string& campaign, bool active) {
    career::Table data(tablesOf(), "CampaignData");
    data.setFlag(campaignRecord(campaign, true), "Active", active);
    if (active) {
        if (theMissionLoader) theMissionLoader->resourceManager().resetCampaign(campaign);
    } else {
        career::Table missions(tablesOf(), "MissionData");
        for (const std::string& mission : getCampaignMissions(campaign)) {
            const int32_t r = missions.find("MissionPtr", mission);
            if (r < 0) continue;
            missions.setFlag(r, "MissionPlayed", false);
            missions.setFlag(r, "MissionPassed", false);
            // A marker in place of 0, so that a mission never flown can be told from one that
            // scored nothing.
            missions.setInteger(r, "TotalScore", kNeverPlayedScore);
            missions.setInteger(r, "PlayedTime", 0);
            for (const char* c : {"PlayerAircraftScore", "PlayerGroundScore", "PlayerStructureScore", "EnemyAircraftScore",
                                  "EnemyGroundScore", "EnemyStructureScore", "AAKills", "AGKills"})
                missions.setInteger(r, c, 0);
            missions.setFlag(r, "MedalGranted", false);
            missions.setText(r, "MedalPtr", "");
            missions.setText(r, "MedalMsg", "");
            const int32_t c = campaignRecord(campaign, false);
            if (c >= 0) data.setFlag(c, "CampaignCompleted", false);
        }
    }
    data.save();
}

std::string CampaignManager::getCampaignType() const {
    return getCampaignType(theMissionLoader ? theMissionLoader->campaignName() : std::string());
}

// An empty string can mean an unknown campaign or an empty field; the caller cannot tell them
// apart.
std::string CampaignManager::getCampaignField(const std::string& campaign, const std::string& column) const {
    career::Table campaigns(tablesOf(), "Campaign");
    const int32_t r = campaigns.find("Name", campaign);
    return r >= 0 ? campaigns.text(r, column.c_str()) : std::string();
}

std::string CampaignManager::getMissionCampaign(const std::string& mission) const {
    career::Table list(tablesOf(), "MissionList");
    const int32_t r = list.find("Name", mission);
    return r >= 0 ? list.text(r, "CampaignPtr") : std::string();
}

// An unknown campaign or a missing loader answers false and leaves info untouched.
bool CampaignManager::getCampaignInfo(const std::string& campaign, CampaignInfo& info) {
    career::Table campaigns(tablesOf(), "Campaign");
    const int32_t r = campaigns.find("Name", campaign);
    if (r < 0 || !theMissionLoader) return false;
    info.briefingFile = campaigns.text(r, "BriefingFileName");
    info.completionPicture = campaigns.text(r, "CompletionPictureFileName");
    info.description = campaigns.text(r, "Description");
    info.medal = campaigns.text(r, "CampaignMedalPtr");
    ScenarioManager& sm = theMissionLoader->scenarioManager();
    info.status = sm.campaignStatus(campaign);
    // Cleared first so that an old name from the caller cannot remain if no new one is written;
    // the resource check below works on this name.
    info.currentMission.clear();
    sm.latestAvailableMission(info.currentMission, campaign);
    info.planeSupplyMissionsFlown = getCampaignFlag(campaign, "PlaneSupplyMissionsFlown");
    info.weaponSupplyMissionsFlown = getCampaignFlag(campaign, "WeaponSupplyMissionsFlown");
    // Short of what the next mission needs with no aircraft supply to come: the campaign is lost.
    // Written without a save: the next call derives it again.
    if (!theMissionLoader->resourceManager().hasMinimumResources(info.currentMission) && !sm.needsAircraftSupply(campaign)) {
        career::Table data(tablesOf(), "CampaignData");
        data.setFlag(campaignRecord(campaign, true), "CampaignFailed", true);
        // The status was fetched before the flag was set, so the failure is put in by hand for
        // this answer.
        info.status = 2;
    }
    return true;
}

bool CampaignManager::quitCampaign(const std::string& campaign) {
    if (!isCampaignActive(campaign)) return false;
    career::Table data(tablesOf(), "CampaignData");
    // The check above found a row with Active set, so campaignRecord need not create one and its
    // index is valid.
    data.setFlag(campaignRecord(campaign, false), "Active", false);
    data.save();
    return true;
}
