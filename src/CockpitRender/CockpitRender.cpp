/*
 * Owns the components of one cockpit and keeps them in step with the game. load reads the
 * cockpit's settings and hands them to every component, and unload undoes this in a fixed order.
 * Each frame updateState comes first: it takes the display data, loads a cockpit when needed,
 * decides between the 2D panel and the 3D model and refreshes the display textures. draw then
 * picks a layout by view mode and records that mode, which the next updateState compares with to
 * notice a change. The point and rectangle queries answer from the state these two leave behind.
 */
#include "CockpitRender/CockpitRender.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CockpitRender/CRMfdItem.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"

namespace {
// The cockpit systems read a cockpit's layout through this reader; linked wherever the drawing
// side is, so no start-up code has to remember it.
[[maybe_unused]] const bool descriptionReaderRegistered = (setCockpitDescriptionReader(&CockpitRender::readDescription), true);
}  // namespace

// Several components keep raw pointers to the panel, the mouse or the displays handler. Members
// are built in the order the class declares them, whatever the order here, so those three must
// stay declared before the components that borrow them. Destruction runs the other way round and
// ends the borrowers first.
CockpitRender::CockpitRender()
    : _settings(std::make_unique<CockpitPanelConfig>()),
      _panel(std::make_unique<CRPanel>()),
      _mouse(std::make_unique<CRMouse>()),
      _hud(std::make_unique<CRHud>()),
      _centreHud(std::make_unique<CRHud>()),
      _pages(std::make_unique<CRMfdPageSet>()),
      _mfdsHandler(std::make_unique<CRMfdsHandler>()),
      _panelMfds(std::make_unique<CRPanelMfds>(_mfdsHandler.get(), _mouse.get())),
      _lights(std::make_unique<CRPanelIndicatorLights>(_panel.get(), _mouse.get())),
      _horizon(std::make_unique<CRPanelHorizon>(_panel.get())),
      _panelRwr(std::make_unique<CRPanelRwr>(_panel.get(), _mouse.get())),
      _fullScreen(std::make_unique<CRMfdFullScreen>(_mfdsHandler.get(), _mouse.get())) {
    _pages->create();
    // The centre HUD is the one seen inside the 3D cockpit.
    _centreHud->setVariant3D(true);
    _hudClickArea.cursorKind = 2;
    _hudClickArea.setHelpId("IDHelpHUD");
}

CockpitRender::~CockpitRender() { unload(); }

// Works without a CockpitRender: the folder comes from the program's settings and not from
// _cockpitDir. The result is written only after the last check has passed, which keeps `out`
// untouched on every false return.
bool CockpitRender::readDescription(int index, CockpitDescription& out) {
    const plat::ini::View settings(plat::sys::programDir() + "/tgen.ini");
    std::string folder = settings.getString("Render", "CockpitDir", "NULL");
    if (folder == "NULL" || folder.empty()) return false;
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    const plat::ini::View index0(folder + "Cockpits.ibx");
    char key[32];
    // The index is padded to three digits, so cockpit 7 is looked up as "Cockpit007".
    std::snprintf(key, sizeof key, "Cockpit%03d", index);
    const std::string name = index0.getString("COCKPITS", key, "NULL");
    if (!index0.found() || name == "NULL") return false;
    CockpitPanelConfig config;
    std::string layout;
    config.resolveCockpitFolder(folder, index, 0, layout);
    if (layout.empty()) return false;
    const plat::ini::View file(layout + "cockpit.ibx");
    if (!file.found()) return false;
    // The displays in their [MFD] order: left, right, middle.
    const bool left = file.getInt("MFD", "LeftActive", 1) != 0;
    // A missing key counts as active, so a layout file without an [MFD] section describes three
    // displays.
    const bool right = file.getInt("MFD", "RightActive", 1) != 0;
    const bool middle = file.getInt("MFD", "MiddleActive", 1) != 0;
    out.displayCount = int32_t(left) + int32_t(right) + int32_t(middle);
    // With left and right active and the middle off this gives displayCount 2 and secondDisplay 1.
    // Without the right display secondDisplay is 0, even when the middle one is active.
    out.secondDisplay = right ? 1 : 0;
    out.name = name;
    return true;
}

