/*
 * Hosts one menu screen at a time in a child window and moves between screens through messages
 * rather than direct calls. requestScreen posts kSwitchMessage or attaches it to a yes/no box, and
 * switchScreen, when the message arrives, updates the back history, drops the old screen, then
 * builds, activates and paints the new one. Pictures are composed in an off-screen bitmap from
 * background, overlay and the current screen's own drawing, and paint copies the result to the
 * window. Mission loading reports back through onLoadProgress, onLoadEnded and onMissionReady,
 * which share restartFlag to tell a restart from a fresh start. Much of the state is built in
 * create and released in teardown, and many entry points return early when there is no window or
 * no current screen.
 */
#include "shell/ShellWnd.h"

#include <algorithm>

#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/cursor.h"
#include "ui/HoverTracker.h"
#include "shell/ScreenBase.h"
#include "shell/ScreenFactory.h"
#include "shell/ScreenMissionBase.h"
#include "shell/ScreenPlayback.h"
#include "shell/ScreenQme.h"
#include "shell/ScreenReference.h"
#include "shell/ScreenTSD.h"
#include "shell/ScreenTSDView.h"
#include "shell/NavigationState.h"
#include "shell/ShellFontCache.h"
#include "shell/ShellServices.h"
#include "shell/dlgPref.h"
#include "kernel/FileHelpers.h"
#include "ui/SkinComboBox.h"
#include "ui/SkinListBox.h"
#include "ui/SkinNotify.h"
#include "ui/SkinScrollBar.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {
constexpr int kYes = ui::IDYES, kNo = ui::IDNO;

// The last mission set a campaign screen named, while the resources dialog may show.
std::string& resourcesMissionSet() {
    // Being static, the name outlives the shell window. It is forgotten when updateResourcesDialog
    // is called with show false.
    static std::string set;
    return set;
}

// Ids 19, 20 and 21 form one group: moving among them keeps a running simulation, leaving them
// ends it.
bool planningScreen(int id) { return id >= 19 && id <= 21; }
}  // namespace

// Shared by all shell objects and writable through the reference. restartMission sets it;
// flyMission, a failed load and a newly selected mission clear it. While it is set, onMissionReady
// skips both playback and planning.
bool& ShellWnd::restartFlag() {
    static bool flag = false;
    return flag;
}

// Holds the last of the navigation commands 29 to 34. onNavigate stores it before asking for
// screen 18, and buildScreen hands it to screenEntry when the switch runs.
int& ShellWnd::referenceCommand() {
    static int command = 32;
    return command;
}

ShellWnd::ShellWnd() = default;

ShellWnd::~ShellWnd() { destroy(); }

g2::FontPtr ShellWnd::getFont(int points) { return ShellFontCache::get(points); }

// Gives kNoScreen without a window or a screen, so a comparison with a real id also proves that
// _currentScreen is not null. The casts further down rely on this.
int ShellWnd::getCurrentScreenId() const {
    return window() && _currentScreen ? _currentScreen->getScreenId() : kNoScreen;
}

