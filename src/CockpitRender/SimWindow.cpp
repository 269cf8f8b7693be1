/*
 * Draws the flight picture one pass at a time: render puts the frame and its overlays into the
 * back buffer and marks it due, and present shows it once. The frozen flag gates this cycle, for
 * while it is set render returns at once and WM_PAINT shows a stored copy of the back buffer. The
 * menu, the objectives popup and the pause state decide whether a click reaches the cockpit and
 * whether the simulation is asked to pause or resume. State of the application frame comes in
 * through one shared set of hooks, any of which may be empty. The toggles do nothing until open
 * has made the window.
 */
#include "CockpitRender/SimWindow.h"

#include <algorithm>

#include "CEntity/CEntity.h"
#include "CockpitRender/RenderBridge.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGlobals.h"
#include "SimUnit/SimulationPause.h"
#include "app/AppValues.h"
#include "tables/TablesManager.h"
#include "SimUnit/PlayerInputDevice.h"
#include "app/SurfaceHelpers.h"
#include "gamedb/PreferencesManager.h"
#include "kernel/FileHelpers.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableHandles.h"
#include "SimUnit/MultiplayerSession.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

SimWindow* theSimWindow = nullptr;

namespace {
// One set serves all SimWindow objects, as setHooks is static.
SimWindow::Hooks hooks;
// overlayLastFrame makes the first frame after an overlay ends still go to renderFrame with true.
// open sets both flags, and the first render then leaves overlayLastFrame alone, so the first two
// frames get true whatever is open.
bool overlayLastFrame = false, firstFrame = false;
bool pauseBlinkOn = false;
// Tick of the last change of the blink. It is kept from one pause to the next, so a pause that
// begins more than 500 ms after it flips the text on its first frame.
uint32_t pauseBlinkMs = 0;
// Set while toggleObjectives runs: a nested call, should a window call deliver kObjectivesClosed,
// returns at once instead of toggling back.
bool objectivesToggleRunning = false;
std::vector<std::string> lastBand;

RenderBridge& bridge() { return SimGlobals::instance().renderBridge(); }

// Null until the graphics object exists and reports ready, so callers must test the result.
plat::surf::Surface* backBuffer() {
    return theCLTgenAPI && theCLTgenAPI->isReady() ? theCLTgenAPI->getBackBuffer() : nullptr;
}

GraphicsPrefs preferredGraphics() {
    GraphicsPrefs g;
    PreferencesManager::instance().getGraphicsPreset(g, -1);
    return g;
}

// A window 1024 wide on a screen 1920 wide goes to x = 448. One larger than the screen goes to 0
// instead of a negative place, which keeps its top left corner in view. In full screen nothing is
// moved.
void centreMainWindow(void* parent) {
    if (!parent || (theCLTgenAPI && theCLTgenAPI->isFullScreen())) return;
    ui::Handle w = static_cast<ui::Handle>(parent);
    const ui::Rect r = ui::getWindowRect(w);
    const ui::Point screen = ui::screenSize();
    // SWP_NOSIZE makes the two zero sizes count for nothing, and SWP_NOZORDER does the same for
    // the null handle.
    ui::setPos(w, nullptr, std::max(0, (screen.x - r.width()) / 2), std::max(0, (screen.y - r.height()) / 2), 0, 0,
               ui::SWP_NOSIZE | ui::SWP_NOZORDER);
}

// The briefing file that the loaded mission names for the player's side.
bool getPlayerSideInfo(std::string& out) {
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t || !theMissionLoader) return false;
    const MissionTableHandles& h = missionTableHandles;
    const std::string& side = theMissionLoader->scenarioManager().sideName();
    for (int32_t i = 0; i < t->recordCount(h.missionSide); ++i) {
        std::string name;
        if (!t->getString(h.missionSide, h.missionSideSide, i, name) || name != side) continue;
        // The first record of the side decides: if it names no file the answer is false, and later
        // records are not tried.
        return t->getString(h.missionSide, h.missionSideBriefFile, i, out) && !out.empty();
    }
    return false;
}

}  // namespace

void SimWindow::setHooks(Hooks h) { hooks = std::move(h); }
const std::vector<std::string>& SimWindow::bandShown() { return lastBand; }

SimWindow::SimWindow() : _objectivesPopup(std::make_unique<ObjectiveTitlePopup>()) {}

// The popup goes before the window it was created in. Unlike close, this posts no closing code to
// the parent and does not deactivate the bridge.
SimWindow::~SimWindow() {
    _menu.closeMenu();
    _help.unload();
    _objectivesPopup.reset();
    if (_window) ui::destroyWindow(static_cast<ui::Handle>(_window));
}

