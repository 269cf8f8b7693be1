// The cockpit panel and MFDs on CPU surfaces (quads built, no device). Goals: a still panel's
// draw within 0.1 ms and a moving one's within 0.3 ms, both with 0 allocations a frame; loading
// a 1024 x 768 panel picture within 20 ms; one 128 x 128 MFD refresh within 0.2 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

namespace {

struct Folder {
    std::string root;
    Folder() {
        root = "/tmp/vexa_cockpit_bench_" + std::to_string(::getpid());
        std::filesystem::create_directories(root);
        int32_t r;
        CRUtils::directDraw = plat::surf::DirectDraw::create(nullptr, r);
        CRUtils::createSurfaceRegistry();
    }
    ~Folder() {
        CRUtils::releaseAllSurfaces();
        CRUtils::directDraw.reset();
        std::filesystem::remove_all(root);
    }
    // A panel picture keyed above 60 % of its height, an instrument strip below.
    std::string panel(int w, int h) {
        plat::gfx2d::Bitmap b(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.setColourAt(x, y, y < h * 6 / 10 ? 0xFFFF00 : 0x404040 + (x & 15));
        const std::vector<uint8_t> dib = plat::gfx2d::getDIBits24(b);
        std::string file = "BM";
        for (uint32_t v : {uint32_t(14 + dib.size()), 0u, 54u})
            for (int i = 0; i < 4; ++i) file.push_back(char(v >> (8 * i)));
        file.append(reinterpret_cast<const char*>(dib.data()), dib.size());
        const std::string path = root + "/panel" + std::to_string(w) + ".bmp";
        std::ofstream(path, std::ios::binary) << file;
        return path;
    }
};

void drawPanel(benchmark::State& state, bool moving) {
    Folder f;
    CRUtils::screenWidth = 640, CRUtils::screenHeight = 480;
    CRPanel panel;
    panel.load(f.panel(640, 480), 90, 15, 1, 1, 9, 0, 0, true, -1, -1);
    panel.draw(nullptr, false, 0);
    panel.draw(nullptr, false, 0);
    float az = 0;
    const long before = allocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (moving) panel.scrollTo(0, 0, az += 0.002f, 0, false);
        benchmark::DoNotOptimize(panel.draw(nullptr, false, 12 * 3600000));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<int64_t>(1, state.iterations()));
    const double allocs = double(allocationCount() - before) / double(std::max<int64_t>(1, state.iterations()));
    BenchGoals(state).atMost("ms_per_draw", ms, moving ? 0.3 : 0.1, "ms").atMost("allocs_per_frame", allocs, 0, "");
}
void BM_PanelDrawStill(benchmark::State& state) { drawPanel(state, false); }
void BM_PanelDrawMoving(benchmark::State& state) { drawPanel(state, true); }
BENCHMARK(BM_PanelDrawStill);
BENCHMARK(BM_PanelDrawMoving);

void BM_PanelLoad1024(benchmark::State& state) {
    Folder f;
    CRUtils::screenWidth = 1024, CRUtils::screenHeight = 768;
    const std::string path = f.panel(1024, 768);
    CRPanel panel;
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(panel.load(path, 90, 15, 1, 1, 9, 0, 0, true, -1, -1));
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        panel.unload();
    }
    CRUtils::screenWidth = 640, CRUtils::screenHeight = 480;
    BenchGoals(state).atMost("ms_per_load", ms, 20, "ms");
}
BENCHMARK(BM_PanelLoad1024)->Unit(benchmark::kMillisecond);

void BM_MfdRefresh128(benchmark::State& state) {
    Folder f;
    CRMfdPageSet pages;
    pages.create();
    std::filesystem::rename(f.panel(132, 132), f.root + "/menuMfd.bmp");
    CockpitPanelConfig config;
    config.cockpitsFolder = f.root + "/";
    pages.loadAll(config);
    CRMfdsHandler mfds;
    mfds.begin();
    plat::surf::SurfaceDesc d;
    d.width = d.height = 128;
    d.format = plat::surf::format565();
    d.formatGiven = true;
    mfds.addTarget(nullptr, &d, nullptr, nullptr, 0, pages.pageFor(CRMfdPageSet::kMenu));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(mfds.refresh(true));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<int64_t>(1, state.iterations()));
    mfds.reset();
    pages.destroyAll();
    BenchGoals(state).atMost("ms_per_refresh", ms, 0.2, "ms");
}
BENCHMARK(BM_MfdRefresh128);

}  // namespace

BENCHMARK_MAIN();
