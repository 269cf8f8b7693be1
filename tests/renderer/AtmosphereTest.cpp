// The sky on the recording device: the colour bands over a horizon, the star field, the sun's
// disc, flare and veil, and the colours under the night-vision view.
#include <cmath>
#include <set>

#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CloudPuffLayers.h"
#include "ImageWriter.h"
#include "RendererTestSupport.h"
#include "platform/crt.h"
#include "platform/video/recording.h"

namespace {

using plat::d3d::recorded;
using plat::d3d::recordedDraws;

class AtmosphereTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        plat::crt::srand(1);
        ASSERT_TRUE(startRenderer());
        layer = api->objectsLayer();
        const int vp[4] = {0, 0, 640, 480};
        ASSERT_TRUE(layer->setViewport(vp));
        ASSERT_TRUE(layer->setCamera(0, 0, 0, 500, 0, 0, 0, 0, 0, 0));
        sky = layer->atmosphere();
        ASSERT_NE(sky, nullptr);
        savedModulation = CLDevice::profile.alphaModulation;
        plat::d3d::keepRecordedVertices(true);
        plat::d3d::clearRecorded();
    }
    void TearDown() override {
        plat::d3d::keepRecordedVertices(false);
        plat::d3d::clearRecorded();
        CLDevice::profile.alphaModulation = savedModulation;
        RendererTest::TearDown();
    }
    // The recorded draw lines only.
    std::vector<std::string> draws() const {
        std::vector<std::string> out;
        for (const std::string& l : recorded())
            if (l.rfind("draw ", 0) == 0) out.push_back(l.substr(0, l.find(" indices")));
        return out;
    }
    // The sun straight ahead of a level camera at the centre of the viewport: the camera stands
    // at the height of the sun's disc.
    void sunAtTheCentre() {
        const uint8_t white[3] = {255, 255, 240};
        theRenderOptions.night = 0;
        theRenderOptions.fullDaylight = 1;
        sky->setLensFlareAnimation(&flare);
        sky->setSunLight(0.0f, -1.0f, 0.0f, white);
        ASSERT_TRUE(layer->setCamera(0, 0, 0, sky->sunPosition()[2], 0, 0, 0, 0, 0, 0));
        CLDevice::profile.alphaModulation = 1;
        plat::d3d::clearRecorded();
    }

    CLObjectsLayer* layer = nullptr;
    CLAtmosphere* sky = nullptr;
    SpriteAnimation flare;
    uint8_t savedModulation = 0;
};

TEST_F(AtmosphereTest, WithoutAProfileTheBandsFollowASegmentThroughTheReferencePoint) {
    ASSERT_TRUE(sky->renderSky(false, 0));
    EXPECT_EQ(sky->horizonCount(), 4);
    ASSERT_EQ(draws(), (std::vector<std::string>{"draw TRIANGLESTRIP fvf=0x1C4 vertices=4",
                                                  "draw TRIANGLESTRIP fvf=0x1C4 vertices=4"}));
    const auto& d = recordedDraws();
    ASSERT_EQ(d.size(), 2u);
    const float k = CLDevice::projectionScale / 640.0f;
    const float* r = layer->camera()->lookAheadPoint();
    const ProjectedPoint p = layer->camera()->projectPoint(r[0], r[1], r[2]);
    // The lower band: the horizon in the fog colour, 500 scaled units above it the sky colour.
    EXPECT_NEAR(std::hypot(d[0][2].x - d[0][0].x, d[0][2].y - d[0][0].y), 1600.0f * k, 0.01f);
    EXPECT_NEAR((d[0][0].x + d[0][2].x) / 2, p.x, 0.01f);
    EXPECT_NEAR((d[0][0].y + d[0][2].y) / 2, p.y, 0.01f);
    EXPECT_NEAR(d[0][0].y - d[0][1].y, 500.0f * k, 0.01f);
    EXPECT_EQ(d[0][0].diffuse, sky->fogColour());
    EXPECT_EQ(d[0][1].diffuse, sky->skyColour());
    // The upper band carries the sky colour 2000 more.
    EXPECT_NEAR(d[1][0].y, d[0][1].y, 0.01f);
    EXPECT_NEAR(d[1][0].y - d[1][1].y, 2000.0f * k, 0.01f);
    EXPECT_EQ(d[1][0].diffuse, sky->skyColour());
    EXPECT_EQ(d[1][1].diffuse, sky->skyColour());

    // Looking steeply down the whole viewport takes the sky colour.
    ASSERT_TRUE(layer->setCamera(0, 0, 0, 500, -60, 0, 0, 0, 0, 0));
    plat::d3d::clearRecorded();
    ASSERT_TRUE(sky->renderSky(false, 0));
    ASSERT_EQ(draws(), (std::vector<std::string>{"draw TRIANGLEFAN fvf=0x1C4 vertices=4"}));
    EXPECT_EQ(recordedDraws()[0][2].x, 640.0f);
    EXPECT_EQ(recordedDraws()[0][2].y, 480.0f);
}

