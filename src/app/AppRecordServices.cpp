/*
 * Answers the debriefing and pilot-record screens by forwarding to the shell facades.
 * Database-backed calls run inside guarded, which turns a UtExceptionBase into a log line and a
 * false answer; the list calls among them are generated by one macro because they share one shape.
 * The all-out-war question, the score report and the file chooser do not pass through it. No data
 * is kept between calls: results go straight into the caller's variables and arrays.
 */
#include "app/AppRecordServices.h"

#include <cstdlib>
#include <filesystem>

#include "app/CMainWindow.h"
#include "app/ShellFacadeAliases.h"
#include "app/ShellFacades.h"
#include "gamedb/PreferencesManager.h"
#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "mission/MissionLoader.h"
#include "multiplayer/ScoreReportClient.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/filechooser.h"

namespace {
// The facade's answer; a game-database error is logged and answers false with no records.
template <class F>
bool guarded(const char* what, int* count, F&& f) {
    // Only UtExceptionBase is caught here; another exception type passes on to the caller. On a
    // caught error the count, when one is given, becomes 0, so that records written before the
    // failure are not taken as valid. Other output variables are left as the facade left them.
    try {
        return f();
    } catch (const UtExceptionBase& e) {
        plat::log::warning("records: %s failed: %s", what, e.message.c_str());
        if (count) *count = 0;
        return false;
    }
}
}  // namespace

