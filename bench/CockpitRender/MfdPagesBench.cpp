// The MFD pages over the sample pictures and the 3D cockpit's per-frame lists. Goals: each
// page's full draw at 132 x 132 on a 16-bit CPU surface within 0.3 ms (the radar's LRS scope
// with 40 contacts and four stored sweeps within 0.5 ms); the 3D cockpit's drawList with its
// animation (11 gauges, 15 lamps) within 20 us and 0 allocations.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CockpitRender/CR3DCockpit.h"
#include "CockpitRender/CRMfdItem.h"
#include "CockpitRender/CRMfdPageSet.h"
#include "CockpitRender/CRMfdRadar.h"
#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitDataFile.h"
#include "CockpitRender/CockpitPanelConfig.h"
#include "MBrain/CockpitDisplayData.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Recipe.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

namespace surf = plat::surf;

namespace {

// Sets up the shared state the pages draw from and takes it down again. It writes the globals of
// CRUtils and CRMfdItem and a folder named after the process, so only one may live at a time; a
// second would replace the first one's globals, and its destructor would clear them.
struct Pages {
    std::string root;
    CockpitPanelConfig config;
    CockpitDisplayData data;
    CRMfdPageSet set;
    std::shared_ptr<surf::Surface> surface;

    Pages() {
        root = "/tmp/vexa_mfd_bench_" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(root);
        std::ifstream in(VEXA_SOURCE_DIR "/data/cockpit/pages.img", std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        std::vector<imggen::Recipe> recipes;
        std::string error;
        imggen::runRecipes(text, "pages.img", recipes, error);
        const std::string prefix = "Resource\\Cockpits\\";
        for (const imggen::Recipe& r : recipes) {
            std::string bytes;
            // A recipe that does not encode is left out and the others still get their files.
            if (!imggen::encodeRecipe(r, bytes, error)) continue;
            // rfind from position 0 is a starts-with test, and the find after it turns away deeper
            // folders: Resource\Cockpits\a.bmp is written as a.bmp, Resource\Cockpits\Jet\a.bmp is
            // not written. Each stream is a temporary, closed at the end of its statement, so the
            // files are complete before loadAll reads them.
            for (const std::string& p : r.paths)
                if (p.rfind(prefix, 0) == 0 && p.find('\\', prefix.size()) == std::string::npos)
                    std::ofstream(root + p.substr(prefix.size()), std::ios::binary) << bytes;
        }
        int32_t result;
        CRUtils::directDraw = surf::DirectDraw::create(nullptr, result);
        CRUtils::createSurfaceRegistry();
        config.cockpitsFolder = root;
        CRMfdItem::loadSharedResources(config);
        readCockpitDataFile(VEXA_SOURCE_DIR "/tests/data/CockpitRender/pages.cdd", data, error);
        CRMfdItem::Context& c = CRMfdItem::context();
        // The context keeps the address of this object's own member, so the destructor has to
        // clear it. The attitude is taken only after the data file has filled that member.
        c.data = &data;
        c.attitude.update(data.hud().roll, data.hud().pitch, data.hud().heading, data.radarPicture().rangeStep);
        set.create();
        set.loadAll(config);
        surf::SurfaceDesc d;
        d.width = d.height = 132;
        d.format = surf::format565();
        d.formatGiven = true;
        d.caps = surf::DDSCAPS_SYSTEMMEMORY;
        CRUtils::directDraw->createSurface(d, surface);
    }
    ~Pages() {
        // Taken down against the order of building: pages before the shared resources they draw
        // with, the surface before the DirectDraw object that created it, the folder last.
        set.unloadAll();
        set.destroyAll();
        CRMfdItem::releaseSharedResources();
        CRMfdItem::context() = CRMfdItem::Context{};
        surface.reset();
        CRUtils::releaseAllSurfaces();
        CRUtils::directDraw.reset();
        std::filesystem::remove_all(root);
    }
    // One full page draw in three layers: background, device-context pass, direct surface pass.
    // Layout comes first, as the font is fitted to the page, and the font is bound before anything
    // is drawn.
    void draw(CRMfdPage* p) {
        p->layout(0, 0, 132, 132);
        p->fitMfdFont();
        CRMfdItem::bindMfdFont(surface.get());
        p->drawBackground(surface.get(), false, 0);
        // The context is released before drawSurface touches the same surface. With no context
        // this layer is skipped and the other two are still drawn.
        if (auto dc = plat::gfx2d::getSurfaceDC(*surface)) {
            p->drawDC(dc.get());
            dc->release();
        }
        p->drawSurface(surface.get());
    }
};

void BM_PageDraw132(benchmark::State& state) {
    Pages pages;
    const int n = int(state.range(0));
    CRMfdPage* page = pages.set.slot(n);
    // One draw before the clock starts keeps first-use work out of the average.
    pages.draw(page);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) pages.draw(page);
    // The mean over all passes; the floor of 1 guards the division.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<int64_t>(1, state.iterations()));
    state.SetLabel(page->pictureName());
    BenchGoals(state).atMost("ms_per_draw", ms, 0.3, "ms");
}
// Both ends are included, so slots 0 to 10 give eleven runs, told apart by the picture name in the
// label.
BENCHMARK(BM_PageDraw132)->DenseRange(0, 10);

void BM_RadarLrs40(benchmark::State& state) {
    Pages pages;
    // The picture is changed in place, so the draws see it through the context's pointer. The cast
    // is allowed because the data object itself is not const.
    auto& r = const_cast<CockpitDisplayData::RadarPicture&>(pages.data.radarPicture());
    r.mode = CRMfdRadar::kLrs;
    r.count = CockpitDisplayData::kRadarContactCount;
    for (int i = 0; i < r.count; ++i) {
        // Contacts step evenly across the scope while the distance repeats every 20: contact 25
        // lies at azimuth 0.125 and distance 10500, contact 5 at the same distance but azimuth
        // -0.375.
        r.contacts[size_t(i)].azimuth = -0.5f + 0.025f * float(i);
        r.contacts[size_t(i)].distance = 3000.0f + 1500.0f * float(i % 20);
    }
    CRMfdPage* radar = pages.set.slot(CRMfdPageSet::kRadar);
    // Four sweeps stored first: one snapshot a second.
    for (uint32_t t = 0; t <= 5000; t += 250) {
        // The loop makes 21 draws and leaves the frame time at 5000, so every timed draw sees the
        // same moment.
        CRUtils::frameTimeMs = t;
        pages.draw(radar);
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) pages.draw(radar);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<int64_t>(1, state.iterations()));
    BenchGoals(state).atMost("ms_per_draw", ms, 0.5, "ms");
}
BENCHMARK(BM_RadarLrs40);

