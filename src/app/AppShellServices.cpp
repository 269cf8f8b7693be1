/*
 * Connects the menu shell to the rest of the program: message boxes, mission choice, multiplayer,
 * movies, the recorder, campaigns, sound and preferences. Many calls are one-line forwards to free
 * functions; the longer ones test a global, catch game-database errors or copy one record type
 * into another. The state they share lies in globals such as theMissionLoader and theSoundUnit,
 * which may be null, in the volume settings and in the main window behind _window. Order matters
 * in a few places: a campaign is restarted before it is started, and the sound page's maker must
 * be registered before the page is asked for.
 */
#include "app/AppShellServices.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CockpitRender/RenderBridge.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "SoundUnit/SoundUnit.h"
#include "SoundUnit/SpeechRecognizer.h"
#include "app/CDirectInput.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/ChatEditLine.h"
#include "app/FacadeRecords.h"
#include "app/MessageBoxQueue.h"
#include "app/MoviePlayerThread.h"
#include "app/ShellFacades.h"
#include "app/SimSession.h"
#include "app/SoundParams.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/PlayerSwitcher.h"
#include "gamedb/PilotManager.h"
#include "gamedb/PreferencesManager.h"
#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "kernel/PlayerNotice.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/LobbyInterface.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "app/ShellFacadeAliases.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"

namespace ui = plat::ui;

std::string AppShellServices::dataRoot() { return appPaths().dataPath; }
std::string AppShellServices::programDir() { return plat::sys::programDir(); }
std::string AppShellServices::resourceDir() { return appPaths().resourcePath; }
// As the renderer settings write it: empty means the program's folder.
// Files are named by appending to the prefix, so it ends in a separator whether or not the
// setting has one.
std::string AppShellServices::resourcePrefix() {
    // Works on a copy, so the setting itself is not changed. "res" becomes "res\", "res/" stays as
    // it is, and an empty path stays empty, since a lone separator would point at the root of the
    // drive.
    std::string p = appPaths().resourcePath;
    if (!p.empty() && p.back() != '\\' && p.back() != '/') p += '\\';
    return p;
}
std::string AppShellServices::pilotDir() { return plat::sys::programDir() + "/Pilots"; }

// The first argument of show is the same waiting flag that showBox passes, so this form waits for
// the answer and returns it. There is no reply record, hence no owner window.
int AppShellServices::showBoxWithDetail(int number, int style, int context, const std::string& detail) {
    return theMessageBoxQueue().show(true, number, nullptr, context, style, detail);
}

int AppShellServices::showBox(int number, int style, int context, bool wait, ui::Handle replyWindow,
                              uint32_t replyMessage, uintptr_t replyWParam) {
    // One record serves two purposes: for a waiting call it names the owner of the box, and for a
    // call that does not wait it says where the answer is to be posted.
    MessageBoxReply r;
    if (wait && replyWindow) {
        // Asked from inside a dialog: the box stands over that dialog, which owns it.
        r.owner = replyWindow;
        return theMessageBoxQueue().show(true, number, &r, context, style);
    }
    // A box that was not meant to wait still waits when no reply window is given, because its
    // answer would have nowhere to go.
    if (wait || !replyWindow) return theMessageBoxQueue().show(true, number, nullptr, context, style);
    // Reached only without waiting and with a reply window. The owner keeps its default here. The
    // last value is stored at pointer width, so a pointer passed through it is not cut short.
    r.replyWindow = replyWindow;
    r.replyMessage = int(replyMessage);
    r.replyWParam = intptr_t(replyWParam);
    return theMessageBoxQueue().show(false, number, &r, context, style);
}

void AppShellServices::updateBoxContext() { theMessageBoxQueue().updateContext(true); }
// The leading :: in these forwards selects the free function. Without it a method with the same
// name and arguments would call itself until the stack ran out.
bool AppShellServices::isMultiplayer() { return ::isMultiplayer(); }
bool AppShellServices::isMultiplayerHost() { return ::isMultiplayerHost(); }
void AppShellServices::quitMultiplayerGame() { ::quitMultiplayerGame(); }
bool AppShellServices::isScoreReportingEnabled() { return ::isScoreReportingEnabled(); }
bool AppShellServices::isNetProtocolAvailable(int protocol) { return ::isNetProtocolAvailable(protocol); }

