#include "gamedb/CampaignManager.h"

#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"

std::string CampaignManager::getCampaignType() const {
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t) return {};
    const std::string campaign = !_activeCampaign.empty() ? _activeCampaign : theMissionLoader->campaignName();
    MissionTableSelection sel(t, "Campaign", "Name", campaign);
    return sel.rows.count() == 1 ? sel.rows.text(0, "Type") : std::string();
}

std::vector<std::string> CampaignManager::getCampaignMissions(const std::string& campaign) const {
    std::vector<std::string> out;
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t) return out;
    MissionTableReader rows(t, "MissionList");
    for (int32_t i = 0; i < rows.count(); ++i)
        if (rows.text(i, "CampaignPtr") == campaign) out.push_back(rows.text(i, "Name"));
    return out;
}