bool SimWindow::gamePaused() const { return hooks.paused ? hooks.paused() : isGamePaused(); }

// The screen mode is switched first because the back buffer's size, read afterwards, sets the size
// of the child window. The result is also 0 when the window cannot be created, and by then the
// mode has already changed.
int SimWindow::open(void* parent) {
    if (_window) return 0;
    _frozen = false;
    overlayLastFrame = true;
    firstFrame = true;
    _parent = parent;
    const GraphicsPrefs g = preferredGraphics();
    bridge().switchScreenMode(g.width, g.height, g.depth);
    centreMainWindow(parent);
    int w = g.width, h = g.height;
    if (plat::surf::Surface* back = backBuffer()) w = back->width(), h = back->height();
    // This overrides both the preferred size and the back buffer's.
    if (bridge().isDevice3DFX()) w = 800, h = 600;
    ui::CreateParams p;
    p.title = "SimWindow";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.rect = ui::Rect{0, 0, w, h};
    p.parent = static_cast<ui::Handle>(parent);
    // The handler keeps a bare pointer to this object, so the window must not outlive it; the
    // destructor sees to that.
    p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
        return onMessage(msg, wParam, lParam);
    };
    _window = ui::createWindow(p);
    if (!_window) return 0;
    ui::setFocus(static_cast<ui::Handle>(_window));
    // close posts this code to the parent; an answer of 7 to the message box turns it into 3
    // before that.
    _closeCode = 9;
    bridge().activate(true);
    if (hooks.opened) hooks.opened();
    _help.load();
    return 1;
}

int SimWindow::close() {
    if (!_window) return 0;
    _help.unload();
    closeMenu();
    _objectivesPopup->destroy();
    bridge().activate(false);
    _frozen = false;
    _snapshot.reset();
    ui::destroyWindow(static_cast<ui::Handle>(_window));
    _window = nullptr;
    // The parent may be gone by now, so its handle is checked before the code is posted.
    if (_parent && ui::isWindow(static_cast<ui::Handle>(_parent)))
        ui::post(static_cast<ui::Handle>(_parent), kClosedMessage, 0, _closeCode);
    return 1;
}

// The old picture is dropped first, so without a back buffer there is no snapshot at all and
// paintSnapshot draws nothing.
void SimWindow::takeSnapshot() {
    _snapshot.reset();
    plat::surf::Surface* back = backBuffer();
    if (!back) return;
    // The back buffer holds the picture last shown: a flip copies it to the screen.
    if (auto dc = g2::getSurfaceDC(*back)) {
        if (const g2::Bitmap* b = dc->bitmap()) _snapshot = std::make_shared<g2::Bitmap>(*b);
        dc->release();
    }
}

void SimWindow::paintSnapshot() {
    if (!_snapshot || !_window) return;
    auto dc = g2::getWindowDC(static_cast<ui::Handle>(_window));
    if (!dc) return;
    const ui::Rect c = ui::getClientRect(static_cast<ui::Handle>(_window));
    // Scaling fills the client area even where its size differs from the back buffer's, as it can
    // with the fixed 800 by 600 window.
    dc->stretchBitmap(0, 0, c.width(), c.height(), *_snapshot, 0, 0, _snapshot->width(), _snapshot->height());
}

// The picture is copied before the switch to GDI mode and painted after it. Freezes do not nest:
// one call with false ends the freeze however often it was set.
bool SimWindow::setFrozen(bool on) {
    _frozen = on;
    if (on) {
        takeSnapshot();
        if (theCLTgenAPI && theCLTgenAPI->isReady()) theCLTgenAPI->setGDIMode(true);
        paintSnapshot();
    } else {
        _snapshot.reset();
        if (theCLTgenAPI && theCLTgenAPI->isReady()) theCLTgenAPI->setGDIMode(false);
    }
    return true;
}

// True means the command was taken, not that the menu is now open.
bool SimWindow::toggleMenu() {
    if (!_window || isMultiplayer() || gamePaused() || _frozen) return false;
    if (_menu.isOpen()) {
        _menu.closeMenu();
        requestSimulationResume();
        return true;
    }
    plat::surf::Surface* back = backBuffer();
    auto dc = back ? g2::getSurfaceDC(*back) : nullptr;
    // Without the back buffer's context the menu stays closed.
    if (!dc) return true;
    _menu.openMenu(*dc, 5, 10);
    dc->release();
    if (playerInputDevice()) playerInputDevice()->flushInput(1);
    requestSimulationPause();
    return true;
}

