// A frame of the objects layer on the recording device: the clock and the time of day, the far
// distance and the depth slices, the order of one frame's steps, and the display list's detail
// frames, slice duplicates and shadows.
#include <algorithm>
#include <cmath>

#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"
#include "Projects/Objects/OBJECTSLAYER/CLDisplayList.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "RendererTestSupport.h"
#include "platform/fs.h"

namespace {

// Times of day are passed in milliseconds; 32 bits hold well over a thousand hours, so the
// multi-day times below do not wrap.
constexpr uint32_t kHour = 3600u * 1000u, kMinute = 60u * 1000u;

// A terrain database that opens: the covers follow it.
class OpeningTerrain : public PivotTerrain {
public:
    int setCTM(const char*) override { return 0; }
    int getCTMIndex() override { return 0; }
};

class SceneTest : public RendererTest {
protected:
    // Valid only after startRenderer() or openScreen(), since api is null until then.
    CLObjectsLayer* layer() { return api->objectsLayer(); }
    // Degrees of the sun or moon from the light vector (x = -sin a, z = -cos a).
    float lightAngle() {
        // Both signs are turned to get sin a and cos a back. atan2 gives -180 to 180, so negative
        // results are raised by a full turn: -90.3 becomes 269.7. Noon's light vector (0, 1) gives
        // 180.
        const float a = std::atan2(-layer()->lightVector[0], -layer()->lightVector[1]) * 180.0f / 3.14159265f;
        return a < 0 ? a + 360.0f : a;
    }
    // Must run before startRenderer(), whose settings then name the "objects" folder. A model with
    // several paths is written once under each. A failed ASSERT here leaves only this helper, not
    // the calling test.
    void writeModels(const std::string& mdl) {
        std::vector<p3dgen::Model> models;
        std::string error;
        ASSERT_TRUE(p3dgen::parseDescription(mdl, models, error)) << error;
        // write() opens a file but makes no folder, so the folder has to exist first.
        plat::fs::makeDirs(path("objects"));
        for (const p3dgen::Model& m : models)
            for (const std::string& p : m.paths) write("objects/" + p, p3dgen::writeText(m));
    }
    std::string lineWith(const std::vector<std::string>& trace, const std::string& start) {
        // rfind with position 0 tests the start of the line alone. With no match the result is
        // empty, so a missing step shows up as a failed comparison in the caller.
        for (const std::string& l : trace)
            if (l.rfind(start, 0) == 0) return l;
        return "";
    }
};

}  // namespace

TEST_F(SceneTest, TheClockDrivesSunMoonAndLight) {
    ASSERT_TRUE(startRenderer());
    CLObjectsLayer* l = layer();
    ASSERT_TRUE(l->setTime(12 * kHour));
    EXPECT_NEAR(l->lightVector[0], 0.0f, 1e-5f);
    EXPECT_NEAR(l->lightVector[1], 1.0f, 1e-5f);
    EXPECT_NEAR(l->lightVector[2], -1.96f, 1e-5f);
    EXPECT_EQ(theRenderOptions.daylightLevel, 1.0f);
    EXPECT_EQ(theRenderOptions.fullDaylight, 1);
    EXPECT_EQ(theRenderOptions.night, 0);
    EXPECT_EQ(l->atmosphere()->starAlpha(), 0);
    // The display list's sun follows: straight after noon the shadows are faint.
    EXPECT_NEAR(l->displayList()->sunDirection()[2], -1.96f / std::sqrt(1.0f + 1.96f * 1.96f), 1e-5f);

    // The sun goes from 90 to 270 degrees between 5:00 and 19:00, and the moon covers the same arc
    // in the ten hours of night. That is 180 / 600 = 0.3 degrees a minute for the moon: 90.3 at
    // 19:01 and 269.7 at 4:59. Exactly 5:00 already counts as day.
    struct Case {
        uint32_t time;
        bool night;
        float angle, daylight;
        int stars;
    } cases[] = {
        {5 * kHour, false, 90.0f, 0.55f, 255},
        {4 * kHour + 59 * kMinute, true, 269.7f, 0.25f, 255},
        {19 * kHour + kMinute, true, 90.3f, 0.25f, 255},
    };
    for (const Case& c : cases) {
        // Forces the sky to be worked out again, so that no case depends on how far its time lies
        // from the one before.
        l->recompute = true;
        ASSERT_TRUE(l->setTime(c.time));
        EXPECT_EQ(theRenderOptions.night, c.night ? 1 : 0) << c.time;
        EXPECT_EQ(theRenderOptions.fullDaylight, 0) << c.time;
        EXPECT_NEAR(lightAngle(), c.angle, 0.01f) << c.time;
        EXPECT_NEAR(theRenderOptions.daylightLevel, c.daylight, 1e-4f) << c.time;
        EXPECT_EQ(l->atmosphere()->starAlpha(), c.stars) << c.time;
    }
}

