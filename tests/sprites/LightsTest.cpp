/*
 * Turns light records into light entries, and those entries into Direct3D point lights, halo
 * sprites and beam cones on the recording device. addObjectLights fills the entries in world
 * space; lightsOn and lightsOff attach and release their viewport lights, while drawLightSprites
 * and drawBeam draw from the same kind of entry. drawLightModel works apart from them and takes
 * its lamps from a model's vertices. Results are read from the recorded draws, the log and the
 * vertex buffers CLLights exposes, which later draws overwrite.
 */
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLLights.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "SpriteTestSupport.h"

using ::testing::HasSubstr;

namespace {
constexpr float kPi = 3.14159265f;

// A light record reuses DisplayObject's fields: gunFiring carries the intensity and unused8 the
// halo flag. The position is relative to the carrying object, with x to its right, y ahead and z
// up.
DisplayObject lightRecord(int kind, float x, float y, float z, uint8_t intensity, uint8_t halo) {
    DisplayObject r;
    r.kind = kind;
    r.active = 1;
    r.colour = 0xFF336699;
    r.x = x, r.y = y, r.z = z;
    r.gunFiring = intensity;
    r.unused8 = halo;
    return r;
}

// The search resumes one character after each hit, so overlapping matches count too.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

class LightsTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        ASSERT_TRUE(start());
        strip("light32.pal", 32, 32);
        strip("lightBeam.tga", 32, 32);
        halo = sprites->loadAnimation(nullptr, "light32.pal", 258, 1, 1);
        beam = sprites->loadAnimation(nullptr, "lightBeam.tga", 259, 1, 1);
        // A failed assertion here skips the test body, but TearDown still runs and may then find
        // lights null.
        ASSERT_TRUE(halo && beam);
        camera = CLObjectsLayer::current()->camera();
        camera->setFarDistance(100000);
        camera->setCameraPose(0, 0, 10, 0, 0, 0);
        // CLLights refers to the offset array itself rather than a copy, so a test can change the
        // numbers afterwards and the next call uses them.
        lights = std::make_unique<CLLights>(sprites.get(), camera, offset);
        lights->setAnimations(halo, beam);
        CLDevice::nearPlane = 1.0f;
        CLDevice::farPlane = 100000.0f;
        plat::d3d::clearRecorded();
    }
    void TearDown() override {
        // The lights give their animations back to sprites when destroyed, so they must go before
        // the base fixture is torn down.
        lights.reset();
        SpriteFixture::TearDown();
    }
    SpriteAnimation* halo = nullptr;
    SpriteAnimation* beam = nullptr;
    CLDeviceCamera* camera = nullptr;
    float offset[2] = {0, 0};
    std::unique_ptr<CLLights> lights;
};

TEST_F(LightsTest, ObjectLightsArePlacedByTheObjectsPositionAndHeading) {
    DisplayObject plane;
    plane.kind = 1;
    plane.x = 100, plane.y = 200, plane.z = 50;
    plane.heading = kPi / 2;  // nose east
    DisplayObject records[3] = {lightRecord(7, 0, 10, 2, 40, 1), lightRecord(8, 3, 0, 0, 90, 0),
                                lightRecord(7, 0, 0, 0, 1, 1)};
    // The record's own heading arrives in beamAngles[1] as it is, without the plane's quarter turn
    // added.
    records[1].heading = 0.5f;
    records[2].active = 0;
    LightEntry entries[3];
    // The inactive third record is skipped, so three records yield two entries.
    ASSERT_EQ(lights->addObjectLights(entries, 3, &plane, records, 1), 2);
    // Ten metres ahead of a plane heading east lie ten metres east of it.
    EXPECT_NEAR(entries[0].world[0], 110, 1e-3);
    EXPECT_NEAR(entries[0].world[1], 200, 1e-3);
    EXPECT_NEAR(entries[0].world[2], 52, 1e-3);
    EXPECT_EQ(entries[0].type, 7);
    EXPECT_EQ(entries[0].intensity, 40);
    EXPECT_EQ(entries[0].halo, 1);
    EXPECT_EQ(entries[0].eventLight, 1);
    EXPECT_EQ(entries[0].owner, &plane);
    EXPECT_EQ(entries[0].colour, 0xFF336699u);
    EXPECT_FALSE(entries[0].light);
    // Three metres to the right of it lie three metres south.
    EXPECT_NEAR(entries[1].world[0], 100, 1e-3);
    EXPECT_NEAR(entries[1].world[1], 197, 1e-3);
    EXPECT_FLOAT_EQ(entries[1].beamAngles[1], 0.5f);
    EXPECT_FLOAT_EQ(entries[1].local[0], 3);
}

