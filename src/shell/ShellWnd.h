#pragma once
// The front end's one window: an 800 x 600 child of the main window showing one screen at a
// time over the menu background. Screens, the navigation bar and the application frame ask for
// screens by number; the switch happens when message 2024 arrives, so a screen may ask from its
// own handlers. The window keeps the history, asks before leaving a running flight, routes the
// control notifications and the application messages 2524 to 2624 to the screen, and drives the
// fly-now dialog from the mission loader's notifications.
#include <list>
#include <map>
#include <memory>
#include <string>

#include "app/AppWindow.h"
#include "shell/ChatWnd.h"
#include "shell/FlyNowDialog.h"
#include "shell/MenuSounds.h"
#include "shell/NavigationWnd.h"
#include "shell/PilotWnd.h"
#include "shell/ResourcesDialog.h"
#include "ui/BitmapCache.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"

class ScreenBase;
class SkinListBox;
class SkinComboBox;
class SkinScrollBar;

class ShellWnd : public AppWindow {
public:
    static constexpr int kNoScreen = 32;
    static constexpr int kWidth = 800, kHeight = 600;
    static constexpr int kLeaveScreen = 31;
    static constexpr uint32_t kSwitchMessage = 2024, kNavigateMessage = 2025;
    static constexpr uint32_t kFirstAppMessage = 2524, kLastAppMessage = 2624, kQuitSessionAnswer = 2529;
    static constexpr int kBackButtonId = 1009, kQuitSessionButtonId = 1113;
    static constexpr int kNoCommand = 39;

    ShellWnd();
    ~ShellWnd() override;

    // Builds the window over the parent and asks for the first screen; a mission file (the
    // command line's mission or recording) is flown, or played, after the first switch. False
    // when the window exists already.
    bool create(int screenId, plat::ui::Handle parent, const std::string* missionFile);
    // False when there was no window.
    bool destroy();
    bool exists() const { return window() != nullptr; }
    void* hwnd() const { return window(); }

    void requestScreen(int id, bool confirm, bool back);
    void switchScreen(uintptr_t wParam, intptr_t lParam);
    intptr_t onNavigate(uintptr_t wParam, intptr_t lParam);
    int getCurrentScreenId() const;
    int getSavedScreenId() const { return _savedScreenId; }
    // Requests the saved screen; a saved lobby (13 or 14) outside a session is the connection
    // screen (26) instead.
    void returnToSavedScreen();
    static void getSize(int& width, int& height) {
        width = kWidth;
        height = kHeight;
    }
    void reenterMenus(plat::ui::Handle parent);
    void restartMission();
    bool flyMission(const std::string& missionFile);
    void setPendingMissionFile(const std::string& file) { _pendingMissionFile = file; }
    const std::string& pendingMissionFile() const { return _pendingMissionFile; }
    bool drawOverlay(int x, int y, const char* bitmapSpec);
    void update();
    void onActivateApp(bool active);
    bool showChatWnd();
    bool closeChatWnd();
    void updateResourcesDialog(bool show, const std::string* missionSet);

    // The mission loader's notifications.
    void onLoadProgress(int percent);
    void onLoadEnded();
    void onMissionReady();
    void onPlayState(int state);
    void onQmeText(const std::string& text);
    void relayButtonState(int key, int code);
    void relayListSelection(int key, int index);
    void relayComboSelection(int key, int index);
    void relayScroll(int key, int position);

    // Frame hooks.
    bool onPauseKey(int value);
    void onKeyMessage();
    void onMapDoubleClick();

    static plat::gfx2d::FontPtr getFont(int points);

    // The selected mission's name as the application frame hands it on when the player asked to
    // fly it again: it is flown once the screen asked for last has been entered.
    void setSelectedMissionName(const std::string& name) { _selectedMission = name; }
    const std::string& selectedMissionName() const { return _selectedMission; }
    // The recorder's play state (notification 6: a pointer to the state) for screen 25.
    void forwardToPlayback(void* request) {
        if (request) onPlayState(*static_cast<const int*>(request));
    }

    // Process-wide values kept with the shell.
    static bool& restartFlag();
    static int& referenceCommand();

    ScreenBase* currentScreen() const { return _currentScreen.get(); }
    const std::list<int>& history() const { return _history; }
    NavigationWnd& navigation() { return _navigation; }
    PilotWnd& pilotWnd() { return _pilotWnd; }
    FlyNowDialog& flyNowDialog() { return _flyNowDialog; }
    ChatWnd& chatWnd() { return _chatWnd; }
    ResourcesDialog& resourcesDialog() { return _resourcesDialog; }
    MenuSounds& menuSounds() { return _menuSounds; }
    SkinButton& backButton() { return _backButton; }
    SkinButton& quitSessionButton() { return _quitSessionButton; }
    const SkinBitmap& backgroundPicture() const { return _background; }
    const plat::gfx2d::BitmapPtr& composed() const { return _composed; }
    int paintCount() const { return _paints; }

    // The lobby screens' mirrored controls by a key all players share.
    std::map<int, SkinButton*> relayButtons;
    std::map<int, SkinListBox*> relayLists;
    std::map<int, SkinComboBox*> relayCombos;
    std::map<int, SkinScrollBar*> relayScrolls;

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    std::unique_ptr<ScreenBase> buildScreen(int id, int& navState, bool& showBack);
    bool leavingEndsFlight(int target) const;
    // The mission just loaded opens on the planning map rather than in the aircraft.
    bool plansBeforeFlight() const;
    void updateHistory(bool back, int id);
    void onBackButton();
    void paint();
    void teardown();

    // The pictures' cache when the program has none: it goes after every picture cut from it.
    BitmapCache _cache;
    std::string _menuIniPath;
    SkinBitmap _background;
    SkinBitmap _overlay;
    plat::gfx2d::BitmapPtr _composed;
    std::unique_ptr<plat::gfx2d::DC> _composedDC;
    NavigationWnd _navigation;
    PilotWnd _pilotWnd;
    FlyNowDialog _flyNowDialog;
    // The shell's one installation of the hover tracker (tooltips, buttons lit only under the mouse).
    bool _hoverInstalled = false;
    ChatWnd _chatWnd;
    ResourcesDialog _resourcesDialog;
    std::unique_ptr<ScreenBase> _currentScreen;
    std::string _pendingMissionFile;
    MenuSounds _menuSounds;
    int _savedScreenId = 30;
    SkinButton _backButton;
    SkinButton _quitSessionButton;
    std::list<int> _history;

    std::string _selectedMission;
    int _requestedId = 32;  // the screen of the last switch posted
    int _paints = 0;
    int _activating = 0;  // a screen's activation in a switch is under way
};
