/*
 * Shows one model by way of an off-screen picture. loadModel gets a frame and its parts from the
 * view services, puts the model in entry 0 and the animated parts after it, then takes the camera
 * from the model's camera file. render places the camera round the model, has scene 0 drawn and
 * copies the result into the memory bitmap; paint only copies that bitmap to the window. The
 * camera keys change the angles or the distance and render again. A null frame means no model, and
 * render then does nothing.
 */
#include "shell/P3DWindow.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "shell/ShellServices.h"
#include "shell/ViewServices.h"
#include "ui/BitmapCache.h"
#include "ui/SkinControl.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

constexpr float kP3dDegrees = 3.14159265358979f / 180.0f;
// A camera file is four numbers: anything past this is not read.
constexpr size_t kP3dMaxCameraFile = 4096;

// The size is part of the type: a name removed without lowering 80 would leave a null pointer at
// the end, which isAnimatedPart would hand to stricmp.
const std::array<const char*, 80> kP3dAnimatedParts = {
    "x3ds_AilerL", "x3ds_AilerR", "x3ds_CanarL", "x3ds_CanarR", "x3ds_RuddeL", "x3ds_Rudde", "x3ds_FlapL",
    "x3ds_FlapR", "x3ds_FlapLa", "x3ds_FlapRa", "x3ds_SpdbrU", "x3ds_SpdbrD", "x3ds_SpdbrUa", "x3ds_SpdbrDa",
    "x3ds_ElevaL", "x3ds_ElevaR", "x3ds_ElevoL", "x3ds_ElevoR", "x3ds_ElevaLD", "x3ds_ElevaRD", "x3ds_ElevoLRed",
    "x3ds_ElevoRRed", "x3ds_LdgDr", "x3ds_canopy", "x3ds_canopyB", "x3ds_pilot", "x3ds_pilotA", "x3ds_pilotB",
    "x3ds_Turret", "x3ds_Radar", "x3ds_Carrier", "x3ds_Launcher", "x3ds_Missile", "x3ds_RotorAS", "x3ds_RotorBS",
    "x3ds_RotorCS", "x3ds_RotorDS", "x3ds_WheelsA", "x3ds_WheelsB", "x3ds_WheelsC", "x3ds_WheelsD",
    "x3ds_WheelsE", "x3ds_WheelsF", "x3ds_RuddeB", "x3ds_RuddeD", "x3ds_RedColor4", "x3ds_refuel_hatch",
    "x3ds_Boom", "x3ds_BayDoorL", "x3ds_BayDoorR", "x3ds_LdGdrR", "x3ds_LdGdrL", "x3ds_LdGdrF", "x3ds_PipeB",
    "x3ds_LdgDrRa", "x3ds_LdgDrRb", "x3ds_LdgDrLa", "x3ds_LdgDrLb", "x3ds_LdgDrFa", "x3ds_WheelL", "x3ds_WheelR",
    "x3ds_WheelF", "x3ds_TL_UD_UP_MAX", "x3ds_TL_UD_UP_MID", "x3ds_TL_UD_EXACT", "x3ds_TL_UD_DOWN_MID",
    "x3ds_TL_UD_DOWN_MAX", "x3ds_TL_FA_AFTER_MAX", "x3ds_TL_FA_AFTER_MID", "x3ds_TL_FA_EXACT",
    "x3ds_TL_FA_FRONT_MID", "x3ds_TL_FA_FRONT_MAX", "x3ds_TL_FUELTRANSFER", "x3ds_LdgDrRc", "x3ds_LdgDrLc",
    "x3ds_LdgDrFc", "x3ds_ThrustvLup", "x3ds_ThrustvRup", "x3ds_ThrustvLdown", "x3ds_ThrustvRdown",
};

// One "%f" conversion: blanks skipped, then the longest number; false when none starts there.
bool scanCameraFloat(const char*& p, const char* end, float& out) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f')) ++p;
    const char* start = p;
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is taken here and applied to the result at
    // the end.
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    float v = 0.0f;
    const auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) {
        // Back to before the sign, so a failed scan uses up nothing but blanks.
        p = start;
        return false;
    }
    // Out of range: the infinity of its sign, as the C library's scan gives (not kept below).
    if (r.ec == std::errc::result_out_of_range) v = HUGE_VALF;
    p = r.ptr;
    out = negative ? -v : v;
    return true;
}

}  // namespace

// Scanning stops at the first field that is not a number, and the fields from there on keep the
// caller's values: "80 5 x" sets the distance and the height, leaves both angles and returns 2.
int P3DWindow::parseCameraFile(const std::string& text, CameraFile& values) {
    float* fields[] = {&values.minDistance, &values.height, &values.elevation, &values.azimuth};
    const char* p = text.data();
    const char* end = p + std::min(text.size(), kP3dMaxCameraFile);
    int read = 0;
    for (float* f : fields) {
        float v = 0.0f;
        if (!scanCameraFloat(p, end, v)) break;
        ++read;
        // An infinity or NaN is skipped but still counted as read, so the numbers after it keep
        // their places.
        if (std::isfinite(v)) *f = v;
    }
    // The negated test also catches a NaN handed in by the caller, which a plain "<= 0" would let
    // through.
    if (!(values.minDistance > 0.0f)) values.minDistance = 80.0f;
    return read;
}

