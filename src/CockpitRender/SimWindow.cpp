#include "CockpitRender/SimWindow.h"

#include <algorithm>

#include "CockpitRender/RenderBridge.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGlobals.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

SimWindow* theSimWindow = nullptr;

namespace {
SimWindow::Hooks hooks;
bool overlayLastFrame = false, firstFrame = false;
bool pauseBlinkOn = false;
uint32_t pauseBlinkMs = 0;
std::vector<std::string> lastBand;
}  // namespace

void SimWindow::setHooks(Hooks h) { hooks = std::move(h); }
const std::vector<std::string>& SimWindow::bandShown() { return lastBand; }

SimWindow::SimWindow() = default;
SimWindow::~SimWindow() {
    if (_window) ui::destroyWindow(static_cast<ui::Handle>(_window));
}

int SimWindow::open(void* parent) {
    if (_window) return 0;
    _frozen = false;
    overlayLastFrame = true;
    firstFrame = true;
    _parent = parent;
    int w = 800, h = 600;
    if (theCLTgenAPI && theCLTgenAPI->isReady())
        if (plat::surf::Surface* back = theCLTgenAPI->getBackBuffer()) w = back->width(), h = back->height();
    ui::CreateParams p;
    p.title = "SimWindow";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.rect = ui::Rect{0, 0, w, h};
    p.parent = static_cast<ui::Handle>(parent);
    _window = ui::createWindow(p);
    if (!_window) return 0;
    ui::setFocus(static_cast<ui::Handle>(_window));
    _closeCode = 9;
    SimGlobals::instance().renderBridge().activate(true);
    if (hooks.opened) hooks.opened();
    return 1;
}

int SimWindow::close() {
    if (!_window) return 0;
    SimGlobals::instance().renderBridge().activate(false);
    ui::destroyWindow(static_cast<ui::Handle>(_window));
    _window = nullptr;
    if (_parent && ui::isWindow(static_cast<ui::Handle>(_parent)))
        ui::post(static_cast<ui::Handle>(_parent), 1665, 0, _closeCode);
    return 1;
}

bool SimWindow::setFrozen(bool on) {
    _frozen = on;
    if (theCLTgenAPI && theCLTgenAPI->isReady()) theCLTgenAPI->setGDIMode(on);
    return true;
}

int SimWindow::update(bool draw) {
    const int drawn = render(draw);
    present();
    return drawn;
}

void SimWindow::present() {
    if (!_presentDue) return;
    _presentDue = false;
    SimGlobals::instance().renderBridge().present(nullptr, false);
    ++_frames;
}

int SimWindow::render(bool draw) {
    _presentDue = false;
    if (_frozen) return 0;
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    const bool paused = hooks.paused && hooks.paused();
    const bool box = hooks.boxOpen && hooks.boxOpen();
    const std::vector<std::string> band = hooks.bandLines ? hooks.bandLines() : std::vector<std::string>();
    lastBand = band;
    const bool overlay = box || paused || !band.empty();
    bridge.renderFrame(overlay || overlayLastFrame);
    if (draw) {
        plat::surf::Surface* back = theCLTgenAPI && theCLTgenAPI->isReady() ? theCLTgenAPI->getBackBuffer() : nullptr;
        if (overlay && back) {
            if (auto dc = g2::getSurfaceDC(*back)) {
                if (paused) {
                    const uint32_t now = plat::time::tickMs();
                    if (now - pauseBlinkMs > 500) pauseBlinkOn = !pauseBlinkOn, pauseBlinkMs = now;
                    if (pauseBlinkOn) {
                        // 50 % of the measured letter height, heavy.
                        auto probe = g2::Font::create(-100, 900, false, "Arial");
                        const int height = -int(probe->height() * 0.01 * 50 + 0.5);
                        dc->selectFont(g2::Font::create(height, 900, false, "Arial"));
                        dc->setBkMode(g2::TRANSPARENT);
                        dc->setTextColour(g2::rgb(0, 255, 0));
                        dc->setTextAlign(g2::TA_BOTTOM);
                        dc->textOut(30, back->height() - 30, "II  PAUSE");
                    }
                }
                if (!band.empty()) {
                    dc->selectFont(g2::Font::create(-16, 700, false, "Arial"));
                    dc->setBkMode(g2::TRANSPARENT);
                    dc->setTextColour(g2::rgb(255, 230, 80));
                    dc->setTextAlign(g2::TA_TOP);
                    for (size_t i = 0; i < band.size(); ++i) dc->textOut(12, 10 + int(i) * 20, band[i].c_str());
                }
                if (box && hooks.drawBox) hooks.drawBox(*dc);
                dc->release();
            }
        }
        _presentDue = true;
    }
    if (firstFrame) firstFrame = false;
    else overlayLastFrame = overlay;
    return 1;
}
