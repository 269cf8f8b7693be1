// The terrain cover of one frame on the recording device at 640 x 480: update and draw over the
// 3 x 3 cells around the camera, 50 fields a cell of 15 instances each, once every instance is
// built. States the CPU time and our allocations a frame beside their goals.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTCoverMgr.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/recording.h"
#include "platform/video/ui.h"

namespace {

// Measures the CPU time and allocations of updating and drawing terrain cover over level ground.
// Cover writes a small world into a directory of its own (settings, one tree model, a file of
// fields), then opens a window and the graphics interface and loads the cover manager from those
// files. The order matters: the files must exist before init, loadGroups and loadFields read them.
// A null cover marks a failed setup, and the benchmark then skips with an error. Otherwise it
// draws one frame to build everything and times the identical frames that follow, with camera and
// ground unchanged.
class FlatGround : public CLTerrain {
public:
    bool getHeight(float, float, float* h, float* na, float* nb, float* nc) override {
        if (h) *h = 0;
        if (na) *na = 0;
        if (nb) *nb = 0;
        if (nc) *nc = 1;
        return true;
    }
};

struct Cover {
    std::unique_ptr<CLTgenAPI> api;
    std::unique_ptr<CLTCoverMgr> cover;
    CLDeviceCamera* camera = nullptr;
    FlatGround ground;
    std::string root;
    Cover() {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        // A fixed seed makes whatever draws on this generator repeat from run to run, so the
        // figures stay comparable.
        plat::crt::srand(7);
        char tmpl[] = "/tmp/cover_bench_XXXXXX";
        root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        plat::sys::setWorkingDir(root);
        plat::ini::clearCache();
        std::filesystem::create_directories(root + "/models/Cover");
        plat::fs::writeFileAtomic(root + "/tgen.ini", "[Render]\r\nWriteLog=0\r\n3DObjectsDir=models\r\nLoadAnimations=0\r\n"
                                                      "[Cheat]\r\nKatmamamya=1\r\n");
        std::vector<p3dgen::Model> list;
        std::string error;
        p3dgen::parseDescription("model Cover/UL_Tree1.P3D\nobject UL_Tree1\nbox 0 1.5 0 0.6 3 0.6\nbox 0 6 0 4 6 4\n", list,
                                 error);
        for (const p3dgen::Model& m : list)
            for (const std::string& p : m.paths) plat::fs::writeFileAtomic(root + "/models/" + p, p3dgen::writeText(m));
        // The files form a chain: this one names Cover\T.ini, which in turn names the model
        // UL_Tree1.P3D and the field file T.fld. Renaming one means changing the file that names
        // it.
        plat::fs::writeFileAtomic(root + "/CTM_DB.ini", "[CTM0]\r\nTCoverIniFile=Cover\\T.ini\r\n");
        plat::fs::writeFileAtomic(root + "/models/Cover/T.ini",
                                  "[Types]\r\nTypeFileName0=UL_Tree1.P3D\r\nDensity0=20\r\nGroup0=0\r\n[Ranges]\r\n"
                                  "BlockDimension=2000\r\nXCoordMin=0\r\nXCoordMax=6000\r\nYCoordMin=0\r\nYCoordMax=6000\r\n"
                                  "[Files]\r\nFieldsDataFileName=T.fld\r\n");
        // 50 fields of radius 100 in each of the 3 x 3 cells: 15 instances each at detail 3.
        std::string fields = "Terra-TCover2.0";
        for (int cell = 0; cell < 9; ++cell)
            for (int i = 0; i < 50; ++i) {
                // Cell and row come from integer division. Cell 4, field 23 lands at x = 2000 +
                // 200 + 3 * 160 = 2680 and y = 2000 + 200 + 2 * 320 = 2840. Offsets within a cell
                // end at 1640 and 1480, so a radius of 100 never crosses the 2000 border given as
                // BlockDimension above.
                plat::le::putF32(fields, float(cell % 3) * 2000 + 200 + float(i % 10) * 160);
                plat::le::putF32(fields, float(cell / 3) * 2000 + 200 + float(i / 10) * 320);
                plat::le::put16(fields, 100);
                fields += char(0);
            }
        plat::fs::writeFileAtomic(root + "/models/Cover/T.fld", fields);
        plat::ui::CreateParams p;
        p.title = "bench";
        p.rect = plat::ui::Rect{0, 0, 640, 480};
        plat::ui::Handle w = plat::ui::createWindow(p);
        api = std::make_unique<CLTgenAPI>();
        // The steps run left to right and stop at the first failure, which leaves cover and camera
        // null.
        if (!api->chooseDevice(0) || !api->initDirectDraw(w, true) || !api->switchScreenMode(640, 480, 16, false) ||
            !api->init((root + "/tgen.ini").c_str()))
            return;
        CLObjectsLayer* layer = api->objectsLayer();
        cover = std::make_unique<CLTCoverMgr>(layer->clumps(), 0, root + "/CTM_DB.ini", "models");
        if (!cover->loadGroups() || !cover->loadFields()) cover.reset();
        camera = layer->camera();
        camera->setViewportRect(0, 0, 640, 480);
        camera->setFieldOfView(1.5f);
        camera->setFarDistance(30000);
        // The camera stands over the middle of the 6000 x 6000 area, in the centre cell; even the
        // corners, about 4900 away, are well within the far distance of 30000.
        camera->setCameraPose(3000, 3000, 2500, 90, 0, 0);
        camera->updateViewportValues();
    }
    ~Cover() {
        // The cover was built on the clumps of the interface's layer, so it goes first, and both
        // go before their files.
        cover.reset();
        api.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void BM_CoverUpdateAndDraw(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the world is built only on the first call.
    static Cover c;
    if (!c.cover) return state.SkipWithError("no cover");
    const float offset[2] = {0, 0};
    auto frame = [&] {
        c.cover->update(*c.camera, c.ground, offset);
        c.cover->draw(*c.camera, c.ground, offset);
    };
    // Switched off so that keeping the device's recorded lines adds neither time nor allocations
    // to the frames; it is switched on again after the measurement.
    plat::d3d::keepRecordedLines(false);
    frame();  // builds every instance and sizes the work buffer
    const long allocations = allocationCount();
    const std::clock_t start = std::clock();
    for (auto _ : state) frame();
    const double frames = double(state.iterations());
    // Clock ticks to milliseconds a frame: at 1000000 ticks per second, 250000 ticks over 1000
    // frames give 0.25 ms, inside the goal of 0.3.
    const double ms = double(std::clock() - start) * 1e3 / CLOCKS_PER_SEC / frames;
    const double allocs = double(allocationCount() - allocations) / frames;
    state.counters["instances"] = c.cover->instancesDrawn();
    plat::d3d::keepRecordedLines(true);
    plat::d3d::clearRecorded();
    BenchGoals(state).atMost("ms_per_frame", ms, 0.3, "ms").atMost("allocs_per_frame", allocs, 0, "");
}
BENCHMARK(BM_CoverUpdateAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