// Refuses to run while a window exists. The first screen is not up when this returns: it is
// requested by a posted message, and _currentScreen stays null until that is handled.
bool ShellWnd::create(int screenId, ui::Handle parent, const std::string* missionFile) {
    if (window()) return false;
    ShellServices& s = shellServices();
    // A cache that is already shared is used as it is. Our own is installed only when there is
    // none, and teardown withdraws it only if it is still the shared one.
    if (!BitmapCache::shared()) BitmapCache::setShared(&_cache);
    BitmapCache* cache = BitmapCache::shared();
    // Kept as a copy until the first switch. Screen 25 takes it as its recording in buildScreen;
    // at another screen switchScreen flies it.
    _pendingMissionFile = missionFile ? *missionFile : std::string();
    const std::string root = s.dataRoot();
    _menuIniPath = root + "/DAT/Menu.ini";
    const std::string back = skin::readValue(_menuIniPath, "General", "BackBmp", 260);
    if (!back.empty()) _background.load(cache, root + back);
    if (s.switchScreenMode(kWidth, kHeight, 16)) s.centreMainWindow();
    ui::CreateParams p;
    p.title = "Shell";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN;
    p.rect = ui::Rect{0, 0, kWidth, kHeight};
    p.parent = parent;
    if (!createWindow(p)) return false;
    // The bitmap takes the size of the background. A negative size, should there be no picture, is
    // raised to 0 so that the bitmap and its DC can still be made.
    _composed = std::make_shared<g2::Bitmap>(std::max(0, _background.width()), std::max(0, _background.height()), 24);
    _composedDC = g2::DC::forBitmap(_composed);
    // With no overlay named this puts the bare background into the new bitmap. It has to follow
    // the creation of _composedDC, or nothing would be drawn.
    drawOverlay(0, 0, nullptr);
    if (screenId == 20 || screenId == 22 || screenId == 23) ui::updateNow(window(), true);
    _menuSounds.load(root);
    _quitSessionButton.create(window(), kQuitSessionButtonId, cache, root, _menuIniPath, "quitSessionButton");
    _backButton.create(window(), kBackButtonId, cache, root, _menuIniPath, "BackButton");
    if (_backButton.window()) ui::show(_backButton.window(), ui::SW_HIDE);
    _menuSounds.setToolTipEnabled(s.menuTooltipsEnabled());
    SkinControl::setFeedback(&_menuSounds);
    // The flag pairs this install with a single remove in teardown.
    if (!_hoverInstalled) {
        HoverTracker::instance().install();
        _hoverInstalled = true;
    }
    const std::string navigate = root + "/DAT/navigate.ini";
    if (_pilotWnd.create(*this, navigate.c_str(), "PilotWnd")) _pilotWnd.hide(false);
    if (_navigation.create(*this, int(kNavigateMessage))) {
        _navigation.hide(false);
        _navigation.hideBanner();
    }
    // A plain start at screen 0, with no mission file and showMainScreen off, replays the last
    // navigation command instead. A stored command 1, for example, opens screen 4.
    if (screenId != 0 || !_pendingMissionFile.empty() || navigationState().showMainScreen)
        requestScreen(screenId, true, false);
    else
        onNavigate(1, navigationState().lastCommand[0]);
    return true;
}

// teardown runs here while the window still exists, and the WM_DESTROY handler calls it as well.
// Each step in teardown must therefore bear being run twice.
bool ShellWnd::destroy() {
    if (!window()) return false;
    _selectedMission.clear();
    _resourcesDialog.close();
    teardown();
    destroyWindow();
    return true;
}

// Dialogs, the screen and the buttons go before the bitmaps, sounds and cache they were created
// with. Keep that order when adding a member.
void ShellWnd::teardown() {
    if (_hoverInstalled) {
        HoverTracker::instance().remove();
        _hoverInstalled = false;
    }
    _flyNowDialog.close();
    _navigation.destroyAll();
    _pilotWnd.destroy();
    _currentScreen.reset();
    closeChatWnd();
    _backButton.destroy();
    _quitSessionButton.destroy();
    _background.release();
    _overlay.release();
    _composedDC.reset();
    _composed.reset();
    _menuSounds.release();
    // Feedback is cleared only while it still points at our sounds, so that another owner's
    // feedback stays in place and no pointer to released sounds remains.
    if (SkinControl::feedback() == &_menuSounds) SkinControl::setFeedback(nullptr);
    if (BitmapCache::shared() == &_cache) BitmapCache::setShared(nullptr);
}

// With a simulation running, a move to 21 gives false and a move to 4 gives true. With none
// running the answer is false for all targets.
bool ShellWnd::leavingEndsFlight(int target) const {
    return shellServices().getSimulationState() != 0 && !planningScreen(target);
}

