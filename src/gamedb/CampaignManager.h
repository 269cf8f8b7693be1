#pragma once
// The pilot's campaign progress: the campaign data and the active campaign.
#include <string>

class CampaignManager {
public:
    const std::string& campaignData() const { return _campaignData; }
    const std::string& activeCampaign() const { return _activeCampaign; }
    void setActiveCampaign(const std::string& name) { _activeCampaign = name; }

private:
    std::string _campaignData;
    std::string _activeCampaign;
};
