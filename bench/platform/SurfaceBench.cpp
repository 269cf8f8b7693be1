// A frame's pixels through the surface layer at 1024x768: a back buffer presented onto a primary
// that is memory (no window: the headless profile and tests), in one format and between two, and
// a drawing context taking a 16-bit surface's picture and giving it back (each 2D overlay of a
// frame does).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "BenchGoal.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

namespace {

namespace surf = plat::surf;

constexpr int kW = 1024, kH = 768;

std::shared_ptr<surf::Surface> filled(surf::DirectDraw& dd, const surf::PixelFormat& f) {
    std::shared_ptr<surf::Surface> s;
    surf::SurfaceDesc d;
    d.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_SYSTEMMEMORY;
    d.width = kW, d.height = kH, d.format = f, d.formatGiven = true;
    if (dd.createSurface(d, s) != surf::DD_OK) return nullptr;
    surf::LockInfo li;
    s->lock(li, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < li.pitch; ++x) li.pixels[y * li.pitch + x] = uint8_t((x * 7 + y * 13) ^ (x >> 3));
    s->unlock();
    return s;
}

// 0: the primary's own format, 1: the other of 16 and 32 bits.
void BM_PresentToMemoryPrimary(benchmark::State& state) {
    int32_t r = 0;
    auto dd = surf::DirectDraw::create(nullptr, r);
    std::shared_ptr<surf::Surface> primary;
    surf::SurfaceDesc pd;
    pd.caps = surf::DDSCAPS_PRIMARYSURFACE;
    if (!dd || dd->createSurface(pd, primary) != surf::DD_OK) {
        state.SkipWithError("no primary surface");
        return;
    }
    const surf::PixelFormat own = primary->desc().format;
    const surf::PixelFormat other = own.bits == 16 ? surf::formatX888() : surf::format565();
    auto back = filled(*dd, state.range(0) == 0 ? own : other);
    const plat::ui::Rect whole{0, 0, kW, kH};
    double ms = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        primary->blt(&whole, back.get(), &whole, 0);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    BenchGoals(state).atMost("ms_per_present", ms / double(state.iterations()), state.range(0) == 0 ? 0.5 : 2.0, "ms");
}
BENCHMARK(BM_PresentToMemoryPrimary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SurfaceContextRoundTrip565(benchmark::State& state) {
    int32_t r = 0;
    auto dd = surf::DirectDraw::create(nullptr, r);
    auto s = dd ? filled(*dd, surf::format565()) : nullptr;
    if (!s) {
        state.SkipWithError("no surface");
        return;
    }
    auto dc = plat::gfx2d::getSurfaceDC(*s);
    double ms = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        dc->release();
        dc->acquire();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    BenchGoals(state).atMost("ms_per_round_trip", ms / double(state.iterations()), 4.0, "ms");
}
BENCHMARK(BM_SurfaceContextRoundTrip565)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