void AppShellServices::postScoreReport() {
    if (_window.handle()) ui::post(static_cast<ui::Handle>(_window.handle()), CMainWindow::kDestroyRequestMessage, 0, 0);
}

int AppShellServices::getSimulationState() { return ::getSimulationState(); }
bool AppShellServices::isMissionPassed() { return ::isMissionPassed(); }

void AppShellServices::endMission() { _window.endMission(); }

void AppShellServices::abortMission() { ::abortMission(); }

// Selects a mission by its file and tells the player why when it cannot be done. A refused load
// and an invalid mission status each bring up a box; a database error is only logged. The caller
// sees false in all three cases, and also when the loader is missing, where nothing is shown.
bool AppShellServices::selectMission(const std::string& missionFile) {
    if (!theMissionLoader) return false;
    try {
        if (::selectMissionFile(missionFile)) return true;
        // The refusal is asked for only after the selection has answered false, so a false answer
        // of another kind returns without a box.
        if (::missionLoadRefused()) theMessageBoxQueue().show(true, kMissionNotLoadedBox, nullptr, 0, kBoxOk);
        return false;
    } catch (const MissionStatusInvalid&) {
        theMessageBoxQueue().show(true, 72, nullptr, 1, kBoxOk);
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the mission \"%s\" cannot be flown: %s", missionFile.c_str(), e.message.c_str());
    }
    return false;
}

// Looks the mission up by name in the scenario manager directly. No box is shown on failure: the
// plain refusal and the database error each write one log line, and the early return in the
// handler keeps the second warning from following the first.
bool AppShellServices::selectRecordedMission(const std::string& missionName) {
    if (!theMissionLoader) return false;
    try {
        if (theMissionLoader->scenarioManager().selectMission(missionName)) return true;
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the recorded mission \"%s\" cannot be flown: %s", missionName.c_str(), e.message.c_str());
        return false;
    }
    plat::log::warning("the recorded mission \"%s\" cannot be flown", missionName.c_str());
    return false;
}

void AppShellServices::reselectMission() {
    // The method returns nothing, so a caller cannot learn of a failure here; it is left in the
    // log and the program goes on.
    try {
        ::reselectMission();
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the mission cannot be flown again: %s", e.message.c_str());
    }
}

namespace {
// A formation game's seat when the player took none on a planning screen: the first free seat
// of the first flight of his side still flying. The host's grant switches him into it and
// reports him ready (the switch runs on the grant); false when his side has no seat left.
bool chooseOwnSeat(const MultiplayerGameManager& game) {
    if (!theFormationsManager) return false;
    PlayerSwitcher& switcher = theFormationsManager->getPlayerSwitcher();
    // Collects the numbers of the flights that can be switched to, in the order in which the
    // formations manager lists them. That order is what the starting offset below counts through.
    std::vector<int> flights;
    for (const auto& [number, formation] : theFormationsManager->formations())
        if (formation && theFormationsManager->isSwitchable(number)) flights.push_back(number);
    // Besides giving the answer, this keeps the remainder below from dividing by zero.
    if (flights.empty()) return false;
    // Players of one side start in different flights, by their order in the session, so that
    // their first requests do not meet at one seat.
    int rank = 0;
    // Counts the occupied slots before the local player that are on his side. If he is player 5
    // and only players 1 and 3 share his side, rank is 2.
    for (int p = 1; p < game.localPlayer(); ++p)
        if (game.slot(p).number && game.getPlayerSide(p) == game.localSide()) ++rank;
    // Tries each flight once, starting at rank and wrapping round. With rank 2 and three flights
    // the order is index 2, 0, 1; with rank 4 it is 1, 2, 0. The first target the switcher
    // accepts, shown by a result of 0 or more, ends the search.
    for (size_t i = 0; i < flights.size(); ++i)
        if (switcher.selectTarget(flights[(size_t(rank) + i) % flights.size()], 1) >= 0) return true;
    return false;
}
}  // namespace

