#pragma once
// What the shell asks of the rest of the program: the application frame's operations, the game
// database and the multiplayer state. The program installs its own; the defaults answer as a
// program without a mission, session or sound would, so the shell runs on its own in tests.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/video/ui.h"
#include "shell/PrefPageWnd.h"

struct RecordingEvent;
struct GameplayPrefs;
struct GraphicsPrefs;
struct ControlPrefs;
struct KeyMapping;
struct ScoreAdjustments;
struct SystemProfile;
struct DisplayMode;


struct MissionListRow;

// The current pilot as the shell shows it.
struct ShellPilot {
    std::string name;
    std::string rank;
    int score = 0;
    std::string photoFile;   // relative to the pilot folder; empty when none
    std::string rankPicture; // the career records' picture name of the rank
};

// The career's summary as the main menu draws it (the fields of the career summary record).
struct ShellCareerSummary {
    int flightTime = 0;  // seconds
    int aaKills = 0;
    int losses = 0;
    float killRatio = -1.0f;  // -1 without losses
    int missionsPlayed = 0, missionsPassed = 0, missionsFailed = 0, missionsLeft = 0;
    int aaMissilesFired = 0, aaMissileHits = 0, aaMissileMisses = 0, aaMissileHitPercent = 0;
    int bestPassedTime = -1;  // seconds, -1 when no mission was passed
    float aaKillsPerMission = 0.0f;
};

