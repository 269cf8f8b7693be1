// The effect sprites of a frame on the recording device: 50 sprites of three animations at
// spread depths, the halos of a full light list, and terrain type queries in a deep tree.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "ImageWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLLights.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainTypes.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"

namespace {

// The device, the sprites and the lights that the two drawing benchmarks share. The lights are
// built from the sprites, the camera and offset, which therefore have to outlive them.
struct Renderer {
    std::unique_ptr<CLTgenAPI> api;
    std::unique_ptr<CLSprite> sprites;
    std::unique_ptr<CLLights> lights;
    SpriteAnimation* anims[3] = {};
    float offset[2] = {0, 0};
    std::string root;
    bool ok = false;

    Renderer() {
        plat::profile::set(plat::profile::Profile::Test);
        // Platform time no longer follows the real clock, so what is drawn does not depend on how
        // fast the run goes.
        plat::time::useVirtualClock(true);
        char tmpl[] = "/tmp/sprite_bench_XXXXXX";
        root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        plat::sys::setWorkingDir(root);
        plat::fs::writeFileAtomic(root + "/tgen.ini", "[Render]\r\n3DObjectsDir=.\r\nLoadAnimations=0\r\n");
        // One plain half-transparent white picture serves as all four animation files;
        // LoadAnimations=0 goes with loading them by hand below.
        imggen::ArgbImage img;
        img.width = 32, img.height = 256;
        img.pixels.assign(size_t(32) * 256, 0x80FFFFFFu);
        for (const char* n : {"a.pal", "b.pal", "c.pal", "halo.pal"}) plat::fs::writeFileAtomic(root + "/" + n, imggen::encodePal(img));
        plat::ui::CreateParams p;
        p.title = "bench";
        p.rect = plat::ui::Rect{0, 0, 640, 480};
        plat::ui::Handle w = plat::ui::createWindow(p);
        api = std::make_unique<CLTgenAPI>();
        ok = api->chooseDevice(0) && api->initDirectDraw(w, true) && api->switchScreenMode(640, 480, 16, false) &&
             api->init((root + "/tgen.ini").c_str());
        // sprites and lights stay null here, so a caller must check ok before it touches them.
        if (!ok) return;
        sprites = std::make_unique<CLSprite>(".\\");
        const char* names[3] = {"a.pal", "b.pal", "c.pal"};
        for (int i = 0; i < 3; ++i) anims[i] = sprites->loadAnimation(nullptr, names[i], i + 1, 5.0f, 0);
        CLDeviceCamera* camera = CLObjectsLayer::current()->camera();
        camera->setFarDistance(60000);
        camera->setCameraPose(0, 0, 10, 0, 0, 0);
        lights = std::make_unique<CLLights>(sprites.get(), camera, offset);
        lights->setAnimations(sprites->loadAnimation(nullptr, "halo.pal", 9, 1.0f, 1), nullptr);
        // Set directly on the device class, the far plane matching the camera's far distance
        // above.
        CLDevice::nearPlane = 1.0f;
        CLDevice::farPlane = 60000.0f;
        // ok now also requires the three sprite animations to have loaded.
        ok = anims[0] && anims[1] && anims[2];
    }
    // Reverse order of building: the lights use the sprites, and both were made on top of the
    // renderer.
    ~Renderer() {
        lights.reset();
        sprites.reset();
        api.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Built on the first call and kept until the process ends, so its set-up is paid once and stays
// outside the timed loops. The terrain benchmark does not need it.
Renderer& renderer() {
    static Renderer r;
    return r;
}

void BM_FiftySprites(benchmark::State& state) {
    Renderer& r = renderer();
    if (!r.ok) return state.SkipWithError("no renderer");
    for (auto _ : state) {
        int drawn = 0;
        // Neighbouring sprites use different animations. Over the 50, x runs from 20 to 608 and y
        // from 100 to 345, inside the 640 x 480 screen, and depth from 20 to 1980. Every fourth
        // sprite, from i = 0, passes 0.3 as its last argument and the others 0.
        for (int i = 0; i < 50; ++i)
            drawn += r.sprites->drawSprite(r.anims[i % 3], float(20 + 12 * i), float(100 + 5 * i), 20.0f + 40.0f * float(i),
                                           5.0f, 0xFFC8C8C8, i % 8, i % 4 ? 0.0f : 0.3f);
        benchmark::DoNotOptimize(drawn);
        // The recording device keeps what it is given; without this the record would grow with the
        // number of iterations. The clearing is part of the measured time.
        plat::d3d::clearRecorded();
    }
    state.SetItemsProcessed(state.iterations() * 50);
    BenchGoals(state).timeAtMost(37, "us");
}
BENCHMARK(BM_FiftySprites);

void BM_HalosOfAFullLightList(benchmark::State& state) {
    Renderer& r = renderer();
    if (!r.ok) return state.SkipWithError("no renderer");
    LightEntry entries[63];
    // Rows of nine lights: x goes from -120 to 120 in steps of 30, while y grows with each light
    // from 200 to 1750, so no two share a place.
    for (int i = 0; i < 63; ++i) {
        LightEntry& e = entries[i];
        e.type = 7, e.halo = 1, e.intensity = 80, e.colour = 0xFFFFE0A0;
        e.world[0] = float(i % 9 - 4) * 30.0f, e.world[1] = 200.0f + 25.0f * float(i), e.world[2] = 10.0f;
    }
    for (auto _ : state) {
        r.lights->drawLightSprites(63, entries);
        plat::d3d::clearRecorded();
    }
    state.SetItemsProcessed(state.iterations() * 63);
    BenchGoals(state).timeAtMost(36, "us");
}
BENCHMARK(BM_HalosOfAFullLightList);

// A tree of 2^depth leaves splitting x in halves, queried across its width.
void BM_TerrainTypeQuery(benchmark::State& state) {
    // Arg(16) gives 65,536 leaves, each 4 units wide over the 262,144 of the tree's width.
    const int depth = int(state.range(0));
    // The length leaves out the terminator, so the zero byte is added by hand, here and after the
    // version text.
    std::string s("Terra_TerrainType", 17);
    s += '\0';
    s += std::string("2.00", 4) + '\0';
    // Both writers put the low byte first whatever the host's order: i32(4) appends 04 00 00 00.
    auto i32 = [&](int32_t v) { for (int k = 0; k < 4; ++k) s += char(uint32_t(v) >> (8 * k) & 0xFF); };
    auto f64 = [&](double v) {
        // The double's bits are copied into an integer, because shifts need one and a pointer cast
        // would break the aliasing rules.
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int k = 0; k < 8; ++k) s += char(u >> (8 * k) & 0xFF);
    };
    // Writes a node and then its children, depth first. A lambda cannot name itself, so it is
    // handed in as self.
    auto tree = [&](auto& self, int level, double lo, double hi) -> void {
        if (level == depth) {
            i32(1), i32(1 << 2), i32(0), i32(0);
            return;
        }
        const double mid = (lo + hi) / 2;
        // An inner node is 48 bytes, four integers and four doubles, and of these only mid differs
        // between nodes. A leaf is 16 bytes.
        i32(0), i32(0), i32(1), i32(1);
        f64(1), f64(0), f64(mid), f64(0);
        // The upper half is written first; the order of the children is part of the data, so
        // swapping these calls changes the tree.
        self(self, level + 1, mid, hi);
        self(self, level + 1, lo, mid);
    };
    // Only tree 2, the one queried, is deep. The others start at level depth and so are a single
    // leaf each. The deep tree comes to about 4 MB.
    for (int t = 0; t < kTerrainTypeTrees; ++t) tree(tree, t == 2 ? 0 : depth, 0, 262144);
    if (!loadTerrainTypesFromMemory(reinterpret_cast<const uint8_t*>(s.data()), s.size()))
        return state.SkipWithError("tree refused");
    double x = 0;
    int out = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(queryTerrainType(2, &out, x, 0));
        // A step of 977 skips about 244 leaves, so successive queries take different paths. After
        // a wrap x starts from another offset, 669 the first time, and the next sweep meets other
        // leaves.
        x += 977.0;
        if (x > 262144) x -= 262144;
    }
    // The loaded trees are global state and would otherwise outlive the benchmark.
    clearTerrainTypes();
    BenchGoals(state).timeAtMost(750, "ns");
}
BENCHMARK(BM_TerrainTypeQuery)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
