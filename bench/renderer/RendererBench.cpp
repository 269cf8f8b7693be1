// The 3D device on Mesa's software rasteriser at 640 x 480: presenting, reading the back buffer
// back whole and one pixel of it, and the drawing test of the system profile.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <cstdlib>
#include <cstring>

#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"

namespace d3d = plat::d3d;
namespace surf = plat::surf;

namespace {

// One device shared by the benchmarks here. Members are destroyed in reverse order, so the
// viewport and device references go before the surfaces and the DirectDraw object. ok turns true
// only at the end of the constructor, so an early return leaves it false and the benchmarks skip.
struct Screen {
    std::shared_ptr<surf::DirectDraw> dd;
    std::shared_ptr<surf::Surface> primary, back;
    std::shared_ptr<d3d::Direct3D> api;
    std::shared_ptr<d3d::Device> device;
    std::shared_ptr<d3d::Viewport> view;
    bool ok = false;

    Screen() {
        // The profile is chosen before the first DirectDraw call, so that everything created below
        // is made under it.
        plat::profile::set(plat::profile::Profile::Headless);
        int32_t r;
        dd = surf::DirectDraw::create(nullptr, r);
        dd->setCooperativeLevel(nullptr, surf::DDSCL_NORMAL);
        surf::SurfaceDesc p;
        p.caps = surf::DDSCAPS_PRIMARYSURFACE;
        dd->createSurface(p, primary);
        surf::SurfaceDesc b;
        b.width = 640, b.height = 480;
        b.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_3DDEVICE;
        dd->createSurface(b, back);
        // Without a GPU side to the back buffer there is nothing to draw with; the device is not
        // even tried.
        if (!back->gpu()) return;
        api = d3d::Direct3D::fromDirectDraw(dd, r);
        if (api->createDevice(d3d::hardwareDevice().guid, back, device) != surf::D3D_OK) return;
        api->createViewport(view);
        // The viewport is attached to the device first, then made current, and only then given its
        // size, which matches the back buffer.
        device->addViewport(view);
        device->setCurrentViewport(view.get());
        d3d::ViewportDesc vd;
        vd.width = 640, vd.height = 480;
        view->setViewport(vd);
        // The scene is begun once here, not per frame, so the loops time only drawing, presenting
        // and locking.
        device->beginScene();
        ok = true;
    }
};

// Built on the first call, whichever benchmark makes it. The callers fetch it before their loops,
// so the set-up is not timed.
Screen& screen() {
    static Screen s;
    return s;
}

// Gives each pass new drawing to finish before a present or a lock. The vertices are already in
// screen coordinates, so no matrices are needed. The triangle covers about 129,000 of the 307,200
// pixels.
void drawSomething(Screen& s) {
    const d3d::TLVertex tri[3] = {{10, 10, 0.5f, 1, 0xFFFF0000, 0xFF000000, 0, 0},
                                  {600, 40, 0.5f, 1, 0xFF00FF00, 0xFF000000, 0, 0},
                                  {50, 450, 0.5f, 1, 0xFF0000FF, 0xFF000000, 0, 0}};
    s.device->drawPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_TLVERTEX, tri, 3, 0);
}

void BM_Present(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok) return state.SkipWithError("no OpenGL context");
    for (auto _ : state) {
        drawSomething(s);
        // Null rectangles stand for the whole of both surfaces.
        s.primary->blt(nullptr, s.back.get(), nullptr, surf::DDBLT_WAIT);
    }
    // A 640 x 480 present on the software rasteriser, its threads' work included.
    BenchGoals(state).wallTimeAtMost(1.4, "ms");
}
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond);

void BM_FullReadLock(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok) return state.SkipWithError("no OpenGL context");
    for (auto _ : state) {
        drawSomething(s);
        surf::LockInfo li;
        s.back->lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY);
        // Touching one byte is enough: the lock itself is what is being timed.
        benchmark::DoNotOptimize(li.pixels[0]);
        s.back->unlock();
    }
    BenchGoals(state).wallTimeAtMost(1.5, "ms");
}
BENCHMARK(BM_FullReadLock)->Unit(benchmark::kMillisecond);

void BM_OnePixelRead(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok) return state.SkipWithError("no OpenGL context");
    for (auto _ : state) {
        drawSomething(s);
        surf::LockInfo li;
        s.back->lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY);
        uint32_t v;
        // Byte offset 400 is pixel 100 of the top row at 4 bytes a pixel. memcpy reads it without
        // relying on the alignment of the byte pointer.
        std::memcpy(&v, li.pixels + 4 * 100, 4);
        benchmark::DoNotOptimize(v);
        s.back->unlock();
    }
    // One pixel costs the whole picture's read-back: the rasteriser finishes first.
    BenchGoals(state).wallTimeAtMost(1.3, "ms");
}
BENCHMARK(BM_OnePixelRead)->Unit(benchmark::kMicrosecond);

// 20 draws of 150 overlapping 200 x 200 squares, as the profile's drawing test does.
void BM_RasterTest(benchmark::State& state) {
    Screen& s = screen();
    if (!s.ok) return state.SkipWithError("no OpenGL context");
    // Each square is two triangles sharing the diagonal a to c, six vertices, 900 in all. The
    // squares step by 0.1 pixel, so the last spans 14.9 to 214.9 and nearly all of them overlap.
    std::vector<d3d::TLVertex> v;
    for (int i = 0; i < 150; ++i) {
        const float o = 0.1f * float(i);
        const d3d::TLVertex a{o, o, 0.5f, 1, 0xFFC8C8C8, 0xFF000000, 0, 0}, b{200 + o, o, 0.5f, 1, 0xFFC8C8C8, 0xFF000000, 1, 0},
            c{200 + o, 200 + o, 0.5f, 1, 0xFFC8C8C8, 0xFF000000, 1, 1}, d{o, 200 + o, 0.5f, 1, 0xFFC8C8C8, 0xFF000000, 0, 1};
        v.insert(v.end(), {a, b, c, a, c, d});
    }
    // All the squares lie at depth 0.5; with the depth test off each is filled whatever lies
    // beneath it. The setting stays on the shared device after this benchmark.
    s.device->setRenderState(d3d::D3DRENDERSTATE_ZENABLE, 0);
    for (auto _ : state) {
        // One pass fills about 20 * 150 * 40,000 = 120 million pixels.
        for (int i = 0; i < 20; ++i)
            s.device->drawPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0);
        // The lock is inside the timed loop so that drawing still pending is counted in the pass
        // that asked for it.
        surf::LockInfo li;
        s.back->lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY);  // drawing has finished
        s.back->unlock();
    }
    // The profile's drawing test runs once, at the first start.
    BenchGoals(state).wallTimeAtMost(700, "ms");
}
BENCHMARK(BM_RasterTest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
