#include "CockpitRender/RenderBridge.h"

#include "MCockpit/MCockpit.h"
#include "CockpitRender/CockpitRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/CockpitDisplayData.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "SimUnit/SimulationClock.h"
#include "MCockpit/MessageLines.h"
#include "camera/CameraManager.h"
#include "camera/TVCamera.h"
#include "gamedb/PreferencesManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/FileHelpers.h"
#include "kernel/IntervalTimer.h"
#include "kernel/SimObjectIndex.h"
#include "mission/MissionLoader.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/video/gfx2d.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"
#include "visuals/ViewSet.h"

namespace {

constexpr float kRadToDeg = 57.29578f;
int screenshotCounter = 0;
int droppedThisFrame = 0;

std::string rendererSettings() { return plat::sys::programDir() + "/tgen.ini"; }

int readRenderInt(const char* section, const char* key, int def) {
    return int(int32_t(plat::ini::getInt(section, key, def, rendererSettings().c_str())));
}

double simTime() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// The clock with the mission's time of day: what the sky and the light follow.
double timeOfDay() {
    SimClockLockGuard lock;
    return theSimulationClock ? theSimulationClock->getCurrentTime() : simTime();
}

// The reference corners of the extra views in a 640 x 480 screen: top left, top right, bottom centre.
constexpr int kReferenceLayout[3][4] = {{0, 0, 160, 120}, {480, 0, 640, 120}, {240, 360, 400, 480}};

GraphicsPrefs preferredGraphics() {
    GraphicsPrefs g;
    PreferencesManager::instance().getGraphicsPreset(g, -1);
    return g;
}

}  // namespace

RenderBridge::RenderBridge() : _ticker(std::make_unique<MessageTicker>()) {
    for (ViewportRecord& r : _viewports) r.active = 0;
    ModelRegistry::setPartsDrawer(&RenderBridge::addEntityParts);
}
RenderBridge::~RenderBridge() = default;

namespace {
RenderViews* makeRenderBridge() { return new RenderBridge; }
// SimGlobals makes the bridge through this; defining renderBridge() here makes every program that
// asks for the bridge link its registration too.
[[maybe_unused]] const bool renderBridgeRegistered = (registerRenderViewsMaker(&makeRenderBridge), true);
}  // namespace

RenderBridge& SimGlobals::renderBridge() {
    if (auto* bridge = dynamic_cast<RenderBridge*>(&renderViews())) return *bridge;
    // Only a holder made before this library's registration ran (during static initialisation)
    // has other views; the bridge asked for then is one of its own, never drawn.
    static RenderBridge unregistered;
    return unregistered;
}

void RenderBridge::releaseCockpitRender() {
    if (_ownCockpit) _ownCockpit->releaseComponents();
}

bool RenderBridge::init(void* window, int width, int height) {
    plat::dbg::debugOut("RenderBridge::init()\n");
    _hwnd = window;
    CLTgenAPI* api = theCLTgenAPI;
    if (!api) return false;
    api->chooseDevice(readRenderInt("RENDER", "DeviceDetect ", 1) == 1 ? 1 : 0);
    if (!api->initDirectDraw(static_cast<plat::ui::Handle>(window), true) || !api->isInitialized()) {
        plat::dbg::debugOut("RenderBridge::init() cannot init direct 2D\n");
        return false;
    }
    bool fullScreen = readRenderInt("RENDER", "FullScreen", 1) == 1;
    if (api->isDevice3DFX()) {
        plat::dbg::debugOut("RenderBridge::init() hard-coding switching to 3DFX\n");
        width = 640, height = 480, fullScreen = true;
    } else {
        plat::dbg::debugOut("RenderBridge::init() device is not 3DFX, switching to req current screen mode\n");
    }
    api->switchScreenMode(width, height, 16, fullScreen);
    api->setGDIMode(true);
    if (!api->init("tgen.ini")) return false;
    for (int i = 0; i < kViewportCount; ++i) {
        _viewports[i].scene = api->createScene();
        _viewports[i].id = i;
        if (_viewports[i].scene >= 0) api->setSceneFov(_viewports[i].scene, 50.0f);
    }
    if (_viewports[1].scene >= 0) api->setSceneOption(_viewports[1].scene, 1);
    _screenWidth = width, _screenHeight = height;
    char dir[260] = {};
    plat::ini::getString("Render", "CockpitDir", "NULL", dir, sizeof dir, rendererSettings().c_str());
    _cockpitDir = dir;
    if (!_ownCockpit) _ownCockpit = std::make_unique<CockpitRender>();
    _ownCockpit->setCockpitDir(_cockpitDir);
    _ownCockpit->setScreenSize(width, height);
    _cockpitRender = _ownCockpit.get();
    _ticker->init(width, height, kTickerSpeed, nullptr, 0);
    _initialized = true;
    return true;
}

