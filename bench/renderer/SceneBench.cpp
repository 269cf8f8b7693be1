// Whole frames of the renderer: building and sorting a full display list, the renderer's own
// work per frame on the recording device (500 models and 50 sprites), and the same scene drawn
// by Mesa's software rasteriser at 640 x 480 with its draw calls and texture binds per frame.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ImageWriter.h"
#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLDisplayList.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

constexpr const char* kModels =
    "model Box.p3d\nobject Box\ncolour 0.6 0.5 0.4\nbox 0 2 0 6 4 10\nobject Mast\nat 0 4 0\nbox 0 1 0 0.3 2 0.3\n";

// A renderer in a folder of its own, on the device of the profile, with one scene looking
// north over flat ground.
struct Renderer {
    explicit Renderer(plat::profile::Profile profile) {
        plat::profile::set(profile);
        plat::time::useVirtualClock(profile == plat::profile::Profile::Test);
        char tmpl[] = "/tmp/scene_bench_XXXXXX";
        root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        old = std::filesystem::current_path().string();
        std::filesystem::create_directories(root + "/objects");
        std::vector<p3dgen::Model> models;
        std::string error;
        p3dgen::parseDescription(kModels, models, error);
        std::ofstream(root + "/objects/Box.p3d", std::ios::binary) << p3dgen::writeText(models.at(0));
        imggen::ArgbImage strip;
        strip.width = 32, strip.height = 256;
        for (int i = 0; i < 32 * 256; ++i) strip.pixels.push_back(0x80A0A0A0u);
        std::ofstream(root + "/objects/puff.tga", std::ios::binary) << imggen::encodeTga32(strip);
        std::ofstream(root + "/tgen.ini", std::ios::binary)
            << "[Render]\r\nWriteLog=0\r\n3DObjectsDir=objects\r\nLoadAnimations=0\r\n[Cheat]\r\nKatmamamya=1\r\n";
        plat::sys::setWorkingDir(root);
        plat::ini::clearCache();
        plat::ui::CreateParams p;
        p.title = "bench";
        p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
        p.rect = plat::ui::Rect{0, 0, 640, 480};
        window = plat::ui::createWindow(p);
        api = std::make_unique<CLTgenAPI>();
        if (!api->chooseDevice(0) || !api->initDirectDraw(window, true) || !api->switchScreenMode(640, 480, 16, false) ||
            !api->init("tgen.ini"))
            return;
        gpu = api->getBackBuffer() && api->getBackBuffer()->gpu();
        api->objectsLayer()->setClearTarget(true);
        int count = 0;
        nodes.resize(8);
        box = api->create3DFrame(nullptr, "Box.p3d", 0, &count, nodes.data(), 1.0f, 8);
        nodes.resize(size_t(count));
        puff = api->loadAnimation(nullptr, "puff.tga", 300, 5.0f, 0);
        scene = api->createScene();
        api->setSceneViewport(scene, 0, 0, 640, 480);
        api->setSceneFov(scene, 50.0f);
        api->setSceneCamera(scene, 5000.0f, 4000.0f, 30.0f, -4.0f, 0.0f, 0.0f);
        ok = box && puff && scene >= 0;
    }
    ~Renderer() {
        api.reset();
        if (window) plat::ui::destroyWindow(window);
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        plat::time::useVirtualClock(false);
        plat::ini::clearCache();
    }

    // Models in rows ahead of the camera, each with its mast as a child, then sprites.
    void fill(int models, int sprites) {
        roots.clear();
        children.clear();
        for (int i = 0; i < models + sprites; ++i) {
            DisplayObject o;
            const bool sprite = i >= models;
            o.kind = sprite ? 2 : 1;
            o.object = sprite ? static_cast<void*>(puff) : static_cast<void*>(box);
            o.x = 4700.0f + float(i % 30) * 20.0f;
            o.y = 4100.0f + float(i / 30) * 25.0f;
            o.z = sprite ? 15.0f : 0.0f;
            o.heading = float(i) * 0.1f;
            o.objectId = i + 1;
            o.active = 1;
            o.childrenFlag = 1;
            roots.push_back(o);
            if (sprite || nodes.empty()) continue;
            DisplayObject c;
            c.kind = 1, c.object = nodes[0].frame, c.active = 1, c.parentId = o.objectId;
            c.x = nodes[0].position[0], c.y = nodes[0].position[1], c.z = nodes[0].position[2];
            children.push_back(c);
        }
    }

