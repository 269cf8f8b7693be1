#pragma once
// The pilot's campaign progress: which missions make up a campaign and in what order, whether a
// campaign is active, completed or failed, its description, and starting or restarting it. All
// state lives in the tables ("Campaign", "MissionList", and the pilot's "CampaignData" and
// "MissionData"); the object keeps only the order map of mission ids.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CampaignInfo {
    std::string briefingFile;
    std::string completionPicture;
    std::string currentMission;
    std::string description;
    std::string medal;
    bool planeSupplyMissionsFlown = false;
    bool weaponSupplyMissionsFlown = false;
    int32_t status = 0;  // 0 not started, 1 active, 2 failed, 3 completed
};

class CampaignManager {
public:
    static constexpr int32_t kNeverPlayedScore = -9999999;

    // Two texts the shell reads; nothing in the program sets them.
    const std::string& firstString() const { return _first; }
    const std::string& secondString() const { return _second; }
    void setFirstString(const std::string& s) { _first = s; }
    void setSecondString(const std::string& s) { _second = s; }

    // The campaign's missions ordered by mission id.
    std::vector<std::string> getCampaignMissions(const std::string& campaign);
    bool isCampaignActive(const std::string& campaign) const;
    bool isCampaignCompleted(const std::string& campaign) const { return getCampaignFlag(campaign, "CampaignCompleted"); }
    bool isCampaignFailed(const std::string& campaign) const { return getCampaignFlag(campaign, "CampaignFailed"); }
    bool getCampaignFlag(const std::string& campaign, const std::string& column) const;
    // Starting (true) resets the campaign's stock; restarting (false) clears its missions' records.
    void setCampaignActive(const std::string& campaign, bool active);
    std::string getCampaignType(const std::string& campaign) const { return getCampaignField(campaign, "Type"); }
    // The type of the current campaign (the loaded mission's).
    std::string getCampaignType() const;
    std::string getCampaignField(const std::string& campaign, const std::string& column) const;
    std::string getMissionCampaign(const std::string& mission) const;
    bool getCampaignInfo(const std::string& campaign, CampaignInfo& info);
    // Ends an active campaign without clearing its records; false when it was not active.
    bool quitCampaign(const std::string& campaign);

    static const std::map<std::string, int32_t>& missionIds() { return ids(); }

private:
    static std::map<std::string, int32_t>& ids();
    // The campaign's "CampaignData" record, appended when asked and missing; -1 otherwise.
    int32_t campaignRecord(const std::string& campaign, bool create) const;

    std::string _first, _second;
};