bool RenderBridge::activate(bool render) {
    plat::dbg::debugOut("RenderBridge::activate()\n");
    CLTgenAPI* api = theCLTgenAPI;
    if (render) {
        plat::dbg::debugOut("RenderBridge::activate() - switching to render mode\n");
        for (int i = 0; i < kViewportCount; ++i) {
            ViewportRecord& r = _viewports[i];
            r.active = 1, r.rendered = 0, r.layout = -1, r.fov = 50.0f;
            if (i >= 2) r.layout = i - 2, r.active = 0, r.id = -1;
            // The sensor view shows the camera of view slot 1 (the television camera).
            if (i == 1) r.id = 1;
        }
        if (api) api->setGDIMode(false);
        if (api && api->isReady())
            if (plat::surf::Surface* back = api->getBackBuffer(); back && back->isLost()) back->restore();
        const GraphicsPrefs g = preferredGraphics();
        setScreenSize(g.width, g.height);
        if (theCameraManager) theCameraManager->setRenderMode(true);
        _fadeLevel = 255;
        _ticker->clear();
        _renderMode = true;
    } else {
        plat::dbg::debugOut("RenderBridge::activate() - switching to GDI\n");
        if (theCameraManager) theCameraManager->setRenderMode(false);
        if (api && api->isReady()) {
            api->setGDIMode(true);
            if (plat::surf::Surface* back = api->getBackBuffer()) back->blt(nullptr, nullptr, nullptr, plat::surf::DDBLT_COLORFILL, 0);
        }
        _renderMode = false;
    }
    return true;
}

bool RenderBridge::switchScreenMode(int width, int height, int bpp) {
    CLTgenAPI* api = theCLTgenAPI;
    if (!api || !api->switchScreenMode(width, height, bpp, api->isFullScreen())) return false;
    return true;
}

bool RenderBridge::isDevice3DFX() const { return theCLTgenAPI && theCLTgenAPI->isDevice3DFX(); }

bool RenderBridge::showTickerMessage(const char* text, uint32_t colour, bool blink, uint32_t pauseMs) {
    if (_textLines.size() >= 16) _textLines.erase(_textLines.begin());
    _textLines.push_back({text ? text : "", colour});
    // One message record for the process: the ticker copies it into its own pool.
    static TickerMessage message;
    message.text.assign(text ? text : "");
    message.colour = colour;
    message.blink = blink;
    message.pauseMs = pauseMs;
    return _ticker->add(message);
}

void RenderBridge::startFadeIn() {
    _fadingIn = true;
    _ticker->clear();
}

void RenderBridge::placeExtraViewport(ViewportRecord& r) const {
    const int* ref = kReferenceLayout[r.kind];
    r.rect[0] = ref[0] * _screenWidth / 640, r.rect[1] = ref[1] * _screenHeight / 480;
    r.rect[2] = ref[2] * _screenWidth / 640, r.rect[3] = ref[3] * _screenHeight / 480;
}

void RenderBridge::setScreenSize(int width, int height) {
    _tickerDC.reset();
    _screenWidth = width, _screenHeight = height;
    if (_ownCockpit) _ownCockpit->setScreenSize(width, height);
    if (cockpitSharedData) {
        const int highResolution = preferredGraphics().cockpitWidth > 640 ? 1 : 0;
        if (_cockpitRender)
            _cockpitRender->load(playerCockpit ? playerCockpit->cockpitIndex() : 0, highResolution,
                                 int(simTime() * 1000.0), width, height);
        _ticker->fitFont(width, height, -1.0f);
    }
    for (int i = 2; i < kViewportCount; ++i)
        if (_viewports[i].active) placeExtraViewport(_viewports[i]);
}

bool RenderBridge::reactivateDevice() {
    CLTgenAPI* api = theCLTgenAPI;
    if (!api || !api->isReady() || !_cockpitRender) return false;
    plat::surf::Surface* back = api->getBackBuffer();
    if (!back || !back->isLost()) return false;
    back->restore();
    _cockpitRender->load(playerCockpit ? playerCockpit->cockpitIndex() : 0, 0, int(simTime() * 1000.0), _screenWidth,
                         _screenHeight);
    const bool fitted = _ticker->fitFont(_screenWidth, _screenHeight, -1.0f);
    _cockpitRender->setFullRedraw();
    return fitted;
}

