/*
 * Free functions that carry requests to the running simulation and read its results: time control,
 * aircraft switching, formations, the mission recorder, the debrief, career statistics and a page
 * download. Pausing, resuming and ending a mission are posted as game events, while the other
 * calls go directly to the object concerned. Accessors find that object through global pointers on
 * each call and give null when it is absent. Most functions then answer false or 0, but the career
 * lists answer true with an empty list, as for a pilot without records.
 */
#include "app/ShellFacades.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/PlayerSwitcher.h"
#include "MCockpit/MCockpit.h"
#include "Projects/Objects/OBJECTSLAYER/SystemProfile.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "SimUnit/SimulationPause.h"
#include "SoundUnit/SpeechManager.h"
#include "app/SimSession.h"
#include "app/WebPageDownload.h"
#include "debrief/MissionDebrief.h"
#include "debrief/PilotCareerStats.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/FileHelpers.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {

// The one payload record every facade posts with.
GameEventPayload facadePayload;

// The session receives the two payload words by value, while the handler receives a pointer to the
// shared record; as that record has static storage, the pointer stays valid after the call. With
// neither object present the event is dropped silently, and the functions that post still return
// true.
void post(int id) {
    // The session keeps a record of what the front end posted; without one the handler is
    // asked directly.
    if (theSimSession) theSimSession->postGameEventCallback(id, int32_t(facadePayload.word0), int32_t(facadePayload.word1));
    else if (theSimGameEventHandler) theSimGameEventHandler->postGameEvent(id, &facadePayload);
}

PlayerSwitcher* switcher() { return theFormationsManager ? &theFormationsManager->getPlayerSwitcher() : nullptr; }
// Two things can be missing here, the event handler and its recorder, and both show as null. The
// recorder functions below therefore need one test only.
MissionRecorder* recorder() { return theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr; }

constexpr int kSpeechGroups = 4;

}  // namespace

// --- Simulation -----------------------------------------------------------------------------------

bool pauseSimulation() {
    // A multiplayer game cannot be paused from here. The check comes before the post, so nothing
    // is sent and the caller sees false.
    if (isMultiplayer()) return false;
    post(GameEvent::PauseSimulation);
    return true;
}

// Has no multiplayer check, unlike pauseSimulation. Both are handed to
// registerSimulationPauseCalls during static initialisation, so their signatures have to keep
// fitting that call.
bool resumeSimulation() {
    post(GameEvent::ResumeSimulation);
    return true;
}

namespace {
// The in-flight window pauses through these: linked with the facades, they are registered.
[[maybe_unused]] const bool pauseCallsRegistered = (registerSimulationPauseCalls({pauseSimulation, resumeSimulation}), true);
}  // namespace

// The event is posted first, while the multiplayer game is still up, and only then is that game
// ended.
bool endMission() {
    post(GameEvent::MissionEnd);
    if (isMultiplayer()) theMultiplayerGameManager->endGame();
    return true;
}

// Without a handler the answer is 0, which a caller cannot tell from a run state of 0.
int getSimulationState() { return theSimGameEventHandler ? theSimGameEventHandler->runState() : 0; }
double getSimulationTime() { return theSimulationClock ? theSimulationClock->getCurrentTime() : 0.0; }
// Reads getTime() and not getCurrentTime(); getRecorderTime depends on this difference, so the two
// clock functions are not interchangeable.
double getRawClockTime() { return theSimulationClock ? theSimulationClock->getTime() : 0.0; }

