/*
 * Runs the program's top-level window, from start-up through shell screens and flights to
 * shutdown. startServices() builds the global services and create() makes the window and posts a
 * message, so onCreateDone() brings up graphics, sound, input and the first screen from inside the
 * message loop. Window messages enter through onMessage(), which hands game commands to
 * onCommand(). The closing questions carry a reply window and message, and their answers come back
 * through onMessage() to the reply handlers, which end the mission and choose the next shell
 * screen. Opening a shell screen closes the flight window, and returning to the flight destroys
 * the shell.
 */
#include "app/CMainWindow.h"

#include "shell/ScreenPlayback.h"

#include <algorithm>
#include <cstdio>

#include "CockpitRender/RenderBridge.h"
#include "CockpitRender/SimWindow.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "SoundUnit/SoundUnit.h"
#include "SoundUnit/SpeechRecognizer.h"
#include "app/AppRecordServices.h"
#include "app/AppShellServices.h"
#include "app/AppQmeServices.h"
#include "app/AppLobbyServices.h"
#include "app/AppPlanningServices.h"
#include "app/AppViewServices.h"
#include "app/CDirectInput.h"
#include "app/GameOptionsRecord.h"
#include "gamedb/PilotManager.h"
#include "gamedb/PreferencesManager.h"
#include "app/CSimApp.h"
#include "app/ChatEditLine.h"
#include "app/CreditsWnd.h"
#include "app/MoviePlayerThread.h"
#include "app/WebPageDownload.h"
#include "app/MessageBoxQueue.h"
#include "app/SimSession.h"
#include "app/SoundParams.h"
#include "gamedb/ScenarioManager.h"
#include "gamedb/UtExceptionBase.h"
#include "kernel/CachedProfile.h"
#include "kernel/DebugLogStream.h"
#include "kernel/PlayerNotice.h"
#include "multiplayer/LobbyInterface.h"
#include "multiplayer/MultiplayerSessionLink.h"
#include "multiplayer/ScoreReportClient.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/dbg.h"
#include "platform/log.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"
#include "shell/ShellWnd.h"

// Null until startServices() runs and again once the destructor has begun, so the free functions
// here test it, and also its handle where they send messages.
CMainWindow* theMainWindow = nullptr;

namespace {
// Sends a press down the window tree as the same message 1330 that CDirectInput uses, so receivers
// need one handler for both sources. A press that arrives before the window exists is dropped.
void receiveActionPress(int pressCode, intptr_t keyWords) {
    if (theMainWindow && theMainWindow->handle())
        theMainWindow->sendToTree(int(CDirectInput::kInputMessage), intptr_t(pressCode), keyWords);
}
// The preferences' action execution sends its presses through SimUnit/PlayerInputDevice.h;
// linking this library in tells it where the main window is.
[[maybe_unused]] const bool actionPressReceiverRegistered = (registerActionPressReceiver(&receiveActionPress), true);
}  // namespace

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

// Called as the last step of each returnToSimulation(), when the flight window is up and the
// simulation has been resumed. An empty hook is skipped.
std::function<void()> flightStartHook;
constexpr int kJoinFailedBox = 37;  // "The session could not be joined."
constexpr int kTextOnlyBox = -1;    // no entry of the table: the box shows its detail alone

// The text band: each notice stays on the in-flight picture for a while from its first frame
// there, so a notice given while the mission loads is still read when the flight begins.
struct BandLine {
    std::string text;
    // Zero means the line has not been shown yet. Its time starts when currentBand() first returns
    // it, not when the notice is given.
    uint32_t shownFromMs = 0;
};
std::vector<BandLine> bandLines;
constexpr uint32_t kBandMs = 12000;
constexpr size_t kBandMaxLines = 4;

// Stamps new lines, drops the expired ones and returns the texts still to draw. It changes the
// list, so calling it starts the clock of a waiting line. A line first returned at tick 5000 is
// still returned at 17000 and is gone at 17001.
std::vector<std::string> currentBand() {
    const uint32_t now = plat::time::tickMs();
    std::vector<std::string> out;
    std::vector<BandLine> kept;
    for (BandLine& l : bandLines) {
        if (l.shownFromMs == 0) l.shownFromMs = now ? now : 1;
        if (now - l.shownFromMs > kBandMs) continue;
        kept.push_back(l);
        out.push_back(l.text);
    }
    bandLines = std::move(kept);
    return out;
}

// True in any run state but Stopped, so a mission that is held still counts as one that can be
// ended. simulationRunning() is the narrower test. Without an event handler both answer false.
bool simulationState() { return theSimGameEventHandler && theSimGameEventHandler->runState() != SimGameEventHandler::Stopped; }
bool simulationRunning() { return theSimGameEventHandler && theSimGameEventHandler->runState() == SimGameEventHandler::Running; }

// Tells a message box where its answer goes: this window receives the given message with wParam
// unchanged and the answer in lParam. The wParam is how one reply handler tells several questions
// apart.
MessageBoxReply replyTo(CMainWindow* w, int message, intptr_t wParam = 0) {
    MessageBoxReply r;
    r.replyWindow = w->handle();
    r.replyMessage = message;
    r.replyWParam = wParam;
    return r;
}

// The halves are signed: a payload of 0x0002FFFF gives -1 from low16() and 2 from high16(). Going
// through uintptr_t keeps the shift free of sign extension.
int16_t low16(intptr_t v) { return int16_t(uint16_t(uintptr_t(v) & 0xFFFF)); }
int16_t high16(intptr_t v) { return int16_t(uint16_t((uintptr_t(v) >> 16) & 0xFFFF)); }

}  // namespace


