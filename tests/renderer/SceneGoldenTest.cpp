// The sample scenes drawn through the renderer interface on the OpenGL device (Mesa's software
// rasteriser, no display), read back through the back buffer's lock and compared with golden
// pictures. A failure writes the actual picture beside the test; VEXA_UPDATE_GOLDENS=1 writes
// them afresh. The models and textures are those of the generated run tree.
#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"
#include "Projects/Objects/OBJECTSLAYER/CloudPuffLayers.h"

#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "GoldenPicture.h"
#include "RendererTestSupport.h"
#include "SceneFile.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/video/png.h"

namespace {

// The pictures are the top-left quarter of the screen.
constexpr int kW = 320, kH = 240;

class SceneGoldenTest : public GoldenRendererTest {
protected:
    void SetUp() override {
        GoldenRendererTest::SetUp();
        CLObjectsLayer::setTerrainFactory(nullptr);
        // The star field comes from the shared generator: the same stars whatever ran before.
        plat::crt::srand(1);
        CloudPuffRenderer::morphPhase() = 0.0f;
    }

    // The picture's pixels, 0x00RRGGBB, row by row.
    std::vector<uint32_t> actual;

    void dropSection(const std::string& file, const std::string& header) {
        std::string text = read(file), kept;
        bool dropping = false;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string line = text.substr(at, end - at);
            if (!line.empty() && line[0] == '[') dropping = line.compare(0, header.size(), header) == 0;
            if (!dropping) kept += line;
            at = end;
        }
        write(file, kept);
    }

    void shoot(const std::string& name, uint32_t timeOfDay, const std::string& golden = "") {
        const std::string run = VEXA_RUN_DIR;
        const std::string objects = run + "/Resource/3DObjects";
        if (!std::filesystem::is_regular_file(objects + "/Terrain.bmp")) GTEST_SKIP() << "no run tree at " << VEXA_RUN_DIR;
        scenefile::Scene scene;
        std::string error;
        ASSERT_TRUE(scenefile::load(std::string(VEXA_SOURCE_DIR) + "/data/scenes/" + name + ".scene", scene, error))
            << error;
        write("tgen.ini", "[Render]\r\nWriteLog=1\r\n3DObjectsDir=" + objects + "\r\n[Cheat]\r\nKatmamamya=1\r\n");
        if (!scene.terrain.empty() || !scene.settings.empty()) {
            // A terrain scene reads the run tree's settings and data, as the tool does in its copy.
            std::error_code ec;
            std::filesystem::create_directory_symlink(run + "/Resource", path("Resource"), ec);
            ASSERT_FALSE(ec) << ec.message();
            for (const char* f : {"tgen.ini", "CTM_DB.ini", "stream.ini"})
                std::filesystem::copy_file(run + "/" + f, path(f), std::filesystem::copy_options::overwrite_existing, ec);
            // A program run in the run tree by another test may have written the machine's
            // measured profile into its settings; the goldens are drawn as on a first start, so
            // the picture does not change with what ran before and how busy the machine was.
            dropSection("tgen.ini", "[SystemProfile]");
            for (const scenefile::Setting& st : scene.settings)
                ASSERT_TRUE(plat::ini::writeString(st.section.c_str(), st.key.c_str(), st.value.c_str(), path(st.file).c_str()));
            plat::ini::clearCache();
        }
        ASSERT_TRUE(openScreen() && api->init(path("tgen.ini").c_str()));
        plat::surf::Surface* back = api->getBackBuffer();
        ASSERT_NE(back, nullptr);
        if (!back->gpu()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
        EXPECT_EQ(scene.timeOfDay, timeOfDay);
        scene.width = kW, scene.height = kH;
        api->objectsLayer()->setClearTarget(true);
        scenefile::SceneRunner runner;
        ASSERT_TRUE(runner.prepare(*api, scene, error)) << error << "\n" << read("error.c");
        ASSERT_TRUE(runner.drawFrame(scene.timeOfDay)) << read("error.c");
        int w = 0, h = 0;
        std::vector<uint32_t> screen;
        ASSERT_TRUE(scenefile::readBackBuffer(*api, w, h, screen));
        ASSERT_GE(w, kW);
        ASSERT_GE(h, kH);
        actual.assign(size_t(kW) * kH, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) actual[size_t(y) * kW + x] = screen[size_t(y) * size_t(w) + size_t(x)];
        // The ground fills the lower half whatever the golden says: a frame of one colour is wrong.
        size_t ground = 0;
        for (int y = kH / 2; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ground += actual[size_t(y) * kW + x] != actual[0];
        EXPECT_GT(ground, size_t(kW) * (kH / 2) * 9 / 10);
        const std::string picture = golden.empty() ? name : golden;
        expectMatchesGolden(std::string(VEXA_TEST_DATA) + "/renderer/golden/" + picture + ".png",
                            buildDir + "/" + picture + ".actual.png", kW, kH, actual);
    }
};

}  // namespace

TEST_F(SceneGoldenTest, NoonOverTheAirfield) { shoot("noon", 12u * 3600u * 1000u); }

TEST_F(SceneGoldenTest, NightWithTheMoonAndLamps) { shoot("night", 22u * 3600u * 1000u); }

// The sun stands where it projects: a white disc there, the sky above bright.
TEST_F(SceneGoldenTest, TheMorningSunShinesWhereItProjects) {
    shoot("sun", 8u * 3600u * 1000u);
    if (HasFatalFailure() || IsSkipped()) return;
    const CLAtmosphere* sky = api->objectsLayer()->atmosphere();
    ASSERT_TRUE(sky->sunOnScreen());
    const float sx = kW / 2 + sky->sunOffsetX(), sy = kH / 2 + sky->sunOffsetY();
    EXPECT_LT(sy, kH / 2.0f);
    int white = 0;
    double upper = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = actual[size_t(y) * kW + x];
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            if (y < kH / 2) upper += (r + g + b) / 3.0;
            if (std::hypot(x - sx, y - sy) <= 30.0f && std::min({r, g, b}) >= 230) ++white;
        }
    EXPECT_GE(white, 50);
    EXPECT_GE(upper / (kW * kH / 2), 120.0);
}

