// Textures on the recording device: an unchanged bind (the per-draw cost every textured draw
// pays), switching between two resident textures, loading a 256 x 256 bitmap with its mip
// levels, and the point-sampled shrink behind the levels.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ImageWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

// Measures the texture cache and loader against one renderer that the benchmarks share. It is
// built on first use in a temporary folder, which becomes the working directory and receives three
// copies of one 8-bit bitmap. The benchmarks check its ok flag before timing and report an error
// if the start failed. Two of them fetch their textures by name through a helper that loads only
// on a cache miss, so later runs find the texture still resident; the loading benchmark releases
// its own.
struct Renderer {
    std::unique_ptr<CLTgenAPI> api;
    std::string root;
    bool ok = false;

    Renderer() {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        char tmpl[] = "/tmp/texture_bench_XXXXXX";
        root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        plat::sys::setWorkingDir(root);
        plat::fs::writeFileAtomic(root + "/tgen.ini", "[Render]\r\n3DObjectsDir=.\r\n");
        imggen::IndexedImage img;
        img.width = img.height = 256;
        img.pixels.resize(256 * 256);
        // The index wraps at 256, so pixel 37 (259) gets 3. As 7 is odd, a row of 256 pixels uses
        // each palette entry once.
        for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t(i * 7);
        for (int i = 0; i < 256; ++i) img.palette[size_t(i)] = {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)};
        for (const char* n : {"a.bmp", "b.bmp", "load.bmp"}) plat::fs::writeFileAtomic(root + "/" + n, imggen::encodeBmp8(img));
        plat::ui::CreateParams p;
        p.title = "bench";
        p.rect = plat::ui::Rect{0, 0, 640, 480};
        plat::ui::Handle w = plat::ui::createWindow(p);
        api = std::make_unique<CLTgenAPI>();
        // The chain stops at the first step that fails and leaves ok false.
        ok = api->chooseDevice(0) && api->initDirectDraw(w, true) && api->switchScreenMode(640, 480, 16, false) &&
             api->init((root + "/tgen.ini").c_str());
    }
    ~Renderer() {
        // Done by hand because members are destroyed only after this body, when the folder is
        // already gone.
        api.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Renderer& renderer() {
    static Renderer r;
    return r;
}

// Gives null when the load fails. The library may call a benchmark several times to settle its
// iteration count, and only the first call pays for the load.
TextureCacheEntry* cached(const char* name) {
    std::string n = name;
    if (!CLTextureCache::find(n)) CLTextureLoader::loadTexture(n);
    return CLTextureCache::find(n);
}

void BM_UnchangedBind(benchmark::State& state) {
    if (!renderer().ok) return state.SkipWithError("no renderer");
    TextureCacheEntry* a = cached("a.bmp");
    // Bound once outside the timing, so that even the first timed bind changes nothing.
    CLTextureCache::setCurrentTexture(a);
    for (auto _ : state) {
        CLTextureCache::setCurrentTexture(a);
        // Makes the compiler assume memory was read and written, so it cannot merge the repeated
        // binds.
        benchmark::ClobberMemory();
    }
    BenchGoals(state).timeAtMost(2.5, "ns");
}
BENCHMARK(BM_UnchangedBind);

void BM_SwitchResidentTextures(benchmark::State& state) {
    if (!renderer().ok) return state.SkipWithError("no renderer");
    TextureCacheEntry* a = cached("a.bmp");
    TextureCacheEntry* b = cached("b.bmp");
    int n = 0;
    for (auto _ : state) {
        CLTextureCache::setCurrentTexture(a);
        CLTextureCache::setCurrentTexture(b);
        // The recording device keeps a line per bind; keep its log short.
        if (++n % 4096 == 0) {
            // Reached every 4096 rounds, that is after 8192 binds; the clearing stays out of the
            // measured time.
            state.PauseTiming();
            plat::d3d::clearRecorded();
            state.ResumeTiming();
        }
    }
    // Items are binds, two to a round.
    state.SetItemsProcessed(state.iterations() * 2);
    BenchGoals(state).timeAtMost(105, "ns");
}
BENCHMARK(BM_SwitchResidentTextures);

void BM_LoadBitmapWithMipLevels(benchmark::State& state) {
    if (!renderer().ok) return state.SkipWithError("no renderer");
    for (auto _ : state) {
        std::string n = "load.bmp";
        CLTextureLoader::loadTexture(n);
        TextureCacheEntry* e = CLTextureCache::find(n);
        if (!e) return state.SkipWithError("load failed");
        // Given back every round, so that the next load does not start with this entry still held.
        CLTextureCache::releaseTexture(e);
    }
    // Counts the 65,536 pixels of the full-size 8-bit image; the smaller levels are not included.
    state.SetBytesProcessed(state.iterations() * 256 * 256);
    BenchGoals(state).timeAtMost(720, "us");
}
BENCHMARK(BM_LoadBitmapWithMipLevels)->Unit(benchmark::kMicrosecond);

void BM_PointSampledShrink(benchmark::State& state) {
    if (!renderer().ok) return state.SkipWithError("no renderer");
    auto big = CLTextureLoader::createTextureSurface(256, 256, CLTextureLoader::format565);
    auto small = CLTextureLoader::createTextureSurface(128, 128, CLTextureLoader::format565);
    for (auto _ : state) benchmark::DoNotOptimize(CLTextureLoader::sysBlt(big.get(), small.get()));
    // Counts the 16,384 pixels written, not the 65,536 of the source.
    state.SetItemsProcessed(state.iterations() * 128 * 128);
    BenchGoals(state).timeAtMost(10, "us");
}
BENCHMARK(BM_PointSampledShrink);

}  // namespace
BENCHMARK_MAIN();