TEST_F(SceneTest, TheSkyIsRecomputedOncePerMinuteForwardAndAtOnceBackward) {
    ASSERT_TRUE(startRenderer());
    CLObjectsLayer* l = layer();
    l->recompute = true;
    ASSERT_TRUE(l->setTime(12 * kHour));
    EXPECT_FALSE(l->recompute);
    // lastTimeOfDay is the time of the last recomputation with whole days taken off. The last step
    // is 36 h less 999 ms, which is 11:59:59.001 on the next day: one millisecond after the stored
    // 11:59:59, so nothing is recomputed and the stored value stays.
    struct Step {
        uint32_t time, lastTimeOfDay;
    } steps[] = {
        {12 * kHour + 30000, 12 * kHour},          // half a minute on: nothing
        {12 * kHour + kMinute + 1000, 12 * kHour + kMinute + 1000},  // past the minute
        {12 * kHour - 1000, 12 * kHour - 1000},    // back in time: at once
        {36 * kHour - 1000 + 1, 12 * kHour - 1000},  // the next day, within the minute
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(l->setTime(s.time));
        EXPECT_EQ(l->lastTimeOfDay, s.lastTimeOfDay) << s.time;
    }
    // The same time twice counts one frame, and the second frame lasts no time.
    const int frames = CLDevice::framesDrawn;
    l->setTime(50 * kHour);
    l->setTime(50 * kHour);
    EXPECT_EQ(CLDevice::framesDrawn, frames + 1);
    EXPECT_EQ(CLDevice::frameSeconds, 0.0f);
}