// Ids outside 0 to 31 and the id of the current screen are dropped without notice. A caller that
// wants the current screen refreshed must activate it itself, as onNavigate does for screen 18.
void ShellWnd::requestScreen(int id, bool confirm, bool back) {
    if (!window() || id < 0 || id > 31 || id == getCurrentScreenId()) return;
    ShellServices& s = shellServices();
    if (!s.isMultiplayer()) {
        closeChatWnd();
        if (id != 26 && id != 27 && _quitSessionButton.window()) ui::show(_quitSessionButton.window(), ui::SW_HIDE);
    }
    // The id sits in the low 16 bits and the back flag in bit 16, so going back to screen 13 gives
    // 0x1000D. switchScreen takes it apart the same way.
    const uintptr_t param = uintptr_t(uint32_t(id) & 0xFFFF) | (uintptr_t(back ? 1 : 0) << 16);
    // Leaving screen 20 during a flight asks first. The box carries kSwitchMessage and the packed
    // request, so the answer reaches switchScreen as lParam, where kNo drops the switch.
    if (confirm && id != 27 && getCurrentScreenId() == 20 && leavingEndsFlight(id)) {
        const int box = restartFlag() ? 76 : s.isMissionPassed() ? 70 : 8;
        s.showBox(box, ui::MB_YESNO, 7, false, window(), kSwitchMessage, param);
        return;
    }
    _requestedId = id;
    // The 1 stands where a box would put its answer; switchScreen goes on with anything but kNo.
    ui::post(window(), kSwitchMessage, param, 1);
}

// _history lists the screens to go back to, newest last. It must be updated while the old screen
// is still in _currentScreen, since that is the screen recorded.
void ShellWnd::updateHistory(bool back, int id) {
    ShellServices& s = shellServices();
    if (id == 27) {
        auto first26 = std::find(_history.begin(), _history.end(), 26);
        // Drops everything up to and including the first 26: a history of 4, 26, 13 becomes 13.
        // Without a 26 the whole list is cleared.
        _history.erase(_history.begin(), first26 == _history.end() ? first26 : std::next(first26));
        return;
    }
    if (back) {
        // The entry removed is the screen now being opened, because onBackButton requests the last
        // entry without taking it out. Recording the screen being left as well would make the
        // player go back and forth between two screens.
        if (!_history.empty()) _history.pop_back();
    } else if (_currentScreen) {
        const int current = _currentScreen->getScreenId();
        if (current != 20 && current != 22 && current != 23) {
            // Screens 20, 22 and 23 are not recorded, and 24 is recorded as 25, so going back
            // leads to 25 instead.
            _history.push_back(current == 24 ? 25 : current);
            _backButton.enable(false);
            if (s.isScoreReportingEnabled()) _backButton.enable(true);
            if (_backButton.window()) ui::show(_backButton.window(), ui::SW_HIDE);
        }
    }
    // 19 and 21 stay in the list only while moving to one of them. With 9, 19 recorded, opening 4
    // leaves just 9.
    if (id != 19 && id != 21) _history.remove_if([](int h) { return h == 19 || h == 21; });
    if (_history.empty() || (s.isMultiplayer() && !s.isMultiplayerHost()) || id == 20) {
        _backButton.enable(true);
        if (_backButton.window()) ui::show(_backButton.window(), ui::SW_HIDE);
    }
}

