// cockpitshot: draws a scene file with the renderer down to the cockpit panel's top line, then
// the Generic cockpit's panel and a page in each of its MFDs, without a display, into a PNG.
// With a display-data file the whole cockpit draws as in flight, in the view mode given.
//   vexa_cockpitshot <run dir> <scene file> [--azimuth <radians>] [--size <w>x<h>] [--data <file.cdd> --mode <n> [--cockpit3d]]
//                    <picture.png>
// --cockpit3d asks for the 3D cockpit in the panel modes, as the cockpit view's 3D key does.
// The run dir is the program folder (settings and Resource\ of the generated run tree).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CRMfdItem.h"
#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitDataFile.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "CockpitRender/CockpitRender.h"
#include "MBrain/CockpitDisplayData.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SceneFile.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/sys.h"
#include "platform/video/d3d.h"
#include "platform/video/png.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "visuals/ViewSet.h"

namespace {

// Returns the exit code so that callers can report and leave in one statement. Once the window
// exists, main stores the code in result instead of returning, so that the cleanup still runs.
int fail(const std::string& why) {
    std::fprintf(stderr, "cockpitshot: %s\n", why.c_str());
    return 1;
}

// The F-16's cockpit number; every sample type flies the Generic panel.
constexpr int kCockpit = 6;
// Radar, menu and stores pages in the left, middle and right display.
constexpr int kPages[3] = {CRMfdPageSet::kRadar, CRMfdPageSet::kStores, CRMfdPageSet::kMenu};

// The panel-only picture, used when no display-data file is given. load() comes first, draw()
// needs the device that exists after the scene is prepared, and unload() is called whichever path
// main took, even if load() failed or never ran.
struct Cockpit {
    CockpitPanelConfig config;
    CRPanel panel;
    CRMfdPageSet pages;
    CRMfdsHandler mfds;
    TextureCacheEntry* screens[3] = {};

    // The surface registry is created before any surface, and the pages are loaded before
    // pageFor() hands them to the display handler. If the panel fails, it returns before the
    // shared resources, pages and displays are set up.
    bool load(const std::string& folder, float azimuth) {
        CRUtils::createSurfaceRegistry();
        CRUtils::videoBudget = CRUtils::kVideoBudget;
        config.load(folder, kCockpit, 0);
        if (!panel.loadFromSettings(config)) return false;
        plat::log::info("cockpit panel: %d pages, top %d", panel.pageCount(), panel.panelTopOnScreen());
        std::printf("cockpit panel: %d pages, top %d\n", panel.pageCount(), panel.panelTopOnScreen());
        panel.scrollTo(0, 0, azimuth, 0, true);
        CRMfdItem::loadSharedResources(config);
        pages.create();
        pages.loadAll(config);
        mfds.begin();
        for (int d = 0; d < 3; ++d) {
            // Each display gets its own 128 x 128 surface and a texture made from it, named MFD0
            // to MFD2. If the texture can't be made, its entry in screens stays null, and the
            // display is neither added to the handler nor drawn.
            auto surface = CRUtils::createOffscreenSurface(128, 128, 0xFFFF00u, true);
            screens[d] = CRUtils::createRendererTexture(surface, 0, "MFD" + std::to_string(d));
            if (screens[d]) mfds.addTarget(nullptr, nullptr, surface, screens[d], d, pages.pageFor(kPages[d]));
        }
        return true;
    }

    // The display contents are refreshed before the overlay opens. The panel is drawn next and the
    // displays last, so that they lie on top of it.
    void draw(plat::d3d::Device* device, uint32_t time) {
        mfds.refresh(true);
        CRUtils::device = device;
        CRUtils::beginOverlay();
        panel.draw(device, false, time);
        // The displays move with the panel.
        const CRPoint at = panel.position();
        for (int d = 0; d < 3; ++d) {
            if (!screens[d] || !config.mfds[size_t(d)].active) continue;
            CRRect r = config.mfds[size_t(d)].rect;
            // The panel position is subtracted horizontally but added vertically. With the panel
            // at (10, 5), a display with left 100 and top 300 is drawn at left 90 and top 305.
            r = CRRect{r.left - at.x, r.top + at.y, r.right - at.x, r.bottom + at.y};
            CRUtils::drawTexturedQuad(screens[d], 0, 0, 1, 1, r, 0xFFFFFFFFu);
        }
        CRUtils::endOverlay();
    }

