// sceneshot: draws a scene file with the renderer, without a display, into a PNG.
//   vexa_sceneshot <run dir> <scene file> <picture.png> [--expect-sun]
// The run dir is the program folder (settings and Resource\ of the generated run tree); a scene
// that changes settings is drawn in a copy of it, the run tree itself left as it is. With
// --expect-sun the shot must show the sun: at least 50 near-white pixels within 30 pixels of
// where it projects, and a bright upper half (mean of at least 120).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SceneFile.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/video/png.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "sceneshot: %s\n", why.c_str());
    return 1;
}

// The sun as a player sees it in the shot; empty when it shows, else why not.
std::string sunShown(const CLAtmosphere* sky, int w, int h, const std::vector<uint32_t>& pixels) {
    if (!sky || !sky->sunOnScreen()) return "the sun is not on screen";
    const double sx = w / 2 + sky->sunOffsetX(), sy = h / 2 + sky->sunOffsetY();
    int white = 0;
    double upper = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            if (y < h / 2) upper += (r + g + b) / 3.0;
            if (std::hypot(x - sx, y - sy) <= 30.0 && std::min({r, g, b}) >= 230) ++white;
        }
    upper /= double(w) * (h / 2);
    if (white < 50) return std::to_string(white) + " white pixels at the sun, 50 wanted";
    if (upper < 120.0) return "the upper half has a mean of " + std::to_string(upper) + ", 120 wanted";
    return "";
}

// The run folder as the scene's settings change it: a folder of links to the run folder's
// entries, with the changed settings files copied and edited. Empty on a failure, with why.
std::string runCopy(const std::string& runDir, const std::vector<scenefile::Setting>& settings, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / "sceneshot_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return why = "no temporary folder", std::string();
    const fs::path copy = tmpl;
    auto changed = [&](const std::string& name) {
        for (const scenefile::Setting& s : settings)
            if (s.file == name) return true;
        return false;
    };
    for (const fs::directory_entry& e : fs::directory_iterator(runDir, ec)) {
        const std::string name = e.path().filename().string();
        if (changed(name)) fs::copy_file(e.path(), copy / name, ec);
        else fs::create_symlink(e.path(), copy / name, ec);
        if (ec) return why = "cannot copy " + name + ": " + ec.message(), std::string();
    }
    for (const scenefile::Setting& s : settings)
        if (!plat::ini::writeString(s.section.c_str(), s.key.c_str(), s.value.c_str(), (copy / s.file).string().c_str()))
            return why = "cannot change " + s.file, std::string();
    return copy.string();
}

}  // namespace

int main(int argc, char** argv) {
    const bool expectSun = argc == 5 && std::string(argv[4]) == "--expect-sun";
    if (argc != 4 && !expectSun) {
        std::fprintf(stderr, "usage: vexa_sceneshot <run dir> <scene file> <picture.png> [--expect-sun]\n");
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
    std::string workDir = runDir;
    if (!scene.settings.empty()) {
        workDir = runCopy(runDir, scene.settings, error);
        if (workDir.empty()) return fail(error);
    }
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    } cleanup{workDir == runDir ? std::string() : workDir};
    if (!plat::sys::setWorkingDir(workDir)) return fail("cannot enter " + workDir);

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
            if (result == 0 && expectSun) {
                const std::string why = sunShown(api.objectsLayer()->atmosphere(), w, h, pixels);
                if (!why.empty()) result = fail(why);
            }
        }
        api.close();
        theCLTgenAPI = nullptr;
    }
    plat::ui::destroyWindow(window);
    return result;
}