bool RenderBridge::setViewportZoom(int index, float factor) {
    if (index < 0 || index >= kViewportCount || !(factor > 0.0f)) return false;
    _viewports[index].fov = 50.0f / factor;
    return true;
}

bool RenderBridge::setViewportsOption(uint8_t option) {
    if (CLTgenAPI* api = theCLTgenAPI)
        for (const ViewportRecord& r : _viewports)
            if (r.scene >= 0 && r.scene != _viewports[1].scene) api->setSceneOption(r.scene, option);
    return true;
}

float RenderBridge::getScaledViewWidth() const {
    const ViewportRecord& r = _viewports[0];
    return float(r.rect[2] - r.rect[0]) / r.fov;
}

bool RenderBridge::getCockpitExtent(int16_t& x, int16_t& y) const {
    const ViewportRecord& r = _viewports[0];
    x = y = 0;
    if (r.rect[2] <= r.rect[0] || r.rect[3] <= r.rect[1]) return false;
    x = int16_t((r.rect[0] + r.rect[2]) / 2);
    y = int16_t((r.rect[1] + r.rect[3]) / 2);
    return true;
}

bool RenderBridge::getCockpitWindow(int& left, int& top, int& right, int& bottom) const {
    const ViewportRecord& r = _viewports[0];
    left = top = right = bottom = 0;
    const int w = r.rect[2] - r.rect[0], h = r.rect[3] - r.rect[1];
    if (w <= 0 || h <= 0) return false;
    const int cx = (r.rect[0] + r.rect[2]) / 2, cy = (r.rect[1] + r.rect[3]) / 2;
    const int hw = int(float(w) * 30.0f / 385.0f), hh = int(float(h) * 30.0f / 382.0f);
    left = cx - hw, right = cx + hw, top = cy - hh, bottom = cy + hh;
    return true;
}

int RenderBridge::addViewport(int viewId, const int* kind) {
    for (ViewportRecord& r : _viewports) {
        if (r.active) continue;
        r.id = viewId;
        r.kind = kind && (*kind == 1 || *kind == 2) ? *kind : 0;
        placeExtraViewport(r);
        r.active = 1;
        for (std::string& l : r.labels) l.clear();
        return r.layout;
    }
    return -1;
}

bool RenderBridge::removeViewport(int handle) {
    for (ViewportRecord& r : _viewports) {
        if (r.layout != handle || handle < 0) continue;
        r.id = -1;
        r.active = 0;
        return true;
    }
    return false;
}

bool RenderBridge::setViewportLabel(int handle, int index, const char* text) {
    if (index < 0 || index > 3) return true;
    for (ViewportRecord& r : _viewports) {
        if (r.layout != handle || handle < 0) continue;
        // The label fields hold 31 characters.
        r.labels[index].assign(text ? text : "", 0, text ? std::min<size_t>(std::strlen(text), 31) : 0);
        break;
    }
    return true;
}

bool RenderBridge::getSensorViewCenter(int& x, int& y) const {
    x = y = 0;
    const ViewportRecord& r = _viewports[1];
    if (!_cockpitRender || !r.rendered) return false;
    x = (r.rect[0] + r.rect[2] + 1) / 2, y = (r.rect[1] + r.rect[3] + 1) / 2;
    return true;
}

bool RenderBridge::getSensorViewBox(int& left, int& top, int& right, int& bottom) const {
    left = top = right = bottom = 0;
    const ViewportRecord& r = _viewports[1];
    if (!_cockpitRender || !r.rendered) return false;
    const int w = r.rect[2] - r.rect[0], h = r.rect[3] - r.rect[1];
    const int cx = r.rect[0] + w / 2, cy = r.rect[1] + h / 2, dx = 30 * w / 385, dy = 30 * h / 382;
    left = cx - dx, top = cy - dy, right = cx + dx, bottom = cy + dy;
    return true;
}

void RenderBridge::updateCockpitState() {
    if (!_lineTimer) _lineTimer = std::make_unique<IntervalTimer>(3.0f);
    if (playerEntity && playerCockpit) {
        playerCockpit->update();
        if (_cockpitRender && cockpitSharedData) _cockpitRender->updateState(*cockpitSharedData);
    }
    if (theMessageLines) {
        if (_cockpitRender) _cockpitRender->setMessageLines(*theMessageLines);
        // Shown messages scroll away one line every 3 s of simulation time.
        if (_lineTimer->isDue(simTime()) && theMessageLines->enabled()) theMessageLines->addLine("");
    }
}