// Posts the mission's end before sending the leave, and does nothing outside a multiplayer game.
// The window and screen changes are left to the caller.
void quitMultiplayerGame() {
    if (!isMultiplayer()) return;
    if (theSimSession) theSimSession->postGameEventCallback(GameEvent::MissionEnd, 0, 0);
    // Leaving, not ending the game: the host's end alone kept it in the session, so every later
    // screen change asked the question again and its clients never heard that it had gone.
    if (theMultiplayerGameManager) theMultiplayerGameManager->sendLeave();
}

// Picks the shell's window and falls back to the simulation's when the shell has none. Focus moves
// only on enabling; disabling leaves it for whatever takes over the input.
void enableActiveWindow(bool enable) {
    if (!theMainWindow) return;
    ui::Handle w = static_cast<ui::Handle>(theMainWindow->getShellHwnd());
    if (!w) w = static_cast<ui::Handle>(theMainWindow->getSimHwnd());
    if (!w) return;
    ui::enable(w, enable);
    if (enable) ui::setFocus(w);
}

bool isSimulationForeground() { return theMainWindow && theMainWindow->isSimulationForeground(); }

// Makes the two objects without opening their windows. The _sim made here is a separate object
// from the global theSimWindow, which startServices() allocates and the destructor deletes.
CMainWindow::CMainWindow() : _shell(std::make_unique<ShellWnd>()), _sim(std::make_unique<SimWindow>()) {}

// Works from the outside in: the shell, the service registrations, the global services, the
// renderer and last the window itself. A window on which startServices() was never called leaves
// the global objects alone, since it did not create them.
CMainWindow::~CMainWindow() {
    if (theMainWindow == this) theMainWindow = nullptr;
    _shell.reset();
    // The service objects are members and are freed after this body ends, so the registrations
    // must be withdrawn here or they would point at freed memory. Each is withdrawn only while it
    // still names this window's object, so a replacement registered by someone else stays in
    // place.
    if (_shellServices && &shellServices() == _shellServices.get()) setShellServices(nullptr);
    if (&qmeServices() == &appQmeServices()) setQmeServices(nullptr);
    if (&lobbyServices() == &appLobbyServices()) setLobbyServices(nullptr);
    if (_recordServices && &recordServices() == _recordServices.get()) setRecordServices(nullptr);
    if (_planningServices && &planningServices() == _planningServices.get()) setPlanningServices(nullptr);
    if (_viewServices && &viewServices() == _viewServices.get()) setViewServices(nullptr);
    theMessageBoxQueue().clear();
    // The listener goes before the band is emptied, so a notice given during the rest of the
    // shutdown cannot add a line again.
    if (_servicesStarted) setPlayerNoticeListener({});
    bandLines.clear();
    // Each global is set to null right after its delete, because code that still runs during
    // shutdown tests these pointers before using them.
    if (_servicesStarted) {
        delete theChatEditLine;
        theChatEditLine = nullptr;
        debugLog() << "Deleting mngUnitPtr..." << debugEndl;
        delete theSimSession;
        theSimSession = nullptr;
        delete theMessageLines;
        theMessageLines = nullptr;
        debugLog() << "Deleting inputMngrPtr..." << debugEndl;
        delete theDirectInput;
        theDirectInput = nullptr;
        debugLog() << "Deleting soundMngrPtr..." << debugEndl;
        delete theSoundUnit;
        theSoundUnit = nullptr;
        debugLog() << "Deleting renderWndPtr..." << debugEndl;
        delete theSimWindow;
        theSimWindow = nullptr;
        debugLog() << "Deleting trnMngrPtr..." << debugEndl;
        debugLog() << "CMainWindow::~CMainWindow() - VEXA Game signing off..." << debugEndl;
    }
    _sim.reset();
    _shell.reset();
    // The global renderer pointer is cleared only when it is this window's renderer, and before
    // the object is freed, so it does not dangle.
    if (_renderer) {
        _renderer->close();
        if (theCLTgenAPI == _renderer.get()) theCLTgenAPI = nullptr;
        _renderer.reset();
    }
    if (_handle) ui::destroyWindow(static_cast<ui::Handle>(_handle));
    _handle = nullptr;
}

// Builds the global services once; a second call returns at the flag. It has to come before the
// message posted by create() is handled, because onCreateDone() silently skips the sound, input
// and chat steps whose object is null.
void CMainWindow::startServices() {
    if (_servicesStarted) return;
    _servicesStarted = true;
    theMainWindow = this;
    theDirectInput = new CDirectInput;
    theSoundUnit = new SoundUnit(100);
    theSimWindow = new SimWindow;
    createRenderer();
    theChatEditLine = new ChatEditLine;
    // A pilot's preferences with automatic web updating fetch the news page in the background.
    PreferencesManager::setWebDownloader(
        [](const std::string& url, const std::string& file) { downloadWebPage(url, file, true); });
    _launch = LaunchOptions{};
    // What the shell asks of the program comes from this window's services.
    _shellServices = std::make_unique<AppShellServices>(*this);
    setShellServices(_shellServices.get());
    setQmeServices(&appQmeServices());
    setLobbyServices(&appLobbyServices());
    _recordServices = std::make_unique<AppRecordServices>();
    setRecordServices(_recordServices.get());
    _planningServices = std::make_unique<AppPlanningServices>();
    setPlanningServices(_planningServices.get());
    _viewServices = std::make_unique<AppViewServices>();
    setViewServices(_viewServices.get());
    // The hooks are set on the SimWindow class rather than on one object. The menu hook holds this
    // window's pointer, so it is valid only while this window lives.
    SimWindow::Hooks hooks;
    hooks.boxOpen = [] { return theMessageBoxQueue().isOpen(); };
    hooks.drawBox = [](g2::DC& dc) { theMessageBoxQueue().drawCurrent(dc); };
    hooks.paused = [] { return isGamePaused(); };
    hooks.opened = [] { theMessageBoxQueue().updateContext(true); };
    hooks.bandLines = currentBand;
    hooks.menuCommand = [this](int choice) { onPauseMenu(choice); };
    SimWindow::setHooks(std::move(hooks));
    // The band alone: the cockpit's message lines stand in the same place, and a notice in both
    // was drawn twice over itself.
    setPlayerNoticeListener([](const std::string& text) {
        // A fifth notice pushes out the oldest of the four, even if that one has not been shown
        // yet.
        if (bandLines.size() >= kBandMaxLines) bandLines.erase(bandLines.begin());
        // The text is cut to one character less than the message-line length, and the 0 marks the
        // line as not yet shown.
        bandLines.push_back(BandLine{text.substr(0, MessageLines::kLineLength - 1), 0});
    });
}