TEST_F(AtmosphereTest, TheBandsRiseFromAGivenProfileAndAFailedDrawIsLogged) {
    plat::d3d::TLVertex* h = sky->horizonBuffer();
    for (int i = 0; i < 6; ++i) h[2 * i].sx = float(i * 128), h[2 * i].sy = 300.0f + float(i);
    ASSERT_TRUE(sky->renderSky(false, 12));
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_EQ(recordedDraws()[0].size(), 12u);
    EXPECT_EQ(recordedDraws()[0][10].x, 640.0f);
    EXPECT_EQ(recordedDraws()[0][10].y, 305.0f);

    plat::d3d::script().failures["drawPrimitive"] = plat::surf::DDERR_GENERIC;
    EXPECT_FALSE(sky->renderSky(false, 12));
    plat::d3d::script().failures.clear();
    EXPECT_NE(read("error.c").find("Atmosphere (658)"), std::string::npos) << read("error.c");
}

TEST_F(AtmosphereTest, StarsDrawOnlyWithAlphaAndRepeatFromTheSameSeed) {
    sky->setStarAlpha(0);
    ASSERT_TRUE(sky->renderSky(true, 0));
    for (const std::string& d : draws()) EXPECT_EQ(d.find("POINTLIST"), std::string::npos) << d;

    sky->setStarAlpha(7);
    plat::d3d::clearRecorded();
    ASSERT_TRUE(sky->renderSky(true, 0));
    const std::vector<std::string> lines = draws();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "draw POINTLIST fvf=0x1E2 vertices=350");
    for (const plat::d3d::RecordedVertex& v : recordedDraws()[2]) {
        EXPECT_EQ(v.diffuse >> 24, 7u);
        EXPECT_EQ(v.diffuse >> 16 & 0xFF, v.diffuse & 0xFF);
        EXPECT_GE(v.diffuse & 0xFF, 165u);
        EXPECT_LE(v.diffuse & 0xFF, 249u);
        // Centred on the camera, 4000 m out, never below the horizon.
        EXPECT_NEAR(std::sqrt(v.x * v.x + (v.y - 500.0f) * (v.y - 500.0f) + v.z * v.z), 4000.0f, 1.0f);
        EXPECT_GT(v.y, 500.0f);
    }
    // Under the night-vision view the same stars in green.
    theRenderOptions.monochrome = 1;
    plat::d3d::clearRecorded();
    ASSERT_TRUE(sky->renderSky(true, 0));
    for (const plat::d3d::RecordedVertex& v : recordedDraws()[2]) EXPECT_EQ(v.diffuse & 0xFF00FF, 0u);

    plat::crt::srand(77);
    auto a = std::make_unique<CLAtmosphere>();
    plat::crt::srand(77);
    auto b = std::make_unique<CLAtmosphere>();
    for (int i = 0; i < CLAtmosphere::kStars; ++i) {
        EXPECT_EQ(a->stars()[i].height, b->stars()[i].height);
        EXPECT_EQ(a->starVertices(false)[i].x, b->starVertices(false)[i].x);
    }
    EXPECT_NE(a->stars()[0].height, a->stars()[1].height);
}

