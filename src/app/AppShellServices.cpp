#include "app/AppShellServices.h"

#include <cmath>
#include <string>

#include "CockpitRender/RenderBridge.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "SoundUnit/SoundUnit.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/ChatEditLine.h"
#include "app/MessageBoxQueue.h"
#include "app/ShellFacades.h"
#include "app/SimSession.h"
#include "app/SoundParams.h"
#include "gamedb/PilotManager.h"
#include "gamedb/PreferencesManager.h"
#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"

namespace ui = plat::ui;

std::string AppShellServices::dataRoot() { return appPaths().dataPath; }
std::string AppShellServices::programDir() { return plat::sys::programDir(); }
std::string AppShellServices::resourceDir() { return appPaths().resourcePath; }
std::string AppShellServices::pilotDir() { return plat::sys::programDir() + "/Pilots"; }

int AppShellServices::showBox(int number, int style, int context, bool wait, ui::Handle replyWindow,
                              uint32_t replyMessage, uintptr_t replyWParam) {
    if (wait || !replyWindow) return theMessageBoxQueue().show(true, number, nullptr, context, style);
    MessageBoxReply r;
    r.replyWindow = replyWindow;
    r.replyMessage = int(replyMessage);
    r.replyWParam = intptr_t(replyWParam);
    return theMessageBoxQueue().show(false, number, &r, context, style);
}

void AppShellServices::updateBoxContext() { theMessageBoxQueue().updateContext(true); }
bool AppShellServices::isMultiplayer() { return ::isMultiplayer(); }
bool AppShellServices::isMultiplayerHost() { return ::isMultiplayerHost(); }
void AppShellServices::quitMultiplayerGame() { ::quitMultiplayerGame(); }
bool AppShellServices::isScoreReportingEnabled() { return ::isScoreReportingEnabled(); }

void AppShellServices::postScoreReport() {
    if (_window.handle()) ui::post(static_cast<ui::Handle>(_window.handle()), CMainWindow::kDestroyRequestMessage, 0, 0);
}

int AppShellServices::getSimulationState() { return ::getSimulationState(); }
bool AppShellServices::isMissionPassed() { return ::isMissionPassed(); }

void AppShellServices::endMission() { _window.endMission(); }

void AppShellServices::abortMission() { ::abortMission(); }

bool AppShellServices::selectMission(const std::string& missionFile) {
    if (!theMissionLoader) return false;
    try {
        return ::selectMissionFile(missionFile);
    } catch (const MissionStatusInvalid&) {
        theMessageBoxQueue().show(true, 72, nullptr, 1, kBoxOk);
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the mission \"%s\" cannot be flown: %s", missionFile.c_str(), e.message.c_str());
    }
    return false;
}

void AppShellServices::reselectMission() {
    try {
        ::reselectMission();
    } catch (const UtExceptionBase& e) {
        plat::log::warning("the mission cannot be flown again: %s", e.message.c_str());
    }
}

void AppShellServices::switchToSelectedAircraft() { _window.returnToSimulation(); }

int AppShellServices::countUserMissions() {
    int count = 0;
    ::getMissionList(nullptr, count, "My Missions");
    return count;
}

void AppShellServices::playMenuMusic(int kind, int fadeMs) { ::playMenuMusic(kind, fadeMs); }
bool AppShellServices::isWebBrowserInstalled() { return ::isWebBrowserInstalled(); }
bool AppShellServices::openWithSystem(const std::string& path) { return plat::sys::openWithDesktopHandler(path); }

void AppShellServices::closeMainWindow() {
    if (_window.handle()) ui::send(static_cast<ui::Handle>(_window.handle()), ui::WM_CLOSE, 0, 0);
}

void AppShellServices::exitProgram() {
    if (_window.handle()) ui::post(static_cast<ui::Handle>(_window.handle()), CMainWindow::kDestroyRequestMessage, 0, 0);
}

bool AppShellServices::switchScreenMode(int width, int height, int depth) {
    return SimGlobals::instance().renderBridge().switchScreenMode(width, height, depth);
}

bool AppShellServices::isFullScreen() { return theCLTgenAPI && theCLTgenAPI->isFullScreen(); }

bool AppShellServices::menuTooltipsEnabled() {
    GameplayPrefs prefs;
    PreferencesManager::instance().getGameplayPreset(prefs, -1);
    return prefs.menuTooltips;
}

ui::Handle AppShellServices::mainWindow() { return static_cast<ui::Handle>(_window.handle()); }

int AppShellServices::messageLineCount() { return theMessageLines ? MessageLines::kLineCount : 0; }

std::string AppShellServices::messageLine(int index) {
    if (!theMessageLines || index < 0 || index >= MessageLines::kLineCount) return {};
    return theMessageLines->line(index);
}

bool AppShellServices::currentPilot(ShellPilot& out) {
    if (!theMissionLoader || !theMissionLoader->pilotManager()) return false;
    out.name = theMissionLoader->pilotManager()->currentPilot();
    ::careerQuery(out.rankPicture);
    return !out.name.empty();
}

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

double AppShellServices::soundDuration(int mediaId) {
    return theSoundUnit && mediaId > 0 ? double(theSoundUnit->getDuration(mediaId)) : 0.0;
}

int AppShellServices::readTipIndex() {
    return int(int32_t(plat::ini::getInt("MENU", "TipN", 0, appPaths().menuSettingsFile.c_str())));
}

void AppShellServices::writeTipIndex(int index) {
    plat::ini::writeString("MENU", "TipN", std::to_string(index).c_str(), appPaths().menuSettingsFile.c_str());
}