// Can be called again: an existing renderer is kept, and the global pointer is set to it once
// more.
CLTgenAPI* CMainWindow::createRenderer() {
    if (!_renderer) _renderer = std::make_unique<CLTgenAPI>();
    theCLTgenAPI = _renderer.get();
    return _renderer.get();
}

// Makes the window and leaves the rest of the start-up to the posted message. While a window
// exists a second call does nothing.
void CMainWindow::create() {
    if (_handle) return;
    const std::string tgen = plat::sys::programDir() + "/tgen.ini";
    // Only the value 1 means full screen. A missing entry reads as 1, so the default is full
    // screen, while 0 or 2 gives the captioned window.
    const bool fullScreen = int32_t(plat::ini::getInt("RENDER", "FullScreen", 1, tgen.c_str())) == 1;
    int width = 0, height = 0;
    ShellWnd::getSize(width, height);
    ui::CreateParams p;
    p.title = kTitle;
    // Full screen: a borderless popup; otherwise a captioned window.
    p.style = fullScreen ? (ui::WS_POPUP | ui::WS_VISIBLE)
                         : (ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_MINIMIZEBOX | ui::WS_VISIBLE);
    // Keeps painting of the main window out of the areas its child windows cover, so it does not
    // draw over the shell or the flight.
    p.style |= ui::WS_CLIPCHILDREN;
    const ui::Rect in = ui::frameInsets(p.style);
    const int w = width + in.left + in.right, h = height + in.top + in.bottom;
    const ui::Point screen = ui::screenSize();
    // Centres the outer frame, not the client area. A client of 800 by 600 with insets of 3 left
    // and right, 25 top and 3 bottom becomes 806 by 628, and on a 1024 by 768 screen starts at
    // 109, 70. A window larger than the screen starts at 0, which keeps its title bar in reach.
    const int x = std::max(0, (screen.x - w) / 2), y = std::max(0, (screen.y - h) / 2);
    p.rect = ui::Rect{x, y, x + w, y + h};
    // The creation message is answered here with 0, which lets creation go on; at that moment
    // _handle is not set yet. The procedure holds this object's pointer, so the window must not
    // outlive the object.
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) -> intptr_t {
        if (msg == ui::WM_CREATE) return 0;
        return onMessage(int(msg), intptr_t(wParam), lParam);
    };
    _handle = ui::createWindow(p);
    // Posted, not called, so the long start-up runs from the message loop after createWindow() has
    // returned and _handle is valid.
    if (_handle) ui::post(static_cast<ui::Handle>(_handle), kPostCreateMessage, 0, 0);
}

// Closes the flight and the shell, hides the window and ends the message loop with code 0. The
// _closing flag makes a repeated request harmless, which matters because several paths post one.
void CMainWindow::onDestroyRequest() {
    if (!_handle || _closing) return;
    _sim->close();
    _shell->destroy();
    // The window goes with the object, after the message loop has ended (it cannot be
    // destroyed from inside its own window procedure).
    ui::show(static_cast<ui::Handle>(_handle), ui::SW_HIDE);
    _closing = true;
    ui::postQuit(0);
}

void* CMainWindow::getShellHwnd() const { return _shell ? _shell->hwnd() : nullptr; }
void* CMainWindow::getSimHwnd() const { return _sim ? _sim->hwnd() : nullptr; }
int CMainWindow::getCurrentScreenId() const { return _shell ? _shell->getCurrentScreenId() : ShellWnd::kNoScreen; }

// False without a flight window, while it is frozen, or under a modal box that is not drawn into
// the picture. A box rendered inside the flight, or one that is not modal, leaves the flight in
// front.
bool CMainWindow::isSimulationForeground() const {
    if (!_sim || !_sim->exists() || _sim->isFrozen()) return false;
    // A box of the menu kind that is up counts as a popup of the main window.
    CVexaMsgBoxDlg* box = theMessageBoxQueue().current();
    return !(box && !box->isRenderBox() && box->modal());
}