TEST_F(AtmosphereTest, TheSunAtTheCentreGetsItsFlareButNoVeil) {
    sunAtTheCentre();
    // The recording device writes the scripted back-buffer values with each draw.
    ASSERT_EQ(CLDevice::greenBits, 8) << "the recording device's back buffer is 8-8-8";
    plat::d3d::script().readBack[{320, 240}] = 0xFFFFFF;
    ASSERT_TRUE(sky->renderSky(false, 0));
    EXPECT_TRUE(sky->sunOnScreen());
    EXPECT_TRUE(sky->sunDrawn());
    EXPECT_EQ(sky->sunOffsetX(), 0.0f);
    EXPECT_EQ(sky->sunOffsetY(), 0.0f);
    // The bands, then the disc: a fan of 34 and a halo strip of 66.
    std::vector<std::string> lines = draws();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "draw TRIANGLEFAN fvf=0x1C4 vertices=34");
    EXPECT_EQ(lines[3], "draw TRIANGLESTRIP fvf=0x1C4 vertices=66");
    EXPECT_EQ(recordedDraws()[3][1].diffuse >> 24, 0u);
    EXPECT_EQ(recordedDraws()[3][0].diffuse, 0xFFFFFFF0u);

    // A bright back buffer at the sun: elements 1 to 12 and a veil of alpha 0.
    plat::d3d::clearRecorded();
    ASSERT_TRUE(sky->drawSunGlare());
    lines = draws();
    ASSERT_EQ(lines.size(), 13u);
    const float h1 = CLDevice::projectionScale * 2.6f * 0.028f;
    EXPECT_NEAR(recordedDraws()[0][2].x - recordedDraws()[0][0].x, 2 * h1, 0.01f);
    const uint32_t alpha = recordedDraws()[0][0].diffuse >> 24;
    // Full white gives I = 1 less a rounding step.
    EXPECT_EQ(alpha, 253u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(recordedDraws()[size_t(i)][0].diffuse >> 24, alpha) << i;
    EXPECT_EQ(recordedDraws()[12][0].diffuse >> 24, 0u);
    plat::d3d::script().readBack.clear();
}

TEST_F(AtmosphereTest, ASunBehindSomethingDarkKeepsOnlyItsDisc) {
    sunAtTheCentre();
    plat::d3d::script().readBack[{320, 240}] = 0x606060;
    ASSERT_TRUE(sky->renderSky(false, 0));
    plat::d3d::clearRecorded();
    ASSERT_TRUE(sky->drawSunGlare());
    EXPECT_TRUE(draws().empty());
    plat::d3d::script().readBack.clear();

    // Without the ability to modulate alpha the sun is flare element 0 at full alpha; at night
    // there is no sun.
    CLDevice::profile.alphaModulation = 0;
    plat::d3d::clearRecorded();
    ASSERT_TRUE(sky->renderSky(false, 0));
    ASSERT_EQ(draws().size(), 3u);
    EXPECT_EQ(recordedDraws()[2][0].diffuse >> 24, 255u);
    theRenderOptions.night = 1;
    plat::d3d::clearRecorded();
    ASSERT_TRUE(sky->renderSky(true, 0));
    EXPECT_EQ(draws().size(), 2u);
}