// Handles kSwitchMessage, whether posted directly or sent as the answer to a question. The old
// screen is destroyed before the new one is built, so two screens do not exist side by side.
void ShellWnd::switchScreen(uintptr_t wParam, intptr_t lParam) {
    if (lParam == kNo || !window()) return;
    ShellServices& s = shellServices();
    ui::setWaitCursor(true);
    const int id = int(wParam & 0xFFFF);
    const bool back = ((wParam >> 16) & 0xFFFF) != 0;
    if ((id < 19 || id > 23) && s.isMultiplayer() && s.isMultiplayerHost()) s.sendLobbyNotice(id);
    // The flight is ended while the old screen still exists and before its id goes into the
    // history.
    if (_currentScreen && planningScreen(_currentScreen->getScreenId()) && leavingEndsFlight(id)) s.endMission();
    updateHistory(back, id);
    // The window takes no input while there is no complete screen; it is enabled again after the
    // new one has been painted.
    ui::enable(window(), false);
    _currentScreen.reset();
    int navState = kNoCommand;
    bool showBack = false;
    _currentScreen = buildScreen(id, navState, showBack);
    // Remembered for returnToSavedScreen and reenterMenus. A screen that is no return target
    // leaves the earlier id in place.
    if (_currentScreen && _currentScreen->isReturnTarget()) _savedScreenId = id;
    s.updateBoxContext();
    const bool quiet = id == 19 || id == 20 || id == 21 || id == 24 || id == 25;
    s.playMenuMusic(quiet ? 6 : 5, 2000);
    if (_backButton.window()) {
        if (showBack) ui::show(_backButton.window(), ui::SW_SHOW);
        ui::show(_backButton.window(), ui::SW_HIDE);
    }
    if (_currentScreen) {
        // The null keeps the mission set named earlier. Screen 20 leaves the dialog as it is, and
        // the remaining screens close it and forget the set.
        if (id == 19 || id == 21 || id == 22) updateResourcesDialog(true, nullptr);
        else if (id != 20) updateResourcesDialog(false, nullptr);
        if (navState == kNoCommand) _navigation.hideBanner();
        else _navigation.select(navState);
        const bool available = id != 0 && !s.isScoreReportingEnabled();
        _navigation.setAvailable(available);
        // The menu's opener shows while the menu can be used, so that it can be reached.
        if (_navigation.opener().window())
            ui::show(_navigation.opener().window(), available ? ui::SW_SHOW : ui::SW_HIDE);
        // The switch paints the window and its controls once the screen is up (below); a picture
        // the activation draws shows then.
        ++_activating;
        _currentScreen->activate();
        --_activating;
    } else {
        // No screen: nothing of the bar stands for it.
        _navigation.hideBanner();
    }
    // The screen's activation may have switched or left the shell.
    if (!window()) return;
    ui::updateNow(window(), true);
    ui::setFocus(window());
    ui::setWaitCursor(false);
    ui::enable(window(), true);
    if (!_pendingMissionFile.empty()) {
        // Copied and cleared before the mission is started, so that a further switch finds nothing
        // to fly a second time.
        const std::string file = _pendingMissionFile;
        _pendingMissionFile.clear();
        if (id != 25) flyMission(file);
    }
    // Only at the screen it was given for: a switch posted before it (the closing screen the end
    // of a mission opens under its question) passes it on.
    if (!_selectedMission.empty() && id == _requestedId) {
        const std::string mission = _selectedMission;
        _selectedMission.clear();
        if (id != 25) {
            // Cleared before the check, so that the mission, once ready, counts as freshly chosen
            // and not as a restart.
            restartFlag() = false;
            shellServices().checkMissionStatus(mission);
        }
    }
}

// navState and showBack are results, filled from the screen table for switchScreen to act on.
std::unique_ptr<ScreenBase> ShellWnd::buildScreen(int id, int& navState, bool& showBack) {
    ShellServices& s = shellServices();
    const bool mp = s.isMultiplayer();
    // Screen 0 is the root: nothing lies behind it to go back to.
    if (id == 0) _history.clear();
    std::string recording;
    if (id == 25) {
        // Moving the file out of _pendingMissionFile keeps switchScreen from flying what is meant
        // to be played back.
        recording = _pendingMissionFile;
        _pendingMissionFile.clear();
    }
    ScreenEntry entry = screenEntry(id, mp, referenceCommand());
    navState = entry.navigationState;
    showBack = entry.showBack;
    return makeScreen(*this, id, mp, recording);
}

bool ShellWnd::flyMission(const std::string& missionFile) {
    restartFlag() = false;
    return shellServices().selectMission(missionFile);
}

// Rebuilds the composed picture from the bottom up: clear, background, then the overlay at x, y. A
// null spec removes the overlay, and whatever the screen had drawn is wiped until the next paint.
bool ShellWnd::drawOverlay(int x, int y, const char* spec) {
    _overlay.release();
    if (spec) _overlay.load(BitmapCache::shared(), spec);
    if (_composedDC && _composed) {
        _composedDC->fillRect({0, 0, _composed->width(), _composed->height()}, g2::Brush{0});
        if (_background) drawSlice(*_composedDC, _background, 0, 0, _background.width(), _background.height());
        if (_overlay) drawSlice(*_composedDC, _overlay, x, y, _overlay.width(), _overlay.height());
    }
    // While switchScreen activates a screen the repaint is held back, because the switch paints
    // once at its end.
    if (window() && _currentScreen && _activating == 0) ui::updateNow(window(), true);
    return true;
}

// The screen draws into the composed bitmap, not the window, so its marks stay there from one
// paint to the next until drawOverlay clears them. The copy is unscaled from the top left corner;
// an area beyond the bitmap shows the fill.
void ShellWnd::paint() {
    if (!window()) return;
    ++_paints;
    if (_composedDC && _currentScreen) _currentScreen->draw(*_composedDC);
    if (auto dc = g2::getWindowDC(window())) {
        dc->fillRect({0, 0, kWidth, kHeight}, g2::Brush{0});
        if (_composed) dc->drawBitmap(0, 0, _composed->width(), _composed->height(), *_composed, 0, 0);
    }
    ui::gdiChanged();
}

