/*
 * Draws 3D models, camera views and pictures for the screens by passing their calls on to the
 * renderer, the render bridge and the camera manager. Calls to the renderer fetch it afresh
 * through one readiness check and give up when it is absent or not ready. Entities cross this
 * boundary as packed ids, which are looked up again on the way in. Pixels are copied out of the
 * back buffer by stretchBackBuffer, while a top-level window is presented by the bridge. Two
 * camera distances and a reusable copy bitmap are kept between calls.
 */
#include "app/AppViewServices.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/RenderBridge.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGlobals.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

namespace {

CLTgenAPI* readyRenderer() { return theCLTgenAPI && theCLTgenAPI->isReady() ? theCLTgenAPI : nullptr; }
RenderBridge& bridge() { return SimGlobals::instance().renderBridge(); }

// Makes paths comparable: "./Objects/F16" and "objects\f16" both end as "objects\f16". Slashes are
// turned first, so that the loop finds "./" as well. The cast matters because tolower is undefined
// for negative char values.
std::string normalised(std::string s) {
    for (char& c : s) c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    while (s.size() > 2 && s.compare(0, 2, ".\\") == 0) s.erase(0, 2);
    return s;
}

// The folder of a model relative to the renderer's models folder, which the model files name
// from the program's folder.
std::string modelFolder(const std::string& folder) {
    CLTgenAPI* api = readyRenderer();
    if (!api || !api->objectsLayer() || folder.empty()) return folder;
    std::string models = normalised(api->objectsLayer()->objectsDir());
    if (!models.empty() && models.back() != '\\') models += '\\';
    const std::string f = normalised(folder);
    if (models.size() > 1 && f.compare(0, models.size(), models) == 0) {
        // The tail is measured from the end, because normalising can shorten the front but keeps
        // the length of the rest. With models "data\models\" (12) and folder ".\Data\Models\F16"
        // (17, normalised 15), at is 17 - (15 - 12) = 14, which leaves "F16" in its own letter
        // case.
        size_t at = folder.size() - (f.size() - models.size());
        return folder.substr(at);
    }
    return folder;
}

// 0 stands for no entity, whether the pointer is null or the entity has no descriptor; findEntity
// reports failure by it.
uint32_t packedOf(CEntity* e) { return e && e->descriptor() ? e->descriptor()->id.cachedPacked : 0u; }

}  // namespace

bool AppViewServices::rendererReady() { return readyRenderer() != nullptr; }

void* AppViewServices::create3DFrame(const std::string& folder, const std::string& file,
                                     std::vector<ViewModelPart>& parts) {
    // Cleared before the first possible return, so a failed call leaves no parts of an earlier
    // model behind.
    parts.clear();
    CLTgenAPI* api = readyRenderer();
    if (!api) return nullptr;
    std::vector<NodeTableEntry> nodes(CLTgenAPI::kModelNodeCapacity);
    int count = 0;
    const std::string dir = modelFolder(folder);
    // A folder that is the models folder itself, with its closing backslash, comes back empty from
    // modelFolder and is passed as null. The last argument tells the renderer how many entries the
    // node array can take.
    ModelFrame* frame = api->create3DFrame(dir.empty() ? nullptr : dir.c_str(), file.c_str(), 1, &count, nodes.data(),
                                           1.0f, int(nodes.size()));
    if (!frame) return nullptr;
    // The count comes from the renderer and is used as an index limit, so it is held within the
    // array.
    count = std::clamp(count, 0, int(nodes.size()));
    for (int i = 0; i < count; ++i) {
        const NodeTableEntry& n = nodes[size_t(i)];
        ViewModelPart p;
        // strnlen stops at the end of the array, so a name that fills it without a terminator is
        // still read within bounds.
        p.name.assign(n.name, strnlen(n.name, sizeof n.name));
        p.frame = n.frame;
        std::copy(n.position, n.position + 3, p.position);
        std::copy(n.forward, n.forward + 3, p.direction);
        std::copy(n.up, n.up + 3, p.up);
        parts.push_back(std::move(p));
    }
    return frame;
}

void AppViewServices::removeObject(void* frame) {
    if (CLTgenAPI* api = readyRenderer(); api && frame) api->removeObject(1, frame);
}

bool AppViewServices::setSceneViewport(int scene, const ui::Rect& r) {
    CLTgenAPI* api = readyRenderer();
    return api && api->setSceneViewport(scene, r.left, r.top, r.right, r.bottom);
}

bool AppViewServices::setSceneCamera(int scene, float x, float z, float y, float pitch, float heading, float roll) {
    CLTgenAPI* api = readyRenderer();
    return api && api->setSceneCamera(scene, x, z, y, pitch, heading, roll);
}

