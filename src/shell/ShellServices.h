#pragma once
// What the shell asks of the rest of the program: the application frame's operations, the game
// database and the multiplayer state. The program installs its own; the defaults answer as a
// program without a mission, session or sound would, so the shell runs on its own in tests.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/ui.h"

// The current pilot as the shell shows it.
struct ShellPilot {
    std::string name;
    std::string rank;
    int score = 0;
    std::string photoFile;   // relative to the pilot folder; empty when none
    std::string rankPicture; // the career records' picture name of the rank
};

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // The shell data root ("%s" of every layout path) and the program's folder.
    virtual std::string dataRoot() { return "."; }
    virtual std::string programDir() { return "."; }
    virtual std::string resourceDir() { return "."; }
    virtual std::string pilotDir() { return "Pilots"; }

    // Message box n of the message table. wait: the answer (6 Yes, 7 No, 1 OK, 2 Cancel);
    // otherwise the box is shown and its answer posted to replyWindow as replyMessage with
    // replyWParam and the answer as lParam.
    virtual int showBox(int number, int style, int context, bool wait, plat::ui::Handle replyWindow = nullptr,
                        uint32_t replyMessage = 0, uintptr_t replyWParam = 0) {
        (void)number, (void)style, (void)context, (void)wait, (void)replyWindow, (void)replyMessage, (void)replyWParam;
        return plat::ui::IDOK;
    }
    virtual void updateBoxContext() {}

    // The session.
    virtual bool isMultiplayer() { return false; }
    virtual bool isMultiplayerHost() { return false; }
    virtual void sendLobbyNotice(int screenId) { (void)screenId; }
    virtual void quitMultiplayerGame() {}
    virtual bool isScoreReportingEnabled() { return false; }
    virtual void postScoreReport() {}
    virtual bool isNetProtocolAvailable(int protocol) { return (void)protocol, false; }
    virtual void makeSimGlobals() {}

    // The simulation and the missions.
    virtual int getSimulationState() { return 0; }
    virtual bool isMissionPassed() { return false; }
    virtual void endMission() {}
    virtual void abortMission() {}
    // Throws nothing: false (after box 72) when the mission status is invalid.
    virtual bool selectMission(const std::string& missionFile) { return (void)missionFile, false; }
    virtual void reselectMission() {}
    virtual void switchToSelectedAircraft() {}
    virtual int countUserMissions() { return 0; }
    // Whether the mission's terrain is reachable; cd gets the number of the CD that holds it.
    virtual bool terrainReachable(int& cd) { return (void)cd, true; }

    // The front end.
    virtual void playMenuMusic(int kind, int fadeMs) { (void)kind, (void)fadeMs; }
    virtual bool isWebBrowserInstalled() { return false; }
    // Opens a local page with the system's handler (one argument, no shell).
    virtual bool openWithSystem(const std::string& path) { return (void)path, false; }
    virtual void closeMainWindow() {}
    // Leaves the program (the demo's last screen).
    virtual void exitProgram() {}
    virtual void centreMainWindow() {}
    virtual bool switchScreenMode(int width, int height, int depth) { return (void)width, (void)height, (void)depth, false; }
    virtual bool isFullScreen() { return false; }
    virtual bool menuTooltipsEnabled() { return true; }
    virtual void runPreferencesDialog() {}
    virtual plat::ui::Handle mainWindow() { return nullptr; }

    // The chat input line.
    virtual std::string chatInputText() { return {}; }
    virtual bool chatInputHasFocus() { return false; }
    virtual bool chatInputActive() { return false; }
    virtual void endChatInput() {}
    virtual void focusChatInput() {}
    // The in-flight message lines, oldest first.
    virtual int messageLineCount() { return 0; }
    virtual std::string messageLine(int index) { return (void)index, std::string(); }

    virtual bool currentPilot(ShellPilot& out) { return (void)out, false; }

    // Menu sounds: media ids, 0 when not loaded.
    virtual int loadSound(const std::string& path) { return (void)path, 0; }
    virtual void unloadSound(int mediaId) { (void)mediaId; }
    virtual void playSound(int mediaId) { (void)mediaId; }
    virtual double soundDuration(int mediaId) { return (void)mediaId, 0.0; }

    // The main settings file's [MENU] "TipN".
    virtual int readTipIndex() { return _tip; }
    virtual void writeTipIndex(int index) { _tip = index; }

private:
    int _tip = 0;
};

// The installed services (the defaults until one is set); set(nullptr) restores them.
ShellServices& shellServices();
void setShellServices(ShellServices* services);