// Defines one list method for each use. The facade's name is also turned into text for the log, so
// a failure names the call that caused it. The :: before the facade matters because method and
// facade have the same name: without it the generated method would call itself.
#define FORWARD_LIST(method, facade, Type)                                               \
    bool AppRecordServices::method(Type* records, int& count) {                          \
        return guarded(#facade, &count, [&] { return ::facade(records, count); });      \
    }
FORWARD_LIST(getMissionSummaryLines, getMissionSummaryLines, DebriefEventLine)
FORWARD_LIST(getMissionLog, getMissionLog, ResultLine)
FORWARD_LIST(getAllOutWarScores, getAllOutWarScores, PlayerScore)
FORWARD_LIST(getDebriefAnnouncements, getDebriefAnnouncements, DebriefAward)
FORWARD_LIST(getMissionKills, getMissionKills, KillGroup)
FORWARD_LIST(getMissionLosses, getMissionLosses, KillGroup)
FORWARD_LIST(getMissionAircraftStats, getMissionAircraftStats, ControlledObject)
FORWARD_LIST(getMissionLossCauses, getMissionLossCauses, LossCause)
FORWARD_LIST(getCareerMedals, getCareerMedals, AwardEntry)
FORWARD_LIST(getCareerRanks, getCareerRanks, AwardEntry)
FORWARD_LIST(getMissionResults, getMissionResults, MissionResultEntry)
FORWARD_LIST(getCareerKills, getCareerKills, SubcategoryTally)
FORWARD_LIST(getCareerLosses, getCareerLosses, SubcategoryTally)
FORWARD_LIST(getCareerAircraftStats, getCareerAircraftStats, UsageEntry)
FORWARD_LIST(getCareerLossCauses, getCareerLossCauses, DeathCauseEntry)
FORWARD_LIST(getCareerWeaponStats, getCareerWeaponStats, WeaponStatEntry)
FORWARD_LIST(getMissionCategoryStats, getMissionCategoryStats, MissionSetStats)
FORWARD_LIST(listPilots, listPilots, PilotInfo)
#undef FORWARD_LIST

bool AppRecordServices::getMissionSummary(DebriefSummary& out) {
    return guarded("getMissionSummary", nullptr, [&] { return ::getMissionSummary(out); });
}
bool AppRecordServices::getMissionKillScores(int parts[4]) {
    return guarded("getMissionKillScores", nullptr, [&] { return ::getMissionKillScores(parts); });
}
bool AppRecordServices::getMissionLossScores(int parts[4]) {
    return guarded("getMissionLossScores", nullptr, [&] { return ::getMissionLossScores(parts); });
}
bool AppRecordServices::getMissionFlightTotals(ControlTotals& out) {
    return guarded("getMissionFlightTotals", nullptr, [&] { return ::getMissionFlightTotals(out); });
}
bool AppRecordServices::isLastMissionRecorded() {
    return guarded("isLastMissionRecorded", nullptr, [] { return ::isLastMissionRecorded(); });
}
bool AppRecordServices::getCampaignEndMovie(std::string& movie) {
    return guarded("getCampaignEndMovie", nullptr, [&] { return ::getCampaignEndMovie(movie); });
}
bool AppRecordServices::isAllOutWarMission(const std::string& name) {
    // Without a loader the && stops here and the answer is false, before the scenario manager is
    // reached.
    return theMissionLoader && theMissionLoader->scenarioManager().isAllOutWarMission(name);
}
bool AppRecordServices::careerQuery(std::string& rankIcon) {
    return guarded("careerQuery", nullptr, [&] { return ::careerQuery(rankIcon); });
}
bool AppRecordServices::getCareerKillScores(ScoreTotals& out) {
    return guarded("getCareerKillScores", nullptr, [&] { return ::getCareerKillScores(out); });
}
bool AppRecordServices::getCareerLossScores(ScoreTotals& out) {
    return guarded("getCareerLossScores", nullptr, [&] { return ::getCareerLossScores(out); });
}
void AppRecordServices::getCareerFlightTotals(UsageTotals& out) {
    // The facade's own result is not used: the comma expression runs it and then yields true,
    // which gives guarded the bool it returns. The caller gets no sign of an error except the log
    // line.
    guarded("getCareerFlightTotals", nullptr, [&] { return ::getCareerFlightTotals(out), true; });
}
void AppRecordServices::getCareerRatioHistory(FlightLevelRatio* points, int& count) {
    // As the method returns nothing, a count of 0 is how a failed read shows itself to the caller;
    // the address of count is passed for that purpose.
    guarded("getCareerRatioHistory", &count, [&] { return ::getCareerRatioHistory(points, count), true; });
}
bool AppRecordServices::getCurrentPilot(PilotInfo& out) {
    return guarded("getCurrentPilot", nullptr, [&] { return ::getCurrentPilot(out); });
}
bool AppRecordServices::selectPilot(const std::string& name) {
    return guarded("selectPilot", nullptr, [&] { return ::selectPilot(name); });
}
bool AppRecordServices::updateCurrentPilot(const PilotInfo& info) {
    return guarded("updateCurrentPilot", nullptr, [&] { return ::updateCurrentPilot(info); });
}
bool AppRecordServices::createPilot(const std::string& name, const std::string& callsign) {
    return guarded("createPilot", nullptr, [&] { return ::createPilot(name, callsign); });
}
bool AppRecordServices::deletePilot(const std::string& name) {
    return guarded("deletePilot", nullptr, [&] { return ::deletePilot(name); });
}
bool AppRecordServices::getPilotMenuVolumes(float& music, float& sfx) {
    SoundPrefs p;
    // The preferences are read into a local record first, so when the read fails music and sfx
    // keep the values the caller gave them.
    if (!guarded("getSoundPrefs", nullptr, [&] { return ::getSoundPrefs(p, -1); })) return false;
    music = p.backgroundMusic;
    sfx = p.specialFx;
    return true;
}
bool AppRecordServices::sendScoreReport() {
    ScoreReportClient* c = theMissionLoader ? theMissionLoader->scenarioManager().scoreReporter() : nullptr;
    // All three conditions must hold before a send is tried. The last one also protects the
    // dereference of storedResults() below.
    if (!c || !c->isEnabled() || !c->storedResults()) return false;
    // The outcome is saved before the reset because the results belong to the client. The reset
    // follows a failed send as well as a successful one, so a false answer does not mean the
    // client was left as it was.
    const bool sent = c->sendResults(*c->storedResults());
    c->reset();
    return sent;
}
bool AppRecordServices::chooseFileToOpen(const std::string& filter, const std::string& extension, std::string& path) {
    // No initial folder: the chooser lists the working folder; the pilot keeps the file by its
    // full path, where it lies.
    plat::ui::FileChooserParams params;
    params.filter = filter;
    params.defaultExtension = extension;
    // The chooser accepts existing files only and leaves the program's working folder as it was.
    // The second point matters because relative paths elsewhere are resolved against that folder.
    params.flags = plat::ui::OFN_FILEMUSTEXIST | plat::ui::OFN_HIDEREADONLY | plat::ui::OFN_NOCHANGEDIR;
    if (theMainWindow) params.owner = static_cast<plat::ui::Handle>(theMainWindow->handle());
    // Cleared before the chooser opens, so a cancelled choice returns false with an empty path and
    // not with the caller's earlier one.
    path.clear();
    std::string chosen;
    if (plat::ui::chooseFile(params, chosen) != plat::ui::IDOK || chosen.empty()) return false;
    // Passing an error code keeps absolute() from throwing a filesystem error; if it fails, the
    // chosen text is used unchanged. Normalising works on the text alone, so "/a/b/../c.trk"
    // becomes "/a/c.trk" without a look at the disk.
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(chosen, ec);
    path = ec ? chosen : whole.lexically_normal().string();
    return true;
}
