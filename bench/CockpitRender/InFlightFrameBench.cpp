// The in-flight frame's CPU cost on a renderer interface that draws nothing. Goals: renderFrame
// within 0.5 ms at 1,000 objects in the object index, growing linearly (100 and 5,000 shown
// beside it); the ticker's draw of 32 messages within 50 us with 0 allocations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "CockpitRender/MessageTicker.h"
#include "CockpitRender/RenderBridge.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"

namespace {

double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes every call and draws nothing: what is left is the bridge's own work.
class NullAPI : public CLTgenAPI {
public:
    bool isReady() const override { return true; }
    bool isFullScreen() const override { return true; }
    plat::surf::Surface* getBackBuffer() const override { return nullptr; }
    bool setTime(uint32_t) override { return true; }
    bool setSceneViewport(int, int, int, int, int) override { return true; }
    bool setSceneFov(int, float) override { return true; }
    bool setSceneCamera(int, float, float, float, float, float, float) override { return true; }
    bool buildDisplayList(int, int, DisplayObject*, int, DisplayObject*) override { return true; }
    bool render(int) override { return true; }
    bool flushScene() override { return true; }
    bool beginFrame() override { return true; }
    bool endFrame() override { return true; }
    bool addOverlay(const int*, int, int, int, int) override { return true; }
    bool removeOverlay(float, bool) override { return false; }
    float getTerrainHeight(float, float) override { return 0.0f; }
};

class PlacedMotion : public MMotion {
public:
    PlacedMotion(CEntity* owner, const Pose& p) : MMotion(owner, 3), pose(p) {}
    Pose getLocation(const SimTime&) override { return pose; }
    Pose pose;
};

class PlacedEntity : public CEntity {
public:
    PlacedEntity(int sequence, const Pose& p) {
        _descriptor = new EntityDescriptor(this, EntityId(1, sequence));
        _motion = new PlacedMotion(this, p);
    }
    ~PlacedEntity() override { deleteComponents(); }
};

void BM_RenderFrame(benchmark::State& state) {
    const int count = int(state.range(0));
    NullAPI api;
    SimObjectIndex index;
    ModelRegistry registry;
    ModelFrame frame;
    CLTgenAPI* savedApi = theCLTgenAPI;
    SimObjectIndex* savedIndex = theSimObjectIndex;
    ModelRegistry* savedRegistry = theModelRegistry;
    theCLTgenAPI = &api, theSimObjectIndex = &index, theModelRegistry = &registry;
    auto* jet = new GraphicObject(50, 1);
    jet->setFrame(&frame);
    registry.addModel(50, jet);
    // Spread over a square of 40 km around the eye: a share lies in the view's cone.
    std::vector<std::unique_ptr<PlacedEntity>> entities;
    for (int i = 0; i < count; ++i) {
        const Vec3 at(float((i * 7919) % 40000) - 20000.0f, float((i * 104729) % 40000) - 20000.0f, 500.0f);
        auto e = std::make_unique<PlacedEntity>(i + 1, Pose(at, EulerAngles()));
        e->visualSettings()->setModel(0, 50, EntityVisualSettings::INTACT);
        SphereRecord s;
        s.radius = 10.0f;
        s.worldCentre = at;
        index.update(e.get(), s);
        entities.push_back(std::move(e));
    }
    {
        RenderBridge bridge;
        bridge.activate(true);
        bridge.setScreenSize(800, 600);
        const double t0 = nowUs();
        for (auto _ : state) benchmark::DoNotOptimize(bridge.renderFrame(false));
        const double us = (nowUs() - t0) / double(state.iterations());
        // The scene lists of a frame: 100 entities within 2.5 us, 5,000 within 1.5 ms.
        BenchGoals(state).atMost("ms_per_frame", us / 1000.0, count == 1000 ? 0.5 : count <= 100 ? 0.0025 : 1.5, "ms");
    }
    index.clear();
    entities.clear();
    theCLTgenAPI = savedApi, theSimObjectIndex = savedIndex, theModelRegistry = savedRegistry;
}
BENCHMARK(BM_RenderFrame)->Arg(100)->Arg(1000)->Arg(5000);

void BM_TickerDraw32(benchmark::State& state) {
    auto dc = plat::gfx2d::createMemoryDC(800, 600);
    MessageTicker ticker;
    ticker.init(800, 600, 13.0f, nullptr, 0);
    TickerMessage m;
    m.text = "BANDIT";
    for (int i = 0; i < 32; ++i) ticker.add(m);
    uint32_t now = 1000;
    // Three seconds in: the first have entered, the rest wait behind them.
    for (int i = 0; i < 300; ++i) ticker.draw(*dc, now += 10);
    const long before = allocationCount();
    const double t0 = nowUs();
    for (auto _ : state) {
        // Standing still: the same 32 messages every draw.
        benchmark::DoNotOptimize(ticker.draw(*dc, now));
    }
    const double n = double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_draw", (nowUs() - t0) / n, 50, "us")
        .atMost("allocs_per_draw", double(allocationCount() - before) / n, 0, "allocations");
}
BENCHMARK(BM_TickerDraw32);

// As a frame of the bridge takes it: the band's rows of an 800 x 600 back buffer read into
// the kept context, the 32 messages drawn, the rows written back.
void BM_TickerBandFrame32(benchmark::State& state) {
    int32_t r = 0;
    auto dd = plat::surf::DirectDraw::create(nullptr, r);
    plat::surf::SurfaceDesc d;
    d.width = 800, d.height = 600, d.format = plat::surf::format565(), d.formatGiven = true;
    d.caps = plat::surf::DDSCAPS_OFFSCREENPLAIN | plat::surf::DDSCAPS_SYSTEMMEMORY;
    std::shared_ptr<plat::surf::Surface> back;
    if (!dd || dd->createSurface(d, back) != plat::surf::DD_OK) {
        state.SkipWithError("no surface");
        return;
    }
    MessageTicker ticker;
    ticker.init(800, 600, 13.0f, nullptr, 0);
    TickerMessage m;
    m.text = "BANDIT";
    for (int i = 0; i < 32; ++i) ticker.add(m);
    uint32_t now = 1000;
    int top = 0, bottom = 0;
    ticker.textRows(top, bottom);
    auto dc = plat::gfx2d::getSurfaceDC(*back, top, bottom);
    for (int i = 0; i < 300; ++i) {
        dc->acquire(top, bottom);
        ticker.draw(*dc, now += 10);
        dc->release();
    }
    const long before = allocationCount();
    const double t0 = nowUs();
    for (auto _ : state) {
        dc->acquire(top, bottom);
        benchmark::DoNotOptimize(ticker.draw(*dc, now));
        dc->release();
    }
    const double n = double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_frame", (nowUs() - t0) / n, 50, "us")
        .atMost("allocs_per_frame", double(allocationCount() - before) / n, 0, "allocations");
}
BENCHMARK(BM_TickerBandFrame32);

}  // namespace
BENCHMARK_MAIN();
