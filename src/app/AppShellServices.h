/*
 * Gives the shell a single object through which it reaches the rest of the program: folders,
 * message boxes, multiplayer and mission state, sounds, recordings, campaigns, volumes,
 * preferences and input devices. Apart from the constructor and the static setter, the public
 * methods override virtuals of ShellServices, so the shell can call them through the base type
 * without knowing the frame window. The object itself holds nothing but a reference to that
 * window. Many calls return a flag or a number and hand their data back through reference or
 * pointer arguments.
 */
#pragma once
// The shell's services answered by the application frame, the game database, the session and
// the sound unit.
#include <memory>

#include "shell/ShellServices.h"

// The forward declaration is enough because the class keeps just a reference; files that include
// this header are spared the window's own header, while code that calls into the window has to
// include it.
class CMainWindow;

// A service is declared in ShellServices first and overridden here. The override keyword makes the
// compiler reject a signature that no longer matches the base, so a changed parameter or return
// type has to be changed in both headers together.
class AppShellServices : public ShellServices {
public:
    // The window is borrowed, not owned, so it has to outlive this object. The constructor is
    // explicit, which keeps a window from turning silently into a temporary services object.
    explicit AppShellServices(CMainWindow& window) : _window(window) {}

    std::string dataRoot() override;
    std::string programDir() override;
    std::string resourceDir() override;
    std::string pilotDir() override;
    std::string resourcePrefix() override;
    int showBox(int number, int style, int context, bool wait, plat::ui::Handle replyWindow, uint32_t replyMessage,
                uintptr_t replyWParam) override;
    int showBoxWithDetail(int number, int style, int context, const std::string& detail) override;
    void updateBoxContext() override;
    bool isMultiplayer() override;
    bool isMultiplayerHost() override;
    void quitMultiplayerGame() override;
    bool isScoreReportingEnabled() override;
    bool isNetProtocolAvailable(int protocol) override;
    void postScoreReport() override;
    int getSimulationState() override;
    bool isMissionPassed() override;
    void endMission() override;
    void abortMission() override;
    bool selectMission(const std::string& missionFile) override;
    bool selectRecordedMission(const std::string& missionName) override;
    void reselectMission() override;
    void switchToSelectedAircraft() override;
    int countUserMissions() override;
    bool terrainReachable(int& cd) override;
    void playMenuMusic(int kind, int fadeMs) override;
    bool isWebBrowserInstalled() override;
    bool openWithSystem(const std::string& path) override;
    void closeMainWindow() override;
    void exitProgram() override;
    bool switchScreenMode(int width, int height, int depth) override;
    bool isFullScreen() override;
    bool menuTooltipsEnabled() override;
    plat::ui::Handle mainWindow() override;
    std::string chatInputText() override;
    bool chatInputHasFocus() override;
    bool chatInputActive() override;
    void endChatInput() override;
    void focusChatInput() override;
    int messageLineCount() override;
    std::string messageLine(int index) override;
    bool currentPilot(ShellPilot& out) override;
    int loadSound(const std::string& path) override;
    void unloadSound(int mediaId) override;
    void playSound(int mediaId) override;
    double soundDuration(int mediaId) override;
    // A bare pointer carries no length, so the compiler cannot check the array: the caller has to
    // bring room for as many rows as the call writes. The count is a non-const reference and can
    // be changed by the call.
    bool getMissionList(MissionListRow* rows, int& count, const std::string& category) override;
    bool findMissionFile(std::string& missionName) override;
    bool checkMissionStatus(const std::string& missionName) override;
    bool getCampaignInfo(const std::string& campaign, ShellCampaignInfo& out) override;
    int startCampaign(const std::string& campaign) override;
    bool hasMinimumResources(const std::string& missionName) override;
    bool getCareerSummary(ShellCareerSummary& out) override;
    bool applyMissionSideLimits(const std::string& missionName) override;
    void sendLobbyNotice(int screenId) override;
    void sendLobbyCommand(int controlId, int row) override;
    void resetMultiplayerGame() override;
    void resetMultiplayerSides() override;
    int getHostMissionCount() override;
    void copyHostMissionNames(std::vector<std::string>& names) override;
    void startMoviePlayback(plat::ui::Handle window, int left, int top, int right, int bottom,
                            const std::string& file) override;
    void stopMoviePlayback() override;
    bool isMoviePlaying() override;
    std::string menuSettingsFile() override;
    bool openRecording(const std::string& path, std::string& missionName) override;
    std::string recordingProblem() override;
    bool recorderPlayForward() override;
    bool recorderPlayReverse() override;
    bool recorderPause() override;
    bool stopMissionRecorder() override;
    double recordingLength() override;
    double currentSimulationTime() override;
    bool seekRecording(double time, bool backOff) override;
    bool getRecordingEvents(RecordingEvent* events, int& count) override;
    bool setPlaybackSpeed(float speed) override;
    bool recorderStartCameraRecording() override;
    bool recorderStopCameraRecording() override;
    // Entities are named by a packed 32-bit id here, which keeps entity pointers and their
    // lifetimes out of the shell.
    bool visitEntity(uint32_t packedId) override;
    bool visitEntityCockpit(uint32_t packedId) override;
    bool visitPlayer() override;
    bool saveRecordingAs(const std::string& path) override;
    void setRenderScreenSize(int width, int height) override;
    bool getSelectedMissionName(std::string& name) override;
    std::string lookupMissionEntryName(const std::string& missionName) override;
    bool getMissionAircraftChoices(const std::string& mission,
                                   std::vector<std::pair<std::string, std::string>>& out) override;
    void selectPlayerAircraft(const std::string& aircraft) override;
    int listCampaignResources(const std::string& category, const std::string& missionSet,
                              std::vector<Resource>& out) override;
    void countSupplyMissionsPlayed(const std::string& missionSet, int& weapon, int& aircraft) override;
    bool canRequestSupply(const std::string& missionSet) override;
    bool canRequestDeploy(const std::string& missionSet) override;
    std::string getAircraftSupplyMission(const std::string& missionSet) override;
    std::string getWeaponSupplyMission(const std::string& missionSet) override;
    bool quitCampaign(const std::string& missionSet) override;
    // The front end's volumes are the application's; the master one is the mixer's too.
    float masterVolume() override;
    void setMasterVolume(float v) override;
    float backgroundVolume() override;
    void setBackgroundVolume(float v) override;
    float menuSfxVolume() override;
    void setMenuSfxVolume(float v) override;
    // Takes whole numbers where the volume setters take floats, so a level has to be brought to
    // this call's scale first: a float of 0.5 passed as it is would be cut to 0.
    void writeMenuVolumes(int master, int music, int sfx) override;
    int readTipIndex() override;
    void writeTipIndex(int index) override;
    // The preference pages' records, the machine and the devices.
    // The sound tab's page lives above the application: the program registers its maker.
    using PreferencePageMaker = std::unique_ptr<PrefPageWnd> (*)();
    // The maker is a plain function pointer, so a lambda fits only when it captures nothing. The
    // setter is static: it needs no services object and so can run before one exists.
    static void setSoundPageMaker(PreferencePageMaker maker);
    // Ownership of the page passes to the caller, and the page is destroyed with the returned
    // pointer unless it is moved on. The pointer can be empty, so test it before use.
    std::unique_ptr<PrefPageWnd> makePreferencePage(int tab) override;
    void applyPreferencePages(unsigned changedTabs, PrefPageWnd* soundPage) override;
    void savePreferences() override;
    bool getGameplayPreset(GameplayPrefs& out, int level) override;
    bool setGameplayPrefs(const GameplayPrefs& prefs) override;
    bool getScoreAdjustments(ScoreAdjustments& out) override;
    bool getGraphicsPreset(GraphicsPrefs& out, int level) override;
    bool setGraphicsPrefs(const GraphicsPrefs& prefs) override;
    bool getControlPrefs(ControlPrefs& out, int level) override;
    bool setControlPrefs(const ControlPrefs& prefs) override;
    bool getKeyMappings(KeyMapping* out, int& count, int level) override;
    bool setKeyMappings(const KeyMapping* mappings, const int& count) override;
    bool getSystemProfile(SystemProfile& out) override;
    bool hasKatmaiCpu() override;
    int getDisplayModes(DisplayMode* out) override;
    void flushInput() override;
    void closeOpenBox() override;
    bool getKeyboardState(uint8_t* state) override;
    bool hasJoystickDevice() override;
    bool isForceFeedbackJoystick() override;
    bool hasSpeechRecognizer() override;
    void createSpeechRecognizer() override;
    void deleteSpeechRecognizer() override;

private:
    // A reference cannot be bound again, so one services object stays with one window for life; it
    // also leaves the class without copy assignment.
    CMainWindow& _window;
};