// Takes the player from a planning screen to his aircraft by one of three routes: outside a
// session he switches or returns to the simulation at once, in an all-out war he returns without a
// switch, and in other sessions he uses the seat he has or asks for one.
void AppShellServices::switchToSelectedAircraft() {
    MultiplayerGameManager* game = theMultiplayerGameManager;
    if (!game || !game->isInSession()) {
        // The aircraft chosen on the map or the loadout screen is the one flown, with the
        // loadout planned there; the switch brings the flight to the screen. An aircraft that
        // can no longer be flown leaves the player in the one he had.
        if (!::switchToSelectedAircraft()) _window.returnToSimulation();
        return;
    }
    // This test comes before the seat handling, so an all-out war never reaches chooseOwnSeat.
    if (game->allOutWar()) {
        _window.returnToSimulation();
        return;
    }
    // In a session the flight starts for everyone at once (the host's start, notification 7);
    // until then the player waits on his screen.
    if (game->holdsSeat() || game->hasPendingHostRequest()) {
        ::switchToSelectedAircraft();
        return;
    }
    // The search runs only when the player neither holds a seat nor waits for the host's answer,
    // so a second request is not made over a pending one. When it finds nothing the player stays
    // where he is and the log names his side.
    if (!chooseOwnSeat(*game)) plat::log::warning("multiplayer: no free aircraft of side %d to fly", game->localSide());
}

int AppShellServices::countUserMissions() {
    // A null row array asks the facade for the number alone.
    int count = 0;
    ::getMissionList(nullptr, count, "My Missions");
    return count;
}

bool AppShellServices::terrainReachable(int& cd) {
    // cd is passed on to the terrain query, which gets the first word; the notice is composed only
    // after it has answered false.
    if (::getTerrainList(cd)) return true;
    // Without a loader the name is empty, and the notice then shows an empty pair of quotes
    // instead of failing.
    const std::string terrain = theMissionLoader ? theMissionLoader->terrainName() : std::string();
    playerNotice("the terrain \"" + terrain + "\" is not where CTM_DB.ini says; its disc is asked for");
    return false;
}

void AppShellServices::playMenuMusic(int kind, int fadeMs) { ::playMenuMusic(kind, fadeMs); }
bool AppShellServices::isWebBrowserInstalled() { return ::isWebBrowserInstalled(); }
bool AppShellServices::openWithSystem(const std::string& path) { return plat::sys::openWithDesktopHandler(path); }

void AppShellServices::closeMainWindow() {
    // Sent, so the window has dealt with the close request before this returns. exitProgram posts
    // its message and returns at once.
    if (_window.handle()) ui::send(static_cast<ui::Handle>(_window.handle()), ui::WM_CLOSE, 0, 0);
}

void AppShellServices::exitProgram() {
    // Posting lets the code that asked for the exit finish first; the window is not destroyed
    // while its callers are still on the stack.
    if (_window.handle()) ui::post(static_cast<ui::Handle>(_window.handle()), CMainWindow::kDestroyRequestMessage, 0, 0);
}

bool AppShellServices::switchScreenMode(int width, int height, int depth) {
    return SimGlobals::instance().renderBridge().switchScreenMode(width, height, depth);
}

bool AppShellServices::isFullScreen() { return theCLTgenAPI && theCLTgenAPI->isFullScreen(); }

bool AppShellServices::menuTooltipsEnabled() {
    GameplayPrefs prefs;
    // The preferences are fetched at each call and nothing is cached here.
    PreferencesManager::instance().getGameplayPreset(prefs, -1);
    return prefs.menuTooltips;
}

ui::Handle AppShellServices::mainWindow() { return static_cast<ui::Handle>(_window.handle()); }

// The chat line's hidden edit control (the main window's child).
namespace {
ui::Handle chatEdit() { return theChatEditLine ? static_cast<ui::Handle>(theChatEditLine->window()) : nullptr; }
}  // namespace