void BM_Cockpit3DDrawList(benchmark::State& state) {
    const std::string root = "/tmp/vexa_3d_bench_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(root + "Jet/3DCockpit");
    std::string ibx;
    // The padding keeps three digits: 9 becomes LIGHT009 and 10 becomes LIGHT010.
    for (int i = 0; i < 11; ++i) ibx += "[LIGHT" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + "]\r\nActive=1\r\n";
    std::ofstream(root + "Jet/3DCockpit/cockpit.ibx") << ibx;
    CockpitPanelConfig panel;
    panel.cockpitsFolder = root;
    panel.cockpitFolder = root + "Jet/";
    CR3DCockpit cockpit;
    cockpit.load(panel);
    // Only the addresses of these integers matter: each stands for a distinct model frame and must
    // never be read as one.
    static int frames[CR3DCockpit::kMaxParts];
    std::vector<NodeTableEntry> nodes;
    for (const std::string& n : cockpit.config().names) {
        // The limit keeps the index into frames inside the array.
        if (int(nodes.size()) >= CR3DCockpit::kMaxParts) break;
        NodeTableEntry e;
        std::snprintf(e.name, sizeof e.name, "%s", n.c_str());
        e.frame = reinterpret_cast<ModelFrame*>(&frames[nodes.size()]);
        e.forward[1] = 1, e.up[2] = 1;
        nodes.push_back(e);
    }
    cockpit.adopt(&frames[0], nodes.data(), int(nodes.size()), nullptr, 0, panel);
    CockpitDisplayData data;
    // Six of the first eleven lamps are lit in alternation; entries beyond the list are zero.
    int32_t lights[CockpitDisplayData::kLightCount] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    data.setWarningLights(lights);
    DisplayObject models[CR3DCockpit::kMaxModels], parts[CR3DCockpit::kMaxParts];
    int mc = 0, pc = 0;
    uint32_t t = 0;
    // The first call may allocate, so it is made before the allocation count is read.
    cockpit.drawList(t, data, models, mc, parts, pc);
    const long before = allocationCount();
    const auto start = std::chrono::steady_clock::now();
    // Time moves on by 16 each pass, so the list is built for a new moment rather than the same
    // one again.
    for (auto _ : state) benchmark::DoNotOptimize(cockpit.drawList(t += 16, data, models, mc, parts, pc));
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<int64_t>(1, state.iterations()));
    const double allocs = double(allocationCount() - before) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["parts"] = pc;
    cockpit.clear();
    std::filesystem::remove_all(root);
    BenchGoals(state).atMost("us_per_list", us, 20, "us").atMost("allocs_per_frame", allocs, 0, "");
}
BENCHMARK(BM_Cockpit3DDrawList);

}  // namespace

BENCHMARK_MAIN();
