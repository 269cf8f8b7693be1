// terrain_probe x z ...: the terrain's answers at each point, as the renderer gives them on
// the recording device: height, normal (east, north, up) and the fallback map's height. Runs
// in the program folder (the run tree) and opens the first database of its CTM_DB.ini.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "TerrainStream/StreamApi.h"
#include "platform/crt.h"
#include "platform/sys.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: terrain_probe x z [x z ...]   (metres east and north, in the program folder)\n");
    return 2;
}

// The whole text must be a number: "12.5" passes, while "12.5m" stops at the m and is refused, as
// is an empty argument. out is set even then, so only the result tells.
bool number(const char* text, float& out) {
    size_t used = 0;
    const double v = plat::crt::parseDouble(text, &used);
    out = float(v);
    return used > 0 && text[used] == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    // Points come in pairs: two numbers make argc 3, three make it 4 and are refused.
    if (argc < 3 || (argc - 1) % 2 != 0) return usage();
    std::vector<float> points;
    for (int i = 1; i < argc; ++i) {
        float v = 0;
        // All arguments are parsed before the window and the renderer start, so a typing error
        // ends the run early.
        if (!number(argv[i], v)) return usage();
        points.push_back(v);
    }
    // Chosen before the window and the device are made, so both are created under this profile.
    plat::profile::set(plat::profile::Profile::Test);
    plat::ui::CreateParams p;
    p.title = "terrain_probe";
    p.rect = plat::ui::Rect{0, 0, 640, 480};
    plat::ui::Handle window = plat::ui::createWindow(p);
    if (!window) {
        std::fprintf(stderr, "terrain_probe: no window\n");
        return 1;
    }
    CLTgenAPI api;
    // The steps depend on this order, and the chain stops at the first that fails.
    if (!api.chooseDevice(0) || !api.initDirectDraw(window, true) || !api.switchScreenMode(640, 480, 16, false) ||
        !api.init((plat::sys::workingDir() + "/tgen.ini").c_str())) {
        std::fprintf(stderr, "terrain_probe: the renderer did not start (see error.c)\n");
        return 1;
    }
    // The cast gives null for another kind of terrain, and the list is tested before front() is
    // used on it.
    auto* terrain = dynamic_cast<CLTerrainCtm*>(api.objectsLayer()->terrain());
    if (!terrain || terrain->databaseNames().empty() || !api.openTerrain(terrain->databaseNames().front())) {
        std::fprintf(stderr, "terrain_probe: no terrain database opened (see error.c)\n");
        return 1;
    }
    // Asked for again, so nothing below relies on the object seen before the database was opened.
    terrain = dynamic_cast<CLTerrainCtm*>(api.objectsLayer()->terrain());
    std::printf("terrain %s, %g x %g m, blocks of %d m, elevations %s\n", terrain->databaseNames().front().c_str(),
                double(terrain->fallbackMap().width()), double(terrain->fallbackMap().height()), terrain->blockSize(),
                terrain->streamsElevation() ? "streamed" : "from the fallback map");
    const int scene = api.createScene();
    api.selectScene(scene);
    for (size_t i = 0; i < points.size(); i += 2) {
        const float x = points[i], z = points[i + 1];
        if (terrain->streamsElevation()) {
            // Stream around the point until its elevation block is there (at most two seconds).
            api.setSceneCamera(scene, x, z, 1000.0f, -10.0f, 0.0f, 0.0f);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            for (;;) {
                BlockRequest r;
                r.x = x, r.z = z, r.quality = 0;
                // The wait ends on an error, on the block's arrival or at the time limit,
                // whichever comes first. The height is asked for in all three cases, so a missing
                // block delays a point but does not end the run. The limit applies to each point:
                // five points can take about ten seconds.
                if (streamGetBlocksData(1, 1, &r, false) != 0 || r.block || std::chrono::steady_clock::now() > end) break;
                api.beginFrame();
                api.endFrame();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // The zeros give defined output if getHeight leaves a value unset.
        float h = 0, a = 0, b = 0, c = 0;
        terrain->getHeight(x, z, &h, &a, &b, &c);
        std::printf("%.1f %.1f: height %.2f normal (%.4f, %.4f, %.4f) fallback %.2f\n", double(x), double(z), double(h),
                    double(a), double(b), double(c), double(terrain->fallbackMap().heightAt(x, z)));
    }
    return 0;
}