std::string AppShellServices::chatInputText() {
    // The edit control's text has precedence. The message lines' composed text is used only when
    // there is no control, and without either the result is empty.
    if (ui::Handle edit = chatEdit()) return ui::getEditText(edit);
    return theMessageLines ? theMessageLines->composed() : std::string();
}
bool AppShellServices::chatInputHasFocus() {
    const ui::Handle edit = chatEdit();
    // The null test is needed as well as the comparison: with no edit control and no focused
    // window both handles would be null and would compare equal.
    return edit && ui::getFocus() == edit;
}
bool AppShellServices::chatInputActive() { return theChatEditLine && theChatEditLine->active(); }
void AppShellServices::endChatInput() {
    if (theChatEditLine) theChatEditLine->end();
}
void AppShellServices::focusChatInput() {
    if (theChatEditLine) theChatEditLine->takeFocus();
}

// Without message lines the count is 0, so a loop over them does nothing.
int AppShellServices::messageLineCount() { return theMessageLines ? MessageLines::kLineCount : 0; }

std::string AppShellServices::messageLine(int index) {
    // Any index outside 0..kLineCount - 1 gives an empty string, the same answer as having no
    // message lines at all.
    if (!theMessageLines || index < 0 || index >= MessageLines::kLineCount) return {};
    return theMessageLines->line(index);
}

// The name decides success: without a loader, a pilot manager or a current pilot the answer is
// false. The rest of the record is optional, so an unreadable pilot still returns true.
bool AppShellServices::currentPilot(ShellPilot& out) {
    if (!theMissionLoader || !theMissionLoader->pilotManager()) return false;
    out.name = theMissionLoader->pilotManager()->currentPilot();
    if (out.name.empty()) return false;
    // Keeps its initial values if the read below throws, and those are then copied into out with
    // the name.
    PilotInfo info;
    try {
        ::getCurrentPilot(info);
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the pilot \"%s\" cannot be read: %s", out.name.c_str(), e.message.c_str());
    }
    out.rank = info.rank;
    out.score = info.bestScore;
    out.photoFile = info.pictureFile;
    ::careerQuery(out.rankPicture);
    return true;
}

// Gives the media number, or 0 for every kind of failure: a missing sound unit, a zero or a
// negative result. The other sound calls ignore numbers that are not positive, so a caller can
// pass this result on without testing it.
int AppShellServices::loadSound(const std::string& path) {
    if (!theSoundUnit) return 0;
    const int id = theSoundUnit->loadMedia(path, false, 1, 0);
    return id > 0 ? id : 0;
}

void AppShellServices::unloadSound(int mediaId) {
    if (theSoundUnit && mediaId > 0) theSoundUnit->unloadMedia(mediaId);
}

void AppShellServices::playSound(int mediaId) {
    if (theSoundUnit && mediaId > 0) theSoundUnit->play(mediaId, &menuSfxPlayParams(), nullptr);
}

// A missing sound unit or a failed load reads as a length of 0.0.
double AppShellServices::soundDuration(int mediaId) {
    return theSoundUnit && mediaId > 0 ? double(theSoundUnit->getDuration(mediaId)) : 0.0;
}

// Reads the same section and key that writeTipIndex writes, so the two must be changed together. A
// missing entry reads as 0.
int AppShellServices::readTipIndex() {
    return int(int32_t(plat::ini::getInt("MENU", "TipN", 0, appPaths().menuSettingsFile.c_str())));
}

void AppShellServices::writeTipIndex(int index) {
    plat::ini::writeString("MENU", "TipN", std::to_string(index).c_str(), appPaths().menuSettingsFile.c_str());
}

bool AppShellServices::getMissionList(MissionListRow* rows, int& count, const std::string& category) {
    try {
        return ::getMissionList(rows, count, category);
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the missions of \"%s\" cannot be listed: %s", category.c_str(), e.message.c_str());
    }
    // Reached only after a database error. The count is cleared so that rows filled before the
    // failure are not shown.
    count = 0;
    return false;
}

// missionName is passed by reference to the facade, which may change it. A database error here
// answers false without a log line.
bool AppShellServices::findMissionFile(std::string& missionName) {
    try {
        return ::findMissionFile(missionName);
    } catch (const UtExceptionBase&) {
        return false;
    }
}

