// The toolkit's costs per paint, per cache hit and per hooked mouse message, and the first load
// of a screen's skins.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchFiles.h"
#include "BenchGoal.h"
#include "kernel/CachedProfile.h"
#include "platform/time.h"
#include "platform/video/profile.h"
#include "ui/ButtonStyle.h"
#include "ui/HoverTracker.h"
#include "ui/ListBoxStyle.h"
#include "ui/SkinButton.h"
#include "ui/SkinListBox.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

namespace {

// Times the skinned controls of the toolkit and holds each figure against a goal. A shared World,
// built on first use, writes one atlas bitmap and one ini file to the working directory, then
// opens the window and the bitmap cache that the other benchmarks draw on. The two paint
// benchmarks paint once before they read the allocation count, so their loops measure repeat
// paints. The load benchmark needs World just for its files: each round clears the profile cache
// and starts a bitmap cache of its own.
struct World {
    World() {
        plat::profile::set(plat::profile::Profile::Test);
        benchfiles::writeFile("bench_atlas.bmp", benchfiles::bmp24(1200, 400, '\x40'));
        std::string ini = "[Button]\r\nrect=0,0,200,50\r\n";
        const char* keys[] = {"bmpUp", "bmpDown", "bmpHiLiUp", "bmpHiLiDown", "bmpDisUp", "bmpDisDown"};
        // The six button pictures stand side by side in the top 50 rows, each 200 pixels wide: i =
        // 5 covers x 1000 to 1200, which is the right edge of the atlas.
        for (int i = 0; i < 6; ++i)
            ini += std::string(keys[i]) + "=bench_atlas.bmp," + std::to_string(i * 200) + ",0," +
                   std::to_string(i * 200 + 200) + ",50\r\n";
        ini += "[List]\r\nrect=0 0 220 260\r\nrectItems=0 10 200 250\r\nbmpBack=bench_atlas.bmp,0,50,220,310\r\n"
               "[Item]\r\nbmpNormal=bench_atlas.bmp,0,320,200,340\r\nbmpSelected=bench_atlas.bmp,200,320,400,340\r\n";
        FILE* o = std::fopen("bench_skins.ini", "wb");
        std::fwrite(ini.data(), 1, ini.size(), o);
        std::fclose(o);
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 640, 480};
        top = ui::createWindow(p);
    }
    // A destructor body runs before the members are destroyed, so the window goes while the cache
    // still exists.
    ~World() { ui::destroyWindow(top); }
    ui::Handle top;
    BitmapCache cache;
};

World& world() {
    // Built by the first call and kept until the program exits, so the files are written once
    // however often the benchmarks run.
    static World w;
    return w;
}

void BM_ButtonPaint(benchmark::State& state) {
    World& w = world();
    SkinButton b;
    b.create(w.top, 1, &w.cache, "", "bench_skins.ini", "Button");
    b.paint();
    const long before = allocationCount();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        b.paint();
        ++n;
    }
    const double us = double(plat::time::highResNs() - t0) / 1000.0 / double(n);
    BenchGoals(state)
        .atMost("us_per_paint", us, 20.0, "us")
        .atMost("allocs_per_paint", double(allocationCount() - before) / double(n), 0.0, "allocations");
}
BENCHMARK(BM_ButtonPaint);

void BM_ListPaint(benchmark::State& state) {
    World& w = world();
    SkinListBox list;
    list.create(w.top, 2, &w.cache, "", "bench_skins.ini", "List");
    SkinItem look;
    look.load(&w.cache, "", "bench_skins.ini", "Item");
    std::vector<std::unique_ptr<SkinItem>> items;
    for (int i = 0; i < 100; ++i) {
        items.push_back(std::make_unique<SkinItem>());
        items.back()->assign(look);
        items.back()->text = "Mission " + std::to_string(i);
        // The list gets a raw pointer; ownership stays with the items vector.
        list.addItem(items.back().get());
    }
    list.setCurSel(3);
    list.paint();
    const long before = allocationCount();
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        list.paint();
        ++n;
    }
    const double ms = double(plat::time::highResNs() - t0) / 1e6 / double(n);
    BenchGoals(state)
        .atMost("ms_per_paint", ms, 0.5, "ms")
        .atMost("allocs_per_paint", double(allocationCount() - before) / double(n), 0.0, "allocations");
    // The items vector is declared after the list and so is destroyed before it. Emptying the list
    // here keeps it from holding pointers to dead items.
    list.removeAll();
}
BENCHMARK(BM_ListPaint);

void BM_CacheHit(benchmark::State& state) {
    World& w = world();
    // Held for the whole loop, so each acquire below asks for a bitmap already in use and the
    // matching release is not the last one.
    HBITMAP first = w.cache.acquire("bench_atlas.bmp");
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        HBITMAP b = w.cache.acquire("bench_atlas.bmp");
        w.cache.release(b);
        ++n;
    }
    BenchGoals(state).atMost("ns_per_hit", double(plat::time::highResNs() - t0) / double(n), 100.0, "ns");
    w.cache.release(first);
}
BENCHMARK(BM_CacheHit);

void BM_MouseHook(benchmark::State& state) {
    World& w = world();
    HoverTracker::instance().install();
    ui::MouseHookInfo info;
    info.window = w.top;
    int64_t n = 0;
    const int64_t t0 = plat::time::highResNs();
    for (auto _ : state) {
        // Cycles x through 0 to 255, so consecutive messages differ in position.
        info.pt.x = int(n & 255);
        HoverTracker::instance().onMouse(ui::WM_MOUSEMOVE, info);
        ++n;
    }
    BenchGoals(state).atMost("us_per_message", double(plat::time::highResNs() - t0) / 1000.0 / double(n), 2.0, "us");
    HoverTracker::instance().remove();
}
BENCHMARK(BM_MouseHook);

void BM_FirstSkinLoad(benchmark::State& state) {
    World& w = world();
    // The slowest round is reported, not the mean, so one slow load is enough to miss the goal.
    double worst = 0;
    for (auto _ : state) {
        CachedProfile::instance().clear();
        BitmapCache cache;
        // The clock starts after the caches are emptied and is read before the styles are
        // destroyed, so the figure covers the two loads alone.
        const int64_t t0 = plat::time::highResNs();
        ButtonStyle b;
        b.load(&cache, "", "bench_skins.ini", "Button");
        ListBoxStyle l;
        l.load(&cache, "", "bench_skins.ini", "List");
        worst = std::max(worst, double(plat::time::highResNs() - t0) / 1e6);
    }
    (void)w;
    BenchGoals(state).atMost("ms_first_load", worst, 20.0, "ms");
}
BENCHMARK(BM_FirstSkinLoad);

}  // namespace

BENCHMARK_MAIN();