bool CockpitRender::setCockpitDir(const std::string& folder) {
    if (folder == "NULL") {
        _cockpitDir.clear();
        return false;
    }
    _cockpitDir = folder;
    if (_cockpitDir.empty() || _cockpitDir.back() != '\\') _cockpitDir += '\\';
    return true;
}

bool CockpitRender::load(int index, int highResolution, int timeMs, int width, int height) {
    unload();
    // Set before anything can fail, so that updateState does not try a failed load again on every
    // frame.
    _loadTried = true;
    _width = std::max(1, width), _height = std::max(1, height);
    _viewHeight = _height;
    _frameTimeMs = timeMs;
    CRUtils::screenWidth = _width, CRUtils::screenHeight = _height;
    if (CLTgenAPI* api = theCLTgenAPI; api && api->isReady()) {
        CRUtils::directDraw = api->getDirectDraw();
        CRUtils::setRenderer(api);
    }
    CRUtils::createSurfaceRegistry();
    CRUtils::videoBudget = CRUtils::kVideoBudget;
    _panelRedraw = true;
    if (index == -1) index = _cockpitIndex;
    const std::string index0 = _cockpitDir + "Cockpits.ibx";
    // A cockpit folder can switch the renderer off. The call still reports success, but _loaded
    // stays false, and updateState and draw then stop early.
    if (plat::ini::getInt("COCKPITS", "DoNotLoad", 0, index0.c_str()) != 0) return true;
    // An index outside the cockpits' range loads the first cockpit's settings.
    if (index < 0 || index > 13) {
        plat::log::warning("cockpit: index %d is not a cockpit, cockpit 0 loads", index);
        index = 0;
    }
    _cockpitIndex = index;
    _highResolution = highResolution != 0;
    // Anything but 1 is a failure. It returns before _loaded is set, although _cockpitIndex
    // already names the new cockpit.
    if (_settings->load(_cockpitDir, index, _highResolution ? 1 : 0) != 1) return false;
    CRMfdItem::loadSharedResources(*_settings);
    _mfdsHandler->begin();
    // A main window made again after its predecessor released the components finds the page
    // set emptied: without its pages every display stays blank and takes no click.
    if (!_pages->slot(CRMfdPageSet::kNavigation)) _pages->create();
    _pages->loadAll(*_settings);
    _mouse->load(*_settings, false);
    _hud->load(*_settings);
    _centreHud->load(*_settings);
    _panel->loadFromSettings(*_settings);
    _panelMfds->load(*_settings);
    _horizon->load(*_settings);
    _panelRwr->load(*_settings);
    _lights->load(*_settings);
    _cockpit3D->load(*_settings);
    _locator->load(*_settings);
    _canvas.create(_width, _height);
    _textFont = plat::gfx2d::Font::create(13, 400, false, "ARIAL");
    // The digits scale with the screen: 640 x 480 asks for a font of 8 by 12, 1280 x 960 for 16 by
    // 24.
    _digitFont = CRUtils::createFittedFont(int(float(_width) * 0.0125f), int(float(_height) * 0.025f), 1, 400,
                                           "ARIAL");
    _loaded = true;
    _panelRedraw = _forceRedraw = true;
    // No view mode in use is -1, so the next updateState sees a mode change. That also makes the
    // full-screen page load again if its view is the current one, since unload has dropped it.
    _previousMode = -1;
    _areasShown = false;
    plat::log::info("cockpit renderer: cockpit %d loaded, panel %s, HUD %s", index, _panel->loaded() ? "on" : "off",
                    _hud->loaded() ? "on" : "off");
    return true;
}

void CockpitRender::unload() {
    // Makes a repeated call harmless, as when load, releaseComponents or the destructor follows an
    // earlier unload.
    if (!_loaded) return;
    // The click areas leave the mouse while the components that own them are still loaded.
    showPanelAreas(false);
    _fullScreen->unload();
    _panel->unload();
    _panelMfds->unload();
    _horizon->unload();
    _panelRwr->unload();
    _lights->unload();
    _hud->unload();
    _centreHud->unload();
    _cockpit3D->clear();
    _locator->clear();
    _mfdsHandler->reset();
    _pages->unloadAll();
    CRMfdItem::releaseSharedResources();
    _mouse->unload();
    _canvas.release();
    _loaded = false;
    // Runs after the components have been unloaded, so none of them is still drawing from a
    // surface that goes away here.
    CRUtils::releaseAllSurfaces();
    _digitFont.reset();
}