TEST_F(SceneTest, FarDistanceAndSliceDepthFollowTheCamera) {
    ASSERT_TRUE(startRenderer());
    CLObjectsLayer* l = layer();
    const int s = api->createScene();
    ASSERT_TRUE(api->selectScene(s));
    // The far distance is 25000 + 3.5 times the height, at most 100000: 55 m gives 25192.5, while
    // 25000 m would give 112500 and is capped. The slices meet at the camera's height when that is
    // low, as at 12.5 m, and otherwise at 40; a height of 0.1 m also falls back to 40.
    struct Case {
        float height, far, slice;
    } cases[] = {{10000.0f, 60000.0f, 40.0f}, {25000.0f, 100000.0f, 40.0f}, {55.0f, 25192.5f, 40.0f},
                 {0.1f, 25000.35f, 40.0f},   {12.5f, 25043.75f, 12.5f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(api->setSceneCamera(s, 3000.0f, 4000.0f, c.height, 0, 0, 0));
        EXPECT_FLOAT_EQ(l->farDistance(), c.far) << c.height;
        EXPECT_FLOAT_EQ(l->sliceDepth(), c.slice) << c.height;
    }
    // The loop has left the camera at its last case, 12.5 m, and the expected lines rest on that.
    // The near planes reach 0.1 past the slice border, to 12.6, and "0..-1" is an empty range
    // because the scene holds no objects.
    std::vector<std::string> trace;
    l->setFrameTrace(&trace);
    ASSERT_TRUE(api->render(s));
    // The layer was handed the address of a local vector, so tracing is switched off before that
    // vector goes out of scope.
    l->setFrameTrace(nullptr);
    EXPECT_EQ(lineWith(trace, "near planes"), "near planes 0.4 12.6 fog off");
    EXPECT_EQ(lineWith(trace, "middle slice"), "middle slice [3.5, 12.5) entries 0..-1");
}

TEST_F(SceneTest, OneFrameDrawsItsStepsInOrder) {
    ASSERT_TRUE(startRenderer());
    CLObjectsLayer* l = layer();
    const int s = api->createScene();
    api->setSceneCamera(s, 3000.0f, 4000.0f, 5000.0f, -10, 0, 0);
    std::vector<std::string> trace;
    l->setFrameTrace(&trace);
    plat::d3d::clearRecorded();
    ASSERT_TRUE(api->render(s));
    const std::string fog = theRenderOptions.fog ? "1" : "0";
    // At 5000 m the far plane is 25000 + 3.5 * 5000 = 42500, and the fog starts at 35 percent of
    // it, 14875. The far slice is drawn before the depth clear and the nearer ones after it,
    // because the two groups use different planes and their depths cannot be compared.
    const std::vector<std::string> want = {
        "surfaces",
        "far planes 40 42500 fog " + fog + " from 14875",
        "sky",
        "terrain",
        "cloud dome",
        "far slice [40, 100000) entries 0..-1",
        "puffs",
        "depth clear",
        "near planes 0.4 40.1 fog off",
        "middle slice [3.5, 40) entries 0..-1",
        "after terrain",
        "near slice [-10000, 3.5) entries 0..-1",
        "sun glare",
        "flush",
    };
    EXPECT_EQ(trace, want);
    // The scene's own depth clear, then the one between the far and the middle slice.
    const auto& r = plat::d3d::recorded();
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const std::string& x) { return x.rfind("clear depth", 0) == 0; }), 2);
    // With the target cleared (no sky), the far slice survives the clear between the slices.
    ASSERT_TRUE(l->setClearTarget(true));
    plat::d3d::clearRecorded();
    ASSERT_TRUE(api->render(s));
    std::vector<std::string> clears;
    // The part from " rects" on is dropped, which leaves just the buffers each clear touches. A
    // line without it is kept whole.
    for (const std::string& x : plat::d3d::recorded())
        if (x.rfind("clear", 0) == 0) clears.push_back(x.substr(0, x.find(" rects")));
    EXPECT_EQ(clears, (std::vector<std::string>{"clear target depth", "clear depth"}));
    l->setClearTarget(false);

    // Without effects there is no dome, puffs, veil or glare; without cover no terrain cover,
    // but a city cover is still drawn.
    CLObjectsLayer::setTerrainFactory([](bool, const std::string&) { return std::make_unique<OpeningTerrain>(); });
    // write() replaces the file, so the old settings are read back and put before the new section.
    // It also clears the ini cache, so the next lookup does not get the earlier contents.
    write("tgen.ini", read("tgen.ini") + "[Stream]\r\nCCoverType=2\r\n");
    ASSERT_TRUE(api->openTerrain("TILE_Range"));
    ASSERT_NE(l->cityCover(), nullptr);
    theRenderOptions.effectsDetailLevel = 0;
    theRenderOptions.coverDetailLevel = 0;
    // Emptied before each render so that the counts below cover that one frame.
    trace.clear();
    ASSERT_TRUE(api->render(s));
    for (const char* gone : {"cloud dome", "puffs", "after terrain", "sun glare", "terrain cover"})
        EXPECT_EQ(std::count(trace.begin(), trace.end(), gone), 0) << gone;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "city cover"), 1);
    theRenderOptions.coverDetailLevel = 3;
    trace.clear();
    ASSERT_TRUE(api->render(s));
    // The cover manager may be absent even with the detail raised, so the expected count is taken
    // from whether it exists.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "terrain cover"), l->coverManager() ? 1 : 0);
    l->setFrameTrace(nullptr);
}

TEST_F(SceneTest, WithoutAnimationsNothingIsLoaded) {
    // The dome model is there to be found, so a null dome frame comes from LoadAnimations=0 and
    // not from a missing file. The next test loads the same model without that setting.
    writeModels("model UL_dome.P3D\nobject UL_dome\ncolour 0.6 0.7 0.9\nbox 0 0 0 1 1 1\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=objects\r\nLoadAnimations=0\r\n"));
    EXPECT_EQ(layer()->domeFrame(), nullptr);
    EXPECT_EQ(layer()->sprites()->firstAnimation(), nullptr);
}