// Sets an absolute scale through a clock that only takes a change. Going from 1 to 4 passes 3, and
// going back from 4 to 1 passes -3. Without a clock nothing happens and the result is still true.
bool setTimeScale(float scale) {
    SimulationClock* clock = theSimulationClock;
    if (!clock) return true;
    // Has to be read before the change: it is needed both for the difference and to see afterwards
    // whether normal speed was left or reached.
    const double old = clock->getScale();
    clock->increaseScale(double(scale) - old);
    // The sound follows the scale the clock took: a refused change leaves it alone.
    const double took = clock->getScale();
    if (theSpeechManager) {
        // Only leaving or reaching a scale of 1.0 touches the sound. From 1 to 4 the speech groups
        // are muted, from 4 to 2 nothing is called because they already are, and from 2 to 1 they
        // are unmuted.
        if (old == 1.0 && took != 1.0)
            for (int g = 0; g < kSpeechGroups; ++g) theSpeechManager->muteGroup(g);
        else if (old != 1.0 && took == 1.0)
            for (int g = 0; g < kSpeechGroups; ++g) theSpeechManager->unmuteGroup(g);
    }
    return true;
}

void showCockpitMessage(const std::string& text) {
    if (playerCockpit) playerCockpit->displayTextMessage(text.c_str(), 0, 0, 0);
}

// Without the API object the profile is left as the caller passed it, and the result is true all
// the same.
bool getSystemProfile(SystemProfile& profile) {
    if (theCLTgenAPI) theCLTgenAPI->getSystemProfile(profile);
    return true;
}

bool renderDetailFlag() {
    SystemProfile profile;
    getSystemProfile(profile);
    // The answer rests on this processor field of the system profile alone; no graphics preference
    // is consulted.
    return profile.katmaiCPU != 0;
}

bool getSampleChartPoints(ChartPoint* points, int& count) {
    static constexpr ChartPoint kSample[5] = {{10, 2.2f}, {20, 5.8f}, {35, 3.4f}, {46, 0.4f}, {50, 2.0f}};
    // All five points are copied or none. With a count of 3 nothing is written, yet count becomes
    // 5 and the result is true, so a caller can ask for the size first and must not read the array
    // when its own room was too small.
    if (points && count >= 5)
        for (int i = 0; i < 5; ++i) points[i] = kSample[i];
    count = 5;
    return true;
}

// --- Player switching and formations ---------------------------------------------------------------