// Unpacks each window message and passes it to its handler. The reply is 0 for handled and unknown
// messages alike, so a handler cannot report anything back to the sender.
intptr_t CMainWindow::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_PAINT):
        // While a start-up picture is up, painting leaves it alone. Afterwards only screen 25 is
        // redrawn from here.
        if (_hasBackground) return 0;
        if (getCurrentScreenId() == 25) _shell->update();
        return 0;
    case int(ui::WM_ERASEBKGND): return 0;
    case int(ui::WM_CLOSE): onClose(); return 0;
    case int(ui::WM_ENDSESSION):
        // The system sends this message with a zero wParam when the shutdown was cancelled, and
        // then the mission must go on.
        if (wParam) onEndSession();
        return 0;
    case int(ui::WM_DESTROY):
        if (theChatEditLine) theChatEditLine->destroyWindow();
        SimGlobals::instance().renderBridge().releaseCockpitRender();
        return 0;
    // The high word of wParam is the minimised flag. The low word, which tells activation from
    // deactivation, is not used.
    case int(ui::WM_ACTIVATE): onActivate(((uintptr_t(wParam) >> 16) & 0xFFFF) != 0); return 0;
    case int(ui::WM_ACTIVATEAPP):
        if (theDirectInput) theDirectInput->setActive(wParam != 0);
        if (theChatEditLine) theChatEditLine->setActive(wParam != 0);
        _sim->onActivateApp(wParam != 0);
        _shell->onActivateApp(wParam != 0);
        return 0;
    // The main window does not keep the keyboard focus: it goes to the flight window if there is
    // one, else to the shell.
    case int(ui::WM_SETFOCUS):
        if (_sim->exists()) ui::setFocus(static_cast<ui::Handle>(_sim->hwnd()));
        else if (_shell->exists()) ui::setFocus(static_cast<ui::Handle>(_shell->hwnd()));
        return 0;
    case kSocketEventMessage:
    case 1226: case 1361: case 1362: case 1363: case 1369: case 1370: return 0;
    case kCommandMessage: onCommand(int(wParam), lParam); return 0;
    case kPostCreateMessage: onCreateDone(); return 0;
    case kExitWithCreditsMessage: onExitWithCredits(lParam); return 0;
    case kMultiplayerReplyMessage: onMultiplayerReply(wParam, lParam); return 0;
    case kDestroyRequestMessage: onDestroyRequest(); return 0;
    // The three message numbers share one handler, which tells the questions apart by wParam and
    // the answer and ignores the number.
    case kEndReply: case kEndGameReply: case kEndGameReply0: onEndReply(message, wParam, lParam); return 0;
    case kLeaveReply: onLeaveReply(lParam); return 0;
    default: return 0;
    }
}

// Finishes the start-up once, in an order that matters: graphics first, then the command line, the
// options, the session and last the first screen. It returns false only when the graphics fail.
bool CMainWindow::onCreateDone() {
    if (_created) return true;
    _created = true;
    ui::Handle h = static_cast<ui::Handle>(_handle);
    ui::setFocus(h);
    int width = 0, height = 0;
    ShellWnd::getSize(width, height);
    // Nothing further starts when this fails: the loop is told to end with code -1 before sound,
    // input or a session exists.
    if (!SimGlobals::instance().renderBridge().init(_handle, width, height)) {
        ui::messageBox(nullptr, "Graphics display initialization error", "Terrain Manager", ui::MB_OK);
        ui::postQuit(-1);
        return false;
    }
    if (theSoundUnit) theSoundUnit->init(100, _handle);
    std::string mission;
    // The command line is read before the movies, so that a launch straight into a mission, a
    // recording or a session skips the intro.
    const int code = parseCommandLine(mission);
    const std::string& data = appPaths().dataPath;
    showBackground("Back1.bmp");
    if (code == kLaunchPlain) playIntroMovies(_handle);
    showBackground("Back0.bmp");
    refreshTwinsInFolder(data + "/Dat");
    if (theDirectInput) theDirectInput->DirectInputCreate();
    const std::string prefsProblem = theGameOptions().loadFile(plat::sys::programDir() + "/prefs.dat");
    if (!prefsProblem.empty()) {
        playerNotice(prefsProblem);
        // The window is up: the game's own box, which every desktop can show.
        theMessageBoxQueue().show(true, kTextOnlyBox, nullptr, 0, kBoxOk, prefsProblem);
    }
    // Runs after the options file has been read, and also when reading it reported a problem.
    PreferencesManager::instance().reapplyKeyMappings();
    if (theSoundUnit) {
        _buttonIn = theSoundUnit->loadMedia(data + "\\Wav\\ButtonIn.wav", false, 1);
        _buttonOut = theSoundUnit->loadMedia(data + "\\Wav\\ButtonOut.wav", false, 1);
    }
    setFrontEndVolumes(appVolumes().background, appVolumes().menuSfx);
    playMenuMusic(0, 2000);
    // The pointer is not kept here; the session is reached through theSimSession, which the
    // destructor deletes. Until a session exists, onClose() asks nothing and onActivate() does not
    // pause, so closing or minimising during the steps above has no effect on the game.
    new SimSession;
    theMessageLines = new MessageLines;
    if (theChatEditLine) theChatEditLine->createWindow(_handle);
    if (theDirectInput) {
        ControlPrefs controls;
        PreferencesManager::instance().getControlPrefs(controls, -1);
        // The stick, throttle and rudder switches come from the preferences, but force feedback is
        // passed as off and the dead zone as 15 whatever they say.
        theDirectInput->setControlPreferences(controls.useJoystick, controls.useThrottle, controls.useRudder, false, 15);
    }
    _receiver.activate(this);
    if (theMissionLoader && theMissionLoader->pilotManager()) theMissionLoader->pilotManager()->loginDefaultPilot();
    for (const std::string& token : _launch.unknown)
        playerNotice("\"" + token + "\" is not a switch of the command line; ignored (vexa --help lists them)");
    enterStartScreen(code, mission);
    // The first screen now covers the picture. Clearing the flag lets paint messages reach screen
    // 25 again.
    _hasBackground = false;
    return true;
}

// Draws the picture straight to the window, unscaled and from the top left corner. When the file
// cannot be loaded the flag becomes false, so painting is not held back for a picture that is not
// there.
void CMainWindow::showBackground(const char* name) {
    g2::BitmapPtr b = g2::loadBitmapFile(appPaths().dataPath + "\\Bmp\\" + name);
    _hasBackground = b != nullptr;
    if (b && _handle)
        if (auto dc = g2::getWindowDC(static_cast<ui::Handle>(_handle))) dc->drawBitmap(0, 0, b->width(), b->height(), *b, 0, 0);
}