void RenderBridge::drawCockpit(bool forceRedraw) {
    if (!_cockpitRender) return;
    plat::ui::Point cursor{0, 0};
    plat::ui::getCursorPos(cursor);
    // A full-screen device still draws into a window that need not sit at the screen's corner
    // (the desktop host centres it), so the cockpit's areas always take client coordinates.
    if (_hwnd) {
        const plat::ui::Point origin = plat::ui::clientToScreen(static_cast<plat::ui::Handle>(_hwnd), {0, 0});
        cursor.x -= origin.x, cursor.y -= origin.y;
    }
    if (forceRedraw) _cockpitRender->setFullRedraw();
    _cockpitRender->draw(_frameTimeMs, cursor.x, cursor.y);
}

std::shared_ptr<plat::gfx2d::Font> RenderBridge::viewportLabelFont(int screenHeight) {
    // A character height (the negative form), not a cell height: the label's letters are a
    // 48th of the screen tall.
    return plat::gfx2d::Font::create(-(screenHeight / 48), 400, false, "ARIAL");
}

void RenderBridge::drawViewportFrames() {
    CLTgenAPI* api = theCLTgenAPI;
    plat::surf::Surface* back = api ? api->getBackBuffer() : nullptr;
    if (!back) return;
    auto dc = plat::gfx2d::getSurfaceDC(*back);
    if (!dc) return;
    const plat::gfx2d::Pen pen{plat::gfx2d::rgb(122, 255, 120), 1, false};
    dc->selectPen(&pen);
    uint32_t colour = 0;
    if (_cockpitRender && !_cockpitRender->hudColour(colour)) colour = plat::gfx2d::rgb(255, 255, 255);
    const int dx = _screenWidth / 160, dy = _screenHeight / 120;
    for (int i = 2; i < kViewportCount; ++i) {
        const ViewportRecord& r = _viewports[i];
        if (!r.active) continue;
        dc->moveTo(r.rect[0], r.rect[1]);
        dc->lineTo(r.rect[2], r.rect[1]);
        dc->lineTo(r.rect[2], r.rect[3]);
        dc->lineTo(r.rect[0], r.rect[3]);
        dc->lineTo(r.rect[0], r.rect[1]);
        dc->setBkMode(plat::gfx2d::TRANSPARENT);
        dc->setTextColour(colour);
        dc->selectFont(viewportLabelFont(_screenHeight));
        using namespace plat::gfx2d;
        dc->setTextAlign(TA_LEFT | TA_TOP);
        dc->textOut(r.rect[0] + dx, r.rect[1] + dy, r.labels[0]);
        dc->setTextAlign(TA_LEFT | TA_BOTTOM);
        dc->textOut(r.rect[0] + dx, r.rect[3] - dy, r.labels[2]);
        dc->setTextAlign(TA_RIGHT | TA_BOTTOM);
        dc->textOut(r.rect[2] - dx, r.rect[3] - dy, r.labels[3]);
        dc->setTextAlign(TA_RIGHT | TA_TOP);
        dc->textOut(r.rect[2] - dx, r.rect[1] + dy, r.labels[1]);
    }
    dc->release();
}

void RenderBridge::drawVisionEffect() {
    if (!playerEntity || !playerCockpit || !theCLTgenAPI) return;
    float g = 1.0f;
    bool applies = false;
    playerCockpit->getGLoad(g, applies);
    if (theCLTgenAPI->removeOverlay(g, applies) && _cockpitRender) _cockpitRender->setFullRedraw();
}