    // Tears down in reverse order of use: the handler lets go before the pages it was given are
    // destroyed, the shared resources go after the pages, and the surfaces go last.
    void unload() {
        mfds.reset();
        pages.unloadAll();
        pages.destroyAll();
        CRMfdItem::releaseSharedResources();
        panel.unload();
        CRUtils::releaseAllSurfaces();
    }
};

}  // namespace

// Frames drawn before the picture is read: the MFD handler redraws one display a frame; the 3D
// cockpit's six screens and counters take their turn over seven.
constexpr int kCockpitFrames = 5;
constexpr int kCockpit3DFrames = 8;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    float azimuth = 0;
    std::string dataFile;
    int mode = -1, width = 640, height = 480;  // the cockpit's reference screen by default
    bool cockpit3D = false;
    // This flag takes no value, so it is removed before the next loop, which treats each option as
    // a name followed by a value.
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--cockpit3d") {
            cockpit3D = true;
            args.erase(args.begin() + long(i));
            break;
        }
    // Options are erased in pairs and i moves only past other arguments, so the positional ones
    // remain in order. In "run scene --size 800x600 out.png" the pair at index 2 goes and three
    // are left. An option at the very end has no value, stays in the list and makes the count
    // below wrong, which leads to the usage text.
    for (size_t i = 0; i + 1 < args.size();) {
        char* end = nullptr;
        if (args[i] == "--azimuth") {
            azimuth = std::strtof(args[i + 1].c_str(), &end);
            if (!end || *end) return fail("--azimuth takes an angle in radians");
        } else if (args[i] == "--size") {
            // For "800x600" the first conversion stops at the x with 800; the second starts one
            // character later and must reach the end of the string.
            width = int(std::strtol(args[i + 1].c_str(), &end, 10));
            if (!end || *end != 'x') return fail("--size takes <width>x<height>");
            height = int(std::strtol(end + 1, &end, 10));
            if (!end || *end || width < 320 || height < 240 || width > 4096 || height > 4096)
                return fail("--size takes <width>x<height>, from 320x240 to 4096x4096");
        } else if (args[i] == "--data") {
            dataFile = args[i + 1];
        } else if (args[i] == "--mode") {
            mode = int(std::strtol(args[i + 1].c_str(), &end, 10));
            if (!end || *end || mode < 0) return fail("--mode takes a view mode number");
        } else {
            ++i;
            continue;
        }
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    }
    // What remains must be the run dir, the scene and the picture. A view mode is refused without
    // a data file, since it only replaces a value in that file's data.
    if (args.size() != 3 || (mode >= 0 && dataFile.empty())) {
        std::fprintf(stderr,
                     "usage: vexa_cockpitshot <run dir> <scene file> [--azimuth <radians>] [--data <file.cdd> --mode <n> "
                     "[--cockpit3d]] "
                     "<picture.png>\n");
        return 2;
    }
    CockpitDisplayData data;
    if (!dataFile.empty()) {
        std::string why;
        if (!readCockpitDataFile(std::filesystem::absolute(dataFile).string(), data, why)) return fail(why);
        if (cockpit3D) data.setCockpitViewFlag(1);
        // Without --mode the value is still -1 and the view mode from the data file stands.
        // Otherwise the HUD data is copied, changed in that one field and set back, which keeps
        // its other values.
        if (mode >= 0) {
            CockpitDisplayData::Hud h = data.hud();
            h.viewMode = mode;
            data.setHud(h);
        }
    }
    std::error_code ec;
    // All paths are made absolute here because the working directory later becomes the run dir.
    // Relative ones would then be looked up, or the picture written, in the wrong folder.
    const std::string runDir = std::filesystem::absolute(args[0], ec).string();
    const std::string scenePath = std::filesystem::absolute(args[1], ec).string();
    const std::string picture = std::filesystem::absolute(args[2], ec).string();
    if (!std::filesystem::is_directory(runDir, ec)) return fail(runDir + " is not a folder");

    scenefile::Scene scene;
    std::string error;
    if (!scenefile::load(scenePath, scene, error)) return fail(error);
    // The command line's size replaces whatever the scene file gave; the window, screen mode and
    // viewports below all read it from the scene.
    scene.width = width, scene.height = height;

    // These have to be set before the window and renderer bring up graphics. The last argument 0
    // keeps a value the caller has already put in the environment.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    if (!std::getenv("DISPLAY")) plat::profile::set(plat::profile::Profile::Headless);
    if (!plat::sys::setWorkingDir(runDir)) return fail("cannot enter " + runDir);

    plat::ui::CreateParams p;
    p.title = "cockpitshot";
    p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
    // The frame is added around the picture so that the inner area has exactly the scene's size.
    // With insets of 3 on each side, a 640x480 scene would ask for a 646x486 window.
    const plat::ui::Rect in = plat::ui::frameInsets(p.style);
    p.rect = plat::ui::Rect{0, 0, scene.width + in.left + in.right, scene.height + in.top + in.bottom};
    plat::ui::Handle window = plat::ui::createWindow(p);
    if (!window) return fail("no window");

    int result = 0;
    {
        // The enclosing block ends the renderer's life before the window it draws to is destroyed.
        // The global pointer is valid only inside it and is cleared before api goes away.
        CLTgenAPI api;
        theCLTgenAPI = &api;
        // The steps run in this order and stop at the first that fails; api.close() below runs in
        // either case.
        if (!api.chooseDevice(0) || !api.initDirectDraw(window, true) ||
            !api.switchScreenMode(scene.width, scene.height, 16, false) || !api.init("tgen.ini")) {
            result = fail("the renderer does not start (see error.c in the run dir)");
        } else {
            api.objectsLayer()->setClearTarget(true);
            // The cockpit code reaches the renderer and the screen size through these shared
            // values, so they are set before any cockpit is loaded.
            CRUtils::directDraw = api.getDirectDraw();
            CRUtils::setRenderer(&api);
            CRUtils::screenWidth = scene.width, CRUtils::screenHeight = scene.height;
            char dir[260];
            plat::ini::getString("Render", "CockpitDir", "Resource\\Cockpits", dir, sizeof dir, "tgen.ini");
            Cockpit cockpit;
            scenefile::SceneRunner runner;
            int w = 0, h = 0;
            std::vector<uint32_t> pixels;
            plat::d3d::Device* device = nullptr;
            if (!dataFile.empty()) {
                // The whole cockpit as in flight.
                CockpitRender render;
                CRUtils::timeOfDayMs = scene.timeOfDay;
                render.setCockpitDir(dir);
                render.setScreenSize(scene.width, scene.height);
                // Each failure in this chain sets the result and skips the rest. The device is
                // fetched only after the scene has been prepared.
                if (!render.load(data.cockpitIndex(), 0, int(scene.timeOfDay), scene.width, scene.height))
                    result = fail("the cockpit does not load");
                else if (!runner.prepare(api, scene, error)) result = fail(error);
                else if (!(device = api.objectsLayerDevice())) result = fail("no 3D device");
                else {
                    runner.buildObjects();
                    // The 3D cockpit stands where the cockpit systems put it: at the camera,
                    // turned as it looks.
                    constexpr float kRad = 3.14159265f / 180.0f;
                    // This is a reference into data, so the placement reaches the cockpit through
                    // updateState() in the loop. The scene gives its angles in degrees: 90 becomes
                    // about 1.571 radians.
                    MfdFeed::Placement& at = data.mfd().placement;
                    at.world[0] = scene.camera[0], at.world[1] = scene.camera[1], at.world[2] = scene.camera[2];
                    at.attitude[0] = scene.camera[3] * kRad, at.attitude[1] = scene.camera[4] * kRad;
                    at.attitude[2] = scene.camera[5] * kRad;
                    auto view = std::make_unique<ViewSet>();
                    // Only the last frame ends up in the picture; the earlier ones give the
                    // displays their turns to be redrawn.
                    for (int f = 0; f < (cockpit3D ? kCockpit3DFrames : kCockpitFrames); ++f) {
                        render.updateState(data);
                        int rect[4];
                        api.beginFrame();
                        api.setTime(scene.timeOfDay);
                        // When the view mode has no scene viewport, the world is skipped and the
                        // cockpit is still drawn.
                        if (render.getViewportRect(0, rect)) {
                            api.setSceneViewport(runner.scene(), rect[0], rect[1], rect[2], rect[3]);
                            // The scene's lists, and the 3D cockpit round the camera as in flight.
                            view->modelCount = view->partCount = 0;
                            // The counts were just reset because the view set is reused; otherwise
                            // every frame would add the scene again. A null slot means that the
                            // object is left out.
                            for (const DisplayObject& o : runner.roots())
                                if (DisplayObject* to = view->appendModel()) *to = o;
                            for (const DisplayObject& o : runner.children())
                                if (DisplayObject* to = view->appendPart()) *to = o;
                            // Has to run after the scene's objects are added and before the
                            // display list reads the counts. This local tells whether a 3D cockpit
                            // was added; the outer one of the same name only says that it was
                            // asked for.
                            const bool cockpit3D = render.add3DCockpit(scene.camera[2], *view);
                            if (f == 0 && cockpit3D) std::printf("cockpitshot: 3d cockpit drawn\n");
                            api.buildDisplayList(runner.scene(), view->modelCount, view->models, view->partCount,
                                                 view->parts);
                            api.render(runner.scene());
                        }
                        // The cockpit's clock advances 33 ms a frame while the scene's time stands
                        // still: the fifth frame is drawn 132 ms after the scene's time of day.
                        render.draw(int(scene.timeOfDay) + f * 33, -1, -1);
                        api.endFrame();
                    }
                    if (!scenefile::readBackBuffer(api, w, h, pixels)) result = fail("the picture cannot be read");
                    else if (!plat::png::write(picture, w, h, pixels)) result = fail("cannot write " + picture);
                    else std::printf("%s: %dx%d\n", picture.c_str(), w, h);
                }
                render.releaseComponents();
            } else if (!cockpit.load(std::string(dir) + "\\", azimuth)) result = fail("the cockpit panel does not load");
            else if (!runner.prepare(api, scene, error)) result = fail(error);
            else if (!(device = api.objectsLayerDevice())) result = fail("no 3D device");
            else {
                // The scene gets only the rows above the panel. If the panel's top is at 300, it
                // fills rows 0 to 299 over the full width.
                api.setSceneViewport(runner.scene(), 0, 0, scene.width, cockpit.panel.panelTopOnScreen());
                runner.buildObjects();
                api.beginFrame();
                api.setTime(scene.timeOfDay);
                api.buildDisplayList(runner.scene(), int(runner.roots().size()), runner.roots().data(),
                                     int(runner.children().size()), runner.children().data());
                const bool drawn = api.render(runner.scene());
                // The overlay is drawn inside a device scene. One is opened only if none is open
                // after the render, and only a scene opened here is closed again below.
                const bool opened = !device->inScene() && device->beginScene() == plat::surf::D3D_OK;
                cockpit.draw(device, scene.timeOfDay);
                if (opened) device->endScene();
                api.endFrame();
                // A failed render is reported only now, so that the overlay scene and the frame
                // have been closed first.
                if (!drawn) result = fail("the frame was not drawn (see error.c)");
                else if (!scenefile::readBackBuffer(api, w, h, pixels)) result = fail("the picture cannot be read");
                else if (!plat::png::write(picture, w, h, pixels)) result = fail("cannot write " + picture);
                else std::printf("%s: %dx%d\n", picture.c_str(), w, h);
            }
            // Both releases run after success and failure alike, while the renderer is still open.
            runner.release();
            cockpit.unload();
        }
        api.close();
        theCLTgenAPI = nullptr;
    }
    plat::ui::destroyWindow(window);
    return result;
}