void ShellWnd::update() {
    if (_currentScreen) _currentScreen->update();
    _navigation.update();
    if (_chatWnd.exists()) _chatWnd.repaint();
}

// Sets the display mode again when the application comes back to the front.
void ShellWnd::onActivateApp(bool active) {
    if (!active || !window()) return;
    ShellServices& s = shellServices();
    s.switchScreenMode(kWidth, kHeight, 16);
    s.centreMainWindow();
}

// A chat window that already exists is restored rather than created again.
bool ShellWnd::showChatWnd() {
    if (_chatWnd.exists()) {
        _chatWnd.restore();
        return true;
    }
    return _chatWnd.create(*this);
}

// True means that no chat window is left to close, so calling it without one succeeds.
bool ShellWnd::closeChatWnd() {
    if (!_chatWnd.exists()) return true;
    return _chatWnd.destroy();
}

// With show true, a null missionSet keeps the remembered name. That is how a set named at a
// campaign screen still opens the dialog when screen 19, 21 or 22 comes up.
void ShellWnd::updateResourcesDialog(bool show, const std::string* missionSet) {
    ShellServices& s = shellServices();
    std::string& set = resourcesMissionSet();
    if (!show) {
        set.clear();
        _resourcesDialog.close();
        return;
    }
    // In a session this part is for the host; a client neither stores a set nor opens the dialog.
    if (s.isMultiplayer() && !s.isMultiplayerHost()) return;
    if (missionSet) set = *missionSet;
    // Just these two sets have the dialog, and the names must match exactly. One that is already
    // open is moved to suit the current screen, not built anew.
    if ((set == "Future - Germany" || set == "Future - Grand Canyon") && !_resourcesDialog.exists() && window())
        _resourcesDialog.create(*this, set);
    else if (_resourcesDialog.exists())
        _resourcesDialog.placeFor(getCurrentScreenId());
}

void ShellWnd::returnToSavedScreen() {
    // A player who left the session in flight continues from his debrief to a lobby whose
    // buttons would act on no session.
    if ((_savedScreenId == 13 || _savedScreenId == 14) && !shellServices().isMultiplayer()) _savedScreenId = 26;
    requestScreen(_savedScreenId, true, false);
}

// Works with or without a shell window. The parent is used only when one has to be created.
void ShellWnd::reenterMenus(ui::Handle parent) {
    if ((_savedScreenId == 13 || _savedScreenId == 14) && !shellServices().isMultiplayer()) _savedScreenId = 26;
    if (window()) requestScreen(_savedScreenId, true, false);
    else create(_savedScreenId, parent, nullptr);
}

// Playback on screen 25 is stopped without a question, while a running flight is ended only after
// a yes. With neither, the mission is simply selected again.
void ShellWnd::restartMission() {
    ShellServices& s = shellServices();
    if (getCurrentScreenId() == 25) {
        static_cast<ScreenPlayback*>(_currentScreen.get())->stopPlayback();
    } else if (s.getSimulationState() != 0) {
        // This box returns its answer here, unlike the one in requestScreen, whose answer arrives
        // later as a message.
        if (s.showBox(8, ui::MB_YESNO, 2, true) != kYes) return;
        s.endMission();
    }
    // Set before the mission is selected, since the load callbacks read it to label the dialog and
    // choose what follows.
    restartFlag() = true;
    s.reselectMission();
}

void ShellWnd::onLoadProgress(int percent) {
    ShellServices& s = shellServices();
    // The first report of a load creates the dialog; its existence then tells onLoadEnded that a
    // load is under way.
    if (!_flyNowDialog.exists()) _flyNowDialog.create(*this, restartFlag());
    // Checked at exactly 2 percent. The question comes back until the terrain can be reached; a
    // cancel aborts the load and skips the progress and music below.
    if (percent == 2) {
        int cd = 1;
        while (!s.terrainReachable(cd)) {
            if (s.showBox(cd == 1 ? 65 : 66, ui::MB_OKCANCEL, 1, true) == ui::IDCANCEL) {
                s.abortMission();
                return;
            }
        }
    }
    _flyNowDialog.setProgress(percent);
    if (percent > 50) s.playMenuMusic(6, 4000);
}