int CMainWindow::parseCommandLine(std::string& missionText) {
    return parseLaunchCommandLine(plat::sys::commandLine(), _launch, missionText);
}

// Opens one shell screen for each launch code, and the plain start screen for a code it does not
// list. Failure boxes are shown after the screen has been created, so the player has somewhere to
// go once they are closed.
void CMainWindow::enterStartScreen(int code, const std::string& mission) {
    switch (code) {
    case kLaunchTraining: _shell->create(1, shellParent(), nullptr); break;
    case kLaunchFlyNow:
        _shell->create(0, shellParent(), nullptr);
        _shell->setSelectedMissionName(mission);
        break;
    case kLaunchFly:
        _shell->create(0, shellParent(), nullptr);
        {
            // Stays false when there is no mission loader, when the file is refused and when
            // selecting it throws, so one box covers the three cases. The exception adds its own
            // notice.
            bool selected = false;
            try {
                selected = theMissionLoader && theMissionLoader->scenarioManager().selectMissionFile(mission);
            } catch (const UtExceptionBase& e) {
                playerNotice("the mission file \"" + mission + "\" cannot be flown: " + e.message);
            }
            // The reason was said where it was found; the shell stays open with the box.
            if (!selected) theMessageBoxQueue().show(true, kMissionNotLoadedBox, nullptr, 0, kBoxOk);
        }
        break;
    case kLaunchPlayback: {
        // The playback screen opens the recording and readies its mission; it plays at once. A
        // recording that does not open is said by the screen, which stays for another.
        _playWhenLoaded = !mission.empty();
        _shell->create(25, shellParent(), &mission);
        if (mission.empty()) {
            playerNotice("/p names no recording to play");
            theMessageBoxQueue().show(true, kMissionNotLoadedBox, nullptr, 0, kBoxOk, "/p names no recording to play.");
        }
        break;
    }
    case kLaunchMultiplayer: {
        // A matchmaking launcher names its score server (/s) or key (/k); a player who typed
        // /h or /j plays on after a departure and sees each end in a box and a debrief, where a
        // launcher's game ends the program silently to return its result.
        const bool launcher = !_launch.sText.empty() || !_launch.kText.empty();
        // This choice is read again when a flight or screen is left: with score reporting on,
        // leaving closes the program, and with it off the player returns to a shell screen.
        setScoreReportingEnabled(launcher);
        if (launcher && theMissionLoader && theMissionLoader->scenarioManager().scoreReporter()) {
            ScoreReportClient::LaunchSettings s;
            s.host = _launch.host;
            s.join = _launch.join;
            s.playerName = _launch.playerName;
            s.joinAddress = _launch.joinAddress;
            s.serverAddress = _launch.sText;
            s.serverPort = _launch.pText;
            s.scoreKey = _launch.kText;
            theMissionLoader->scenarioManager().scoreReporter()->configure(s);
        }
        // A refused address and a failed host are only noted at first, and are said after the
        // connection screen has been created.
        std::string joinRefused;
        if (_launch.join) {
            try {
                joinSessionByAddress(3, _launch.joinAddress.c_str(), true);
                // Remembered only when the call did not throw, so pollDirectJoin() watches a join
                // that is really under way. A malformed address is reported below instead.
                _directJoin = _launch.joinAddress;
            } catch (const UtExceptionBase&) {
                joinRefused = "it is not an IP address";
            }
        }
        std::string hostFailure;
        try {
            if (_launch.host) hostMultiplayerSession(3, _launch.playerName.c_str());
        } catch (const UtExceptionBase& e) {
            plat::log::warning("multiplayer: %s%s%s", e.message.c_str(), e.detail.empty() ? "" : " ", e.detail.c_str());
            // The connection screen opens behind the box, so the player can try again there.
            hostFailure = e.detail.empty() ? e.message : e.message + " " + e.detail;
        }
        _shell->create(26, shellParent(), nullptr);
        if (!joinRefused.empty()) sayJoinFailed(_launch.joinAddress, joinRefused);
        if (!hostFailure.empty()) appLobbyServices().showTextBox(hostFailure);
        break;
    }
    default: _shell->create(30, shellParent(), nullptr); break;
    }
}

// --- Commands and pause ------------------------------------------------------------------------

void CMainWindow::sayJoinFailed(const std::string& address, const std::string& reason) {
    playerNotice("the session at \"" + address + "\" could not be joined: " + reason);
    theMessageBoxQueue().show(true, kJoinFailedBox, nullptr, 0, kBoxOk, "\"" + address + "\": " + reason + ".");
}

// Has to be called repeatedly while a join from the command line is under way. Being in a session
// ends the watch silently, a reported failure ends it with a box, and otherwise the address is
// kept for the next call.
void CMainWindow::pollDirectJoin() {
    if (_directJoin.empty()) return;
    if (theMultiplayerGameManager && theMultiplayerGameManager->isInSession()) {
        _directJoin.clear();
        return;
    }
    std::string reason;
    if (!takeJoinFailure(reason)) return;
    // The address is taken out and the member cleared before the box is shown, so the same failure
    // is reported once. The explicit clear is needed because a moved-from string need not be
    // empty.
    const std::string address = std::move(_directJoin);
    _directJoin.clear();
    sayJoinFailed(address, reason);
}

