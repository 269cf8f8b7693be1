#pragma once
// The shell window: the front end's screens over the main window. Until the shell's screens
// are built it keeps the screen ids, the selected mission and the fly-now progress, and goes
// on into the flight when a mission is ready; screen 31 (leaving the program) ends the program.
#include <functional>
#include <string>

class ShellWnd {
public:
    static constexpr int kNoScreen = 32;
    static constexpr int kWidth = 800, kHeight = 600;
    static constexpr int kLeaveScreen = 31;

    ShellWnd();
    ~ShellWnd();
    ShellWnd(const ShellWnd&) = delete;
    ShellWnd& operator=(const ShellWnd&) = delete;

    // Creates the window over the parent and enters the screen; false when it exists already.
    bool open(int screen, void* parent, const char* missionName);
    void close();
    bool exists() const { return _window != nullptr; }
    void* hwnd() const { return _window; }
    // Once per main-loop pass.
    void update();
    static void getSize(int& width, int& height) {
        width = kWidth;
        height = kHeight;
    }
    void requestScreen(int screen, int flag, int unused);
    int getCurrentScreenId() const { return _window ? _screen : kNoScreen; }
    int getSavedScreenId() const { return _savedScreen; }
    void setSelectedMissionName(const std::string& name) { _selectedMission = name; }
    const std::string& selectedMissionName() const { return _selectedMission; }
    void showChatWnd() {}
    // Only the mission-planning screen 20 accepts a pause.
    bool onPauseRequest(bool paused) const { return (void)paused, _screen == 20; }
    // On screen 30: asks whether to leave the demo and, on Yes, enters screen 31.
    void onEscape();
    void forwardToPlayback(void* request) { (void)request; }
    void flyNow();
    void showLoadProgress(int progress);
    void finishLoadProgress();
    void closeLoadProgress();
    bool loadProgressOpen() const { return _progressOpen; }
    int loadProgress() const { return _progress; }
    void addChatText(const std::string& text);
    void onLobbyNotice16(int, int) {}
    void onLobbyNotice17(int, int) {}
    void onLobbyNotice18(int, int) {}
    void onLobbyNotice19(int, int) {}
    void onActivateApp(bool) {}
    int updateCount() const { return _updates; }

    // What the screen switches call: the message boxes' context change, the flight.
    static void setHooks(std::function<void(int screen)> onScreen, std::function<void()> onFlight);
    // The modal question of escape on screen 30; its answer (6 Yes) decides.
    static void setLeaveQuestion(std::function<int()> ask);

private:
    void enter(int screen);

    void* _window = nullptr;
    int _screen = kNoScreen;
    int _savedScreen = 0;
    std::string _selectedMission;
    bool _progressOpen = false;
    int _progress = 0;
    int _updates = 0;
};