TEST_F(SceneGoldenTest, AMostlyCloudyMorning) { shoot("clouds", 10u * 3600u * 1000u); }
TEST_F(SceneGoldenTest, TheCloudsAfterSunset) { shoot("dusk", 20u * 3600u * 1000u); }

// Fire, smoke, a ground flame, a splash, a trail, an afterburner and tracers, half a second on.
// The F16 carrying Single1's missiles with its gear and flaps down.
TEST_F(SceneGoldenTest, TheJetWithItsStoresGearAndFlapsDown) { shoot("stores", 12u * 3600u * 1000u); }

TEST_F(SceneGoldenTest, EffectsOverTheAirfield) { shoot("effects", 12u * 3600u * 1000u); }

// The same morning sun behind a hangar: its disc is drawn but hidden, so the picture behind it
// is dark and neither the flare ghosts nor the veil follow.
TEST_F(SceneGoldenTest, AHangarBeforeTheSunTakesItsGlare) {
    shoot("sunhangar", 8u * 3600u * 1000u);
    if (HasFatalFailure() || IsSkipped()) return;
    CLAtmosphere* sky = api->objectsLayer()->atmosphere();
    ASSERT_TRUE(sky->sunOnScreen());
    ASSERT_TRUE(sky->sunDrawn());
    EXPECT_LT(sky->sampleSunBrightness(), 0.8f);
    const float sx = kW / 2 + sky->sunOffsetX(), sy = kH / 2 + sky->sunOffsetY();
    int white = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = actual[size_t(y) * kW + x];
            if (std::hypot(x - sx, y - sy) <= 30.0f && std::min({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) >= 230) ++white;
        }
    EXPECT_LT(white, 10);
}