void CMainWindow::playLoadedRecording() {
    // Only the command line's recording plays by itself; one opened on the playback screen
    // waits for its Play button.
    if (!_playWhenLoaded) return;
    // The wish to play stays set until a recorder is in playback with its tracks still unopened,
    // so a call that comes too early loses nothing.
    if (MissionRecorder* recorder = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr)
        if (recorder->isPlayingBack() && recorder->tracksNotOpened()) {
            // Cleared before playing starts, so a later flight does not start the recording again.
            _playWhenLoaded = false;
            if (getCurrentScreenId() == 25) {
                if (auto* screen = dynamic_cast<ScreenPlayback*>(_shell->currentScreen())) {
                    // On the playback screen the start goes through its Play button, so the screen
                    // takes part in it. Elsewhere the recorder is started directly.
                    screen->onButton(ScreenPlayback::kPlay, 8);
                    return;
                }
            }
            recorder->play();
        }
}

// Handles the commands that concern windows, pausing and questions here, and passes other game
// events to the session with the two signed halves of the payload as parameters.
void CMainWindow::onCommand(int command, intptr_t payload) {
    switch (command) {
    case 0: case GameEvent::ShellToggle: case GameEvent::KillReport: return;
    case GameEvent::ToggleTsdAndCockpit:
        // One command with two meanings: in flight it asks whether to end the mission, and with a
        // shell screen open it is given to the shell as a key.
        if (_sim->exists()) askEndMission();
        else if (_shell->exists()) _shell->onKeyMessage();
        return;
    case GameEvent::AskEndGame: askEndGame(1); return;
    case GameEvent::AskEndGameDebrief: askEndGame(0); return;
    case GameEvent::EndMissionAndAsk: endMissionAndAsk(); return;
    case GameEvent::DisplayMissionObjectives: _sim->toggleObjectives(); return;
    case GameEvent::Pause: togglePause(); return;
    case GameEvent::OnTheFlyMenu: _sim->toggleMenu(); return;
    case GameEvent::QuitMission: askEndMission(); return;
    case GameEvent::MuteSound: return;  // the sound preferences' mute switch comes with the preferences store
    case GameEvent::CaptureScreen: SimGlobals::instance().renderBridge().saveScreenshot(); return;
    case GameEvent::MinimizeApplication:
        if (_handle && ui::getActiveWindow() == _handle && !ui::isIconic(static_cast<ui::Handle>(_handle)))
            ui::show(static_cast<ui::Handle>(_handle), ui::SW_MINIMIZE);
        return;
    case GameEvent::Chat:
        if (!isMultiplayer()) return;
        if (_shell->exists()) _shell->showChatWnd();
        if (theChatEditLine && theChatEditLine->hasWindow()) {
            theChatEditLine->begin(low16(payload));
            theChatEditLine->takeFocus();
        }
        return;
    case GameEvent::SpeechRecognition:
        if (theSpeechRecognizer) theSpeechRecognizer->listen();
        return;
    case GameEvent::SpeechRecognitionRelease:
        if (theSpeechRecognizer) theSpeechRecognizer->stopListening();
        return;
    default:
        // Only the game events' own numbers go on; anything else is dropped.
        if (command < kFirstGameEventId || command > kLastGameEventId) return;
        if (theSimSession) theSimSession->postGameEventCallback(command, low16(payload), high16(payload));
        return;
    }
}

void CMainWindow::togglePause() {
    if (isMultiplayer() || theMessageBoxQueue().isOpen()) return;
    const bool next = !pauseState().paused;
    if (_sim->exists() && !_sim->canTogglePause()) return;
    if (_shell->exists() && !_shell->onPauseKey(next)) return;
    pauseState().paused = next;
    plat::log::info(next ? "the game is paused" : "the game goes on");
    if (next) {
        if (theDirectInput) {
            // The gate change waits for the end of the next input pass, but the flush runs at once
            // and sends the releases while the simulation still takes them. Without it a key held
            // at the moment of pausing would stay down in the simulation.
            theDirectInput->adjustInputGate(-1);
            theDirectInput->flushInput(1);
        }
        // Remembers whether the simulation was really running. If it was already held by something
        // else, leaving the pause must not set it going.
        pauseState().pausedSimulation = simulationRunning();
        if (pauseState().pausedSimulation) pauseSimulation();
    } else {
        // Gives back the one gate step taken on pausing, so each pause and its end must stay
        // paired.
        if (theDirectInput) theDirectInput->adjustInputGate(1);
        if (pauseState().pausedSimulation) resumeSimulation();
        pauseState().pausedSimulation = false;
    }
}

// Minimising pauses a single-player game and restoring the window continues it. The mark is set
// only when this call did the pausing, so a pause the player made himself survives minimising and
// restoring. If continuing is refused the mark stays, and the next activation tries again.
void CMainWindow::onActivate(bool minimized) {
    if (!theSimSession || isMultiplayer()) return;
    if (minimized) {
        if (!pauseState().paused) {
            togglePause();
            if (pauseState().paused) pauseState().pausedByMinimising = true;
        }
    } else if (pauseState().paused && pauseState().pausedByMinimising) {
        togglePause();
        if (!pauseState().paused) pauseState().pausedByMinimising = false;
    }
}

// Closes the flight first, then asks the open shell for the screen or creates a shell on it. The
// flag reaches only a shell that is already open; a new one starts without it.
void CMainWindow::enterShellScreen(int screen, int flag) {
    if (_sim->exists()) _sim->close();
    if (_shell->exists()) _shell->requestScreen(screen, flag != 0, false);
    else _shell->create(screen, shellParent(), nullptr);
}

void CMainWindow::setFlightStartHook(std::function<void()> hook) { flightStartHook = std::move(hook); }