TEST_F(AtmosphereTest, SkyColoursFollowTheOptionsAndTheNightVisionView) {
    RenderOptions& o = theRenderOptions;
    o.fogColour = 0x00B4F0FF, o.skyColour = 0xFF3060C0, o.cloudColour = 0xFFF0F0F0;
    struct Case {
        uint8_t monochrome, night;
        uint32_t sky, cloud;
    } cases[] = {
        {0, 0, 0xFF3060C0, 0xFFF0F0F0},
        {1, 0, 0xFF000000u + (((0x30 + 0x60 + 0xC0) / 3) << 8), 0xFF00F000},
        {1, 1, 0xFF006400, 0xFF00FA00},
    };
    for (const Case& c : cases) {
        o.monochrome = c.monochrome, o.night = c.night;
        sky->applySkyColours();
        EXPECT_EQ(sky->skyColour(), c.sky) << int(c.monochrome) << int(c.night);
        EXPECT_EQ(sky->cloudColour(), c.cloud) << int(c.monochrome) << int(c.night);
        EXPECT_EQ(sky->fogColour(), 0xFFB4F0FFu);
    }
    // The wind drifts the clouds by fifteen times its way each second.
    o.windDirection = 90.0f, o.windSpeed = 10.0f;
    sky->applyWeather();
    EXPECT_NEAR(sky->windVector()[0], 10.0f, 1e-4f);
    EXPECT_NEAR(sky->windVector()[1], 0.0f, 1e-4f);
    const float before = sky->cloudDrift()[0];
    CLDevice::frameSeconds = 0.5f;
    sky->renderSky(false, 0);
    CLDevice::frameSeconds = 0.0f;
    EXPECT_NEAR(sky->cloudDrift()[0] - before, 75.0f, 1e-3f);
}

TEST_F(AtmosphereTest, RainDrawsABatchOfStreaksPerStepOfItsLevel) {
    struct Case {
        double level;
        size_t batches;
    } cases[] = {{1.0, 120}, {0.5, 60}, {0.005, 0}};
    CLDevice::frameSeconds = 1.0f / 30.0f;
    for (const Case& c : cases) {
        theRenderOptions.rainLevel = c.level;
        plat::d3d::clearRecorded();
        ASSERT_TRUE(sky->drawAfterTerrain(false));
        const std::vector<std::string> lines = draws();
        EXPECT_EQ(lines.size(), c.batches) << c.level;
        for (const std::string& l : lines) EXPECT_EQ(l, "draw LINELIST fvf=0x1E2 vertices=50");
    }
    // Above the clouds there is no rain.
    theRenderOptions.rainLevel = 1.0;
    plat::d3d::clearRecorded();
    ASSERT_TRUE(sky->drawAfterTerrain(true));
    EXPECT_TRUE(draws().empty());
    CLDevice::frameSeconds = 0.0f;
}

// The cloud ceiling, the veil and the snow over cloud strips of known density: the variants of
// a coverage in "clouds", each a flat alpha so that the density map tells which one loaded.
class CloudsTest : public AtmosphereTest {
protected:
    void SetUp() override {
        AtmosphereTest::SetUp();
        if (HasFatalFailure()) return;
        std::filesystem::create_directories(path("obj/clouds"));
        // Coverage 1: two variants; 2: three; 3: one, its name in other letters; 4: none.
        const struct {
            const char* name;
            uint32_t alpha;
        } files[] = {{"cloud1_1.pal", 0x80}, {"cloud1_2.pal", 0xF0}, {"cloud2_1.pal", 0x10},
                     {"cloud2_2.pal", 0x20}, {"cloud2_3.pal", 0x30}, {"CLOUD3_1.PAL", 0xA0}};
        for (const auto& f : files) {
            imggen::ArgbImage img;
            img.width = img.height = 16;
            img.pixels.assign(16 * 16, f.alpha << 24 | 0xFFFFFFu);
            write(std::string("obj/clouds/") + f.name, imggen::encodePal(img));
        }
        sprites = std::make_unique<CLSprite>(path("obj") + "\\");
        clouds = std::make_unique<CLAtmosphere>(sprites.get(), layer->camera());
        ASSERT_TRUE(clouds->loadCloudTextures("clouds", "Cloud.tga", 252));
        theRenderOptions.cloudsHeight = 2000.0f;
    }
    void TearDown() override {
        clouds.reset();
        sprites.reset();
        AtmosphereTest::TearDown();
    }
    // The density under the camera's texture point: which variant is loaded.
    int density() const { return clouds->densityAt(0.5, 0.5); }

    std::unique_ptr<CLSprite> sprites;
    std::unique_ptr<CLAtmosphere> clouds;
};