bool RenderBridge::renderFrame(bool forceCockpitRedraw) {
    CLTgenAPI* api = theCLTgenAPI;
    if (!api || !api->isReady()) return true;
    api->beginFrame();
    // The simulation's seconds: a pause stops the ticker; the sky follows the time of day.
    _frameTimeMs = int(simTime() * 1000.0);
    api->setTime(uint32_t(timeOfDay() * 1000.0));
    CRUtils::timeOfDayMs = uint32_t(timeOfDay() * 1000.0);
    // The cockpit projects its symbols (the target box, the velocity marker, the spots) through
    // the main view's scene as it publishes them: that scene must already look from this frame's
    // eye, or every symbol lags its object by the eye's travel since the frame before (some 20
    // pixels on a wingman when frames come slowly).
    if (_cockpitRender) _cockpitRender->getViewportRect(0, _viewports[0].rect);
    placeViewCamera(_viewports[0]);
    updateCockpitState();
    for (int i = 0; i < 2; ++i) {
        ViewportRecord& r = _viewports[i];
        bool shown = false;
        if (_cockpitRender) {
            shown = _cockpitRender->getViewportRect(i, r.rect);
        } else if (i == 0) {
            // Without a cockpit renderer the main view takes the whole screen.
            r.rect[0] = 0, r.rect[1] = 0, r.rect[2] = _screenWidth, r.rect[3] = _screenHeight;
            shown = true;
        }
        r.rendered = shown && renderViewport(r) ? 1 : 0;
    }
    // The cockpit draws over the main view: after the sensor view the renderer is left on that
    // scene (its small viewport, its monochrome option), which the cockpit's overlay would take.
    if (_viewports[1].rendered && _viewports[0].scene >= 0) api->prepareScene(_viewports[0].scene);
    drawCockpit(forceCockpitRedraw);
    int extra = 0;
    for (int i = 2; i < kViewportCount; ++i) {
        ViewportRecord& r = _viewports[i];
        r.rendered = r.active && renderViewport(r) ? 1 : 0;
        extra += r.rendered;
    }
    if (extra > 0) drawViewportFrames();
    drawVisionEffect();
    int band[4];
    if (_ticker->getBandRect(band)) api->addOverlay(band, 23, 32, 11, 120);
    if (_fadingIn) {
        const int rect[4] = {0, 0, _screenWidth, _screenHeight};
        api->addOverlay(rect, 0, 0, 0, _fadeLevel);
        _fadeLevel -= 12;
        if (_cockpitRender) _cockpitRender->setFullRedraw();
        if (_fadeLevel < 0) _fadeLevel = 0, _fadingIn = false;
    }
    // An idle ticker draws nothing: the back buffer's context is not worth taking for it. The
    // text keeps to the band's rows, and only those are read and written back.
    if (plat::surf::Surface* back = _ticker->idle() ? nullptr : api->getBackBuffer()) {
        int top = 0, bottom = 0;
        _ticker->textRows(top, bottom);
        if (_tickerDC && _tickerDC->target() == back) {
            if (!_tickerDC->acquire(top, bottom)) _tickerDC.reset();
        } else {
            _tickerDC = plat::gfx2d::getSurfaceDC(*back, top, bottom);
        }
        if (_tickerDC) {
            _ticker->draw(*_tickerDC, uint32_t(_frameTimeMs));
            _tickerDC->release();
        }
    }
    api->endFrame();
    if (droppedThisFrame > 0)
        plat::log::warning("view lists full: %d objects of this frame not drawn (at most %d a view)", droppedThisFrame,
                           ViewSet::kMaxEntries);
    droppedThisFrame = 0;
    ++_frames;
    return true;
}

bool RenderBridge::updateCursor(bool overlayOpen) { return _cockpitRender && _cockpitRender->updateCursor(overlayOpen); }

GraphicObject* RenderBridge::chooseMainModel(GraphicObject* const* models, int count, float distance) {
    if (!models || count <= 0) return nullptr;
    if (count == 1) return models[0];
    for (int i = 0; i < count; ++i)
        if (models[i] && models[i]->farDistance() >= distance) return models[i];
    return nullptr;
}

GraphicObject* RenderBridge::chooseLodGraphic(const EntityVisualSettings& settings, float distance) {
    const int mode = settings.modelVariant();
    if (mode == 1) {
        // The settings hold one main model (its slot is the intact one): a count above one
        // still picks from what is held, never nothing for an entity that has a model.
        GraphicObject* held[1] = {settings.model(EntityVisualSettings::INTACT)};
        return chooseMainModel(held, std::min(settings.mainModelCount(), 1), distance);
    }
    if (mode >= 2 && mode <= 4) return settings.model(mode);
    return nullptr;
}

namespace {

bool entityLightOn(const void* context, int light) {
    const auto* e = static_cast<const EntityVisualSettings*>(context)->findLight(light);
    return e && e->on;
}

int packedKey(CEntity* entity) {
    return entity && entity->descriptor() ? int(entity->descriptor()->id.cachedPacked) : -1;
}

}  // namespace

