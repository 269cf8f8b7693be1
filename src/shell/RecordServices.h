#pragma once
// What the debriefing and pilot-record screens read of the mission debrief, the career and the
// pilot store. The program installs the facades; the defaults answer as a program without a
// debrief or pilots would (no records), so the screens run on their own in tests.
//
// Lists keep the two-call protocol: with no array only the count is set; with an array the count
// is its capacity and comes back as the number of records filled.
#include <algorithm>
#include <string>
#include <vector>

#include "debrief/CareerRecords.h"
#include "gamedb/PilotManager.h"

class RecordServices {
public:
    virtual ~RecordServices() = default;

    // The mission just flown.
    virtual bool getMissionSummary(DebriefSummary& out) { return (void)out, false; }
    virtual bool getMissionSummaryLines(DebriefEventLine* lines, int& count) { return none(lines, count); }
    virtual bool getMissionLog(ResultLine* lines, int& count) { return none(lines, count); }
    virtual bool getAllOutWarScores(PlayerScore* scores, int& count) { return none(scores, count); }
    virtual bool getDebriefAnnouncements(DebriefAward* awards, int& count) { return none(awards, count); }
    virtual bool getMissionKills(KillGroup* groups, int& count) { return none(groups, count); }
    virtual bool getMissionLosses(KillGroup* groups, int& count) { return none(groups, count); }
    virtual bool getMissionKillScores(int parts[4]) { return std::fill(parts, parts + 4, 0), false; }
    virtual bool getMissionLossScores(int parts[4]) { return std::fill(parts, parts + 4, 0), false; }
    virtual bool getMissionAircraftStats(ControlledObject* objects, int& count) { return none(objects, count); }
    virtual bool getMissionFlightTotals(ControlTotals& out) { return (void)out, false; }
    virtual bool getMissionLossCauses(LossCause* causes, int& count) { return none(causes, count); }
    virtual bool isLastMissionRecorded() { return false; }
    virtual bool getCampaignEndMovie(std::string& movie) { return movie.clear(), false; }
    // Empty name: the selected mission.
    virtual bool isAllOutWarMission(const std::string& name) { return (void)name, false; }

    // The current pilot's career.
    virtual bool careerQuery(std::string& rankIcon) { return rankIcon.clear(), false; }
    virtual bool getCareerMedals(AwardEntry* medals, int& count) { return none(medals, count); }
    virtual bool getCareerRanks(AwardEntry* ranks, int& count) { return none(ranks, count); }
    virtual bool getMissionResults(MissionResultEntry* results, int& count) { return none(results, count); }
    virtual bool getCareerKills(SubcategoryTally* tallies, int& count) { return none(tallies, count); }
    virtual bool getCareerLosses(SubcategoryTally* tallies, int& count) { return none(tallies, count); }
    virtual bool getCareerKillScores(ScoreTotals& out) { return out = {}, false; }
    virtual bool getCareerLossScores(ScoreTotals& out) { return out = {}, false; }
    virtual bool getCareerAircraftStats(UsageEntry* entries, int& count) { return none(entries, count); }
    virtual void getCareerFlightTotals(UsageTotals& out) { out = {}; }
    virtual bool getCareerLossCauses(DeathCauseEntry* causes, int& count) { return none(causes, count); }
    virtual void getCareerRatioHistory(FlightLevelRatio* points, int& count) { none(points, count); }
    virtual bool getCareerWeaponStats(WeaponStatEntry* stats, int& count) { return none(stats, count); }
    virtual bool getMissionCategoryStats(MissionSetStats* stats, int& count) { return none(stats, count); }

    // The pilot store.
    virtual bool listPilots(PilotInfo* pilots, int& count) { return none(pilots, count); }
    virtual bool getCurrentPilot(PilotInfo& out) { return (void)out, false; }
    virtual bool selectPilot(const std::string& name) { return (void)name, false; }
    virtual bool updateCurrentPilot(const PilotInfo& info) { return (void)info, false; }
    virtual bool createPilot(const std::string& name, const std::string& callsign) {
        return (void)name, (void)callsign, false;
    }
    virtual bool deletePilot(const std::string& name) { return (void)name, false; }
    // The current pilot's menu music and effects volumes (0 to 1).
    virtual bool getPilotMenuVolumes(float& music, float& sfx) { return (void)music, (void)sfx, false; }

    // Sends the mission's results, as the debrief stored them, to the score-report service and
    // resets it; false when it is off or nothing was sent.
    virtual bool sendScoreReport() { return false; }

    // The file-open dialog: false when nothing was chosen.
    virtual bool chooseFileToOpen(const std::string& filter, const std::string& extension, std::string& path) {
        return (void)filter, (void)extension, path.clear(), false;
    }

private:
    template <class T>
    static bool none(T*, int& count) {
        count = 0;
        return false;
    }
};

// The installed services (the defaults until one is set); set(nullptr) restores them.
RecordServices& recordServices();
void setRecordServices(RecordServices* services);

// At most this many records of one list are taken from a facade.
inline constexpr int kMaxRecords = 4096;

// The two-call protocol: the count, then the records; none when the facade has none or fails.
template <class T, class F>
std::vector<T> fetchRecords(F&& call) {
    int n = 0;
    call(static_cast<T*>(nullptr), n);
    if (n <= 0) return {};
    n = std::min(n, kMaxRecords);
    std::vector<T> out(static_cast<size_t>(n));
    int filled = n;
    if (!call(out.data(), filled)) return {};
    out.resize(size_t(std::clamp(filled, 0, n)));
    return out;
}
