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
#include "CockpitRender/CRHud.h"
#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRMfdsHandler.h"
#include "CockpitRender/CRPanel.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "CockpitRender/CockpitRender.h"
#include "MBrain/CockpitDisplayData.h"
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

// The whole cockpit of a small folder on CPU surfaces without a device: the drawing sheet, the
// HUD and the panel elements. Goals: a panel-view frame within 1.0 ms, a HUD-only view within
// 0.5 ms, a frame beside a sensor view within 0.5 ms, the HUD's device-context pass within
// 0.3 ms; 0 allocations a frame after the first.
struct CockpitFolder : Folder {
    CockpitFolder() {
        std::ofstream(root + "/Cockpits.ibx") << "[COCKPITS]\nCockpit000=Test\n";
        std::filesystem::create_directories(root + "/Test");
        std::ofstream(root + "/Test/cockpit.ibx")
            << "[PANEL]\nWidth=640\nHeight=480\n[HUD]\nleft=220\ntop=40\nright=420\nbottom=190\n";
    }
};

void cockpitFrames(benchmark::State& state, int mode, int width, int height, double goal, bool sensor = false) {
    CockpitFolder f;
    CRUtils::device = nullptr;
    CockpitRender cockpit;
    cockpit.setCockpitDir(f.root);
    cockpit.setScreenSize(width, height);
    cockpit.load(0, 0, 0, width, height);
    CockpitDisplayData data;
    data.setDisplayStyle(4);
    CockpitDisplayData::Hud hud;
    hud.viewMode = mode, hud.tSpeed = 350, hud.altitude = 3000, hud.heading = 1.0f, hud.pitch = 0.05f;
    if (sensor) {
        // The FLIR page left and the TV page right, its camera running: the bridge asks for
        // the sensor viewport each frame as it renders.
        hud.displayPages[0] = 6, hud.displayPages[1] = 5, hud.sensorPicture = 1;
    }
    int time = 0;
    int viewport[4];
    auto one = [&] {
        hud.heading += 0.001f;
        data.setHud(hud);
        cockpit.updateState(data);
        cockpit.getViewportRect(0, viewport);
        if (sensor) benchmark::DoNotOptimize(cockpit.getViewportRect(1, viewport));
        cockpit.draw(time += 16, 0, 0);
    };
    // Warm-up: the MFD targets are refreshed one a frame in turn, so every page has drawn (and
    // made its fonts) only after a full round of them.
    for (int i = 0; i < 8; ++i) one();
    const long before = allocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) one();
    const double n = double(std::max<int64_t>(1, state.iterations()));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / n;
    const double allocs = double(allocationCount() - before) / n;
    cockpit.releaseComponents();
    BenchGoals(state).atMost("ms_per_frame", ms, goal, "ms").atMost("allocs_per_frame", allocs, 0, "");
}
void BM_CockpitPanel640(benchmark::State& s) { cockpitFrames(s, 1, 640, 480, 1.0); }
void BM_CockpitPanel1024(benchmark::State& s) { cockpitFrames(s, 1, 1024, 768, 1.0); }
void BM_CockpitHud640(benchmark::State& s) { cockpitFrames(s, 5, 640, 480, 0.5); }
void BM_CockpitHud1024(benchmark::State& s) { cockpitFrames(s, 5, 1024, 768, 0.5); }
void BM_CockpitArcade640(benchmark::State& s) { cockpitFrames(s, 7, 640, 480, 0.5); }
void BM_CockpitArcade1024(benchmark::State& s) { cockpitFrames(s, 7, 1024, 768, 0.5); }
// The cockpit frame beside a sensor picture: its two corner pages, one of them the sensor's.
void BM_CockpitSensorView1024(benchmark::State& s) { cockpitFrames(s, 7, 1024, 768, 0.5, true); }
BENCHMARK(BM_CockpitSensorView1024);
BENCHMARK(BM_CockpitPanel640);
BENCHMARK(BM_CockpitPanel1024);
BENCHMARK(BM_CockpitHud640);
BENCHMARK(BM_CockpitHud1024);
BENCHMARK(BM_CockpitArcade640);
BENCHMARK(BM_CockpitArcade1024);

void BM_HudDrawDC(benchmark::State& state) {
    CRUtils::screenWidth = 640, CRUtils::screenHeight = 480;
    CockpitPanelConfig config;
    CRHud hud;
    hud.load(config);
    CockpitDisplayData data;
    data.setDisplayStyle(4);
    CockpitDisplayData::Hud h;
    h.viewMode = 1, h.tSpeed = 350, h.altitude = 3000, h.heading = 1.0f;
    data.setHud(h);
    hud.setData(&data);
    auto dc = plat::gfx2d::createMemoryDC(640, 480);
    hud.layout(220, 165, 200, 150);
    hud.drawDC(dc.get());
    const long before = allocationCount();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(hud.drawDC(dc.get()));
    const double n = double(std::max<int64_t>(1, state.iterations()));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / n;
    const double allocs = double(allocationCount() - before) / n;
    BenchGoals(state).atMost("ms_per_draw", ms, 0.3, "ms").atMost("allocs_per_frame", allocs, 0, "");
}
BENCHMARK(BM_HudDrawDC);

}  // namespace

BENCHMARK_MAIN();