void RenderBridge::addEntityToView(ViewSet& view, CEntity* entity) {
    if (!entity || !entity->motion()) return;
    // The player's own aircraft is not drawn around an eye that sits inside it.
    if (entity == playerEntity && theCameraManager && theCameraManager->isEyeInsideTarget(view.view)) return;
    const Pose p = entity->motion()->getLocation(SimTime(view.time));
    const Vec3& eye = view.eye.position;
    const float dx = p.position.x - eye.x, dy = p.position.y - eye.y, dz = p.position.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const EntityVisualSettings* settings = entity->visualSettings();
    if (!settings || !(d < settings->distance())) return;
    const int level = d < EntityVisualSettings::subpartNearDistance() ? 1
                      : d < EntityVisualSettings::subpartFarDistance() ? 2
                                                                        : 3;
    const GraphicObject* g = chooseLodGraphic(*settings, d);
    if (!g || g->drawKind() == 0 || !settings->isVisible()) return;
    // A full list drops the rest; the frame says so once.
    if (view.modelCount >= ViewSet::kMaxEntries) {
        ++droppedThisFrame;
        return;
    }
    EntityDrawState state;
    state.articulation = entity->articulation();
    state.lightOn = entityLightOn;
    state.context = settings;
    Sms* sms = entity->cockpit() ? entity->cockpit()->getSms() : nullptr;
    state.stores = sms ? sms->storeEntries() : nullptr;
    // The entity's visual state: its gun firing lights the muzzle flash of its frame.
    g->addToView(state, packedKey(entity), p, view.time, view, level, sms && sms->gunFiring() ? 1 : 0);
}

void RenderBridge::addEntityParts(ViewSet& view, CEntity* entity, double time, int modelEntry) {
    const EntityVisualSettings* settings = entity ? entity->visualSettings() : nullptr;
    const GraphicObject* g = settings ? settings->model(EntityVisualSettings::INTACT) : nullptr;
    if (!g) return;
    EntityDrawState state;
    state.articulation = entity->articulation();
    state.lightOn = entityLightOn;
    state.context = settings;
    state.stores = entity->cockpit() ? entity->cockpit()->getSms()->storeEntries() : nullptr;
    const int key = modelEntry >= 0 && modelEntry < view.modelCount ? view.models[modelEntry].objectId : packedKey(entity);
    g->addNearParts(state, time, view, key);
    if (state.stores) g->addStoreEntries(*state.stores, modelEntry, view, key);
}

void RenderBridge::applyCameraEntity(ViewSet& view, CEntity* hide, CEntity* show) {
    const int keyHide = hide ? packedKey(hide) : -1, keyShow = show ? packedKey(show) : -1;
    bool shown = false;
    for (int i = 0; i < view.modelCount; ++i) {
        if (keyHide > 0 && view.models[i].objectId == keyHide) view.models[i].active = 0;
        if (show && view.models[i].objectId == keyShow) shown = true;
    }
    if (!shown && show) addEntityToView(view, show);
}

void RenderBridge::scanVisibleObjects(const Vec3& origin, float minDistance2, float maxDistance2, float cosLimit,
                                      const Vec3& dir, ViewSet& view) {
    view.clearModelList();
    if (!theSimObjectIndex) return;
    SimObjectListVisitor all;
    theSimObjectIndex->forAll(all);
    for (CEntity* e : all.entities) {
        const SphereRecord* s = theSimObjectIndex->recordOf(e);
        if (!s) continue;
        Vec3 p = s->worldCentre;
        // Large objects whose centre lies a little behind the cone are still taken.
        if (s->radius > 100.0f) {
            const float k = s->radius > 25000.0f ? 1000.0f : s->radius;
            p = Vec3(p.x + k * dir.x, p.y + k * dir.y, p.z + k * dir.z);
        }
        if (s->radius > 10000.0f) {
            addEntityToView(view, e);
            continue;
        }
        const float vx = p.x - origin.x, vy = p.y - origin.y, vz = p.z - origin.z;
        const float d2 = vx * vx + vy * vy + vz * vz;
        if (d2 < minDistance2 || d2 > maxDistance2) continue;
        const float d = std::sqrt(d2);
        if ((vx * dir.x + vy * dir.y + vz * dir.z) / d > cosLimit) addEntityToView(view, e);
    }
}

