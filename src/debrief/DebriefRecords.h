#pragma once
// The read-only table queries of the debrief, the career statistics and the debrief event
// lines. No query reports an error: a missing table, key or record, or several matching
// records, give the neutral result, and every view a query opens is closed before it returns.
#include <cstdint>
#include <string>
#include <unordered_map>

class TablesManager;

class DebriefRecords {
public:
    // The tables of the mission context, its databases opened. False when there are none.
    static bool init();
    // Tests and tools that run without a mission context; null goes back to the context's.
    static void setTables(TablesManager* tables);
    static TablesManager* tables();

    // The column of the one record whose key column equals the key; false, out untouched,
    // unless exactly one record matches.
    static bool lookupString(const std::string& table, const std::string& keyColumn, const std::string& key,
                             const std::string& column, std::string& out);
    static bool lookupLong(const std::string& table, const std::string& keyColumn, const std::string& key,
                           const std::string& column, int32_t& out);
    static bool lookupFloat(const std::string& table, const std::string& keyColumn, const std::string& key,
                            const std::string& column, float& out);
    static bool lookupBool(const std::string& table, const std::string& keyColumn, const std::string& key,
                           const std::string& column, bool& out);
    static bool getStringAt(const std::string& table, int32_t index, const std::string& column, std::string& out);
    static bool getLongAt(const std::string& table, int32_t index, const std::string& column, int32_t& out);
    static int32_t recordCount(const std::string& table);
    // Every occurrence, scanning on after each inserted replacement.
    static std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);

    static std::string getSubcategory(const std::string& baseObject);
    static std::string getSubcategoryIcon(const std::string& baseObject, bool blueSide);
    // Kind 1 the loss bonus, any other kind the kill bonus; 0 when not found.
    static int32_t getScoreBonus(const std::string& baseObject, int kind);
    // "\n" written as two characters in the table becomes a line feed.
    static std::string getEventText(const std::string& eventName);
    // One of "Aircraft", "Vehicle", "Stationary", else empty.
    static std::string getObjectCategory(const std::string& baseObject);
    // "AG Gun" for a name holding " AG Mode".
    static std::string getWeaponCategory(const std::string& weaponName);
    static int categoryNumber(const std::string& category);

    static bool getMissionMedal(std::string& medal, int32_t& minScore, std::string& message, std::string& icon);
    static bool getCampaignMedal(std::string& medal, std::string& message, std::string& icon);
    static bool getGameMedal(std::string& medal, std::string& message, std::string& icon);
    static std::string getCurrentRankName();
    static std::string getNextRankName();
    static int32_t getNextRankScore();
    static std::string getRankIcon(const std::string& rank);
    static std::string getPilotCallsign();

    static std::string getMissionCampaign(const std::string& mission);
    static bool isMissionSetName(const std::string& name);
    static std::string getMissionSetShortName(const std::string& mission);
    static bool isCountedMission(const std::string& mission);
    // Every counted mission (its name in lower case) with its set's short name, read in one pass.
    static std::unordered_map<std::string, std::string> countedMissionSets();
    static constexpr int32_t kNeverPlayed = -9999999;
    static int32_t getMissionTotalScore(const std::string& mission);
    static int32_t getCountedTotalScore();
    static int32_t countPlayedMissions();
    static int32_t countMissionSetMissions();
    static int32_t getTotalPlayerControlTime();

    static constexpr int kMissionSetCount = 8;
    static const char* missionSetName(int i);
    static const char* missionSetShortName(int i);
};