// Does not resume the simulation, unlike toggleMenu; the caller must ask for that itself.
void SimWindow::closeMenu() { _menu.closeMenu(); }

// With no briefing file for the side the result is empty, which toggleObjectives takes as nothing
// to show.
std::string SimWindow::objectivesFile() {
    std::string brief;
    if (!getPlayerSideInfo(brief)) return std::string();
    char folder[260] = {};
    plat::ini::getString("MENU", "BriefingPath", "", folder, sizeof folder, appPaths().menuSettingsFile.c_str());
    return objectivesPath(folder, brief);
}


// The directory part is kept and only the extension changes: "day1/west.txt" becomes
// "day1/west.obj".
std::string SimWindow::objectivesPath(const std::string& folder, const std::string& brief) {
    const plat::sys::SplitPath parts = plat::sys::splitPath(brief);
    const std::string name = parts.dir + parts.name + ".obj";
    // The name comes from mission data: it must stay inside the briefing folder.
    const std::string path = resolveUnder(folder, name);
    if (path.empty()) plat::log::warning("objectives: \"%s\" leaves the briefing folder; not shown", name.c_str());
    return path;
}

// Opening freezes the picture, creates the popup, blocks input and then asks for the pause. The
// input block is changed by -1 only after the popup was really created and by 1 only when one
// exists, so that the two balance.
void SimWindow::toggleObjectives() {
    if (objectivesToggleRunning) return;
    if (!_window || _menu.isOpen() || (hooks.boxOpen && hooks.boxOpen()) || gamePaused() || isMultiplayer()) return;
    objectivesToggleRunning = true;
    if (_objectivesPopup->exists()) {
        _objectivesPopup->destroy();
        if (playerInputDevice()) playerInputDevice()->changeInputBlock(1);
        requestSimulationResume();
        setFrozen(false);
    } else {
        const std::string file = objectivesFile();
        if (!file.empty() && plat::fs::exists(file)) {
            setFrozen(true);
            const ui::Rect c = ui::getClientRect(static_cast<ui::Handle>(_window));
            // Top right corner: in a client area 800 wide the popup spans x from 470 to 800 and y
            // from 0 to 200.
            const ui::Rect r{c.right - kObjectivesWidth, 0, c.right, kObjectivesHeight};
            if (_objectivesPopup->create(static_cast<ui::Handle>(_window), file, r)) {
                if (playerInputDevice()) {
                    playerInputDevice()->changeInputBlock(-1);
                    playerInputDevice()->flushInput(1);
                }
                requestSimulationPause();
            } else {
                // Nothing to show over it: the picture runs again at once.
                setFrozen(false);
            }
        }
    }
    objectivesToggleRunning = false;
}

// The mode is set again before centring, because centring reads the screen size.
void SimWindow::onActivateApp(bool active) {
    if (!active || !_window) return;
    const GraphicsPrefs g = preferredGraphics();
    bridge().switchScreenMode(g.width, g.height, g.depth);
    centreMainWindow(_parent);
    bridge().reactivateDevice();
}

void SimWindow::onLeftButtonDown(uintptr_t flags, int x, int y) {
    if (gamePaused()) return;
    if (_menu.isOpen()) {
        const int hit = _menu.hitTest(x, y);
        if (hit >= 0 && hooks.menuCommand) hooks.menuCommand(hit);
    }
    // The menu state is read again here: if the command closed the menu, the same press goes on to
    // the cockpit.
    if (!_menu.isOpen()) bridge().mouseDown(int(flags), x, y);
}