// What the campaign screens read of a campaign's record.
struct ShellCampaignInfo {
    std::string briefingFile;
    std::string currentMission;
    int state = 0;  // 0 not started, 1 active, 2 failed, 3 completed
};

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // The shell data root ("%s" of every layout path) and the program's folder.
    virtual std::string dataRoot() { return "."; }
    virtual std::string programDir() { return "."; }
    virtual std::string resourceDir() { return "."; }
    virtual std::string pilotDir() { return "Pilots"; }

    // Message box n of the message table. wait: the answer (6 Yes, 7 No, 1 OK, 2 Cancel), the
    // box over the dialog that holds replyWindow when one is given; otherwise the box is shown
    // and its answer posted to replyWindow as replyMessage with replyWParam and the answer as
    // lParam.
    virtual int showBox(int number, int style, int context, bool wait, plat::ui::Handle replyWindow = nullptr,
                        uint32_t replyMessage = 0, uintptr_t replyWParam = 0) {
        (void)number, (void)style, (void)context, (void)wait, (void)replyWindow, (void)replyMessage, (void)replyWParam;
        return plat::ui::IDOK;
    }
    // Message box n, waited for, with a paragraph under its text (the reason of a failure).
    virtual int showBoxWithDetail(int number, int style, int context, const std::string& detail) {
        (void)detail;
        return showBox(number, style, context, true);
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
    // A recording's mission, by the name the recording gives.
    virtual bool selectRecordedMission(const std::string& missionName) { return selectMission(missionName); }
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

    // The mission screens. Lists keep the two-call protocol: no rows, the count; rows, the
    // count is their capacity and comes back as the number of available rows filled. A
    // game-database error answers false with a count of 0.
    virtual bool getMissionList(MissionListRow* rows, int& count, const std::string& category) {
        return (void)rows, (void)category, count = 0, false;
    }
    virtual bool findMissionFile(std::string& missionName) { return (void)missionName, true; }
    // Selects (and so loads) the mission by its name; false after box 72 when it is invalid.
    virtual bool checkMissionStatus(const std::string& missionName) { return (void)missionName, false; }
    virtual bool getCampaignInfo(const std::string& campaign, ShellCampaignInfo& out) {
        return (void)campaign, (void)out, false;
    }
    // Starts the campaign afresh: active, its missions' records reset. The new status.
    virtual int startCampaign(const std::string& campaign) { return (void)campaign, 0; }
    virtual bool hasMinimumResources(const std::string& missionName) { return (void)missionName, true; }
    virtual bool getCareerSummary(ShellCareerSummary& out) { return (void)out, true; }
    // The session's mirrored list row, its resets, the mission's side limits, the host's missions.
    virtual void sendLobbyCommand(int controlId, int row) { (void)controlId, (void)row; }
    virtual void resetMultiplayerGame() {}
    virtual void resetMultiplayerSides() {}
    virtual bool applyMissionSideLimits(const std::string& missionName) { return (void)missionName, true; }
    virtual int getHostMissionCount() { return 0; }
    virtual void copyHostMissionNames(std::vector<std::string>& names) { names.clear(); }
    // One movie at a time in a rectangle of a window.
    virtual void startMoviePlayback(plat::ui::Handle window, int left, int top, int right, int bottom,
                                    const std::string& file) {
        (void)window, (void)left, (void)top, (void)right, (void)bottom, (void)file;
    }
    virtual void stopMoviePlayback() {}
    virtual bool isMoviePlaying() { return false; }
    // The main settings file ("sim.ibx"): [Menu] "PlayerMode", [History1/2] "PlayMovie".
    virtual std::string menuSettingsFile() { return "sim.ibx"; }

    // Menu sounds: media ids, 0 when not loaded.
    virtual int loadSound(const std::string& path) { return (void)path, 0; }
    virtual void unloadSound(int mediaId) { (void)mediaId; }
    virtual void playSound(int mediaId) { (void)mediaId; }
    virtual double soundDuration(int mediaId) { return (void)mediaId, 0.0; }

    // The mission recorder (the playback screens).
    // Opens a recording; missionName gets the mission it was flown in.
    virtual bool openRecording(const std::string& path, std::string& missionName) {
        return (void)path, (void)missionName, false;
    }
    // Why the last openRecording failed, for the player.
    virtual std::string recordingProblem() { return "it is not a recording"; }
    virtual bool recorderPlayForward() { return false; }
    virtual bool recorderPlayReverse() { return false; }
    virtual bool recorderPause() { return false; }
    virtual bool stopMissionRecorder() { return false; }
    virtual double recordingLength() { return 0.0; }
    virtual double currentSimulationTime() { return 0.0; }
    virtual bool seekRecording(double time, bool backOff) { return (void)time, (void)backOff, false; }
    // events null: count gets the number held; otherwise at most count are copied.
    virtual bool getRecordingEvents(RecordingEvent* events, int& count) { return (void)events, count = 0, false; }
    virtual bool setPlaybackSpeed(float speed) { return (void)speed, false; }
    virtual bool recorderStartCameraRecording() { return false; }
    virtual bool recorderStopCameraRecording() { return false; }
    virtual bool visitEntity(uint32_t packedId) { return (void)packedId, false; }
    virtual bool visitEntityCockpit(uint32_t packedId) { return (void)packedId, false; }
    virtual bool visitPlayer() { return false; }
    virtual bool saveRecordingAs(const std::string& path) { return (void)path, false; }
    // 0 when the selected mission's terrain files are there, else the reason (1: not installed).
    virtual int terrainMissingReason() { return 0; }
    virtual void setRenderScreenSize(int width, int height) { (void)width, (void)height; }
    // The renderer's [Resource] "Resource" folder as it is written (its own trailing separator).
    virtual std::string resourcePrefix() { return resourceDir() + "/"; }

    // The game database.
    virtual bool getSelectedMissionName(std::string& name) { return (void)name, false; }
    virtual std::string lookupMissionEntryName(const std::string& missionName) { return missionName; }
    // The aircraft a mission may be flown with: the name shown, then its detail.
    virtual bool getMissionAircraftChoices(const std::string& mission, std::vector<std::pair<std::string, std::string>>& out) {
        return (void)mission, out.clear(), false;
    }
    virtual void selectPlayerAircraft(const std::string& aircraft) { (void)aircraft; }

    // The future campaigns' resources.
    struct Resource {
        std::string name, subtext;
        int count = 0, percent = 0;
    };
    virtual int listCampaignResources(const std::string& category, const std::string& missionSet, std::vector<Resource>& out) {
        return (void)category, (void)missionSet, out.clear(), 0;
    }
    virtual void countSupplyMissionsPlayed(const std::string& missionSet, int& weapon, int& aircraft) {
        (void)missionSet, weapon = aircraft = 0;
    }
    virtual bool canRequestSupply(const std::string& missionSet) { return (void)missionSet, false; }
    virtual bool canRequestDeploy(const std::string& missionSet) { return (void)missionSet, false; }
    virtual bool quitCampaign(const std::string& missionSet) { return (void)missionSet, false; }
    virtual std::string getAircraftSupplyMission(const std::string& missionSet) { return (void)missionSet, std::string(); }
    virtual std::string getWeaponSupplyMission(const std::string& missionSet) { return (void)missionSet, std::string(); }

    // The preferences and the front end's volumes (0 to 1).
    virtual float masterVolume() { return _master; }
    virtual void setMasterVolume(float v) { _master = v; }
    virtual float backgroundVolume() { return _music; }
    virtual void setBackgroundVolume(float v) { _music = v; }
    virtual float menuSfxVolume() { return _sfx; }
    virtual void setMenuSfxVolume(float v) { _sfx = v; }
    // [MENU] of the main settings file, as percentages.
    virtual void writeMenuVolumes(int master, int music, int sfx) { (void)master, (void)music, (void)sfx; }
    virtual void savePreferences() {}
    // The preferences dialog's page of a tab (0 graphics, 1 sound, 2 controls, 3 keys,
    // 4 gameplay); null: a page with no controls.
    virtual std::unique_ptr<PrefPageWnd> makePreferencePage(int tab) { return (void)tab, nullptr; }
    // After the changed pages (bit per tab) handed their records back: the sound page's music and
    // effects volumes become the front end's and the master volume is read back from the mixer.
    virtual void applyPreferencePages(unsigned changedTabs, PrefPageWnd* soundPage) { (void)changedTabs, (void)soundPage; }
    virtual void setMenuTooltips(bool on) { (void)on; }
    // The preference records of the preferences store: level -1 the current record, 0 the
    // store's defaults, 1..4 the built-in levels. Without a store the records stay as given.
    virtual bool getGameplayPreset(GameplayPrefs& out, int level);
    virtual bool setGameplayPrefs(const GameplayPrefs& prefs);
    virtual bool getScoreAdjustments(ScoreAdjustments& out);
    virtual bool getGraphicsPreset(GraphicsPrefs& out, int level);
    virtual bool setGraphicsPrefs(const GraphicsPrefs& prefs);
    virtual bool getControlPrefs(ControlPrefs& out, int level);
    virtual bool setControlPrefs(const ControlPrefs& prefs);
    // count: the capacity in, the records filled out.
    virtual bool getKeyMappings(KeyMapping* out, int& count, int level);
    virtual bool setKeyMappings(const KeyMapping* mappings, const int& count);
    // The renderer's system profile: false, nothing copied, without one.
    virtual bool getSystemProfile(SystemProfile& out);
    virtual bool hasKatmaiCpu() { return false; }
    // The display modes the renderer can use, at most 20; their number.
    virtual int getDisplayModes(DisplayMode* out) { return (void)out, 0; }
    // The input devices: the 256 key states (false without a keyboard or when unreadable),
    // the joystick and its own control panel.
    virtual bool getKeyboardState(uint8_t* state) { return (void)state, false; }
    virtual bool hasJoystickDevice() { return false; }
    virtual bool isForceFeedbackJoystick() { return false; }
    virtual void openJoystickControlPanel(plat::ui::Handle owner) { (void)owner; }
    // The application's one speech recognizer.
    virtual bool hasSpeechRecognizer() { return false; }
    virtual void createSpeechRecognizer() {}
    virtual void deleteSpeechRecognizer() {}
    virtual void pollInput() {}
    // The web page: the gameplay switch "Auto Web Updating On" (applied and saved), the page
    // fetched from [Web] "URL" of the settings into the local file (false on no connection),
    // and closing the open message box without an answer.
    virtual void setAutoWebUpdating(bool on) { (void)on; }
    virtual bool downloadWebPage(const std::string& localFile) { return (void)localFile, false; }
    virtual void closeOpenBox() {}
    virtual void flushInput() {}

    // The main settings file's [MENU] "TipN".
    virtual int readTipIndex() { return _tip; }
    virtual void writeTipIndex(int index) { _tip = index; }

private:
    int _tip = 0;
    float _master = 0.5f, _music = 0.5f, _sfx = 0.5f;
};

// The installed services (the defaults until one is set); set(nullptr) restores them.
ShellServices& shellServices();
void setShellServices(ShellServices* services);