std::string P3DWindow::cameraFileOf(const std::string& modelFile) {
    const size_t slash = modelFile.find_last_of("/\\");
    const size_t dot = modelFile.rfind('.');
    // A dot is an extension only after the last slash: "a/ship.x" gives "a/ship.cp", while
    // "a.b/ship" gives "a.b/ship.cp".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? modelFile.substr(0, dot) : modelFile) + ".cp";
}

bool P3DWindow::isAnimatedPart(const std::string& name) {
    for (const char* n : kP3dAnimatedParts)
        if (plat::crt::stricmp(n, name.c_str()) == 0) return true;
    return false;
}

P3DWindow::P3DWindow() = default;

P3DWindow::~P3DWindow() { close(); }

// Runs again from the destructor after an explicit close; removeModel then finds a null frame and
// has nothing to hand back.
void P3DWindow::close() {
    _memory.reset();
    removeModel();
    destroyWindow();
    _background.release();
}

bool P3DWindow::create(ui::Handle parent, const ui::Rect& rect, int id) {
    // An existing window is kept as it is: the new parent, rectangle and id are not applied to it.
    if (window()) return true;
    ui::CreateParams p;
    p.title = "P3DWindow";
    p.style = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.rect = rect;
    p.parent = parent;
    p.id = id;
    if (!createWindow(p)) return false;
    // The bitmap takes the window's client size, so this has to follow the window's creation.
    resizeMemory();
    _background.load(BitmapCache::shared(), shellServices().dataRoot() + "/Bmp/General/P3dBack.bmp");
    return true;
}

void P3DWindow::removeModel() {
    if (_frame) viewServices().removeObject(_frame);
    // Clearing the pointer keeps the frame from being handed back twice and makes render return
    // early.
    _frame = nullptr;
    _partCount = 0;
}

bool P3DWindow::loadModel(const std::string& fileName) {
    // The old model goes first, so a failed load leaves the viewer without a model, not with the
    // previous one.
    removeModel();
    _model = fileName;
    // The two angles stand unless the camera file gives its own; the distance is replaced below
    // once the model has loaded.
    _distance = 400.0f, _elevation = -40.0f, _azimuth = 100.0f, _roll = 0.0f;
    const size_t slash = fileName.find_last_of("/\\");
    // The folder keeps its slash: "obj/f.x" splits into "obj/" and "f.x", and a bare name has an
    // empty folder.
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::vector<ViewModelPart> parts;
    _frame = viewServices().create3DFrame(folder, name, parts);
    if (!_frame) {
        plat::log::warning("object viewer: no model from \"%s\"", fileName.c_str());
        // paint only copies the bitmap, so without this the previous model would stay in view.
        if (_memory) _memory->fillRect(ui::Rect{0, 0, _memory->bitmap()->width(), _memory->bitmap()->height()}, g2::Brush{0});
        paint();
        return false;
    }

    DisplayObject& m = _entries[0];
    m = DisplayObject{};
    m.kind = 1;
    m.object = _frame;
    m.colour = 0;
    m.x = kModelX, m.y = kModelY, m.z = kModelZ;
    // The model has id 1; the parts take 2, 3 and so on and name 1 as their parent.
    m.objectId = 1, m.parentId = 0;
    m.childrenFlag = 1, m.active = 1;
    m.unused8 = 0;
    m.visible = 1;
    for (const ViewModelPart& part : parts) {
        // The array has room for the model and kMaxParts parts; further ones are dropped.
        if (_partCount >= kMaxParts) break;
        if (!part.frame || !isAnimatedPart(part.name)) continue;
        // Skipped parts leave no gap, because only kept ones are counted: the first kept part goes
        // into entry 1 with id 2. buildDisplayList relies on this, as it is given a start and a
        // count.
        DisplayObject& e = _entries[1 + _partCount];
        e = DisplayObject{};
        e.kind = 1;
        e.object = part.frame;
        e.x = part.position[0], e.y = part.position[1], e.z = part.position[2];
        // The in-flight display's angles take y up: the table's (x, north, up) go in as (x, up, north).
        const float dir[3] = {part.direction[0], part.direction[2], part.direction[1]};
        const float up[3] = {part.up[0], part.up[2], part.up[1]};
        viewServices().directionToAngles(dir, up, e.pitch, e.heading, e.roll);
        e.objectId = 2 + _partCount, e.parentId = 1;
        e.childrenFlag = 0, e.active = 1;
        e.unused8 = 0;
        ++_partCount;
    }

    CameraFile cam;
    cam.minDistance = 80.0f, cam.height = 0.0f, cam.elevation = _elevation, cam.azimuth = _azimuth;
    if (FILE* f = plat::fs::open(cameraFileOf(fileName), "r")) {
        std::string text(kP3dMaxCameraFile, '\0');
        // Cut to the bytes that were read, so the parser does not see the padding. An empty file
        // leaves the values set above.
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
        parseCameraFile(text, cam);
    }
    _elevation = cam.elevation, _azimuth = cam.azimuth;
    // The file's lengths are scaled by a tenth. Its default minimum of 80 becomes 8, which gives a
    // farthest distance of 32 and a starting one of 9.6.
    _height = cam.height * 0.1f;
    _minDistance = cam.minDistance * 0.1f;
    _maxDistance = 4.0f * _minDistance;
    _distance = 1.2f * _minDistance;
    render();
    // Key messages go to the window with the focus, so the camera keys work right after loading.
    if (window()) ui::setFocus(window());
    return true;
}