intptr_t SimWindow::onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The 16-bit halves are signed: 0xFFFB is -5, not 65531.
    const int x = int16_t(lParam & 0xFFFF), y = int16_t((lParam >> 16) & 0xFFFF);
    switch (message) {
    case ui::WM_PAINT:
        if (_frozen) paintSnapshot();
        return 0;
    case ui::WM_ERASEBKGND: return 0;
    case ui::WM_MOUSEMOVE:
        // Small tremors keep the help open: called up at x = 100 it stays for 98 to 102 and goes
        // at 103.
        if (std::abs(x - _helpX) > 2 || std::abs(y - _helpY) > 2) _help.hide();
        return 0;
    case ui::WM_LBUTTONDOWN: onLeftButtonDown(wParam, x, y); return 0;
    case ui::WM_LBUTTONUP:
        if (!gamePaused() && !_menu.isOpen()) bridge().mouseUp(int(wParam), x, y);
        return 0;
    case kLeftDoubleClick:
        if (!gamePaused() && !_menu.isOpen()) bridge().mouseDoubleClick(int(wParam), x, y);
        return 0;
    case ui::WM_RBUTTONUP:
        if (_help.loaded()) {
            _help.show(bridge().getHelpId());
            _helpX = x, _helpY = y;
        }
        return 0;
    case kMessageBoxAnswer:
        // Answers 1 and 6 end the flight through the player's status. 7 only changes the code that
        // close will post; it closes nothing itself.
        if (lParam == 1 || lParam == 6) {
            if (playerEntity && playerEntity->status()) playerEntity->status()->handleUncontrolledEnd(1);
        } else if (lParam == 7) {
            _closeCode = 3;
        }
        return 0;
    // While the popup still exists the toggle takes its closing branch, which also gives back
    // input and lets the simulation resume.
    case kObjectivesClosed: toggleObjectives(); return 0;
    case kFreeze: setFrozen(wParam != 0); return 0;
    default: return 0;
    }
}

int SimWindow::update(bool draw) {
    const int drawn = render(draw);
    present();
    return drawn;
}

// The due mark is cleared here, so a second call shows nothing and does not count as a frame.
void SimWindow::present() {
    if (!_presentDue) return;
    _presentDue = false;
    bridge().updateCursor(_menu.isOpen() || (hooks.boxOpen && hooks.boxOpen()));
    bridge().present(nullptr, false);
    ++_frames;
}

int SimWindow::render(bool draw) {
    _presentDue = false;
    if (_frozen) return 0;
    const bool paused = gamePaused();
    const bool box = hooks.boxOpen && hooks.boxOpen();
    const std::vector<std::string> band = hooks.bandLines ? hooks.bandLines() : std::vector<std::string>();
    // Asked for once per pass, so the lines drawn and those bandShown returns are the same. It is
    // updated even when draw is false.
    lastBand = band;
    // The band is left out: it makes the back buffer's context necessary below but does not change
    // what renderFrame is told.
    const bool overlay = _menu.isOpen() || box || _help.shown() || paused;
    bridge().renderFrame(overlay || overlayLastFrame);
    if (draw) {
        plat::surf::Surface* back = backBuffer();
        if ((overlay || !band.empty()) && back) {
            if (auto dc = g2::getSurfaceDC(*back)) {
                if (paused) {
                    // The blink runs on the system clock: the simulation's stands still.
                    const uint32_t now = plat::time::tickMs();
                    // The unsigned difference holds across the wrap of the tick count: from
                    // 4294967000 to 100 is 396 ms, so no flip yet.
                    if (now - pauseBlinkMs > 500) pauseBlinkOn = !pauseBlinkOn, pauseBlinkMs = now;
                    if (pauseBlinkOn) {
                        static const g2::FontPtr pauseFont = createScaledFont(50, 900, false, "Arial");
                        dc->selectFont(pauseFont);
                        dc->setBkMode(g2::TRANSPARENT);
                        dc->setTextColour(g2::rgb(0, 255, 0));
                        dc->setTextAlign(g2::TA_LEFT | g2::TA_BOTTOM);
                        // With bottom alignment the text's lower edge lies 30 pixels above the
                        // picture's, at y = 570 in a height of 600.
                        dc->textOut(30, back->height() - 30, "II  PAUSE");
                    }
                }
                if (!band.empty()) {
                    // Player notices, below the ticker's band.
                    dc->selectFont(g2::Font::create(-16, 700, false, "Arial"));
                    dc->setBkMode(g2::TRANSPARENT);
                    dc->setTextColour(g2::rgb(255, 230, 80));
                    dc->setTextAlign(g2::TA_LEFT | g2::TA_TOP);
                    const int top = bridge().ticker().lineHeight() + 10;
                    for (size_t i = 0; i < band.size(); ++i) dc->textOut(12, top + int(i) * 20, band[i].c_str());
                }
                // One of the three at most is drawn: the box goes before the menu and the menu
                // before the help. An open box without a draw hook lets the next one through.
                if (box && hooks.drawBox) hooks.drawBox(*dc);
                else if (_menu.isOpen()) _menu.draw(static_cast<ui::Handle>(_window), *dc);
                else if (_help.shown()) _help.draw(static_cast<ui::Handle>(_window), *dc);
                dc->release();
            }
        }
        // Due even when no overlay was drawn or no context was had, since renderFrame has already
        // run.
        _presentDue = true;
    }
    if (firstFrame) firstFrame = false;
    else overlayLastFrame = overlay;
    return 1;
}