// Deals with a load that ended without onMissionReady, which closes the dialog itself. Without an
// open dialog there is nothing to undo.
void ShellWnd::onLoadEnded() {
    if (!_flyNowDialog.exists()) return;
    ShellServices& s = shellServices();
    _flyNowDialog.close();
    s.playMenuMusic(5, 2000);
    if (!restartFlag() && getCurrentScreenId() == 25)
        static_cast<ScreenPlayback*>(_currentScreen.get())->resetVideoButtons();
    if (restartFlag()) {
        // Cleared before the menus return, or the next mission would be taken for a restart.
        restartFlag() = false;
        reenterMenus(nullptr);
    }
}

// A ready mission goes one of three ways: to playback on screen 25, to planning on screen 19, or
// straight into the aircraft. A restart takes the last. The flag stays set then, so leaving that
// flight from screen 20 asks with box 76.
void ShellWnd::onMissionReady() {
    _flyNowDialog.close();
    if (!restartFlag() && getCurrentScreenId() == 25) {
        static_cast<ScreenPlayback*>(_currentScreen.get())->onMissionReady();
    } else if (!restartFlag() && plansBeforeFlight()) {
        // A mission chosen from a list is planned first: the map, its briefing and the loadout,
        // whose Fly puts the player in the aircraft chosen there.
        requestScreen(19, false, false);
    } else {
        shellServices().switchToSelectedAircraft();
    }
}

// The type of the screen decides, not its id. With no screen the cast gives null and the answer is
// false.
bool ShellWnd::plansBeforeFlight() const {
    // A fly-now, a mission of the command line or the quick mission editor's flies at once; in
    // a session the lobby leads to the flight.
    return dynamic_cast<const ScreenMissionBase*>(_currentScreen.get()) && !shellServices().isMultiplayer();
}

void ShellWnd::onPlayState(int state) {
    // The id has to be checked before the cast: it excludes a null screen and ties 25 to
    // ScreenPlayback. The same pattern is used for the other screen types here.
    if (getCurrentScreenId() == 25) static_cast<ScreenPlayback*>(_currentScreen.get())->showPlayState(state);
}

void ShellWnd::onQmeText(const std::string& text) {
    if (getCurrentScreenId() == 15) static_cast<ScreenQme*>(_currentScreen.get())->setMissionName(text);
}

// Code 8 checks the button and code 9 unchecks it. Other codes, unknown keys and null entries are
// logged and dropped.
void ShellWnd::relayButtonState(int key, int code) {
    auto it = relayButtons.find(key);
    if ((code != 8 && code != 9) || it == relayButtons.end() || !it->second) {
        plat::log::warning("shell: mirrored button %d with code %d is not on this screen; dropped", key, code);
        return;
    }
    it->second->setCheck(code == 8 ? 1 : 0, true);
}

void ShellWnd::relayListSelection(int key, int index) {
    auto it = relayLists.find(key);
    // A row outside the list would clear the player's selection rather than make one.
    if (it == relayLists.end() || !it->second || index < 0 || index >= it->second->getCount()) {
        plat::log::warning("shell: mirrored row %d of list %d is not on this screen; dropped", index, key);
        return;
    }
    it->second->setCurSel(index);
}

void ShellWnd::relayComboSelection(int key, int index) {
    auto it = relayCombos.find(key);
    // A relayed index outside the combo is ignored; a taken one runs the screen's rules as a
    // pick of the player's own would.
    if (it == relayCombos.end() || !it->second || index < 0 || index >= it->second->getCount()) return;
    it->second->setCurSel(index);
    // The screen is told directly, with code 1 in the place where a notification carries its code.
    if (_currentScreen) _currentScreen->onComboSelect(key, 1, index);
}

void ShellWnd::relayScroll(int key, int position) {
    auto it = relayScrolls.find(key);
    if (it != relayScrolls.end() && it->second) it->second->setPos(position);
}

// False tells the caller that the key was not used because screen 20 is not up.
bool ShellWnd::onPauseKey(int value) {
    if (getCurrentScreenId() != 20) return false;
    return static_cast<ScreenTSDView*>(_currentScreen.get())->onPauseKey(value);
}