Pose RenderBridge::placeViewCamera(ViewportRecord& r) {
    CLTgenAPI* api = theCLTgenAPI;
    // The cameras were advanced to the frame's time by the frame's camera step.
    const int number = r.id < 0 ? 0 : r.id;
    Pose eye;
    if (theCameraManager) theCameraManager->getCameraPlacement(eye, number);
    r.eye[0] = eye.position.x, r.eye[1] = eye.position.y, r.eye[2] = eye.position.z;
    r.eye[3] = eye.angles.pitch.value() * kRadToDeg;
    r.eye[4] = eye.angles.roll.value() * kRadToDeg;
    r.eye[5] = eye.angles.yaw.value() * kRadToDeg;
    const float ground = api->getTerrainHeight(r.eye[0], r.eye[1]);
    if (ground + 3.0f > r.eye[2]) r.eye[2] = ground + 3.0f;
    if (r.scene >= 0) {
        api->setSceneViewport(r.scene, r.rect[0], r.rect[1], r.rect[2], r.rect[3]);
        // The sensor view looks through the TV camera's zoom.
        const bool sensor = r.scene == _viewports[1].scene && theCameraManager;
        api->setSceneFov(r.scene, sensor ? theCameraManager->getTVCamera().getZoomAngle() : r.fov);
        api->setSceneCamera(r.scene, r.eye[0], r.eye[1], r.eye[2], r.eye[3], r.eye[5], r.eye[4]);
    }
    return eye;
}

bool RenderBridge::renderViewport(ViewportRecord& r) {
    CLTgenAPI* api = theCLTgenAPI;
    if (!api) return false;
    // Without a scene of its own (the terrain refused one) the view still places its camera
    // and builds its lists; only the drawing is left out.
    const bool scene = r.scene >= 0;
    const double t = simTime();
    const int number = r.id < 0 ? 0 : r.id;
    const Pose eye = placeViewCamera(r);
    ViewSet* view = theModelRegistry ? theModelRegistry->viewSet(number) : nullptr;
    if (view) {
        view->time = t;
        view->eye = eye;
        // The objects in the view cone (widened by 5 degrees), tested from 200 m behind the eye.
        const float yaw = eye.angles.yaw.value(), pitch = eye.angles.pitch.value();
        const Vec3 dir(std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch), std::sin(pitch));
        const Vec3 origin(eye.position.x - 200.0f * dir.x, eye.position.y - 200.0f * dir.y,
                          eye.position.z - 200.0f * dir.z);
        const float cosLimit = std::cos(r.fov * 0.5f / kRadToDeg + 0.08726639f);
        view->clearPartList();
        scanVisibleObjects(origin, 1.0f, 625000000.0f, cosLimit, dir, *view);
        if (theCameraManager) {
            int shows = 0, hides = 0;
            CEntity* const* show = theCameraManager->getCameraSecondTarget(shows, number);
            for (int i = 0; i < shows && show; ++i) applyCameraEntity(*view, nullptr, show[i]);
            // An eye inside its aircraft keeps that aircraft out; other cameras look at their targets.
            CEntity* const* hide =
                theCameraManager->isEyeInsideTarget(number) ? theCameraManager->getCameraTarget(hides, number) : nullptr;
            for (int i = 0; i < hides && hide; ++i) applyCameraEntity(*view, hide[i], nullptr);
        }
    }
    // The main view of a 3D cockpit view holds the cockpit model round the eye.
    if (number == 0 && view && _cockpitRender) _cockpitRender->add3DCockpit(r.eye[2], *view);
    if (scene) {
        if (view) api->buildDisplayList(r.scene, view->modelCount, view->models, view->partCount, view->parts);
        else api->buildDisplayList(r.scene, 0, nullptr, 0, nullptr);
    }
    if (!scene || !api->render(r.scene)) api->flushScene();
    return true;
}

bool RenderBridge::renderMapView(plat::gfx2d::DC& dc, float x, float y, const int rect[4], float metres) {
    CLTgenAPI* api = theCLTgenAPI;
    if (!api || !api->isReady()) return true;
    api->beginFrame();
    const int offset[2] = {0, 0};
    api->updateMapParameters(x, y, rect, offset, metres, 0.0f);
    api->renderMap(unsigned(-1), 2);
    api->flushScene();
    api->endFrame();
    if (plat::surf::Surface* back = api->getBackBuffer())
        if (auto src = plat::gfx2d::getSurfaceDC(*back)) {
            plat::gfx2d::bitBlt(dc, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], *src, rect[0], rect[1],
                                plat::gfx2d::SRCCOPY);
            src->release();
        }
    return true;
}

bool RenderBridge::renderMapQuery(float x, float y, short& mapX, short& mapY) const {
    return theCLTgenAPI && theCLTgenAPI->worldToMap(x, y, &mapX, &mapY);
}

