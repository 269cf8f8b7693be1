#pragma once
// The shell's services answered by the application frame, the game database, the session and
// the sound unit.
#include "shell/ShellServices.h"

class CMainWindow;

class AppShellServices : public ShellServices {
public:
    explicit AppShellServices(CMainWindow& window) : _window(window) {}

    std::string dataRoot() override;
    std::string programDir() override;
    std::string resourceDir() override;
    std::string pilotDir() override;
    int showBox(int number, int style, int context, bool wait, plat::ui::Handle replyWindow, uint32_t replyMessage,
                uintptr_t replyWParam) override;
    void updateBoxContext() override;
    bool isMultiplayer() override;
    bool isMultiplayerHost() override;
    void quitMultiplayerGame() override;
    bool isScoreReportingEnabled() override;
    void postScoreReport() override;
    int getSimulationState() override;
    bool isMissionPassed() override;
    void endMission() override;
    void abortMission() override;
    bool selectMission(const std::string& missionFile) override;
    void reselectMission() override;
    void switchToSelectedAircraft() override;
    int countUserMissions() override;
    void playMenuMusic(int kind, int fadeMs) override;
    bool isWebBrowserInstalled() override;
    bool openWithSystem(const std::string& path) override;
    void closeMainWindow() override;
    void exitProgram() override;
    bool switchScreenMode(int width, int height, int depth) override;
    bool isFullScreen() override;
    bool menuTooltipsEnabled() override;
    plat::ui::Handle mainWindow() override;
    int messageLineCount() override;
    std::string messageLine(int index) override;
    bool currentPilot(ShellPilot& out) override;
    int loadSound(const std::string& path) override;
    void unloadSound(int mediaId) override;
    void playSound(int mediaId) override;
    double soundDuration(int mediaId) override;
    int readTipIndex() override;
    void writeTipIndex(int index) override;

private:
    CMainWindow& _window;
};