// More than a check: on success the mission has been selected. It differs from selectMission in
// taking a mission name, not a file, and in showing the player a box for a database error as well
// as logging it.
bool AppShellServices::checkMissionStatus(const std::string& missionName) {
    if (!theMissionLoader) return false;
    try {
        if (::selectMission(missionName)) return true;
        if (::missionLoadRefused()) theMessageBoxQueue().show(true, kMissionNotLoadedBox, nullptr, 0, kBoxOk);
        return false;
    } catch (const MissionStatusInvalid&) {
        theMessageBoxQueue().show(true, 72, nullptr, 1, kBoxOk);
    } catch (const UtExceptionBase& e) {
        theMessageBoxQueue().show(true, 72, nullptr, 1, kBoxOk);
        plat::log::warning("the mission \"%s\" cannot be flown: %s", missionName.c_str(), e.message.c_str());
    }
    return false;
}

// The campaign manager's record; without one (an unknown campaign, no game database) the
// status alone.
bool AppShellServices::getCampaignInfo(const std::string& campaign, ShellCampaignInfo& out) {
    // Cleared first, so that on a false answer the briefing file and the current mission do not
    // hold values from an earlier campaign.
    out = ShellCampaignInfo{};
    CampaignInfo info;
    try {
        if (::getCampaignInfo(campaign, info)) {
            out.briefingFile = info.briefingFile;
            out.currentMission = info.currentMission;
            out.state = info.status;
            return true;
        }
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the campaign \"%s\" cannot be read: %s", campaign.c_str(), e.message.c_str());
    }
    // Both a false answer and a database error arrive here. The state is therefore filled in even
    // when the method returns false, and the caller may use that one field.
    out.state = ::getCampaignStatus(campaign);
    return false;
}

// The game database's restart clears the missions' records and leaves the campaign inactive;
// its start makes it active with fresh resources. The shell's Start is both, in that order.
int AppShellServices::startCampaign(const std::string& campaign) {
    ::restartCampaign(campaign);
    ::startCampaign(campaign);
    // Read after both steps, so the caller gets the status they led to and not the one before.
    return ::getCampaignStatus(campaign);
}
bool AppShellServices::hasMinimumResources(const std::string& missionName) { return ::hasMinimumResources(missionName); }
// The session's lobby: a mirrored list row is command 2 to every player.
void AppShellServices::sendLobbyNotice(int screenId) { ::sendLobbyNotice(screenId); }
void AppShellServices::sendLobbyCommand(int controlId, int row) { ::sendLobbyCommand(2, controlId, row); }
void AppShellServices::resetMultiplayerGame() { ::resetMultiplayerGame(true); }
void AppShellServices::resetMultiplayerSides() { ::resetMultiplayerSides(true); }
int AppShellServices::getHostMissionCount() { return ::getHostMissionCount(); }
void AppShellServices::copyHostMissionNames(std::vector<std::string>& names) {
    ::copyHostMissionNames(names, ::getHostMissionCount());
}

bool AppShellServices::applyMissionSideLimits(const std::string& missionName) {
    return ::applyMissionSideLimits(missionName);
}

void AppShellServices::startMoviePlayback(ui::Handle window, int left, int top, int right, int bottom,
                                          const std::string& file) {
    ::startMoviePlayback(window, left, top, right, bottom, file);
}
void AppShellServices::stopMoviePlayback() { ::stopMoviePlayback(); }
bool AppShellServices::isMoviePlaying() { return ::isMoviePlaying(); }
std::string AppShellServices::menuSettingsFile() { return appPaths().menuSettingsFile; }
// --- The recorder, through the facades -----------------------------------------------------------