int switchToSelectedAircraft() { return switcher() ? int(switcher()->switchToEntity()) : 0; }
bool viewEntity(uint32_t packedId) { return switcher() && switcher()->viewEntity(packedId); }
bool querySwitchTarget(std::string& formationName, int& member) {
    return switcher() && switcher()->queryTarget(formationName, member);
}
// The same query as querySwitchTarget for callers that want only the formation name; the member
// number lands in scratch and is dropped.
bool getSwitchTargetInfo(std::string& formationName) {
    int scratch = 0;
    return querySwitchTarget(formationName, scratch);
}
bool listSwitchCandidates(AircraftInfo* list, int& count) {
    if (!switcher()) return count = 0, false;
    switcher()->listSwitchableAircraft(list, count);
    return true;
}
bool getSwitchCandidate(AircraftInfo& entry, int formationId, int member) {
    return switcher() && switcher()->getMemberInfo(&entry, formationId, member);
}
// The return value repeats count after the manager has filled it, so 0 stands for no formations
// manager as well as for an empty list.
int listSwitchFormations(std::string* names, int& count) {
    if (!theFormationsManager) return count = 0, 0;
    theFormationsManager->collectSwitchableNames(names, count);
    return count;
}
// The result is true in every case. A missing switcher shows only as a memberSlot of -1, so that
// is the value to test.
bool selectSwitchFormation(int formationId, int& memberSlot) {
    memberSlot = switcher() ? switcher()->selectTarget(formationId, 0) : -1;
    return true;
}
bool canSwitchAircraft() { return switcher() && switcher()->isOwnAircraftSelectable(); }
// The name is handed over as a bare character pointer, which is valid only as long as the caller's
// string lives and stays unchanged.
bool applyFormationEdit(int formationId, int waypoint, const std::string& name, float speed, float x, float y,
                        float z) {
    return theFormationsManager &&
           theFormationsManager->getEditHandler().applyFormationEdit(formationId, waypoint, name.c_str(), speed, x, y, z);
}
// A formation that is not found leaves -1 in formationId. Without a formations manager formationId
// is not written at all, so use it only after a true result.
bool findFormationByName(const std::string& name, int& formationId) {
    if (!theFormationsManager) return false;
    formationId = theFormationsManager->findFormationNumber(std::string(name));
    return formationId != -1;
}
// Takes member 0 as the leader. The formation, that member or its descriptor may each be missing;
// in all three cases name keeps its old value and the result is false.
bool getFormationLeaderName(int formationId, std::string& name) {
    const Formation* f = theFormationsManager ? theFormationsManager->getFormation(formationId) : nullptr;
    const CEntity* head = f ? f->getMember(0) : nullptr;
    if (!head || !head->descriptor()) return false;
    name = head->descriptor()->getText1();
    return true;
}
// An active formation counts as manned once its first free slot lies beyond slot 0: a first free
// slot of 0 gives false, 2 gives true.
bool isFormationManned(int formationId) {
    const Formation* f = theFormationsManager ? theFormationsManager->getFormation(formationId) : nullptr;
    return f && f->isActive() && f->firstFreeSlot() > 0;
}
// Asks the switcher exactly what getSwitchCandidate asks, so a change to one should be weighed for
// the other.
bool getFormationMemberInfo(AircraftInfo& info, int formationId, int position) {
    return switcher() && switcher()->getMemberInfo(&info, formationId, position);
}
bool getFormationWaypoints(FormationWaypoint* waypoints, int& count, int formationId) {
    const Formation* f = theFormationsManager ? theFormationsManager->getFormation(formationId) : nullptr;
    const int n = f ? f->getWaypointCount() : 0;
    // Compares with the caller's capacity, so it has to be worked out before count is overwritten.
    // With 6 waypoints and room for 4, nothing is copied, count becomes 6 and the result is false;
    // a second call with enough room then succeeds.
    const bool fits = waypoints && count >= n;
    if (fits)
        for (int i = 0; i < n; ++i) waypoints[i] = f->getWaypoint(i);
    count = n;
    // A missing formation has 0 waypoints, which fit into any array, so f has to be tested as well
    // to report the failure.
    return fits && f;
}
bool getMapEntities(AircraftInfo* entities, int& count) {
    if (!switcher()) return count = 0, false;
    return switcher()->listMapObjects(entities, count);
}
bool getPlayerAircraftSlots(AircraftInfo* slots, int& count) {
    if (!switcher()) return count = 0, false;
    // A null array is refused here, while listSwitchCandidates passes it on to the switcher. Apart
    // from that the two give the same list.
    if (!slots) return count = 0, false;
    switcher()->listSwitchableAircraft(slots, count);
    return true;
}

// --- Mission recorder -------------------------------------------------------------------------------