TEST(SceneFile, EffectLinesReadAndBadOnesSayWhy) {
    scenefile::Scene s;
    std::string error;
    ASSERT_TRUE(scenefile::parse("object a.p3d 1 2 3\nafterburner 120 0.5 0 -6.8 0 90\n"
                                 "event 0x800010 10 20 30 1.5 4 6\nevent 16 0 0 0 0 0 0\n"
                                 "trail 0 1 2 3 4 5 6\nadvance 0.5\n",
                                 s, error))
        << error;
    ASSERT_EQ(s.items.size(), 1u);
    ASSERT_EQ(s.items[0].afterburners.size(), 1u);
    EXPECT_EQ(s.items[0].afterburners[0].throttle, 120);
    EXPECT_FLOAT_EQ(s.items[0].afterburners[0].y, -6.8f);
    EXPECT_FLOAT_EQ(s.items[0].afterburners[0].heading, 90.0f);
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[0].flags, 0x800010u);
    EXPECT_FLOAT_EQ(s.events[0].lifetime, 6.0f);
    EXPECT_EQ(s.events[1].flags, 16u);
    ASSERT_EQ(s.trails.size(), 1u);
    EXPECT_EQ(s.trails[0].points, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_FLOAT_EQ(s.advance, 0.5f);
    ASSERT_TRUE(scenefile::parse("object a.p3d 1 2 3\npart LdgF hide\npart FlapL -20 5\nstore w.p3d StationA\n", s, error))
        << error;
    ASSERT_EQ(s.items[0].parts.size(), 2u);
    EXPECT_TRUE(s.items[0].parts[0].hidden);
    EXPECT_FLOAT_EQ(s.items[0].parts[1].pitch, -20.0f);
    EXPECT_FLOAT_EQ(s.items[0].parts[1].heading, 5.0f);
    ASSERT_EQ(s.items[0].stores.size(), 1u);
    EXPECT_EQ(s.items[0].stores[0].node, "StationA");

    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"afterburner 120 0.5 0 0 0", "an afterburner belongs to an object"},
        {"object a.p3d 0 0 0\nafterburner 300 0.5 0 0 0", "a throttle is 0 to 255"},
        {"event 0x10 1 2 3", "event wants flags, x, y, height, scale, extent and lifetime"},
        {"event -1 0 0 0 0 0 0", "event flags are a 32-bit number"},
        {"event 0x1FFFFFFFF 0 0 0 0 0 0", "event flags are a 32-bit number"},
        {"event 0x10 nan 0 0 0 0 0", "event wants flags, x, y, height, scale, extent and lifetime"},
        {"trail 25 0 0 0", "a trail type is 0 to 24"},
        {"trail 0 1 2", "trail wants x, y and height of each point"},
        {"trail 0", "trail wants x, y and height of each point"},
        {"trail 1 0 0 inf", "trail points are numbers"},
        {"advance 61", "advance wants 0 to 60 seconds"},
        {"advance -1", "advance wants 0 to 60 seconds"},
        {"part LdgF hide", "a part belongs to an object"},
        {"object a.p3d 0 0 0\npart LdgF", "part wants angles or hide"},
        {"object a.p3d 0 0 0\npart LdgF down", "part angles are numbers"},
        {"store w.p3d StationA", "a store belongs to an object"},
        {"object a.p3d 0 0 0\nstore w.p3d", "store wants a model and a node"},
        {"firing", "firing belongs to an object"},
        {"bullet 1 2 3", "bullet wants x, y, height and a heading"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(scenefile::parse(b.text, s, error)) << b.text;
        EXPECT_NE(error.find(b.why), std::string::npos) << b.text << ": " << error;
    }
}

// The sample tile terrain from its emulated tiles, with the sky over it.
TEST_F(SceneGoldenTest, TheEmulatedTilesAroundTheOrigin) { shoot("tiles", 12u * 3600u * 1000u); }

// The terrain cover around Nellis from 150 m, on the streamed sample terrain.
TEST_F(SceneGoldenTest, TheCoverAroundNellis) { shoot("cover", 12u * 3600u * 1000u, "cover_scene"); }

// A firing jet's muzzle flash, its rounds in flight and their strikes on the grass.
TEST_F(SceneGoldenTest, AGunBurstLowOverTheAirfield) { shoot("gunburst", 12u * 3600u * 1000u); }

// A missile's warhead bursting against a jet, which breaks apart in fire, smoke and debris.
TEST_F(SceneGoldenTest, AMissileBurstAgainstAJet) { shoot("missileburst", 12u * 3600u * 1000u); }
