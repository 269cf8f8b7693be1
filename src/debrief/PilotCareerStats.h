#pragma once
// The current pilot's career statistics for the pilot-record screens, computed from the pilot's
// tables. Most answers are cached until reset, which the debrief calls after writing a mission
// and the pilot manager after logging a pilot in. Array queries: a null array sets the count;
// an array whose count is too small gives false and copies nothing; otherwise the entries are
// copied and the count is left as it was.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "debrief/CareerRecords.h"

class TablesManager;

class PilotCareerStats {
public:
    static constexpr const char* kAll = "All";
    static constexpr const char* kCrash = "Crash";
    static constexpr const char* kAirMissile = "AA Missile";
    static constexpr const char* kNoMission = "[None]";

    PilotCareerStats() = default;
    PilotCareerStats(const PilotCareerStats&) = delete;
    PilotCareerStats& operator=(const PilotCareerStats&) = delete;

    void reset();
    bool isValid() const { return _valid; }

    bool getMedals(AwardEntry* out, int& count);
    bool getPromotions(AwardEntry* out, int& count);
    bool getCurrentRankIcon(std::string& icon);
    bool getMissionResults(MissionResultEntry* out, int& count);
    bool getKillsBySubcategory(SubcategoryTally* out, int& count);
    bool getLossesBySubcategory(SubcategoryTally* out, int& count);
    bool getPlayerScoreTotals(ScoreTotals& out);
    bool getEnemyScoreTotals(ScoreTotals& out);
    void getUsageTotals(UsageTotals& out);
    bool getUsageByObject(UsageEntry* out, int& count);
    bool getDeathCauses(DeathCauseEntry* out, int& count);
    void getFlightLevelRatios(FlightLevelRatio* out, int& count);
    bool getWeaponStats(WeaponStatEntry* out, int& count);
    bool getMissionSetStats(MissionSetStats* out, int& count);
    bool getCareerSummary(CareerSummary& out);

private:
    struct WeaponCounters {
        std::string category;
        int32_t fired = 0, kills = 0, hits = 0;
    };
    struct SetCounters {
        int32_t played = 0, passed = 0, passedTime = 0, best = -1;
        int32_t airKills = 0, groundKills = 0, mostAir = 0, mostGround = 0;
    };

    void ensureValid() {
        if (!_valid) reset();
    }
    void computeScoreTotals();
    void fillMedals();
    void fillMissionResults();
    void fillKills();
    void fillLosses();
    void fillUsage();
    void fillDeathCauses();
    void fillWeapons();
    void fillMissionSets();
    AwardEntry& addMedal(const std::string& name);
    SubcategoryTally& tallyEntry(std::map<std::string, SubcategoryTally>& map, const std::string& baseObject, bool blue);
    SetCounters& missionSetEntry(const std::string& shortName) { return _sets[shortName]; }

    bool _valid = false;
    TablesManager* _tables = nullptr;
    bool _medalsFilled = false, _resultsFilled = false, _killsFilled = false, _lossesFilled = false;
    bool _usageFilled = false, _causesFilled = false, _weaponsFilled = false, _setsFilled = false, _scoreFilled = false;
    std::vector<AwardEntry> _medals;
    std::vector<MissionResultEntry> _results;
    std::map<std::string, SubcategoryTally> _kills, _losses;
    std::map<std::string, UsageEntry> _usage;
    std::map<std::string, DeathCauseEntry> _causes;
    std::map<std::string, WeaponCounters> _weapons;
    std::map<std::string, SetCounters> _sets;
    int32_t _score[8] = {};
};