bool resetRecorder() { return recorder() && recorder()->clear(); }
bool startPlayback() { return recorder() && recorder()->play(); }
bool stopMissionRecorder() { return recorder() && recorder()->stop(); }
bool startRecording() { return recorder() && recorder()->startRecording(MissionRecorder::kLastMission); }
// The recording names its own mission; the one asked for is not compared.
bool openRecording(const std::string&, const std::string& fileName) {
    // Takes the mission name found in the recording, which openRecording has to put somewhere; it
    // is dropped on return.
    std::string name;
    return recorder() && recorder()->openRecording(fileName, name);
}
// The second argument is ignored; only the file name reaches the recorder.
bool setRecordingFile(const std::string& fileName, bool) { return recorder() && recorder()->setFileName(fileName); }
bool seekPlayback(double& time, bool back) { return recorder() && recorder()->seek(time, back); }
bool listRecorderEntries(RecorderEntry* entries, int& count) {
    if (!recorder()) {
        count = 0;
        return false;
    }
    return recorder()->getEvents(entries, count);
}
// Pauses the recorder itself and posts no PauseSimulation event, so the multiplayer check of
// pauseSimulation does not apply.
bool holdPlayback() { return recorder() && recorder()->pause(); }
bool holdPlaybackView() { return recorder() && recorder()->holdView(); }
bool viewFromAircraft(uint32_t packedId) {
    // The id is looked up afresh on each call, and one that no longer leads to an entity ends in
    // false before the recorder is asked.
    CEntity* e = EntityRegistry::findByPackedId(packedId);
    return e && recorder() && recorder()->visitEntityCockpit(e);
}
// Needs no entity id, and reports true even when there is no recorder to move the view.
bool viewOwnAircraft() {
    if (recorder()) recorder()->visitPlayer();
    return true;
}
bool viewEntityExternal(uint32_t packedId) {
    CEntity* e = EntityRegistry::findByPackedId(packedId);
    return e && recorder() && recorder()->visitEntity(e);
}
void setRecorderFlag(uint8_t flag) {
    if (recorder()) recorder()->setRecordNextMission(flag != 0);
}
// Answers from missionRecorded(), as isLastMissionRecorded does, so the two always follow the same
// source.
bool getRecorderSwitch() { return recorder() && recorder()->missionRecorded(); }
// The recording's own seconds: its records, its length and its events index are stamped with the
// clock's reported time, without the time of day the clock's offset adds.
double getRecorderTime() { return getRawClockTime(); }
// Only the idle state counts as ready; any other recorder state, or no recorder at all, gives
// false.
bool isRecorderReady() { return recorder() && recorder()->state() == MissionRecorder::Idle; }
bool recorderPlayReverse() { return recorder() && recorder()->playReverse(); }
bool recorderStartCameraRecording() { return recorder() && recorder()->startCameraRecording(); }
bool recorderStopCameraRecording() { return recorder() && recorder()->stopCameraRecording(); }
double recordingLength() { return recorder() ? recorder()->length() : 0.0; }
bool saveRecordingAs(const std::string& path, int flag) { return recorder() && recorder()->saveAs(path, flag != 0); }
bool isLastMissionRecorded() { return recorder() && recorder()->missionRecorded(); }
bool isReplayingRecording() { return recorder() && recorder()->isPlayingBack(); }

// --- Debrief ------------------------------------------------------------------------------------------

namespace {
// Debrief and career data hang on the mission loader and not on the event handler, so they do not
// depend on the handler being there.
MissionDebrief* debrief() { return theMissionLoader ? theMissionLoader->debriefManager() : nullptr; }
PilotCareerStats* careerStats() { return theMissionLoader ? theMissionLoader->careerRecorder() : nullptr; }
}  // namespace

bool isMissionPassed() { return debrief() && debrief()->isMissionPassed(); }
bool getCampaignEndMovie(std::string& movie) { return debrief() && debrief()->getEndMovie(movie); }
bool getDebriefSummary(DebriefSummary& summary) { return debrief() && debrief()->getMissionSummary(summary); }
// Without a debrief manager the result is false and count keeps the capacity the caller passed in,
// unlike in the career lists below. Test the result before walking the array; this holds for the
// other debrief lists too.
bool getDebriefEvents(DebriefEventLine* lines, int& count) { return debrief() && debrief()->getDebriefEvents(lines, count); }
bool getDebriefResultList(ResultLine* lines, int& count) { return debrief() && debrief()->getResultList(lines, count); }
bool getDebriefKillGroups(KillGroup* groups, int& count) { return debrief() && debrief()->getKillGroups(groups, count); }
bool getDebriefLossGroups(KillGroup* groups, int& count) { return debrief() && debrief()->getLossGroups(groups, count); }
// The 4 in the parameter is not enforced, since an array parameter is only a pointer in C++. The
// caller has to provide room for four values.
bool getDebriefKillParts(int parts[4]) { return debrief() && debrief()->getKillParts(parts); }
bool getDebriefLossParts(int parts[4]) { return debrief() && debrief()->getLossParts(parts); }
bool getDebriefControlledObjects(ControlledObject* objects, int& count) {
    return debrief() && debrief()->getControlledObjects(objects, count);
}
bool getDebriefControlTotals(ControlTotals& totals) { return debrief() && debrief()->getControlTotals(totals); }
bool getDebriefLossCauses(LossCause* causes, int& count) { return debrief() && debrief()->getLossCauses(causes, count); }
bool getDebriefAwards(DebriefAward* awards, int& count) { return debrief() && debrief()->getAwards(awards, count); }
bool getDebriefPlayerScores(PlayerScore* scores, int& count) { return debrief() && debrief()->getPlayerScores(scores, count); }

