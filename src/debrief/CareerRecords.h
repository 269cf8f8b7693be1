#pragma once
// The records the debriefing and the pilot-record screens receive: caller-owned arrays filled by
// the mission debrief's queries and the career statistics. Strings are owned; numbers are 32-bit.
#include <cstdint>
#include <string>

#include "debrief/DebriefEventLine.h"
#include "debrief/DebriefEventRecord.h"

// A medal or a promotion.
struct AwardEntry {
    std::string name;
    std::string iconFile;
    std::string message;
    std::string mission;
    int32_t flightHours = 0;
    int32_t spare = 0;
};

struct MissionResultEntry {
    std::string missionSet;  // long name
    bool played = false;
    bool passed = false;
};

// Kills or losses of one debrief subcategory.
struct SubcategoryTally {
    int32_t categoryNumber = 0;  // 1 aircraft, 2 vehicle, 3 anything else
    std::string subcategory;
    std::string iconFile;
    int32_t first = 0;
    int32_t second = 0;
};

struct ScoreTotals {
    int32_t values[4] = {};
};

struct UsageTotals {
    int32_t controlTime = 0;
    int32_t killsWhileUsing = 0;
    int32_t lossesWhileUsing = 0;
    float ratio = 0.0f;
};

struct UsageEntry {
    std::string displayName;
    int32_t controlTime = 0;
    int32_t lossesWhileUsing = 0;
    int32_t killsWhileUsing = 0;
    int32_t spare = 0;
};

struct DeathCauseEntry {
    std::string category;
    int32_t count = 0;
    float percentage = 0.0f;
};

struct FlightLevelRatio {
    int32_t level = 0;  // from 1
    float ratio = 0.0f;
};

struct WeaponStatEntry {
    std::string name;
    std::string category;
    int32_t fired = 0;
    int32_t kills = 0;
    int32_t hits = 0;
    int32_t hitPercentage = 0;
    float shotsPerKill = 0.0f;
};

struct MissionSetStats {
    std::string name;  // short name or "All"
    int32_t played = 0;
    int32_t passPercentage = 0;
    int32_t averagePassedTime = 0;
    int32_t bestPassedTime = 0;
    float airKillsPerMission = 0.0f;
    int32_t mostAirKills = 0;
    float groundKillsPerMission = 0.0f;
    int32_t mostGroundKills = 0;
};

struct CareerSummary {
    int32_t flightTime = 0;
    int32_t airKills = 0;
    int32_t losses = 0;
    float ratio = 0.0f;
    int32_t missionsPlayed = 0;
    int32_t missionsPassed = 0;
    int32_t missionsFailed = 0;
    int32_t missionsRemaining = 0;
    int32_t missilesFired = 0;
    int32_t missileHits = 0;
    int32_t missilesMissed = 0;
    int32_t missileHitPercentage = 0;
    int32_t bestPassedTime = 0;
    float airKillsPerMission = 0.0f;
};

// --- the mission debriefing ---

// Kills or losses of one subcategory in the mission just flown.
struct DebriefGroupEntry {
    int32_t categoryNumber = 0;
    std::string subcategory;
    std::string iconFile;
    int32_t first = 0;
    int32_t second = 0;
};
using KillGroup = DebriefGroupEntry;

// An object the player flew in the mission.
struct ControlledObject {
    std::string displayName;
    int32_t controlTime = 0;
    int32_t kills = 0;
    float killsPerLoss = 0.0f;
};

struct ControlTotals {
    int32_t controlTime = 0;
    int32_t kills = 0;
    int32_t spare = 0;  // left as the caller set it
    float killsPerLoss = 0.0f;
};

struct LossCause {
    std::string name;
    int32_t count = 0;
    float percentage = 0.0f;
};

struct DebriefSummary {
    std::string resultText;
    int32_t resultCode = 0;  // 2: the local player's side won
    bool passed = false;
    bool multiplayer = false;
    int32_t killTotal = 0;
    int32_t lossTotal = 0;
    int32_t missionBonus = 0;
    int32_t scoreFactor = 0;
    int32_t score = 0;
};

// Six texts of one award of the mission, in the block's order.
struct DebriefAward {
    std::string texts[6];
};

using ResultLine = DebriefEventLine;
using PlayerScore = DebriefPlayerScore;

// The result the score-report client sends after a mission.
struct ScoreReportResult {
    int32_t missileShots = 0, missileHits = 0;
    int32_t bombShots = 0, bombHits = 0;
    int32_t gunShots = 0, gunHits = 0;
    int32_t fighterKills = 0, transportKills = 0, bomberKills = 0, helicopterKills = 0, navalKills = 0;
    int32_t groundDefenceKills = 0, tankKills = 0, vehicleKills = 0, buildingKills = 0;
    int32_t playerKills = 0, sideKills = 0, friendlyLosses = 0, ownLosses = 0;
    int32_t missionTime = 0;
    bool passed = false, failed = false;
    std::string rank, callsign;
};
