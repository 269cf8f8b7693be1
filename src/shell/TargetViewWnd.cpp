/*
 * Shows one entity of the running simulation by letting the shared renderer draw a frame and
 * copying it into a memory bitmap, from which the window is painted. Creation saves the main
 * camera, choosing a target starts the timer, and each tick renders, refills the bitmap and
 * paints. A view type switches the simulation's own camera, which is why closing the window has to
 * restore the saved one. While no simulation runs, rendering returns early and the bitmap keeps
 * what it last held.
 */
#include "shell/TargetViewWnd.h"

#include "shell/PlanningServices.h"
#include "shell/ShellServices.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

ViewCamera savedMainCamera;

bool simulationRunning() { return shellServices().getSimulationState() != 0; }
double simulationTime() { return planningServices().getSimulationTime(); }

}  // namespace

const ViewCamera& TargetViewWnd::savedCamera() { return savedMainCamera; }

// The window goes while this class's onMessage is still in force; from the base destructor a
// WM_DESTROY would no longer reach onDestroy.
TargetViewWnd::~TargetViewWnd() { destroyWindow(); }

bool TargetViewWnd::create(ui::Handle parent, int id, const ui::Rect& rect) {
    if (window()) return false;
    ui::CreateParams p;
    p.title = "TargetView";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.rect = rect;
    p.parent = parent;
    p.id = id;
    if (!createWindow(p)) return false;
    // Must come before the first setViewType with a target, which replaces the current camera.
    if (simulationRunning()) savedMainCamera = viewServices().currentCamera();
    _viewType = 0;
    resizeMemory();
    paint();
    return true;
}

bool TargetViewWnd::setTarget(const std::string& name) {
    uint32_t id = 0;
    if (!viewServices().findEntity(name, id)) return false;
    _target = id;
    if (window()) {
        // The old timer goes first, so that _timer keeps naming the one that onDestroy has to
        // kill.
        if (_timer) ui::killTimer(window(), _timer);
        _timer = ui::setTimer(window(), kTimerId, kRefreshMs);
    }
    // Applies the unchanged view type again to point the camera at the new entity and draw it now,
    // not at the first tick.
    setViewType(_viewType);
    return true;
}

void TargetViewWnd::setViewType(int type) {
    _viewType = type;
    ViewServices& v = viewServices();
    if (_target && simulationRunning()) {
        const double now = simulationTime();
        // Types 0 and 1 share one camera and pitch and differ in distance, 7000 against 1000.
        // Another type leaves the camera as it is, but is still stored and rendered.
        switch (type) {
        case 0:
            v.setTargetCameraView(-80.0f, 7000.0f);
            v.switchCamera(kTargetCamera, _target, now);
            break;
        case 1:
            v.setTargetCameraView(-80.0f, 1000.0f);
            v.switchCamera(kTargetCamera, _target, now);
            break;
        case 2:
            v.setChaseCameraView(-35.0f, 300.0f);
            v.switchCamera(kChaseCamera, _target, now);
            break;
        default: break;
        }
    }
    render();
}

void TargetViewWnd::render() {
    if (!simulationRunning() || !window() || !_target || !_memory) return;
    const ui::Rect client = ui::getClientRect(window());
    if (client.width() <= 0 || client.height() <= 0) return;
    ViewServices& v = viewServices();
    // The client's proportions inside the back buffer: width first, then height.
    int bw = 0, bh = 0;
    v.backBufferSize(bw, bh);
    int w = client.width(), h = client.height();
    // The height is scaled before the width is overwritten, as it needs the old width. A 1000 x
    // 500 client with an 800 x 600 back buffer gives h = 500 * 800 / 1000 = 400, then w = 800.
    if (bw > 0 && w > bw) h = h * bw / w, w = bw;
    if (bh > 0 && h > bh) w = w * bh / h, h = bh;
    const ui::Rect rect{0, 0, w, h};
    const double now = simulationTime();
    const bool dark = now < kDawn || now > kDusk;
    if (dark) v.setViewportsOption(1);
    v.renderCameraView(kScene, rect, now);
    if (dark) v.setViewportsOption(0);
    // Through the memory bitmap: the window shows the picture also when it is painted again.
    const ui::Rect to = v.isDevice3DFX() ? ui::Rect{0, 0, client.width(), client.height()} : rect;
    v.stretchBackBuffer(*_memory, to, rect);
    paint();
}

void TargetViewWnd::resizeMemory() {
    _memory.reset();
    if (!window()) return;
    const ui::Rect c = ui::getClientRect(window());
    if (c.width() <= 0 || c.height() <= 0) return;
    _memory = g2::createMemoryDC(c.width(), c.height());
    // A new bitmap starts filled with colour 0 and gets a picture at the next render.
    _memory->fillRect(ui::Rect{0, 0, c.width(), c.height()}, g2::Brush{0});
}

void TargetViewWnd::paint() {
    if (!window()) return;
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    if (_memory)
        g2::bitBlt(*dc, 0, 0, _memory->bitmap()->width(), _memory->bitmap()->height(), *_memory, 0, 0, g2::SRCCOPY);
    ui::gdiChanged();
}

void TargetViewWnd::onDestroy() {
    if (_timer) ui::killTimer(window(), _timer);
    _timer = 0;
    _memory.reset();
    if (simulationRunning()) viewServices().restoreCamera(savedMainCamera, simulationTime());
}

intptr_t TargetViewWnd::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_TIMER): {
        render();
        // Slow frames do not pile up.
        ui::Message m;
        while (ui::peek(m, window(), ui::WM_TIMER, ui::WM_TIMER, true)) {
        }
        return 0;
    }
    case int(ui::WM_PAINT): paint(); return 0;
    case int(ui::WM_SIZE): resizeMemory(); return 0;
    case int(ui::WM_LBUTTONDOWN): ui::setFocus(window()); return 0;
    case int(ui::WM_KEYDOWN):
        // In the chase view a key press draws a frame at once, without waiting for the tick.
        if (_viewType == 2) render();
        return 0;
    // Claims the background as erased, so it is not cleared between two pictures.
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_DESTROY): onDestroy(); break;
    default: break;
    }
    return defaultProc(message, wParam, lParam);
}