// Goes further than unload: the pages themselves are destroyed, and load creates them again when
// it finds the set empty. Both pointers to the display data are cleared, so draw does nothing
// until updateState supplies new data.
void CockpitRender::releaseComponents() {
    unload();
    _pages->destroyAll();
    _data = nullptr;
    CRMfdItem::context().data = nullptr;
}

void CockpitRender::showPanelAreas(bool on) {
    // draw calls this on every frame; the check lets the areas be added or removed only when the
    // state really changes.
    if (on == _areasShown) return;
    if (on) {
        _mouse->addArea(&_hudClickArea);
        _panelMfds->registerAreas();
        _panelRwr->registerAreas();
        _lights->registerAreas();
    } else {
        _mouse->removeArea(&_hudClickArea);
        _panelMfds->unregisterAreas();
        _panelRwr->unregisterAreas();
        _lights->unregisterAreas();
    }
    _areasShown = on;
}

// The scan runs from display 2 down to 0, and sensor pages are looked for on all displays before
// the tactical page is. Pages {5, 1, 6} give display 2, and {5, 1, 1} give display 0.
int CockpitRender::fullScreenDisplay(const int pages[3]) {
    for (int d = 2; d >= 0; --d)
        if (pages[d] == CRMfdPageSet::kElectroOptical || pages[d] == CRMfdPageSet::kFlirPod) return d;
    for (int d = 2; d >= 0; --d)
        if (pages[d] == CRMfdPageSet::kTactical) return d;
    return 0;
}

// The side comes from the width alone, which keeps the page square on any screen shape. On 640 x
// 480 display 0 gets {0, 348, 132, 480}, and any other display gets {508, 348, 640, 480}.
CRRect CockpitRender::cornerRect(int display) const {
    const int s = int(0.20625f * float(_width));
    return display == 0 ? CRRect{0, _height - s, s, _height} : CRRect{_width - s, _height - s, _width, _height};
}

void CockpitRender::updateState(const CockpitDisplayData& data) {
    _data = &data;
    // Loads on the first valid index and again when the loaded cockpit is no longer the one in the
    // data. A negative index never starts a load.
    if ((!_loadTried || (_loaded && data.cockpitIndex() != _cockpitIndex)) && data.cockpitIndex() >= 0)
        load(data.cockpitIndex(), _highResolution, _frameTimeMs, _width, _height);
    if (!_loaded) return;
    const CockpitDisplayData::Hud& h = data.hud();
    const bool modeChanged = h.viewMode != _previousMode;
    if (modeChanged) _panelRedraw = true;
    if (isPanelMode(h.viewMode)) {
        const bool was = _use3DCockpit;
        // With the view flag set the 3D model is used whenever it is loaded. Without the flag the
        // panel picture is preferred, and the model steps in only if there is no panel. Outside
        // the panel modes the last choice is kept.
        if (data.cockpitViewFlag()) _use3DCockpit = _cockpit3D->loaded();
        else _use3DCockpit = !_panel->loaded() && _cockpit3D->loaded();
        if (was != _use3DCockpit) _panelRedraw = true;
    }
    if (isPanelMode(h.viewMode) && _use3DCockpit) {
        _panelScrollX = _panelScrollY = 0;
        _viewHeight = _height;
    } else if (isPanelMode(h.viewMode) && _panel->loaded()) {
        const CRPoint at = _panel->scrollTo(h.shakeX, h.shakeY, h.viewAzimuth, h.viewElevation, _panelRedraw);
        _panelScrollX = at.x, _panelScrollY = at.y;
        _viewHeight = _panel->panelTopOnScreen();
        // On the frame of a mode change the view reaches one row further down: a panel top at 300
        // gives 301. The next line keeps the result within the screen.
        if (modeChanged) ++_viewHeight;
        _viewHeight = std::min(_viewHeight, _height);
    } else {
        _panelScrollX = _panelScrollY = 0;
        _viewHeight = _height;
    }
    // The full-screen page comes and goes with its view mode.
    if (h.viewMode == 13 && _previousMode != 13) {
        const int display = fullScreenDisplay(h.displayPages);
        _fullScreen->setFolder(_cockpitDir);
        _fullScreen->load(display);
    } else if (h.viewMode != 13 && _previousMode == 13) {
        _fullScreen->unload();
    }
    _lights->setData(&data);
    _horizon->setData(&data);
    _lights->setFrameTime(uint32_t(_frameTimeMs));
    // The pages read this shared context while they draw, so it has to be filled before the
    // textures are refreshed below. The sensor rectangle depends on the cockpit choice and the
    // full-screen page, which were settled above.
    CRMfdItem::Context& pages = CRMfdItem::context();
    pages.data = &data;
    pages.attitude.update(h.roll, h.pitch, h.heading, data.radarPicture().rangeStep);
    pages.buttonDown = _buttonDown;
    // The textures hold the pages at their normal size; draw sets the flag again for the views
    // with enlarged pages.
    pages.fullScreenPage = false;
    pages.sensorViewShown = getSensorViewRect(pages.sensorView);
    _mfdsHandler->refreshDisplayTextures(*_pages, h.displayPages, data.radarPicture().mode, _panelRedraw);
    _mfdsHandler->refresh(false);
    // The 3D cockpit's screens and counters, drawn onto the model's textures.
    if (_cockpit3D->loaded() && _cockpit3D->mfds().targetCount() > 0) {
        _cockpit3D->mfds().refreshDisplayTextures(*_pages, h.displayPages, data.radarPicture().mode, _panelRedraw);
        _cockpit3D->mfds().refresh(false);
    }
}