// --- Career ---------------------------------------------------------------------------------------------
// Without a mission context: a pilot without records.

bool careerQuery(std::string& rankIcon) { return careerStats() && careerStats()->getCurrentRankIcon(rankIcon); }
// The bracketed comma expression sets count to 0 and yields true, so a missing statistics object
// looks like a pilot with an empty list and not like an error. The other career lists follow this
// pattern.
bool getCareerMedals(AwardEntry* medals, int& count) { return careerStats() ? careerStats()->getMedals(medals, count) : (count = 0, true); }
bool getCareerPromotions(AwardEntry* promotions, int& count) {
    return careerStats() ? careerStats()->getPromotions(promotions, count) : (count = 0, true);
}
bool getCareerMissionResults(MissionResultEntry* results, int& count) {
    return careerStats() ? careerStats()->getMissionResults(results, count) : (count = 0, true);
}
bool getCareerKillsBySubcategory(SubcategoryTally* tallies, int& count) {
    return careerStats() ? careerStats()->getKillsBySubcategory(tallies, count) : (count = 0, true);
}
bool getCareerLossesBySubcategory(SubcategoryTally* tallies, int& count) {
    return careerStats() ? careerStats()->getLossesBySubcategory(tallies, count) : (count = 0, true);
}
bool getCareerDeathCauses(DeathCauseEntry* causes, int& count) {
    return careerStats() ? careerStats()->getDeathCauses(causes, count) : (count = 0, true);
}
// Without statistics the result is true but totals is not written, so the caller has to clear it
// first. The enemy totals and the career summary behave the same way.
bool getCareerPlayerScoreTotals(ScoreTotals& totals) { return !careerStats() || careerStats()->getPlayerScoreTotals(totals); }
bool getCareerEnemyScoreTotals(ScoreTotals& totals) { return !careerStats() || careerStats()->getEnemyScoreTotals(totals); }
// Gives no result at all, and without statistics totals stays untouched, so it too has to be
// cleared by the caller beforehand.
void getCareerUsageTotals(UsageTotals& totals) {
    if (careerStats()) careerStats()->getUsageTotals(totals);
}
bool getCareerUsageByObject(UsageEntry* entries, int& count) {
    return careerStats() ? careerStats()->getUsageByObject(entries, count) : (count = 0, true);
}
// With no return value, count is the only sign of missing data and therefore has to be set to 0 in
// that case.
void getCareerFlightLevelRatios(FlightLevelRatio* ratios, int& count) {
    if (careerStats()) careerStats()->getFlightLevelRatios(ratios, count);
    else count = 0;
}
bool getCareerWeaponStats(WeaponStatEntry* stats, int& count) {
    return careerStats() ? careerStats()->getWeaponStats(stats, count) : (count = 0, true);
}
bool getCareerMissionSetStats(MissionSetStats* stats, int& count) {
    return careerStats() ? careerStats()->getMissionSetStats(stats, count) : (count = 0, true);
}
bool getCareerSummary(CareerSummary& summary) { return !careerStats() || careerStats()->getCareerSummary(summary); }

// --- Other services ---------------------------------------------------------------------------------------

int64_t getFileLengthOf(const std::string& fileName) { return getFileLength(fileName); }

// Turns a connection error into false; other exceptions pass through to the caller. The catch sees
// only what is thrown on the calling thread, so with onThread set a true result should not be read
// as proof that the local file is complete.
bool downloadPage(const std::string& address, const std::string& localFile, bool onThread) {
    try {
        downloadWebPage(address, localFile, onThread);
    } catch (const InternetConnectionError&) {
        return false;
    }
    return true;
}