TEST_F(LightsTest, PointLightsLiveBetweenLightsOnAndOff) {
    // The offset is added to x and y, and Direct3D's y points up: world (110, 230, 40) becomes x =
    // 110 − 100 = 10, y = 40, z = 230 − 200 = 30.
    offset[0] = -100, offset[1] = -200;
    LightEntry e[3];
    e[0].type = 7, e[0].world[0] = 110, e[0].world[1] = 230, e[0].world[2] = 40, e[0].intensity = 100;
    e[0].colour = 0xFFFF8000;
    e[1].type = 8;
    e[2].type = 9;
    plat::d3d::Viewport* view = CLDevice::viewport1();
    ASSERT_NE(view, nullptr);
    const size_t before = view->lights().size();
    ASSERT_TRUE(lights->lightsOn(3, e));
    ASSERT_TRUE(e[0].light);
    EXPECT_FALSE(e[1].light);
    EXPECT_EQ(view->lights().size(), before + 1);
    const plat::d3d::LightDesc& d = e[0].light->desc();
    EXPECT_EQ(d.type, plat::d3d::D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(d.position.x, 10);
    EXPECT_FLOAT_EQ(d.position.y, 40);
    EXPECT_FLOAT_EQ(d.position.z, 30);
    EXPECT_FLOAT_EQ(d.range, 44);
    EXPECT_FLOAT_EQ(d.colour.r, 1);
    EXPECT_NEAR(d.colour.g, 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(d.colour.b, 0);
    EXPECT_FLOAT_EQ(d.attenuation0, 1);
    // Type 8 gets no point light but is a known type, so only the type 9 entry is logged.
    EXPECT_EQ(countOf(log(), "unknown light type"), 1);
    ASSERT_TRUE(lights->lightsOff(3, e));
    EXPECT_FALSE(e[0].light);
    EXPECT_EQ(view->lights().size(), before);

    // The sprite pass names the unknown type again once its halo is set.
    e[2].halo = 1;
    EXPECT_TRUE(lights->drawLightSprites(3, e));
    EXPECT_EQ(countOf(log(), "unknown light type"), 2);
}

TEST_F(LightsTest, HalosShowWithinFiftyKilometresScaledByTheirIntensity) {
    LightEntry e[2];
    for (LightEntry& x : e) x.type = 7, x.halo = 1, x.intensity = 200, x.colour = 0xFF80C0FF, x.world[2] = 10;
    e[0].world[1] = 1001;
    e[1].world[1] = 50011;  // depth 50,001
    CLDevice::projectionScale = 600;
    ASSERT_TRUE(lights->drawLightSprites(2, e));
    EXPECT_EQ(draws(), 1);
    // Each draw rewrites this same quad, so q also shows the results of the later calls.
    const plat::d3d::TLVertex* q = lights->quad();
    // Half the quad's side: 600 × 200 × 0.0007 / 1000 × 16 = 1.344 screen units. The depth is 1000
    // although the light stands 1001 m out, because the halo is drawn slightly nearer than its
    // lamp.
    const float h = 600 * 200 * 0.0007f / 1000 * 16;
    EXPECT_NEAR(q[0].sx - q[2].sx, 2 * h, 1e-3);
    EXPECT_NEAR(q[1].sy - q[0].sy, 2 * h, 1e-3);
    EXPECT_FLOAT_EQ(q[0].rhw, 1.0f / 1000);
    EXPECT_EQ(q[0].diffuse, 0xFF80C0FFu);
    EXPECT_EQ(CLTextureCache::current(), halo->frames[0]);
    // Monochrome puts the average of the three channels into green alone: 575 / 3 is cut to 191,
    // which is 0xBF.
    theRenderOptions.monochrome = 1;
    ASSERT_TRUE(lights->drawLightSprites(1, e));
    EXPECT_EQ(q[0].diffuse, 0xFF00BF00u);  // (128 + 192 + 255) / 3
    // A tiny halo keeps half a screen unit.
    e[0].intensity = 0;
    ASSERT_TRUE(lights->drawLightSprites(1, e));
    EXPECT_NEAR(q[0].sx - q[2].sx, 1.0f, 1e-4);
}

TEST_F(LightsTest, TheBeamConeFadesOutByDay) {
    DisplayObject tower;
    tower.kind = 1;
    tower.y = 500;
    LightEntry e;
    e.type = 8, e.halo = 1, e.intensity = 300, e.colour = 0xFFFFEEDD, e.owner = &tower;
    theRenderOptions.daylightLevel = 1.0f;
    ASSERT_TRUE(lights->drawBeam(e));
    // The cone is drawn in two passes from one buffer, so cone() afterwards holds the inner pass.
    EXPECT_EQ(countOf(plat::d3d::recordedText(), "draw TRIANGLELIST fvf=0x1E2 vertices=9 indices=48"), 2);
    EXPECT_EQ(lights->cone()[0].diffuse, 0x00FFEEDDu);  // the inner pass is invisible
    EXPECT_EQ(lights->lamp()[0].diffuse, 0xFFFFEEDDu);
    // The far ring lies the beam's length along its axis, up by default.
    EXPECT_NEAR(lights->cone()[1].y, 300, 1e-3);
    // With a length of 300 this is 450 × tan 3° × 0.66, about 15.57, so the far ring widens in
    // proportion to the beam's length.
    EXPECT_NEAR(lights->cone()[5].z, 1.5f * 300 * std::tan(3 * kPi / 180) * 0.66f, 1e-3);
    theRenderOptions.daylightLevel = 0.25f;
    ASSERT_TRUE(lights->drawBeam(e));
    EXPECT_EQ(lights->cone()[0].diffuse >> 24, 45u);
    lights->setAnimations(halo, nullptr);
    EXPECT_FALSE(lights->drawBeam(e));
    lights->setAnimations(halo, beam);
}

TEST_F(LightsTest, LightModelVerticesShowWithinTheRangeOfTheEffectsDetail) {
    ModelFrame frame;
    frame.flags = kFrameLight;
    frame.sizeX = frame.sizeY = frame.sizeZ = 1;
    FrameGroup g;
    // Two lamps: one at the object, one 20 m ahead of it.
    g.coloured = {plat::d3d::LVertex{0, 0, 0, 0, 0xFFFF0000, 0, 0, 0}, plat::d3d::LVertex{0, 0, 20, 0, 0xFF00FF00, 0, 0, 0}};
    frame.groups.push_back(g);
    DisplayObject o;
    o.kind = 1;
    o.object = &frame;
    o.z = 10;
    theRenderOptions.effectsDetailLevel = 1;  // 250 m
    // The range applies to each lamp, not to the object. At y = 240 the lamps lie 240 m and 260 m
    // out, so one is drawn; at 252 both are past 250 m.
    const struct {
        float y;
        int drawn;
    } cases[] = {{100, 2}, {240, 1}, {252, 0}, {400, 0}};
    for (const auto& c : cases) {
        plat::d3d::clearRecorded();
        o.y = c.y;
        // When no lamp is in range, either return value is accepted; the draw count decides.
        EXPECT_TRUE(lights->drawLightModel(o) || c.drawn == 0) << c.y;
        EXPECT_EQ(draws(), c.drawn) << c.y;
    }
    o.y = 100;
    lights->drawLightModel(o);
    EXPECT_EQ(lights->quad()[0].diffuse, 0xFFFF0000u);  // the group's first colour
    theRenderOptions.effectsDetailLevel = 0;
    plat::d3d::clearRecorded();
    EXPECT_FALSE(lights->drawLightModel(o));
    EXPECT_EQ(draws(), 0);
}

TEST_F(LightsTest, TheLightsGiveTheirAnimationsBackWhenTheyGo) {
    // From here halo and beam serve only as handles to ask sprites about; the animations behind
    // them are gone, and so is the first frame's texture.
    lights.reset();
    EXPECT_FALSE(sprites->isAnimation(halo));
    EXPECT_FALSE(sprites->isAnimation(beam));
    EXPECT_EQ(CLTextureCache::find("light32.pal0"), nullptr);
}