void RenderBridge::mapToWorld(int mapX, int mapY, float& x, float& y) const {
    if (theCLTgenAPI) theCLTgenAPI->mapToWorld(mapX, mapY, &x, &y);
}

void RenderBridge::getTerrainExtent(float& width, float& height) const {
    if (theCLTgenAPI) theCLTgenAPI->getTerrainExtent(width, height);
}

bool RenderBridge::getTerrainFile2(char out[260]) const { return theCLTgenAPI && theCLTgenAPI->getTerrainFile2(out); }

void RenderBridge::copyBackBufferToDC(plat::gfx2d::DC& dc, const int rect[4]) {
    CLTgenAPI* api = theCLTgenAPI;
    plat::surf::Surface* back = api && api->isReady() ? api->getBackBuffer() : nullptr;
    if (!back || rect[2] <= 0 || rect[3] <= 0) return;
    // Through a system-memory copy of the back buffer's corner, as the planning screens expect.
    auto src = plat::gfx2d::getSurfaceDC(*back);
    if (!src) return;
    auto copy = plat::gfx2d::createMemoryDC(rect[2], rect[3]);
    plat::gfx2d::bitBlt(*copy, 0, 0, rect[2], rect[3], *src, 0, 0, plat::gfx2d::SRCCOPY);
    src->release();
    plat::gfx2d::bitBlt(dc, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], *copy, 0, 0, plat::gfx2d::SRCCOPY);
}

bool RenderBridge::present(void* window, bool forceFlip) {
    CLTgenAPI* api = theCLTgenAPI;
    if (!api || !api->isReady()) return false;
    if (!window || forceFlip) return api->flip(0);
    // Into the window's client area over the desktop: through a clipper of the bridge's own,
    // the primary's own clipper put back afterwards for the others drawing on it.
    const std::shared_ptr<plat::surf::DirectDraw> dd = api->getDirectDraw();
    plat::surf::Surface* primary = api->getPrimarySurface();
    plat::surf::Surface* back = api->getBackBuffer();
    if (!dd || !primary || !back) return false;
    dd->flipToGDISurface();
    std::shared_ptr<plat::surf::Clipper> previous = primary->clipper();
    if (!_presentClipper && dd->createClipper(_presentClipper) != plat::surf::DD_OK) return false;
    const auto handle = static_cast<plat::ui::Handle>(window);
    _presentClipper->setWindow(handle);
    primary->setClipper(_presentClipper);
    const plat::ui::Rect client = plat::ui::getClientRect(handle);
    const plat::ui::Point at = plat::ui::clientToScreen(handle, plat::ui::Point{0, 0});
    const plat::ui::Rect from{0, 0, client.width(), client.height()};
    const plat::ui::Rect to{at.x, at.y, at.x + client.width(), at.y + client.height()};
    const int32_t result = primary->blt(&to, back, &from, plat::surf::DDBLT_WAIT);
    primary->setClipper(std::move(previous));
    return result == plat::surf::DD_OK;
}

bool RenderBridge::saveScreenshot() {
    const int32_t free = getFreeDiskSpace();
    if (free != -1 && free / 1024 < 100) return false;
    CLTgenAPI* api = theCLTgenAPI;
    // Old pictures are kept: the first free number is taken.
    char name[32];
    for (;;) {
        std::snprintf(name, sizeof name, "VEXAScreen%03d.bmp", screenshotCounter++);
        if (!plat::fs::exists(name)) break;
        if (screenshotCounter > 99999) return false;
    }
    // The back buffer holds the picture on the screen: a flip copies it to the screen, in full
    // screen as in a window, and the primary keeps no pixels of its own on the desktop.
    plat::surf::Surface* source = api && api->isReady() ? api->getBackBuffer() : nullptr;
    if (!source) return false;
    auto dc = plat::gfx2d::getSurfaceDC(*source);
    if (!dc) return false;
    const std::vector<uint8_t> dib = plat::gfx2d::getDIBits24(*dc->bitmap());
    std::string file;
    const uint32_t size = uint32_t(14 + dib.size());
    file += "BM";
    for (int i = 0; i < 4; ++i) file += char((size >> (8 * i)) & 0xFF);
    file += std::string(4, '\0');
    const uint32_t offset = 54;
    for (int i = 0; i < 4; ++i) file += char((offset >> (8 * i)) & 0xFF);
    file.append(reinterpret_cast<const char*>(dib.data()), dib.size());
    if (!plat::fs::writeFileAtomic(name, file)) return false;
    _lastScreenshot = name;
    return true;
}