bool AppViewServices::buildDisplayList(int scene, DisplayObject* roots, int rootCount, DisplayObject* children,
                                       int childCount) {
    CLTgenAPI* api = readyRenderer();
    // The renderer wants each count before its array, the reverse of this method's own order.
    return api && api->buildDisplayList(scene, rootCount, roots, childCount, children);
}

bool AppViewServices::drawOnBackBuffer(const std::function<void(g2::DC&)>& draw) {
    CLTgenAPI* api = readyRenderer();
    plat::surf::Surface* back = api ? api->getBackBuffer() : nullptr;
    if (!back) return false;
    auto dc = g2::getSurfaceDC(*back);
    if (!dc) return false;
    // Runs while the surface's DC is held, so the callback must not keep the reference. It is not
    // called at all when there is no back buffer or no DC; the result of the release becomes the
    // answer.
    draw(*dc);
    return dc->release();
}

bool AppViewServices::renderReferenceObjects(int scene) {
    CLTgenAPI* api = readyRenderer();
    return api && api->renderReferenceObjects(scene);
}

// The source starts at the buffer's top left corner wherever the target lies: a rect from 100,50
// to 300,200 is filled from 0,0 to 200,150.
void AppViewServices::copyToDC(g2::DC& dc, const ui::Rect& rect) {
    // The bridge's copy of the same corner, read without writing the buffer back.
    stretchBackBuffer(dc, rect, ui::Rect{0, 0, rect.width(), rect.height()});
}

bool AppViewServices::backBufferSize(int& width, int& height) {
    CLTgenAPI* api = readyRenderer();
    plat::surf::Surface* back = api ? api->getBackBuffer() : nullptr;
    // Both sizes are set to 0 without a back buffer, so the caller never keeps old values.
    width = back ? back->desc().width : 0;
    height = back ? back->desc().height : 0;
    return back != nullptr;
}

bool AppViewServices::isDevice3DFX() { return bridge().isDevice3DFX(); }

void AppViewServices::directionToAngles(const float d[3], const float u[3], float& pitch, float& heading, float& roll) {
    CRUtils::directionToAngles(CRVec3{d[0], d[1], d[2]}, CRVec3{u[0], u[1], u[2]}, pitch, heading, roll);
}

bool AppViewServices::setGDIMode(bool on) {
    CLTgenAPI* api = readyRenderer();
    return api && api->setGDIMode(on);
}

bool AppViewServices::flipToGDISurface() {
    CLTgenAPI* api = readyRenderer();
    const auto dd = api ? api->getDirectDraw() : nullptr;
    return dd && dd->flipToGDISurface() == plat::surf::DD_OK;
}

ViewCamera AppViewServices::currentCamera() {
    ViewCamera c;
    if (!theCameraManager) return c;
    CEntity* first = nullptr;
    CEntity* second = nullptr;
    theCameraManager->getCurrentCamera(c.type, first, second);
    c.first = packedOf(first), c.second = packedOf(second);
    return c;
}

void AppViewServices::restoreCamera(const ViewCamera& c, double time) {
    // Without a manager or with a type of 0 or below, the present camera stays. The targets are
    // looked up from their ids, so no entity pointer has to survive between saving and restoring.
    if (!theCameraManager || c.type <= 0) return;
    theCameraManager->switchCamera(c.type,
                                   CameraTargets(EntityRegistry::findByPackedId(c.first),
                                                 c.second ? EntityRegistry::findByPackedId(c.second) : nullptr),
                                   time, 0, 0, false);
}

bool AppViewServices::findEntity(const std::string& name, uint32_t& id) {
    CEntity* e = name.empty() ? nullptr : EntityRegistry::findByName(name.c_str());
    id = packedOf(e);
    return id != 0;
}

// Just stores the distance; it takes effect at the next switchCamera with type 14, so it has to be
// called before that. The chase distance below works the same way for type 12.
void AppViewServices::setTargetCameraView(float, float distance) { _targetDistance = distance; }
void AppViewServices::setChaseCameraView(float, float distance) { _chaseDistance = distance; }

void AppViewServices::switchCamera(int type, uint32_t entity, double time) {
    CEntity* e = EntityRegistry::findByPackedId(entity);
    if (!theCameraManager || !e) return;
    // The manager's own overhead (pitch -80) and turn-round (pitch -35) views are the target
    // view's cameras.
    if (type == 14) theCameraManager->showObjectOverhead(time, e, _targetDistance, false);
    else if (type == 12) theCameraManager->showObjectTurnAround(time, e, _chaseDistance, false);
    else theCameraManager->switchCamera(type, e, time, 0, 0, false);
}

void AppViewServices::setCameraReady(bool ready) {
    if (theCameraManager) theCameraManager->setRunning(ready);
}

bool AppViewServices::setViewportsOption(int option) { return bridge().setViewportsOption(uint8_t(option)); }