// The new bitmap is black until the next render. A window without area gets no bitmap: render then
// returns at once and paint fills with black.
void P3DWindow::resizeMemory() {
    _memory.reset();
    if (!window()) return;
    const ui::Rect c = ui::getClientRect(window());
    if (c.width() <= 0 || c.height() <= 0) return;
    _memory = g2::createMemoryDC(c.width(), c.height());
    _memory->fillRect(ui::Rect{0, 0, c.width(), c.height()}, g2::Brush{0});
}

void P3DWindow::render() {
    if (!window() || !_frame || !_memory) return;
    const ui::Rect client = ui::getClientRect(window());
    if (client.width() <= 0 || client.height() <= 0) return;
    ViewServices& v = viewServices();
    const float e = _elevation * kP3dDegrees, a = _azimuth * kP3dDegrees;
    const DisplayObject& m = _entries[0];
    // The camera stands _distance away from the model, raised by _height, and a negative elevation
    // puts it above. With elevation -40, azimuth 90 and distance 10 it is 7.66 towards minus x,
    // level in y and 6.43 up, before _height is added.
    const float cx = m.x - std::cos(e) * std::sin(a) * _distance;
    const float cy = m.y - std::cos(e) * std::cos(a) * _distance;
    const float cz = m.z + _height + std::sin(-e) * _distance;
    try {
        // The first step that fails ends the chain, and the memory bitmap then keeps its last
        // picture.
        if (v.setSceneViewport(0, client) && v.setSceneCamera(0, cx, cy, cz, _elevation, _azimuth, _roll) &&
            v.buildDisplayList(0, _entries, 1, _entries + 1, _partCount)) {
            // The background goes in before the scene is rendered, so the model stands in front of
            // it. It is centred unscaled: a picture 300 wide in a window 200 wide starts at -50
            // and loses 50 on both sides.
            v.drawOnBackBuffer([&](g2::DC& dc) {
                if (!_background) return;
                drawSlice(dc, _background, (client.width() - _background.width()) / 2,
                          (client.height() - _background.height()) / 2, _background.width(), _background.height());
            });
            if (v.renderReferenceObjects(0)) v.copyToDC(*_memory, ui::Rect{0, 0, client.width(), client.height()});
        }
    } catch (...) {
        // The memory bitmap keeps its last picture.
        plat::log::warning("object viewer: drawing \"%s\" failed", _model.c_str());
    }
    // Reached after a failure too, so the window is refreshed from whatever the bitmap holds.
    paint();
}

void P3DWindow::paint() {
    if (!window()) return;
    auto dc = g2::getWindowDC(window());
    if (!dc) return;
    if (_memory) {
        g2::bitBlt(*dc, 0, 0, _memory->bitmap()->width(), _memory->bitmap()->height(), *_memory, 0, 0, g2::SRCCOPY);
    } else {
        dc->fillRect(ui::getClientRect(window()), g2::Brush{0});
    }
    ui::gdiChanged();
}

bool P3DWindow::onKey(int key) {
    switch (key) {
    case kVkLeft: _azimuth += 2.0f; break;
    case kVkRight: _azimuth -= 2.0f; break;
    case kVkUp:
        // The limit is tested before the step, so an elevation that is not on an even step ends
        // just past it: -79 goes to -81 and stops. From -40 the keys stop at exactly -80 and -10.
        if (_elevation > -80.0f) _elevation -= 2.0f;
        break;
    case kVkDown:
        if (_elevation < -10.0f) _elevation += 2.0f;
        break;
    case kVkAdd:
        // The same test before the step: with limits 8 and 32, the starting 9.6 goes in to 7.6 and
        // out to 33.6.
        if (_distance > _minDistance) _distance -= 2.0f;
        break;
    case kVkSubtract:
        if (_distance < _maxDistance) _distance += 2.0f;
        break;
    // Other keys are left to the default handling, without a new render.
    default: return false;
    }
    render();
    return true;
}

intptr_t P3DWindow::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_LBUTTONDOWN):
        ui::setFocus(window());
        if (onClick) onClick();
        return 0;
    case int(ui::WM_KEYDOWN):
        if (onKey(int(wParam))) return 0;
        break;
    case int(ui::WM_PAINT): paint(); return 0;
    case int(ui::WM_SIZE):
        resizeMemory();
        return 0;
    case int(ui::WM_ERASEBKGND): return 1;
    default: break;
    }
    return defaultProc(message, wParam, lParam);
}