// Looks for the first display, from left to right, that shows a sensor page. This differs from
// fullScreenDisplay, which prefers the last one. In the 3D cockpit there is no such rectangle.
bool CockpitRender::getSensorViewRect(CRRect& rect) const {
    if (!_data || !_loaded) return false;
    const CockpitDisplayData::Hud& h = _data->hud();
    const int mode = h.viewMode;
    if (mode == 13) {
        if (!_fullScreen->active()) return false;
        // Here the page's id serves as a display number, clamped so that it cannot index outside
        // the three display pages.
        const int page = h.displayPages[std::clamp(_fullScreen->pageId(), 0, 2)];
        if (page != CRMfdPageSet::kElectroOptical && page != CRMfdPageSet::kFlirPod) return false;
        rect = _fullScreen->viewRect();
        return true;
    }
    const bool corners = mode == 5 || mode == 7;
    if ((!isPanelMode(mode) && !corners) || _use3DCockpit || !_panelMfds->loaded()) return false;
    // The corner views have room for displays 0 and 1 only.
    for (int d = 0; d < (corners ? 2 : 3); ++d) {
        if (!_settings->mfds[size_t(d)].active) continue;
        const int page = h.displayPages[d];
        // A TV page without its camera's picture ends the search.
        if (page == CRMfdPageSet::kElectroOptical && !h.sensorPicture) return false;
        if (page != CRMfdPageSet::kElectroOptical && page != CRMfdPageSet::kFlirPod) continue;
        if (corners) {
            rect = cornerRect(d);
            return true;
        }
        return _panelMfds->findRectByPageId(d, rect);
    }
    return false;
}

// Scales a half-size of 30 from a page of 385 x 382. A corner page of 132 x 132 gives 30 * 132 /
// 385 = 10, so the box reaches 10 pixels to each side of the centre. Multiplying first keeps the
// integer division from dropping to zero.
bool CockpitRender::getSensorViewBox(CRRect& box) const {
    CRRect r;
    if (!getSensorViewRect(r)) return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int cx = r.left + w / 2, cy = r.top + h / 2, dx = 30 * w / 385, dy = 30 * h / 382;
    box = CRRect{cx - dx, cy - dy, cx + dx, cy + dy};
    return true;
}

bool CockpitRender::getViewportRect(int record, int rect[4]) {
    // The whole screen is filled in first, so the caller gets usable numbers even when the answer
    // is false.
    rect[0] = 0, rect[1] = 0, rect[2] = _width, rect[3] = _height;
    if (!_data || !_loaded) return record == 0;
    if (record == 1) {
        CRRect r;
        if (!getSensorViewRect(r)) return false;
        rect[0] = r.left, rect[1] = r.top, rect[2] = r.right, rect[3] = r.bottom;
        // A sensor page that is scrolled partly off the screen returns false, though its rectangle
        // has been written.
        return r.left >= 0 && r.top >= 0 && r.right <= _width && r.bottom <= _height;
    }
    if (record != 0) return false;
    const int mode = viewMode();
    // The full-screen page takes the place of the main view, hence false for record 0.
    if (mode == 13) {
        rect[2] = 640, rect[3] = 400;
        return false;
    }
    // In the panel modes the main view ends where the panel begins.
    rect[3] = isPanelMode(mode) ? _viewHeight : _height;
    return true;
}