void ShellWnd::onKeyMessage() {
    const int current = getCurrentScreenId();
    if (current == 25) {
        static_cast<ScreenPlayback*>(_currentScreen.get())->toggleView();
    } else if (current == 30) {
        // A key-down still queued would answer the question at once.
        ui::removeMessages(nullptr, ui::WM_KEYDOWN);
        if (shellServices().showBox(77, ui::MB_YESNO, 1, true) == kYes) requestScreen(31, true, false);
    }
}

void ShellWnd::onMapDoubleClick() {
    const int current = getCurrentScreenId();
    // Screen 20 is cast to ScreenTSD here and to ScreenTSDView in onPauseKey, so the object built
    // for 20 must be both.
    if (current == 19 || current == 20) static_cast<ScreenTSD*>(_currentScreen.get())->onMapDoubleClick();
}

// In a session, going back means leaving it, so the player is asked first. From 26 the history is
// then followed as usual; from elsewhere the way leads to 27, where updateHistory trims the list.
void ShellWnd::onBackButton() {
    ShellServices& s = shellServices();
    const int current = getCurrentScreenId();
    if (current == 20) return;
    if (s.isMultiplayer()) {
        if (s.showBox(11, ui::MB_YESNO, 1, true) != kYes) return;
        s.quitMultiplayerGame();
        if (current != 26) {
            requestScreen(27, true, false);
            return;
        }
    }
    if (!_history.empty()) requestScreen(_history.back(), true, true);
}

// wParam 2 carries commands of the application and 1 a choice of screen. The result is 0 when a
// box refused the command, else 1, also for unknown values.
intptr_t ShellWnd::onNavigate(uintptr_t wParam, intptr_t lParam) {
    ShellServices& s = shellServices();
    if (wParam == 2) {
        switch (lParam) {
        case 3: dlgPref(*this).doModal(); break;
        case 5: s.closeMainWindow(); break;
        case 6: restartMission(); break;
        default: break;
        }
        return 1;
    }
    if (wParam != 1) return 1;
    const int c = int(lParam);
    // Gives 1 even if requestScreen drops the request, for instance because that screen is already
    // up.
    auto go = [&](int id) {
        requestScreen(id, true, false);
        return intptr_t(1);
    };
    switch (c) {
    case 0: return go(0);
    case 1: case 6: return go(4);
    case 2: case 7: return go(5);
    case 3: case 9: return go(6);
    case 4: case 8: return go(7);
    case 5:
        s.makeSimGlobals();
        // One of the two protocols is enough; with neither, the player gets a message instead of
        // screen 26.
        if (s.isNetProtocolAvailable(3) || s.isNetProtocolAvailable(2)) return go(26);
        s.showBox(69, ui::MB_OK, 1, true);
        return 0;
    case 10: return go(14);
    case 11: case 19: return go(15);
    case 12: return go(13);
    case 13: case 24: return go(9);
    case 14: case 21:
        if (s.countUserMissions() > 0) return go(12);
        s.showBox(67, ui::MB_OK, 1, true);
        return 0;
    case 15: case 22: return go(11);
    case 16: case 23: return go(10);
    case 17: case 20: return go(8);
    case 18: return go(17);
    case 25: return go(1);
    case 26: return go(2);
    case 27: {
        ShellPilot pilot;
        s.currentPilot(pilot);
        // This rank is sent to screen 1 in place of 3. If the bar already stands at 25 or 26, a
        // box explains and nothing is switched.
        if (pilot.rank == "2nd Lt") {
            const int shown = _navigation.getCurrentCommand();
            if (shown == 25 || shown == 26) {
                s.showBox(68, ui::MB_OK, 1, true);
                return 0;
            }
            return go(1);
        }
        return go(3);
    }
    case 28: {
        if (s.isWebBrowserInstalled()) return go(28);
        const std::string root = s.dataRoot();
        const std::string page = skin::readValue(root + "/DAT/ScreenWeb.ini", "General", "URL", 260);
        // Only a file inside the data root is handed to the system's opener, as one argument. The
        // layout writes it as it follows the root's "%s", with a separator of its own in front.
        const size_t lead = page.find_first_not_of("\\/");
        // A value such as "\web\a.htm" is looked up as "web\a.htm". An empty value, or one made of
        // separators alone, gives an empty path and ends in the first warning.
        const std::string found = lead == std::string::npos ? std::string() : resolveUnder(root, page.substr(lead));
        const std::string path = found.empty() ? std::string() : plat::fs::resolve(found);
        if (path.empty() || !plat::fs::isRegularFile(path))
            plat::log::warning("web page \"%s\" is not a file under the data root; not opened", page.c_str());
        else if (!s.openWithSystem(path)) plat::log::warning("web page \"%s\" could not be opened", path.c_str());
        return 1;
    }
    case 29: case 30: case 31: case 32: case 33: case 34:
        referenceCommand() = c;
        // requestScreen would drop a request for the screen already shown, so the page is changed
        // by activating it again. The command is stored beforehand because the screen depends on
        // it.
        if (getCurrentScreenId() == 18) {
            _currentScreen->activate();
            _navigation.select(c);
            return 1;
        }
        return go(18);
    case 35: return go(25);
    case 36: return go(29);
    case 37: return go(30);
    case 38: return go(31);
    default: return 1;
    }
}