bool AppShellServices::openRecording(const std::string& path, std::string& missionName) {
    // Either the event handler or its recorder may be absent; both cases end as a null pointer and
    // a false answer.
    MissionRecorder* r = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    return r && r->openRecording(path, missionName);
}
std::string AppShellServices::recordingProblem() {
    MissionRecorder* r = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    // A missing recorder is reported in words too, so the text can be shown without a separate
    // test.
    return r ? r->openProblem() : std::string("there is no recorder");
}
bool AppShellServices::recorderPlayForward() { return ::recorderPlayForward(); }
bool AppShellServices::recorderPlayReverse() { return ::recorderPlayReverse(); }
bool AppShellServices::recorderPause() { return ::recorderPause(); }
bool AppShellServices::stopMissionRecorder() { return ::stopMissionRecorder(); }
double AppShellServices::recordingLength() { return ::recordingLength(); }
double AppShellServices::currentSimulationTime() { return ::getRecorderTime(); }
bool AppShellServices::seekRecording(double time, bool backOff) { return ::seekRecording(time, backOff); }
bool AppShellServices::getRecordingEvents(RecordingEvent* events, int& count) { return ::getRecordingEvents(events, count); }
bool AppShellServices::setPlaybackSpeed(float speed) { return ::setPlaybackSpeed(speed); }
bool AppShellServices::recorderStartCameraRecording() { return ::recorderStartCameraRecording(); }
bool AppShellServices::recorderStopCameraRecording() { return ::recorderStopCameraRecording(); }
bool AppShellServices::visitEntity(uint32_t packedId) { return ::viewEntityExternal(packedId); }
bool AppShellServices::visitEntityCockpit(uint32_t packedId) { return ::visitEntityCockpit(packedId); }
bool AppShellServices::visitPlayer() { return ::visitPlayer(); }
bool AppShellServices::saveRecordingAs(const std::string& path) { return ::saveRecordingAs(path, 1); }
void AppShellServices::setRenderScreenSize(int width, int height) {
    SimGlobals::instance().renderBridge().setScreenSize(width, height);
}

// --- The game database ------------------------------------------------------------------------------

bool AppShellServices::getSelectedMissionName(std::string& name) { return ::getSelectedMissionName(name); }
// A mission without an entry name is shown under the name that was passed in, so the result is
// empty only if that was empty.
std::string AppShellServices::lookupMissionEntryName(const std::string& missionName) {
    const std::string entry = ::lookupMissionEntryName(missionName);
    return entry.empty() ? missionName : entry;
}

// Fetches in two passes, first the number of choices and then the records, and hands back pairs of
// display name and picture file. out is emptied first, so a false answer leaves no pairs from
// before.
bool AppShellServices::getMissionAircraftChoices(const std::string& mission,
                                                 std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    int count = 0;
    if (!::getMissionAircraftChoices(mission, nullptr, count) || count <= 0) return false;
    // At most 256 choices are fetched: a count of 300 gives a vector of 256, and got tells the
    // second call that size.
    std::vector<PlaneChoice> choices(size_t(std::min(count, 256)));
    int got = int(choices.size());
    if (!::getMissionAircraftChoices(mission, choices.data(), got)) return false;
    // Bounded by the vector as well as by got, since the second call may set got to a number
    // larger than the records that were allocated.
    for (int i = 0; i < got && i < int(choices.size()); ++i)
        out.emplace_back(choices[size_t(i)].displayName, choices[size_t(i)].pictureFile);
    return !out.empty();
}

// The aircraft is chosen for a particular mission, so the selected mission's name has to be
// fetched first.
void AppShellServices::selectPlayerAircraft(const std::string& aircraft) {
    std::string mission;
    ::getSelectedMissionName(mission);
    ::selectPlayerAircraft(mission, aircraft);
}

// --- The future campaigns' resources -----------------------------------------------------------------