bool CockpitRender::add3DCockpit(float eyeHeight, ViewSet& view) {
    if (!_loaded || !_data || !isPanelMode(viewMode()) || !_use3DCockpit) return false;
    return _cockpit3D->appendToView(uint32_t(_frameTimeMs), CRUtils::timeOfDayMs, *_data, eyeHeight, view);
}

bool CockpitRender::get3DCockpitView(float offset[3]) const {
    offset[0] = offset[1] = offset[2] = 0.0f;
    if (!_cockpit3D->loaded()) return false;
    const float* p = _cockpit3D->pivot();
    // The second and third axes trade places between the model and the caller: a pivot of (1, 2,
    // 3) becomes (1, 3, 2).
    offset[0] = p[0], offset[1] = p[2], offset[2] = p[1];
    return true;
}

bool CockpitRender::hudColour(uint32_t& colour) const {
    if (!_hud->loaded()) return false;
    colour = _hud->currentColor();
    return true;
}

std::string CockpitRender::helpId() const { return _mouse->helpId(); }

void CockpitRender::mouseUp(int, int x, int y) {
    // The area under the cursor must be the one at the release point before click acts on it.
    _mouse->mouseMove(x, y);
    _mouse->click();
    _buttonDown = false;
}

// _viewHeight is the dividing line that isPointOnPanel relies on as well. With a view height of
// 300, row 299 is in the view and row 300 on the panel.
bool CockpitRender::isPointInView(int x, int y) const {
    return _data && y > 0 && y < _viewHeight && x > 0 && x < _width;
}

bool CockpitRender::isPointInHud(int x, int y) const {
    if (!_data) return false;
    const int mode = viewMode();
    if (isPanelMode(mode) || mode == 5)
        return x >= _hudRect.left && x < _hudRect.right && y >= _hudRect.top && y < _hudRect.bottom;
    // In the remaining modes the whole screen counts as the head-up display.
    return true;
}

bool CockpitRender::isPointOnPanel(int x, int y) const {
    return x >= 0 && x < _width && y >= 0 && y < _height && !isPointInView(x, y);
}

void CockpitRender::getHudCenter(int& x, int& y) const {
    x = _data ? int(_hudCenterX) : 0;
    y = _data ? int(_hudCenterY) : 0;
}

void CockpitRender::draw(int timeMs, int cursorX, int cursorY) {
    // Comes before the data check, so the mouse follows the cursor even while no display data is
    // present.
    _mouse->mouseMove(cursorX, cursorY);
    if (!_data) return;
    CRUtils::mouseX = cursorX, CRUtils::mouseY = cursorY;
    CRUtils::frameTimeMs = uint32_t(timeMs);
    _frameTimeMs = timeMs;
    if (!_loaded) return;
    if (CLTgenAPI* api = theCLTgenAPI; api && api->isReady() && api->objectsLayerUp())
        CRUtils::device = api->objectsLayerDevice();
    const int mode = viewMode();
    // The head-up display's area takes clicks only while the panel shows.
    const bool panel = isPanelMode(mode);
    // The 2D panel's switches and displays are not there to click in the 3D cockpit.
    showPanelAreas(panel && !_use3DCockpit);
    plat::d3d::Device* device = CRUtils::device;
    // A scene the caller has already begun is left open; only one opened here is ended here.
    const bool opened = device && !device->inScene() && device->beginScene() == plat::surf::D3D_OK;
    // The pages draw as enlarged overlays in the views without panel and the full-screen view.
    CRMfdItem::context().fullScreenPage = mode == 5 || mode == 7 || mode == 13;
    if (panel && _use3DCockpit) drawPanelMode3D();
    else if (panel) drawPanelMode();
    else if (mode == 5 || mode == 7) drawHudMode(mode);
    else if (mode == 13) drawFullScreen();
    else drawOutsideView();
    if (opened) device->endScene();
    // The message lines are valid for one frame. The caller has to set them again before the next
    // draw, or none are shown.
    _messageLines = nullptr;
    _previousMode = mode;
}