bool AppViewServices::renderCameraView(int scene, const ui::Rect& rect, double time) {
    CLTgenAPI* api = readyRenderer();
    if (!api) return false;
    api->beginFrame();
    // The camera moves before the viewport record is copied and drawn, so the picture belongs to
    // the time passed in.
    if (theCameraManager) theCameraManager->update(time);
    // The renderer's clock takes whole thousandths: a time of 12.5 becomes 12500.
    api->setTime(uint32_t(time * 1000.0));
    // A copy, so the scene, id and rectangle set below do not alter the bridge's own viewport 0.
    // The scene argument counts only when that viewport's scene is negative.
    ViewportRecord r = bridge().viewport(0);
    r.scene = bridge().viewport(0).scene >= 0 ? bridge().viewport(0).scene : scene;
    r.id = 0;
    r.rect[0] = rect.left, r.rect[1] = rect.top, r.rect[2] = rect.right, r.rect[3] = rect.bottom;
    // The result is held back so that endFrame closes the frame whether or not the viewport was
    // drawn.
    const bool drawn = bridge().renderViewport(r);
    api->endFrame();
    return drawn;
}

bool AppViewServices::activateRender(bool render) { return bridge().activate(render); }

bool AppViewServices::renderFrame() { return bridge().renderFrame(false); }

bool AppViewServices::presentToWindow(ui::Handle window) {
    if (!window) return false;
    // A top-level window takes the back buffer itself; a child of the shell (the playback
    // screen's view) through its drawing buffer, or the device's picture would cover the whole
    // shell around it.
    if (!ui::getParent(window) && ui::nativeWindow(window)) return bridge().present(window, false);
    const ui::Rect c = ui::getClientRect(window);
    auto dc = g2::getWindowDC(window);
    if (!dc || c.width() <= 0 || c.height() <= 0) return false;
    const bool done = stretchBackBuffer(*dc, ui::Rect{0, 0, c.width(), c.height()}, ui::Rect{0, 0, c.width(), c.height()});
    ui::gdiChanged();
    return done;
}

bool AppViewServices::stretchBackBuffer(g2::DC& dc, const ui::Rect& to, const ui::Rect& fromIn) {
    CLTgenAPI* api = readyRenderer();
    plat::surf::Surface* back = api ? api->getBackBuffer() : nullptr;
    if (!back) return false;
    // The source is clipped to the buffer but the target is not shrunk with it: a request for
    // 800x600 from a 640x480 buffer reads 640x480 and stretches it over the whole target.
    const ui::Rect from{std::max(0, fromIn.left), std::max(0, fromIn.top), std::min(fromIn.right, back->desc().width),
                        std::min(fromIn.bottom, back->desc().height)};
    if (from.width() <= 0 || from.height() <= 0) return false;
    const plat::surf::PixelFormat& f = back->desc().format;
    // The surface's own pixel size (a 24-bit format takes four bytes a pixel in its rows).
    const int bytes = plat::surf::bytesPerPixel(f);
    const auto convert = plat::surf::Converter::of(f);
    // Same size into a 24-bit picture at its origin: the rows go straight in; else through a copy.
    g2::Bitmap* target = dc.bitmap();
    // Rows written straight into the target get no clipping, so the rectangle must lie wholly
    // inside the bitmap; otherwise the loop would write past its rows.
    const bool direct = target && target->bitCount() == 24 && to.width() == from.width() &&
                        to.height() == from.height() && to.left >= 0 && to.top >= 0 &&
                        to.right <= target->width() && to.bottom <= target->height();
    // The copy bitmap is kept for later calls and made anew only when the source size changes.
    if (!direct && (!_copy || _copy->width() != from.width() || _copy->height() != from.height()))
        _copy = std::make_shared<g2::Bitmap>(from.width(), from.height(), 24);
    // Read only: the picture is not written back to the device.
    plat::surf::LockInfo li;
    if (back->lock(li, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY) != plat::surf::DD_OK) return false;
    for (int y = 0; y < from.height(); ++y) {
        // Rows are stepped by the pitch, which can exceed the width in bytes. With top 2, left 10,
        // a pitch of 2560 and 4 bytes a pixel, the first row starts at 2 * 2560 + 40 = 5160.
        const uint8_t* src = li.pixels + size_t(from.top + y) * size_t(li.pitch) + size_t(from.left) * size_t(bytes);
        uint8_t* out = direct ? target->row(to.top + y) + size_t(to.left) * 3 : _copy->row(y);
        // Blue first, as the bitmap's rows hold it; a row at a time, not a conversion a pixel.
        convert->unpackRowBgr(src, bytes, out, from.width());
    }
    // Nothing between the lock and this line returns early, so a successful lock is released; the
    // slower stretch then runs with the surface free.
    back->unlock();
    if (!direct) dc.stretchBitmap(to.left, to.top, to.width(), to.height(), *_copy, 0, 0, from.width(), from.height());
    return true;
}
