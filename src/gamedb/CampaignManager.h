#pragma once
// The pilot's campaign progress: the campaign data and the active campaign.
#include <string>
#include <vector>

class CampaignManager {
public:
    const std::string& campaignData() const { return _campaignData; }
    const std::string& activeCampaign() const { return _activeCampaign; }
    void setActiveCampaign(const std::string& name) { _activeCampaign = name; }

    // "Type" of the current campaign's record (the active one, else the mission context's);
    // empty when it has none.
    std::string getCampaignType() const;
    // The names of the missions of a campaign, in the mission list's order.
    std::vector<std::string> getCampaignMissions(const std::string& campaign) const;

private:
    std::string _campaignData;
    std::string _activeCampaign;
};
