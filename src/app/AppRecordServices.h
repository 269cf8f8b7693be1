/*
 * Declares the record screens' access to mission results, career statistics and stored pilots, all
 * as overrides of the shell's interface. The class has no data members, so its calls share no
 * state through the object. Lists use a caller-owned array with a count passed by reference, while
 * single records are filled through a reference. A false result covers both a facade's own refusal
 * and a caught database error, and the two can be told apart only in the log.
 */
#pragma once
// The debriefing and pilot-record screens' services answered by the shell facades: the mission
// debrief, the career statistics and the pilot store. A game-database error answers as no
// records (one log line).
#include "shell/RecordServices.h"

class AppRecordServices : public RecordServices {
public:
    bool getMissionSummary(DebriefSummary& out) override;
    bool getMissionSummaryLines(DebriefEventLine* lines, int& count) override;
    bool getMissionLog(ResultLine* lines, int& count) override;
    bool getAllOutWarScores(PlayerScore* scores, int& count) override;
    bool getDebriefAnnouncements(DebriefAward* awards, int& count) override;
    bool getMissionKills(KillGroup* groups, int& count) override;
    bool getMissionLosses(KillGroup* groups, int& count) override;
    // The 4 in the parameter is not enforced by the language, which passes a plain pointer. The
    // caller must supply room for four ints.
    bool getMissionKillScores(int parts[4]) override;
    bool getMissionLossScores(int parts[4]) override;
    bool getMissionAircraftStats(ControlledObject* objects, int& count) override;
    bool getMissionFlightTotals(ControlTotals& out) override;
    bool getMissionLossCauses(LossCause* causes, int& count) override;
    bool isLastMissionRecorded() override;
    bool getCampaignEndMovie(std::string& movie) override;
    bool isAllOutWarMission(const std::string& name) override;
    bool careerQuery(std::string& rankIcon) override;
    bool getCareerMedals(AwardEntry* medals, int& count) override;
    bool getCareerRanks(AwardEntry* ranks, int& count) override;
    bool getMissionResults(MissionResultEntry* results, int& count) override;
    bool getCareerKills(SubcategoryTally* tallies, int& count) override;
    bool getCareerLosses(SubcategoryTally* tallies, int& count) override;
    bool getCareerKillScores(ScoreTotals& out) override;
    bool getCareerLossScores(ScoreTotals& out) override;
    bool getCareerAircraftStats(UsageEntry* entries, int& count) override;
    void getCareerFlightTotals(UsageTotals& out) override;
    bool getCareerLossCauses(DeathCauseEntry* causes, int& count) override;
    // Returns nothing, so count has to be looked at afterwards: a caught database error sets it to
    // 0.
    void getCareerRatioHistory(FlightLevelRatio* points, int& count) override;
    bool getCareerWeaponStats(WeaponStatEntry* stats, int& count) override;
    bool getMissionCategoryStats(MissionSetStats* stats, int& count) override;
    bool listPilots(PilotInfo* pilots, int& count) override;
    bool getCurrentPilot(PilotInfo& out) override;
    bool selectPilot(const std::string& name) override;
    bool updateCurrentPilot(const PilotInfo& info) override;
    bool createPilot(const std::string& name, const std::string& callsign) override;
    bool deletePilot(const std::string& name) override;
    // The two volumes are written together or not at all, so a caller may preset its defaults and
    // ignore a false answer.
    bool getPilotMenuVolumes(float& music, float& sfx) override;
    bool sendScoreReport() override;
    // On success path is normally absolute; on cancel it is emptied.
    bool chooseFileToOpen(const std::string& filter, const std::string& extension, std::string& path) override;
};
