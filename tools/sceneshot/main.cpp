// sceneshot: draws a scene file with the renderer, without a display, into a PNG.
//   vexa_sceneshot <run dir> <scene file> <picture.png>
// The run dir is the program folder (settings and Resource\ of the generated run tree).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SceneFile.h"
#include "platform/sys.h"
#include "platform/video/png.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "sceneshot: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vexa_sceneshot <run dir> <scene file> <picture.png>\n");
        return 2;
    }
    std::error_code ec;
    const std::string runDir = std::filesystem::absolute(argv[1], ec).string();
    const std::string scenePath = std::filesystem::absolute(argv[2], ec).string();
    const std::string picture = std::filesystem::absolute(argv[3], ec).string();
    if (!std::filesystem::is_directory(runDir, ec)) return fail(runDir + " is not a folder");

    scenefile::Scene scene;
    std::string error;
    if (!scenefile::load(scenePath, scene, error)) return fail(error);

    // Mesa's software rasteriser without a display.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    plat::profile::set(plat::profile::Profile::Headless);
    if (!plat::sys::setWorkingDir(runDir)) return fail("cannot enter " + runDir);

    plat::ui::CreateParams p;
    p.title = "sceneshot";
    p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
    const plat::ui::Rect in = plat::ui::frameInsets(p.style);
    p.rect = plat::ui::Rect{0, 0, scene.width + in.left + in.right, scene.height + in.top + in.bottom};
    plat::ui::Handle window = plat::ui::createWindow(p);
    if (!window) return fail("no window");

    int result = 0;
    {
        CLTgenAPI api;
        theCLTgenAPI = &api;
        if (!api.chooseDevice(0) || !api.initDirectDraw(window, true) ||
            !api.switchScreenMode(scene.width, scene.height, 16, false) || !api.init("tgen.ini")) {
            result = fail("the renderer does not start (see error.c in the run dir)");
        } else {
            api.objectsLayer()->setClearTarget(true);
            // A windowed screen may be smaller than asked: the scene takes what there is.
            if (plat::surf::Surface* back = api.getBackBuffer()) {
                scene.width = std::min(scene.width, back->width());
                scene.height = std::min(scene.height, back->height());
            }
            scenefile::SceneRunner runner;
            int w = 0, h = 0;
            std::vector<uint32_t> pixels;
            if (!runner.prepare(api, scene, error)) result = fail(error);
            else if (!runner.drawFrame(scene.timeOfDay)) result = fail("the frame was not drawn (see error.c)");
            else if (!scenefile::readBackBuffer(api, w, h, pixels)) result = fail("the picture cannot be read");
            else if (!plat::png::write(picture, w, h, pixels)) result = fail("cannot write " + picture);
            else std::printf("%s: %dx%d\n", picture.c_str(), w, h);
        }
        api.close();
        theCLTgenAPI = nullptr;
    }
    plat::ui::destroyWindow(window);
    return result;
}