TEST_F(CloudsTest, VariantsAreCountedFromOneAndTheLastIsTakenOnlyWhenAlone) {
    EXPECT_EQ(clouds->variantCount(1), 2);
    EXPECT_EQ(clouds->variantCount(2), 3);
    EXPECT_EQ(clouds->variantCount(3), 1);
    EXPECT_EQ(clouds->variantCount(4), 0);
    std::set<int> seen1, seen2;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(clouds->selectCloudTexture(1));
        seen1.insert(density());
        ASSERT_TRUE(clouds->selectCloudTexture(2));
        seen2.insert(density());
    }
    // Two variants: always the first; three: the first two, never the third.
    EXPECT_EQ(seen1, (std::set<int>{0x80}));
    EXPECT_EQ(seen2, (std::set<int>{0x10, 0x20}));
    ASSERT_TRUE(clouds->selectCloudTexture(3));
    EXPECT_EQ(density(), 0xA0);
    // The same coverage keeps its texture; one without variants leaves the sky clear.
    EXPECT_TRUE(clouds->selectCloudTexture(3));
    EXPECT_EQ(clouds->coverageIndex(), 3);
    EXPECT_FALSE(clouds->selectCloudTexture(4));
    EXPECT_EQ(clouds->coverageIndex(), 3);
    plat::d3d::clearRecorded();
    theRenderOptions.cloudCoverage = 4;
    EXPECT_TRUE(clouds->drawCloudDome(false));
    EXPECT_TRUE(draws().empty());
}

TEST_F(CloudsTest, TheDensityMapIsSampledInsideItselfForAnyCoordinate) {
    ASSERT_TRUE(clouds->selectCloudTexture(1));
    for (double u : {0.0, 0.999999, 1.0, -0.25, -12345.678, 9.9e8, -9.9e8})
        for (double v : {0.0, 0.5, -1.0, 77777.7, -3.3e9}) EXPECT_EQ(clouds->densityAt(u, v), 0x80) << u << " " << v;
}

TEST_F(CloudsTest, TheCeilingOpensAsTheCameraReachesIt) {
    ASSERT_TRUE(clouds->selectCloudTexture(1));
    theRenderOptions.cloudCoverage = 1;
    struct Case {
        float below;  // metres under the cloud height
        uint32_t centreAlpha;
    } cases[] = {{40.0f, 145}, {0.0f, 0}, {500.0f, 255}};
    for (const Case& c : cases) {
        ASSERT_TRUE(layer->setCamera(0, 0, 0, 2000.0f - c.below, 0, 0, 0, 0, 0, 0));
        plat::d3d::clearRecorded();
        ASSERT_TRUE(clouds->drawCloudDome(false));
        const auto& d = recordedDraws();
        ASSERT_EQ(d.size(), 16u) << c.below;
        // Ring 1's inner edge stands over the camera.
        EXPECT_EQ(d[0][0].diffuse >> 24, c.centreAlpha) << c.below;
        EXPECT_EQ(d[1][0].diffuse >> 24, 255u) << c.below;
        for (const auto& ring : d) EXPECT_EQ(ring.size(), 64u);
    }
    // Coverage 0 draws neither ceiling nor veil.
    theRenderOptions.cloudCoverage = 0;
    plat::d3d::clearRecorded();
    EXPECT_TRUE(clouds->drawCloudDome(true));
    EXPECT_TRUE(clouds->drawAfterTerrain(true));
    EXPECT_TRUE(draws().empty());
}

