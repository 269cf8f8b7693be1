#pragma once
// The program's only top-level window. It holds the shell window and the in-flight window,
// owns the game-wide services (input, sound unit, renderer interface, chat line, session) and
// acts on the commands, replies and notifications of the game. The simulation tells the
// windows of some game events with message 1330, the game-event id as first parameter, sent to
// it and all its descendants.
#include <functional>
#include <memory>
#include <string>

#include "app/AppValues.h"
#include "app/AppWindow.h"
#include "app/LaunchOptions.h"
#include "app/ShellFacades.h"
#include "app/ShellNotificationReceiver.h"
#include "shell/BriefPictureWnd.h"
#include "shell/BriefWnd.h"

class AppShellServices;
class AppRecordServices;
class AppPlanningServices;
class AppViewServices;
class CLTgenAPI;
class ShellWnd;
class SimWindow;

class CMainWindow : public AppWindow {
public:
    static constexpr int kSimEventMessage = 1330;
    static constexpr int kCommandMessage = 1330;
    static constexpr int kPostCreateMessage = 1364;
    static constexpr int kJoystickButtonMessage = 1365;
    static constexpr int kExitWithCreditsMessage = 1366;
    static constexpr int kMultiplayerReplyMessage = 1371;
    static constexpr int kDestroyRequestMessage = 1374;
    static constexpr int kSocketEventMessage = 1225;
    static constexpr int kBoxReplyNoAction = 1125;
    static constexpr int kEndReply = 2528, kLeaveReply = 2530, kEndGameReply = 2531, kEndGameReply0 = 2532;
    // The end question's reply value in a session: Yes leads to the debrief.
    static constexpr int kEndIntoDebrief = 2;
    static constexpr const char* kTitle = "Tolan's VEXA Demo";

    CMainWindow();
    ~CMainWindow() override;

    // The window's services and the process-wide pointers to them (input, sound unit for 100
    // channels, the second in-flight window, the renderer interface, the chat line).
    void startServices();
    // Opens the window at the shell's layout size, centred ([RENDER] "FullScreen" 1: a
    // borderless popup, else captioned), and posts itself the post-create message.
    void create();
    // Null before the window is created.
    void* handle() const { return _handle; }
    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;
    // Destroys the window (message 1374); the message loop then ends.
    void onDestroyRequest();
    // True once the window has been destroyed.
    bool closing() const { return _closing; }

    // The post-create sequence; false when the renderer could not start.
    bool onCreateDone();
    // Fills the launch options from the process's command line; the launch code.
    int parseCommandLine(std::string& missionText);
    const LaunchOptions& launchOptions() const { return _launch; }
    void enterStartScreen(int launchCode, const std::string& missionText);
    // Once a recording's mission has loaded: its playback starts (the playback screen's part).
    void playLoadedRecording();
    // A join by address from the command line ("/j") that gave up: said once, with its reason.
    void pollDirectJoin();

    // Commands, pause and replies.
    void onCommand(int command, intptr_t payload);
    void togglePause();
    void onActivate(bool minimized);
    void enterShellScreen(int screen, int flag);
    void showShellScreen(int screen) { enterShellScreen(screen, 0); }
    void returnToSimulation();
    bool onPauseMenu(int choice);
    void forwardToPlayback(void* request);
    void askEndGame(int flag);
    void askEndMission();
    void askLeaveMission();
    void endMissionAndAsk();
    void leaveMultiplayerScreen();
    // The session ended under a running flight: the mission ends and its debrief opens (false,
    // doing nothing, when no flight runs or the match result goes to a launcher instead).
    bool leaveMultiplayerFlight();
    void onClose();
    // A termination signal (WM_ENDSESSION): the mission ends and the program closes, unasked.
    void onEndSession();
    void onEndReply(int message, intptr_t wParam, intptr_t result);
    void onLeaveReply(intptr_t result);
    void onMultiplayerReply(intptr_t entity, intptr_t result);
    void onExitWithCredits(intptr_t lParam);

    void* getShellHwnd() const;
    void* getSimHwnd() const;
    int getCurrentScreenId() const;
    bool isSimulationForeground() const;
    ShellWnd& shellWnd() { return *_shell; }
    BriefWnd& briefWnd() { return _briefWnd; }
    // The framed picture popup the main window keeps for the briefing's pictures.
    BriefPictureWnd& briefPictureWnd() { return _briefPicture; }
    SimWindow& simWnd() { return *_sim; }
    ShellNotificationReceiver& notificationReceiver() { return _receiver; }
    // The media ids of the two button sounds.
    int buttonInSound() const { return _buttonIn; }
    int buttonOutSound() const { return _buttonOut; }
    // The renderer interface of the window, in theCLTgenAPI.
    CLTgenAPI* createRenderer();
    // Called each time the flight starts or resumes (the program's report uses it).
    static void setFlightStartHook(std::function<void()> hook);
    // Ends the mission once: game event 127 and the multiplayer end of game.
    void endMission();

private:
    void showBackground(const char* name);
    plat::ui::Handle shellParent() const { return static_cast<plat::ui::Handle>(_handle); }
    void passSelectedMissionToShell();
    void sayJoinFailed(const std::string& address, const std::string& reason);

    ShellNotificationReceiver _receiver;
    std::unique_ptr<AppShellServices> _shellServices;
    std::unique_ptr<AppRecordServices> _recordServices;
    std::unique_ptr<AppPlanningServices> _planningServices;
    std::unique_ptr<AppViewServices> _viewServices;
    std::unique_ptr<ShellWnd> _shell;
    bool _playWhenLoaded = false;
    std::string _directJoin;  // the "/j" address while its join is under way
    // The HTML briefing shown over the main window, with the windows its links open.
    BriefWnd _briefWnd;
    BriefPictureWnd _briefPicture;
    std::unique_ptr<SimWindow> _sim;
    LaunchOptions _launch;
    void* _handle = nullptr;
    std::unique_ptr<CLTgenAPI> _renderer;
    bool _servicesStarted = false;
    bool _closing = false;
    bool _created = false;
    int _buttonIn = 0, _buttonOut = 0;  // media ids, 0 when not loaded
    bool _creditsOpen = false;
    bool _hasBackground = false;
};

// The one main window; null while there is none.
extern CMainWindow* theMainWindow;

// Window message 1330 to the main window and every descendant, when the main window exists.
void broadcastSimEvent(intptr_t eventId, intptr_t lParam);


// enableActiveWindow: the shell window when it exists, else the in-flight window.
// "The mission could not be loaded."
inline constexpr int kMissionNotLoadedBox = 10;
void enableActiveWindow(bool enable);
bool isSimulationForeground();
// Posts game event 127 and, in a session, sends the leave message.
void quitMultiplayerGame();