intptr_t ShellWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    const uint32_t msg = uint32_t(message);
    // This range is handled completely here, so kSwitchMessage and kNavigateMessage must lie
    // outside it to reach the switch below.
    if (msg >= kFirstAppMessage && msg <= kLastAppMessage) {
        // The screen sees the message first and can stop the shell's own handling by returning
        // false.
        if (!_currentScreen || !_currentScreen->onAppMessage(msg, uintptr_t(wParam), lParam)) return 0;
        if (msg == kQuitSessionAnswer && lParam == kYes) {
            ShellServices& s = shellServices();
            s.quitMultiplayerGame();
            if (s.isScoreReportingEnabled()) s.postScoreReport();
            else requestScreen(26, true, false);
        }
        return 0;
    }
    const uintptr_t wp = uintptr_t(wParam);
    // The halves are read as signed 16-bit numbers, so an index of -1 survives: 0x0003FFFF gives
    // low -1 and high 3.
    const int low = int(int16_t(wp & 0xFFFF)), high = int(int16_t((wp >> 16) & 0xFFFF));
    const int id = lParam ? ui::getId(ui::Handle(lParam)) : 0;
    switch (message) {
    case int(ui::WM_PAINT): paint(); return 0;
    // paint fills the window area itself, so nothing is erased beforehand.
    case int(ui::WM_ERASEBKGND): return 0;
    case int(ui::WM_LBUTTONDOWN): return 0;
    // Covers a window that is destroyed by another route than destroy.
    case int(ui::WM_DESTROY): teardown(); return 0;
    case int(skin::kButtonNotify):
        if (!_currentScreen || !_currentScreen->onButton(id, low)) return 0;
        // The handle is compared as well as the id, so a control of the screen that happens to use
        // the same id does not trigger the shell's button.
        if (low == skin::kClicked && id == kBackButtonId && ui::Handle(lParam) == _backButton.window()) {
            onBackButton();
        } else if (low == skin::kClicked && id == kQuitSessionButtonId &&
                   ui::Handle(lParam) == _quitSessionButton.window()) {
            // The box does not return the answer here; it comes back as kQuitSessionAnswer and is
            // handled at the top of this method.
            shellServices().showBox(11, ui::MB_YESNO, 1, false, window(), kQuitSessionAnswer, 0);
        }
        return 0;
    case int(skin::kListNotify):
        if (_currentScreen) _currentScreen->onListSelect(id, low);
        return 0;
    case int(skin::kSliderNotify):
        if (_currentScreen) _currentScreen->onSlider(id, low, high);
        return 0;
    case int(skin::kComboCommitNotify):
        if (_currentScreen) _currentScreen->onComboSelect(id, low, high);
        return 0;
    case 1337:
        if (_currentScreen) _currentScreen->onNotify1337(id, low, high);
        return 0;
    case int(skin::kTabNotify):
        if (_currentScreen) _currentScreen->onTab(id, high);
        return 0;
    case int(kSwitchMessage): switchScreen(wp, lParam); return 0;
    case int(kNavigateMessage): return onNavigate(wp, lParam);
    default: return defaultProc(message, wParam, lParam);
    }
}