// The reverse of enterShellScreen(): the shell goes before the flight window is shown. A recording
// from the command line is started after the simulation has been resumed, and the hook runs last.
void CMainWindow::returnToSimulation() {
    _shell->destroy();
    _sim->show(_handle);
    theMessageBoxQueue().updateContext(true);
    resumeSimulation();
    playLoadedRecording();
    if (flightStartHook) flightStartHook();
}

// Carries out a choice of the in-flight menu and answers whether the number was known. Leaving the
// mission and closing the program both go through a question first.
bool CMainWindow::onPauseMenu(int choice) {
    switch (choice) {
    case 0:
        _sim->closeMenu();
        resumeSimulation();
        return true;
    case 1: askLeaveMission(); return true;
    case 2:
        _sim->setFrozen(true);
        _sim->setFrozen(false);
        return true;
    case 3: onClose(); return true;
    default: return false;
    }
}

void CMainWindow::forwardToPlayback(void* request) {
    if (getCurrentScreenId() == 25) _shell->forwardToPlayback(request);
}

void CMainWindow::endMission() {
    // Ending a mission that has ended already does nothing: one end, one debrief, one save.
    if (simulationState() && theSimSession) theSimSession->postGameEventCallback(GameEvent::MissionEnd, 0, 0);
    // The game manager is told even when no mission is running, unlike the session above, which
    // hears of the end only while one is.
    if (theMultiplayerGameManager) theMultiplayerGameManager->endGame();
}

// Without a loader or a selected mission the shell's current name is left as it is.
void CMainWindow::passSelectedMissionToShell() {
    std::string name;
    if (theMissionLoader && theMissionLoader->scenarioManager().getSelectedMissionName(name))
        _shell->setSelectedMissionName(name);
}

void CMainWindow::askEndMission() {
    if (!simulationState()) return;
    const int screen = getCurrentScreenId();
    if (screen == 25 || screen == 19 || screen == 21) return;
    const bool session = isMultiplayer();
    // A single player and a host get box 76, a client in someone else's session gets 11. The same
    // number is used for the duplicate test and for showing the box, so the two cannot drift
    // apart.
    const int box = !session || isMultiplayerHost() ? 76 : 11;
    // A key held down repeats: one question at a time, else a second one came up after Yes.
    if (theMessageBoxQueue().holds(box)) return;
    // In a session the mission's end leads to the debrief, as the others' does; the closing
    // screen (31) would end the program, and the host's screens are mirrored on its clients.
    const MessageBoxReply r = replyTo(this, kEndReply, session ? kEndIntoDebrief : 0);
    if (box == 76) showMessageBox(76, &r, 3, kBoxYesNo);
    else showMessageBox(11, &r, 1, kBoxYesNo);
}

// Yes is the one answer that acts, in onLeaveReply(); with another answer the flight goes on.
void CMainWindow::askLeaveMission() {
    const MessageBoxReply r = replyTo(this, kLeaveReply);
    showMessageBox(9, &r, 0, kBoxYesNo);
}

// Ends the mission before asking what comes next, so the question is about the next screen and not
// about whether to stop. The answer is taken from the return value here, not from a reply message.
void CMainWindow::endMissionAndAsk() {
    endMission();
    enterShellScreen(ShellWnd::kLeaveScreen, 1);
    if (!_handle) return;
    const int answer = theMessageBoxQueue().show(true, 79, nullptr, 0, kBoxYesNo);
    if (answer != kAnswerYes) {
        // The shell may have gone while the box was up, so it is opened again if needed to keep
        // the player from facing an empty window.
        if (!_shell->exists()) _shell->create(ShellWnd::kLeaveScreen, shellParent(), nullptr);
        return;
    }
    endMission();
    enterShellScreen(_shell->getSavedScreenId(), 0);
    passSelectedMissionToShell();
}

// Chooses the box by flag, by session and by whether a side has been chosen. In a session, flag 1
// gives 58 with a side chosen and 13 without; flag 0 gives 59 and 14.
void CMainWindow::askEndGame(int flag) {
    // A crash and the verdict's notice both ask; a second copy of the question would outlive
    // the mission and come up over the shell, where its answers lead nowhere.
    if (!isMultiplayer()) {
        if (theMessageBoxQueue().holds(flag == 1 ? 78 : 14)) return;
        if (flag == 1) {
            // The wParam of 1 separates this question from the others in onEndReply(): Yes goes
            // back to the saved screen with the mission selected, No goes to the leave screen, and
            // Cancel changes nothing.
            const MessageBoxReply r = replyTo(this, kEndGameReply, 1);
            theMessageBoxQueue().show(true, 78, &r, 1, kBoxYesNoCancel);
        } else {
            const MessageBoxReply r = replyTo(this, kEndGameReply0);
            showMessageBox(14, &r, 0, kBoxDebriefFlyExit);
        }
        return;
    }
    const bool chosen = theMultiplayerGameManager && theMultiplayerGameManager->sideChosen();
    const bool host = isMultiplayerHost();
    const int box = flag == 1 ? (chosen ? 58 : 13) : (chosen ? 59 : 14);
    if (theMessageBoxQueue().holds(box)) return;
    // Only the host's answer is sent back, because the host decides how the game goes on. A client
    // gets a plain OK box with no reply address.
    if (host) {
        const MessageBoxReply r = replyTo(this, flag == 1 ? kEndGameReply : kEndGameReply0);
        showMessageBox(box, &r, 3, flag == 1 ? kBoxDebriefFly : kBoxDebriefFlyExit);
    } else {
        showMessageBox(box, nullptr, 3, kBoxOk);
    }
}