int AppShellServices::listCampaignResources(const std::string& category, const std::string& missionSet,
                                            std::vector<Resource>& out) {
    out.clear();
    try {
        std::vector<CampaignResourceEntry> entries;
        // The facade answers with an int, and the comparison turns it into the bool this lambda
        // returns.
        fetchFacadeRecords([&](CampaignResourceEntry* e, int& n) {
            return ::listCampaignResources(e, n, category, missionSet) != 0;
        }, entries);
        // The values are matched to Resource by position, so a change in the order of its fields
        // would mix them up here without necessarily failing to compile.
        for (const CampaignResourceEntry& e : entries) out.push_back({e.name, e.displayName, e.quantity, e.percent});
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the resources of \"%s\" cannot be listed: %s", missionSet.c_str(), e.message.c_str());
        // Keeps the list and the returned number in agreement after an error: both say that there
        // is nothing.
        out.clear();
    }
    return int(out.size());
}
void AppShellServices::countSupplyMissionsPlayed(const std::string& missionSet, int& weapon, int& aircraft) {
    ::countSupplyMissionsPlayed(missionSet, weapon, aircraft);
}
bool AppShellServices::canRequestSupply(const std::string& missionSet) { return ::canRequestSupply(missionSet); }
bool AppShellServices::canRequestDeploy(const std::string& missionSet) { return ::canRequestDeploy(missionSet); }
std::string AppShellServices::getAircraftSupplyMission(const std::string& missionSet) {
    std::string name;
    return ::getAircraftSupplyMission(name, missionSet);
}
std::string AppShellServices::getWeaponSupplyMission(const std::string& missionSet) {
    std::string name;
    return ::getWeaponSupplyMission(name, missionSet);
}
bool AppShellServices::quitCampaign(const std::string& missionSet) { return ::quitCampaign(missionSet); }

float AppShellServices::masterVolume() { return appVolumes().master; }
// The master volume goes to two places: the stored settings, which masterVolume reads back, and
// the facade. The background and effects setters below change the stored value alone.
void AppShellServices::setMasterVolume(float v) {
    appVolumes().master = v;
    ::setMasterVolume(v);
}
float AppShellServices::backgroundVolume() { return appVolumes().background; }
void AppShellServices::setBackgroundVolume(float v) { appVolumes().background = v; }
float AppShellServices::menuSfxVolume() { return appVolumes().menuSfx; }
void AppShellServices::setMenuSfxVolume(float v) { appVolumes().menuSfx = v; }

// Takes whole numbers, while the setters above take floats; no conversion between the two is made
// here, so the caller must supply the values in the form the file is to hold. The three entries
// are written one after another and not as a unit.
void AppShellServices::writeMenuVolumes(int master, int music, int sfx) {
    const char* file = appPaths().menuSettingsFile.c_str();
    plat::ini::writeString("MENU", "MasterVolume", std::to_string(master).c_str(), file);
    plat::ini::writeString("MENU", "BackgroundVolume", std::to_string(music).c_str(), file);
    plat::ini::writeString("MENU", "MenuSfxVolume", std::to_string(sfx).c_str(), file);
}

bool AppShellServices::getCareerSummary(ShellCareerSummary& out) {
    // Read into a local record and copied field by field only after success, so a failed read
    // leaves out as it was.
    CareerSummary c;
    try {
        if (!::getMainMenuStatistics(c)) return false;
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the career summary cannot be read: %s", e.message.c_str());
        return false;
    }
    out.flightTime = c.flightTime;
    out.aaKills = c.airKills;
    out.losses = c.losses;
    out.killRatio = c.ratio;
    out.missionsPlayed = c.missionsPlayed;
    out.missionsPassed = c.missionsPassed;
    out.missionsFailed = c.missionsFailed;
    out.missionsLeft = c.missionsRemaining;
    out.aaMissilesFired = c.missilesFired;
    out.aaMissileHits = c.missileHits;
    out.aaMissileMisses = c.missilesMissed;
    out.aaMissileHitPercent = c.missileHitPercentage;
    out.bestPassedTime = c.bestPassedTime;
    out.aaKillsPerMission = c.airKillsPerMission;
    return true;
}

// --- the preference pages ------------------------------------------------------------------

namespace {
// Null until setSoundPageMaker is called. It is one variable for the whole program, so a later
// registration replaces the earlier one.
AppShellServices::PreferencePageMaker gSoundPageMaker = nullptr;
}  // namespace

void AppShellServices::setSoundPageMaker(PreferencePageMaker maker) { gSoundPageMaker = maker; }