TEST_F(CloudsTest, TheVeilThickensInsideTheLayerAndThinsOutsideIt) {
    ASSERT_TRUE(clouds->selectCloudTexture(1));
    theRenderOptions.cloudCoverage = 1;
    ASSERT_TRUE(layer->setCamera(0, 0, 0, 2000.0f, 0, 0, 0, 0, 0, 0));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(clouds->drawAfterTerrain(true));
        EXPECT_EQ(clouds->veilAlpha(), i);
    }
    plat::d3d::clearRecorded();
    ASSERT_TRUE(clouds->drawAfterTerrain(true));
    ASSERT_EQ(draws(), (std::vector<std::string>{"draw TRIANGLEFAN fvf=0x1C4 vertices=4"}));
    EXPECT_EQ(recordedDraws()[0][0].diffuse >> 24, 4u);
    // Far below the layer it thins by one step a frame.
    ASSERT_TRUE(layer->setCamera(0, 0, 0, 100.0f, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(clouds->drawAfterTerrain(true));
    EXPECT_EQ(clouds->veilAlpha(), 3);
}

TEST_F(CloudsTest, SnowKeepsItsShareOfParticlesInsideTheBox) {
    SpriteAnimation* snow = sprites->loadAnimation("clouds", "\\cloud1_1.pal", 213, 1.0f, 0);
    ASSERT_NE(snow, nullptr);
    ASSERT_TRUE(sprites->associate(snow, 25, 0.8f, 1.0f));
    theRenderOptions.snowLevel = 0.5;
    ASSERT_TRUE(layer->setCamera(0, 0, 0, 300.0f, 0, 0, 0, 0, 0, 0));
    CLDevice::frameSeconds = 1.0f / 30.0f;
    ASSERT_TRUE(clouds->drawAfterTerrain(false));
    CLDevice::frameSeconds = 0.0f;
    EXPECT_EQ(clouds->particleCount(), 3000);
    // Every particle left its start far outside and was placed anew in the 50 m box.
    for (int i = 0; i < 3000; ++i) {
        const float* p = clouds->particle(i);
        EXPECT_LE(std::fabs(p[0]), 25.0f);
        EXPECT_LE(std::fabs(p[1] - 300.0f), 25.0f);
        EXPECT_LE(std::fabs(p[2]), 25.0f);
    }
    EXPECT_EQ(clouds->particle(3000)[0], -9999.0f);
}

TEST(CloudPuffLayers, CoverageSetsTheLayersAndTheirCells) {
    plat::crt::srand(3);
    auto sky = std::make_unique<CLAtmosphere>();
    theRenderOptions = RenderOptions{};
    sky->createPuffLayers();
    CloudPuffLayers& layers = *sky->puffLayers();
    theRenderOptions.cloudCoverage = 3;
    theRenderOptions.cloudsHeight = 6500.0f;
    sky->applyWeather();
    ASSERT_EQ(layers.count(), 2);
    std::vector<PuffSortEntry> entries(CloudPuffLayers::kMaxCollected);
    int count = 0;
    layers.collect(entries.data(), count, 12000.0f, 34000.0f);
    EXPECT_EQ(count, 225 + 625);
    auto occupied = [&] {
        std::vector<std::pair<float, float>> cells;
        int n = 0;
        CloudPuff* p = layers.layer(0)->build(12000.0f, 34000.0f, n);
        for (int i = 0; i < n; ++i)
            if (p[i].alpha == 255) cells.emplace_back(p[i].x - float(int(p[i].x) % 6500), p[i].z - float(int(p[i].z) % 6500));
        return cells;
    };
    const size_t here = occupied().size();
    EXPECT_GT(here, 0u);
    EXPECT_LT(here, 225u);
    // Away and back: the same cells hold puffs.
    int n = 0;
    layers.layer(0)->build(90000.0f, -50000.0f, n);
    EXPECT_EQ(occupied().size(), here);

    // Coverage 1 after 3: layer 1 goes, layer 0 keeps its cells but holds no puff.
    theRenderOptions.cloudCoverage = 1;
    sky->applyWeather();
    EXPECT_EQ(layers.count(), 1);
    EXPECT_EQ(layers.layer(1), nullptr);
    EXPECT_EQ(occupied().size(), 0u);
    float cell = 0, extent = 0;
    layers.getRange(1, cell, extent);
    EXPECT_EQ(cell, 0.0f);
    EXPECT_EQ(extent, std::numeric_limits<float>::max());
}

TEST(CloudPuffLayers, ATinyCellStillMakesTemplates) {
    CloudPuffLayer l;
    l.configure(3, 1.0f, 100.0f, 1, 0, 0.5f);  // a spread of 0.175 m: held at 1
    for (int i = 0; i < CloudPuffLayer::kTemplates; ++i) {
        EXPECT_EQ(l.puffTemplate(i).shape % 4, 0);
        EXPECT_LE(l.puffTemplate(i).size, 0.5f);
    }
}

}  // namespace