// Ends the flight into screen 22 and answers true. It answers false and changes nothing when no
// mission is under way, there is no session or score reporting is on, so the caller must then
// handle the departure itself.
bool CMainWindow::leaveMultiplayerFlight() {
    if (!simulationState() || !theSimSession || isScoreReportingEnabled()) return false;
    theSimSession->postGameEventCallback(GameEvent::MissionEnd, 0, 0);
    if (_sim->exists()) _sim->close();
    enterShellScreen(22, 0);
    return true;
}

// With score reporting on the program is to end. The request is posted, so the window closes after
// the current handler has returned.
void CMainWindow::leaveMultiplayerScreen() {
    if (_sim->exists()) _sim->close();
    if (!isScoreReportingEnabled()) enterShellScreen(27, 0);
    else if (_handle) ui::post(static_cast<ui::Handle>(_handle), kDestroyRequestMessage, 0, 0);
}

// Asks before closing. No question comes up before a session exists or while the credits run, so a
// close request is then ignored.
void CMainWindow::onClose() {
    if (!theSimSession || _creditsOpen) return;
    const MessageBoxReply r = replyTo(this, kEndReply, 0);
    showMessageBox(7, &r, 0, kBoxYesNo);
}

void CMainWindow::onEndSession() {
    plat::log::info("the system ends the program: the mission ends and the window closes");
    endMission();
    // After one more pass of the loop, so that the mission's end is handled first.
    if (_handle) ui::post(static_cast<ui::Handle>(_handle), kDestroyRequestMessage, 0, 0);
}

// Works out which question was answered from wParam and the answer together, ends the mission and
// opens the next screen. A combination that no branch matches, such as No with wParam 0, leaves
// the mission going.
void CMainWindow::onEndReply(int, intptr_t wParam, intptr_t result) {
    // Tested before the numbered questions, so a session's end leads to the debrief instead of the
    // closing screen.
    if (wParam == kEndIntoDebrief && result == kAnswerYes) {
        // The host ends the game for all (each client's debrief follows); a client leaves it.
        // Either way the mission ends on this machine into its own debrief (22, as out of a
        // session or as the host).
        const bool flown = simulationState() != 0;
        // The run state is read before this call, because ending the mission can change it.
        // Without a flight there is nothing to debrief, and the leave screen opens.
        endMission();
        enterShellScreen(flown ? 22 : ShellWnd::kLeaveScreen, 0);
    } else if (wParam == 0 && result == kAnswerYes) {
        endMission();
        enterShellScreen(ShellWnd::kLeaveScreen, 0);
    } else if (wParam == 1 && result == kAnswerYes) {
        endMission();
        enterShellScreen(_shell->getSavedScreenId(), 0);
        passSelectedMissionToShell();
    } else if (wParam == 1 && result == kAnswerNo) {
        endMission();
        enterShellScreen(ShellWnd::kLeaveScreen, 0);
    } else if (result == kAnswerDebrief || result == kAnswerFly || result == kAnswerExit) {
        // The answers of the end-of-mission box: left unanswered, the flight's end led nowhere.
        endMission();
        if (result == kAnswerDebrief) {
            // A single player or the host goes to screen 22, a client to 23.
            enterShellScreen(!isMultiplayer() || isMultiplayerHost() ? 22 : 23, 0);
        } else if (result == kAnswerFly) {
            enterShellScreen(_shell->getSavedScreenId(), 0);
            passSelectedMissionToShell();
        } else {
            enterShellScreen(ShellWnd::kLeaveScreen, 0);
        }
    }
}

void CMainWindow::onLeaveReply(intptr_t result) {
    if (result != kAnswerYes) return;
    endMission();
    enterShellScreen(_shell->getSavedScreenId(), 0);
    passSelectedMissionToShell();
}

void CMainWindow::onMultiplayerReply(intptr_t entity, intptr_t result) {
    // OK and Yes go to the entity's status component once it handles the uncontrolled end.
    (void)entity;
    // No is the one answer that acts: the game is left, then the flight window closes. Whether the
    // connection screen or the program's end follows depends on score reporting.
    if (result == kAnswerNo) {
        quitMultiplayerGame();
        if (_sim->exists()) _sim->close();
        if (!isScoreReportingEnabled()) enterShellScreen(26, 0);
        else if (_handle) ui::post(static_cast<ui::Handle>(_handle), kDestroyRequestMessage, 0, 0);
    }
}

// Shuts the program down by way of the credits, and acts only on the value 6. The session is left
// first, while it can still send, then both windows are closed to make room for the credits.
void CMainWindow::onExitWithCredits(intptr_t lParam) {
    if (lParam != 6) return;
    if (theSimSession) quitMultiplayerGame();
    _sim->close();
    _shell->destroy();
    playMenuMusic(2, 2000);
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    bridge.activate(false);
    bridge.switchScreenMode(800, 600, 16);
    if (_handle) {
        const ui::Handle self = static_cast<ui::Handle>(_handle);
        CreditsWnd credits;
        // Set while the credits run, so that onClose() does not put its question on top of them.
        _creditsOpen = true;
        if (credits.create(self, ui::getClientRect(self))) credits.run();
        credits.destroy();
        _creditsOpen = false;
    }
    playMenuMusic(6, 2000);
    if (theSoundUnit) {
        // The sound is silenced and shut down, but the object itself stays until the destructor,
        // so the global pointer remains set in between.
        theSoundUnit->stopAll();
        theSoundUnit->shutdown();
    }
    onDestroyRequest();
}

// Sends a simulation event to the windows below the main window. Before the window exists the
// event is dropped, not kept for later.
void broadcastSimEvent(intptr_t eventId, intptr_t lParam) {
    if (theMainWindow && theMainWindow->handle())
        theMainWindow->sendToTree(CMainWindow::kSimEventMessage, eventId, lParam);
}