TEST_F(SceneTest, TheDomeGoesBackToTheFrameStoreAtClose) {
    writeModels("model UL_dome.P3D\nobject UL_dome\ncolour 0.6 0.7 0.9\nbox 0 0 0 1 1 1\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=objects\r\n"));
    ASSERT_NE(layer()->domeFrame(), nullptr);
    // Closed by hand rather than in the tear-down, so that the log can be read while its folder
    // still exists.
    api->close();
    const std::string log = read("error.c");
    EXPECT_NE(log.find("removing clump: \"UL_dome.P3D\""), std::string::npos) << log;
    EXPECT_EQ(log.find("Clumps leak"), std::string::npos) << log;
}

TEST_F(SceneTest, TheDisplayListPicksDetailFramesByScreenSize) {
    writeModels(
        "model Box_h.p3d\nobject Box\ncolour 1 0 0\nbox 0 0 0 20 20 20\n"
        "object Lid\nat 0 10 0\ncolour 0 1 0\nbox 0 0 0 2 2 2\n"
        "model Box_m.P3D\nobject Box\ncolour 0 1 0\nbox 0 0 0 20 20 20\n"
        "model Box_l.P3D\nobject Box\ncolour 0 0 1\nbox 0 0 0 20 20 20\n");
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=objects\r\n"));
    // These two sizes in pixels are the limits the cases straddle: below 25 the low frame is
    // shown, from 25 to 40 the medium one, above 40 the main one.
    ASSERT_EQ(CLDevice::lodNearSize, 25);
    ASSERT_EQ(CLDevice::lodFarSize, 40);
    int nodes = 0;
    NodeTableEntry table[8];
    ModelFrame* box = api->create3DFrame(nullptr, "Box_h.p3d", 0, &nodes, table, 1.0f, 8);
    ASSERT_NE(box, nullptr);
    // The _m and _l files were found from the name Box_h.p3d. Had they been missed, the cases
    // below could not tell the frames apart.
    ASSERT_NE(box->low, box);
    ASSERT_NE(box->medium, box);
    ASSERT_EQ(nodes, 1);
    const int s = api->createScene();
    // Ten metres above flat ground, looking north.
    api->setSceneCamera(s, 5000.0f, 5000.0f, 10.0f, 0, 0, 0);
    ASSERT_TRUE(api->selectScene(s));
    CLDisplayList* list = layer()->displayList();
    const float factor = layer()->camera()->projectedSizeFactor();
    // The projected size is factor * 20 * 0.7 / depth, solved here for the depth at which the box
    // covers the wanted number of pixels.
    auto depthFor = [&](float pixels) { return factor * 20.0f * 0.7f / pixels; };

    struct Case {
        float pixels;
        ModelFrame* shown;
        int childrenFlag;
    } cases[] = {{24.9f, box->low, -1}, {25.05f, box->medium, 1}, {39.9f, box->medium, 1}, {40.05f, box, 1}};
    for (const Case& c : cases) {
        DisplayObject root;
        root.kind = 1, root.object = box, root.active = 1, root.childrenFlag = 1, root.objectId = 7;
        root.x = 5000.0f, root.y = 5000.0f + depthFor(c.pixels), root.z = 10.0f;
        DisplayObject lid;
        // parentId 7 matches the root's objectId, which ties the lid to the box. The child is
        // still counted when the low frame is shown, although the root's childrenFlag is then -1.
        lid.kind = 1, lid.object = table[0].frame, lid.active = 1, lid.parentId = 7;
        ASSERT_TRUE(api->buildDisplayList(s, 1, &root, 1, &lid));
        // At least one and not exactly one: a root that crosses the slice border is listed twice,
        // as the cases further down show.
        ASSERT_GE(list->count(), 1) << c.pixels;
        EXPECT_EQ(root.object, c.shown) << c.pixels;
        EXPECT_EQ(root.childrenFlag, c.childrenFlag) << c.pixels;
        EXPECT_EQ(list->childCount(), 1);
        // Drawing puts the main frame back.
        list->drawDisplayRange(0, list->count() - 1);
        EXPECT_EQ(root.object, box);
        EXPECT_EQ(root.childrenFlag, 1);
    }

    // A frame 20 m across at depth 25, with the slices meeting at 10 m: drawn again with key 1;
    // at 50 m once; at 5 m again with key 35.
    struct Slice {
        float depth;
        int entries;
        float second;
    } slices[] = {{25.0f, 2, 1.0f}, {50.0f, 1, 0.0f}, {5.0f, 2, 35.0f}};
    for (const Slice& c : slices) {
        DisplayObject root;
        root.kind = 1, root.object = box, root.active = 1, root.childrenFlag = 1, root.objectId = 9;
        root.x = 5000.0f, root.y = 5000.0f + c.depth, root.z = 10.0f;
        ASSERT_TRUE(api->buildDisplayList(s, 1, &root, 0, nullptr));
        ASSERT_EQ(list->count(), c.entries) << c.depth;
        // Entries are sorted by falling key. The second key puts the box on the other side of the
        // border at 10 m: at depth 25 the keys are 25 and 1, at depth 5 they are 35 and 5.
        EXPECT_NEAR(list->entry(0).key, std::max(c.depth, c.second), 1e-3f) << c.depth;
        if (c.entries == 2) {
            EXPECT_NEAR(list->entry(1).key, std::min(c.depth, c.second), 1e-3f) << c.depth;
        }
        list->drawDisplayRange(0, list->count() - 1);
    }

    // Inactive roots are left out even when forced; deeper roots are drawn first.
    DisplayObject roots[3];
    for (int i = 0; i < 3; ++i) {
        roots[i].kind = 1, roots[i].object = box, roots[i].active = 1, roots[i].objectId = 20 + i;
        roots[i].x = 5000.0f, roots[i].y = 5000.0f + 100.0f + 50.0f * float(i), roots[i].z = 10.0f;
    }
    // The depths are 100, 150 and 200 m. The middle root is inactive but marked visible, so the
    // list holds 200 and then 100.
    roots[1].active = 0, roots[1].visible = 1;
    ASSERT_TRUE(api->buildDisplayList(s, 3, roots, 0, nullptr));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->entry(0).object, &roots[2]);
    EXPECT_EQ(list->entry(1).object, &roots[0]);
    int first = 0, last = 0;
    // The range is given as first and last index, both included. Only the root at 200 m lies
    // beyond 120 m, so both are 0.
    list->findDepthRange(120.0f, 100000.0f, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST_F(SceneTest, ShadowsNeedAHighSun) {
    ASSERT_TRUE(startRenderer());
    CLDisplayList* list = layer()->displayList();
    // The direction is set by hand, past the clock. Straight down gives the full 240 and a z of
    // -0.6 gives none; noon, at about -0.89, lies between them.
    list->setSunDirection(0, 0, -1);
    EXPECT_EQ(list->shadowAlpha(), 240);
    list->setSunDirection(0, 0, -0.6f);
    EXPECT_EQ(list->shadowAlpha(), 0);
}

TEST_F(SceneTest, CorruptRootsAreLoggedAndSkipped) {
    ASSERT_TRUE(startRenderer());
    const int s = api->createScene();
    // A valid address that holds no frame, so the roots are corrupt without being null. The two
    // kinds take separate branches, each with its own message, and the build still returns true
    // with an empty list.
    int bogus = 0;
    DisplayObject roots[2];
    roots[0].kind = 1, roots[0].object = &bogus, roots[0].active = 1;
    roots[1].kind = 2, roots[1].object = &bogus, roots[1].active = 1;
    ASSERT_TRUE(api->buildDisplayList(s, 2, roots, 0, nullptr));
    EXPECT_EQ(layer()->displayList()->count(), 0);
    const std::string log = read("error.c");
    EXPECT_NE(log.find("TG_GO_POLYGON Root object corrupt"), std::string::npos);
    EXPECT_NE(log.find("TG_GO_ANIMATION Root object corrupt"), std::string::npos);
}