    bool frame(uint32_t time) {
        api->beginFrame();
        api->setTime(time);
        api->buildDisplayList(scene, int(roots.size()), roots.data(), int(children.size()), children.data());
        const bool drawn = api->render(scene);
        api->endFrame();
        return drawn;
    }

    std::string root, old;
    plat::ui::Handle window = nullptr;
    std::unique_ptr<CLTgenAPI> api;
    std::vector<NodeTableEntry> nodes;
    ModelFrame* box = nullptr;
    SpriteAnimation* puff = nullptr;
    int scene = -1;
    bool ok = false, gpu = false;
    std::vector<DisplayObject> roots, children;
};

void BM_DisplayListBuildAndSort(benchmark::State& state) {
    Renderer r(plat::profile::Profile::Test);
    if (!r.ok) return state.SkipWithError("the renderer did not start");
    // As many roots as the list has room for, every one on screen.
    r.fill(CLDisplayList::kRootLimit, 0);
    r.api->selectScene(r.scene);
    for (auto _ : state) {
        r.api->buildDisplayList(r.scene, int(r.roots.size()), r.roots.data(), int(r.children.size()), r.children.data());
        benchmark::DoNotOptimize(r.api->objectsLayer()->displayList()->count());
    }
    state.counters["entries"] = double(r.api->objectsLayer()->displayList()->count());
    BenchGoals(state).timeAtMost(280, "us");
}
BENCHMARK(BM_DisplayListBuildAndSort)->Unit(benchmark::kMicrosecond);

void BM_RendererFrameRecordingDevice(benchmark::State& state) {
    Renderer r(plat::profile::Profile::Test);
    if (!r.ok) return state.SkipWithError("the renderer did not start");
    r.fill(500, 50);
    // As in the program, the colour is not cleared: filling the fake device's pixels is the
    // device's work, not the renderer's.
    r.api->objectsLayer()->setClearTarget(false);
    uint32_t time = 12u * 3600u * 1000u;
    for (auto _ : state) {
        r.frame(time += 16);
        // The device's lines are its own cost, not the renderer's.
        state.PauseTiming();
        plat::d3d::clearRecorded();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(r.api->objectsLayer()->displayList()->count());
    // The renderer's own share of a frame of 500 models and 50 sprites.
    BenchGoals(state).timeAtMost(900, "us");
}
BENCHMARK(BM_RendererFrameRecordingDevice)->Unit(benchmark::kMicrosecond);

void BM_SceneFrameSoftwareGL(benchmark::State& state) {
    Renderer r(plat::profile::Profile::Headless);
    if (!r.ok || !r.gpu) return state.SkipWithError("no OpenGL 3.3 context on this machine");
    r.fill(500, 50);
    uint32_t time = 12u * 3600u * 1000u;
    r.frame(time);
    const plat::d3d::DrawCounts before = plat::d3d::drawCounts();
    for (auto _ : state) {
        r.frame(time += 16);
        r.api->flip(0);
    }
    const plat::d3d::DrawCounts after = plat::d3d::drawCounts();
    const double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draws/frame"] = double(after.draws - before.draws) / frames;
    state.counters["binds/frame"] = double(after.textureBinds - before.textureBinds) / frames;
    // The same frame drawn whole at 640 x 480 on the software rasteriser.
    BenchGoals(state).wallTimeAtMost(22, "ms");
}
BENCHMARK(BM_SceneFrameSoftwareGL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