std::unique_ptr<PrefPageWnd> AppShellServices::makePreferencePage(int tab) {
    // Only tab 1 has a page here, and only after a maker was registered; otherwise the caller gets
    // a null pointer and must test for it.
    return tab == 1 && gSoundPageMaker ? gSoundPageMaker() : nullptr;
}

// changedTabs has one bit for each tab, and 2u is the bit of tab 1, the sound page. A value of 6
// (tabs 1 and 2) passes the test, while 5 (tabs 0 and 2) does not. The page pointer is just tested
// for null and is not read.
void AppShellServices::applyPreferencePages(unsigned changedTabs, PrefPageWnd* soundPage) {
    // The sound page handed its music and effects volumes over itself; the master one is the
    // mixer's, whatever the page set live.
    if ((changedTabs & 2u) && soundPage) appVolumes().master = getMasterVolume();
}

void AppShellServices::savePreferences() { ::savePreferences(); }
bool AppShellServices::getGameplayPreset(GameplayPrefs& out, int level) { return ::getGameplayPreset(out, level); }
bool AppShellServices::setGameplayPrefs(const GameplayPrefs& p) { return ::setGameplayPrefs(p); }
bool AppShellServices::getScoreAdjustments(ScoreAdjustments& out) { return ::getScoreAdjustments(out); }
bool AppShellServices::getGraphicsPreset(GraphicsPrefs& out, int level) { return ::getGraphicsPreset(out, level); }
bool AppShellServices::setGraphicsPrefs(const GraphicsPrefs& p) { return ::setGraphicsPrefs(p); }
bool AppShellServices::getControlPrefs(ControlPrefs& out, int level) { return ::getControlPrefs(out, level); }
bool AppShellServices::setControlPrefs(const ControlPrefs& p) { return ::setControlPrefs(p); }
bool AppShellServices::getKeyMappings(KeyMapping* out, int& count, int level) { return ::getKeyMappings(out, count, level); }
bool AppShellServices::setKeyMappings(const KeyMapping* m, const int& count) { return ::setKeyMappings(m, count); }
bool AppShellServices::getSystemProfile(SystemProfile& out) {
    if (!theCLTgenAPI) return false;
    return ::getSystemProfile(out);
}
bool AppShellServices::hasKatmaiCpu() { return renderDetailFlag(); }
int AppShellServices::getDisplayModes(DisplayMode* out) {
    // The answer is kept within 0..20: a result of 25 is reported as 20 and a negative one as 0. A
    // null array or a missing graphics interface also gives 0.
    return theCLTgenAPI && out ? std::clamp(theCLTgenAPI->getDisplayModes(out), 0, 20) : 0;
}
// The preferences dialog's close: what was typed into it is dropped, not dispatched.
void AppShellServices::flushInput() {
    if (theDirectInput) theDirectInput->flushInput(0);
}
// The open box goes without an answer posted.
void AppShellServices::closeOpenBox() { theMessageBoxQueue().close(-1); }
bool AppShellServices::getKeyboardState(uint8_t* state) {
    // A null buffer answers false before the device is touched.
    return theDirectInput && state && theDirectInput->readKeyboardState(state) != 0;
}
bool AppShellServices::hasJoystickDevice() { return theDirectInput && theDirectInput->getJoystickDevice(); }
bool AppShellServices::isForceFeedbackJoystick() { return theDirectInput && theDirectInput->hasForceFeedback(); }
bool AppShellServices::hasSpeechRecognizer() { return theSpeechRecognizer != nullptr; }
// Calling this twice is harmless, as an existing recognizer is kept. The new one is stored in the
// global before it is activated, and it lives until deleteSpeechRecognizer is called.
void AppShellServices::createSpeechRecognizer() {
    if (theSpeechRecognizer) return;
    theSpeechRecognizer = new SpeechRecognizer;
    theSpeechRecognizer->activate(theSoundUnit);
}
void AppShellServices::deleteSpeechRecognizer() {
    // Deleting a null pointer does nothing, so no test is needed. Setting the global to null
    // afterwards makes hasSpeechRecognizer answer false and lets a new recognizer be created.
    delete theSpeechRecognizer;
    theSpeechRecognizer = nullptr;
}
