// The sky and the effects of one frame on the recording device at 640 x 480: the sky bands, the
// stars, the cloud ceiling and 850 cumulus puffs; 50 render events and 10 trails of 256 points;
// rain at level 1 with snow at 0.5. Each states its CPU time a frame and our allocations a
// frame beside its goal. The recording device writes nothing down meanwhile, so the figures are
// the effects' own.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "ImageWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"
#include "Projects/Objects/OBJECTSLAYER/CLDisplayList.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTrails.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/recording.h"
#include "platform/video/ui.h"

namespace {

// The camera over the sample field, 1500 m up, looking north.
constexpr float kCameraX = 10000.0f, kCameraY = 10000.0f;

struct Renderer {
    std::unique_ptr<CLTgenAPI> api;
    CLObjectsLayer* layer = nullptr;
    std::string root;
    bool ok = false;

    Renderer() {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        plat::crt::srand(7);
        char tmpl[] = "/tmp/effects_bench_XXXXXX";
        root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        plat::sys::setWorkingDir(root);
        plat::ini::clearCache();
        plat::fs::writeFileAtomic(root + "/tgen.ini",
                                  "[Render]\r\nWriteLog=0\r\n3DObjectsDir=.\r\nLoadAnimations=0\r\n[Cheat]\r\nKatmamamya=1\r\n");
        // One strip of eight 32 x 32 frames serves every effect; the ceiling a 128 x 128 strip.
        imggen::ArgbImage strip;
        strip.width = 32, strip.height = 256;
        strip.pixels.assign(size_t(32) * 256, 0x80FFFFFFu);
        plat::fs::writeFileAtomic(root + "/strip.pal", imggen::encodePal(strip));
        imggen::ArgbImage ceiling;
        ceiling.width = ceiling.height = 128;
        ceiling.pixels.assign(size_t(128) * 128, 0xA0FFFFFFu);
        std::filesystem::create_directories(root + "/clouds");
        plat::fs::writeFileAtomic(root + "/clouds/cloud3_1.pal", imggen::encodePal(ceiling));
        plat::ui::CreateParams p;
        p.title = "bench";
        p.rect = plat::ui::Rect{0, 0, 640, 480};
        plat::ui::Handle w = plat::ui::createWindow(p);
        api = std::make_unique<CLTgenAPI>();
        if (!api->chooseDevice(0) || !api->initDirectDraw(w, true) || !api->switchScreenMode(640, 480, 16, false) ||
            !api->init((root + "/tgen.ini").c_str()))
            return;
        layer = api->objectsLayer();
        CLSprite* sprites = layer->sprites();
        SpriteAnimation* a = sprites->loadAnimation(nullptr, "strip.pal", 300, 5.0f, 0);
        if (!a) return;
        for (int slot = 0; slot <= 28; ++slot) sprites->associate(a, slot, slot == 0 ? 1.2f : 5.0f, slot == 0 ? 150.0f : 3.0f);
        layer->trails()->setUpTrailTypes();
        CLAtmosphere* sky = layer->atmosphere();
        sky->setLensFlareAnimation(a);
        sky->loadCloudTextures("clouds", "Cloud.tga", 252);
        const int scene = api->createScene();
        api->setSceneViewport(scene, 0, 0, 640, 480);
        api->setSceneFov(scene, 50.0f);
        api->selectScene(scene);
        api->setWeather(90.0f, 3.0f, 6500.0f, 3, 0.0f);
        layer->setCamera(0, kCameraX, kCameraY, 1500, 5, 0, 0, 0, 0, 0);
        sky->setStarAlpha(200);
        ok = sky->coverageIndex() == 3;
    }
    ~Renderer() {
        api.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Renderer& renderer() {
    static Renderer r;
    return r;
}

// Runs `frame` as the benchmark's iterations and states its CPU time and allocations a frame.
template <class F>
void measure(benchmark::State& state, double goalMs, F frame) {
    plat::d3d::keepRecordedLines(false);
    frame();  // the first frame sizes what later frames reuse
    const uint64_t draws = plat::d3d::drawCounts().draws;
    const long allocations = allocationCount();
    const std::clock_t start = std::clock();
    for (auto _ : state) frame();
    const double frames = double(state.iterations());
    const double ms = double(std::clock() - start) * 1e3 / CLOCKS_PER_SEC / frames;
    const double allocs = double(allocationCount() - allocations) / frames;
    state.counters["draws"] = double(plat::d3d::drawCounts().draws - draws) / frames;
    plat::d3d::keepRecordedLines(true);
    plat::d3d::clearRecorded();
    BenchGoals(state).atMost("ms_per_frame", ms, goalMs, "ms").atMost("allocs_per_frame", allocs, 0, "");
}

void BM_SkyStarsCeilingAndPuffs(benchmark::State& state) {
    Renderer& r = renderer();
    if (!r.ok) return state.SkipWithError("no renderer");
    CLAtmosphere* sky = r.layer->atmosphere();
    CLDevice::frameSeconds = 1.0f / 30.0f;
    theRenderOptions.cloudDetailLevel = 3;
    measure(state, 0.5, [&] {
        sky->renderSky(false, 0);
        sky->drawCloudDome(false);
        sky->drawPuffs();
    });
    CLDevice::frameSeconds = 0.0f;
}
BENCHMARK(BM_SkyStarsCeilingAndPuffs);

void BM_FiftyEventsAndTenTrails(benchmark::State& state) {
    Renderer& r = renderer();
    if (!r.ok) return state.SkipWithError("no renderer");
    CLEventList* events = r.layer->events();
    CLTrails* trails = r.layer->trails();
    events->removeAllEvents();
    trails->releaseTrail(nullptr);
    // Components that keep drawing for the whole run and spawn nothing: fire balls, smoke
    // columns, ground flames, rising smoke and flame flicker, spread over the view.
    const uint32_t kinds[5] = {TG_EV_FIRE_BALL, TG_EV_SMOKE_COLUMN, TG_EV_GROUND_FLAME, TG_EV_RISING_SMOKE,
                               TG_EV_FLAME_FLICKER};
    for (int i = 0; i < 50; ++i) {
        RenderEventRequest q;
        q.flags = kinds[i % 5];
        q.x = kCameraX + float(i % 10 - 5) * 40.0f, q.y = kCameraY + 400.0f + float(i / 10) * 60.0f, q.z = 1480.0f;
        q.scale = 1.0f;
        q.lifetime = 1e6f;
        events->addEvent(q);
    }
    // Type 1 trails add no events: the ribbons alone.
    for (int t = 0; t < 10; ++t) {
        const float x = kCameraX + float(t * 30 - 150), y = kCameraY + 300.0f;
        Trail* trail = trails->createTrail(1, x, y, 1490.0f);
        for (int k = 1; k < trails->maxPoints(); ++k)
            trails->addPoint(trail, x + float(k % 7), y + float(k) * 2.0f, 1490.0f + float(k % 5));
    }
    // Every frame shows each event at the same point of its life: the columns half way up,
    // the others early on.
    std::vector<std::pair<RenderEvent*, float>> ages;
    for (RenderEvent* e = events->first(); e; e = e->next)
        ages.emplace_back(e, (e->flags & TG_EV_SMOKE_COLUMN) ? 30.0f : 0.5f);
    static DisplayListEntry entries[CLDisplayList::kMaxEntries];
    CLDevice::frameSeconds = 0.0f;  // the ribbons keep their points
    measure(state, 0.3, [&] {
        for (auto& [e, age] : ages) e->age = age;
        events->ageEvents();
        const int n = events->addEventsToDisplayList(entries, CLDisplayList::kMaxEntries - 1);
        for (int i = 0; i < n; ++i) events->drawEvent(entries[i]);
        trails->drawTrails();
        trails->update();
    });
    state.counters["events"] = events->count();
    state.counters["trails"] = trails->count();
    events->removeAllEvents();
    trails->releaseTrail(nullptr);
}
BENCHMARK(BM_FiftyEventsAndTenTrails);

void BM_RainAndSnow(benchmark::State& state) {
    Renderer& r = renderer();
    if (!r.ok) return state.SkipWithError("no renderer");
    CLAtmosphere* sky = r.layer->atmosphere();
    theRenderOptions.rainLevel = 1.0;
    theRenderOptions.snowLevel = 0.5;
    CLDevice::frameSeconds = 1.0f / 30.0f;
    measure(state, 1.0, [&] { sky->drawAfterTerrain(false); });
    CLDevice::frameSeconds = 0.0f;
    theRenderOptions.rainLevel = theRenderOptions.snowLevel = 0.0;
}
BENCHMARK(BM_RainAndSnow);

}  // namespace

BENCHMARK_MAIN();
