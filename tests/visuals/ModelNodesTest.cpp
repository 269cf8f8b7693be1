// Models built from the node tables the renderer reports: parts, axes, stations, pylon, wing tips
// and lights; the sample jet's nodes give the surfaces the axes its flight model expects.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ModelWriter.h"
#include "visuals/GraphicObject.h"
#include "visuals/GraphicRepRegistry.h"
#include "visuals/LightNameIndex.h"
#include "visuals/ModelRegistry.h"

namespace {

ModelFrame* fakeFrame(int i) { return reinterpret_cast<ModelFrame*>(uintptr_t(0x1000 + 16 * i)); }

struct NodeTable {
    std::vector<ModelNodeRecord> records;
    void add(const std::string& name, Vec3 at, Vec3 forward = Vec3(0, 1, 0), Vec3 up = Vec3(0, 0, 1)) {
        ModelNodeRecord r;
        std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
        r.frame = fakeFrame(int(records.size()) + 1);
        r.position[0] = at.x, r.position[1] = at.y, r.position[2] = at.z;
        r.forward[0] = forward.x, r.forward[1] = forward.y, r.forward[2] = forward.z;
        r.up[0] = up.x, r.up[1] = up.y, r.up[2] = up.z;
        records.push_back(r);
    }
};

// One registry for its dictionary (no renderer: nothing is loaded).
ModelRegistry& registry() {
    static ModelRegistry* r = new ModelRegistry;
    return *r;
}
const NodeNameDictionary& dictionary() { return registry().dictionary(); }

std::unique_ptr<GraphicObject> build(const NodeTable& t) {
    return std::make_unique<GraphicObject>(fakeFrame(0), 1, 20, 1, 1.0f, 5000.0f, &dictionary(), t.records.data(),
                                           int(t.records.size()));
}

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

}  // namespace

TEST(ModelNodes, DictionaryCodesAndSuffixes) {
    const NodeNameDictionary& d = dictionary();
    const struct {
        const char* name;
        int code;
    } cases[] = {{"x3ds_AilerL", 1}, {"x3ds_canopyB", 105}, {"x3ds_EngineL1", 107}, {"x3ds_StationA", 109},
                 {"x3ds_StationFla", 122}, {"x3ds_Pilon", 123}, {"x3ds_LeftPylonCamD", 139},
                 {"x3ds_AilerL1", 1 + 143}, {"x3ds_AilerL2", 1 + 249}, {"x3ds_Rudde8", 6 + 885},
                 {"x3ds_canopyB3", 105 + 355}};
    for (const auto& c : cases) {
        auto it = d.find(c.name);
        ASSERT_NE(it, d.end()) << c.name;
        EXPECT_EQ(it->second, c.code) << c.name;
    }
    EXPECT_EQ(d.count("x3ds_EngineL11"), 0u);  // codes from 106 on get no suffixes
    EXPECT_EQ(d.count("x3ds_StationA1"), 0u);
    // EngineL and EngineR with suffix 1 are the names of 107 and 108, which win.
    EXPECT_EQ(d.size(), 138u + 105u * 8u - 2u);
}

TEST(ModelNodes, PylonWingTipsStationsHeightAndEngines) {
    {
        NodeTable t;
        t.add("x3ds_Camera", Vec3(0, 3, 1));
        t.add("x3ds_StationB", Vec3(-3, -1.5f, -0.4f));
        t.add("x3ds_Height", Vec3(0, 0, -1.7f));
        auto g = build(t);
        expectVec(g->pylonPoint(), 0, 3, 1);  // the camera node stands in for the pylon
        expectVec(g->nearestKeyNode(110 - 3), -3, -1.5f, -0.4f);
        expectVec(g->nearestKeyNode(109 - 3), 0, 0, 0);  // a missing station is zero
        EXPECT_FLOAT_EQ(g->height(), -1.7f);
        EXPECT_FALSE(g->hasWingTips());
    }
    {
        NodeTable t;
        t.add("x3ds_EndWingR", Vec3(4.5f, -1.5f, 0));
        t.add("x3ds_EndWingL", Vec3(-4.5f, -1.5f, 0));
        t.add("x3ds_EngineL", Vec3(0, -6.4f, 0.3f));
        t.add("x3ds_EngineR", Vec3(0, -6.4f, 0.3f));
        t.add("x3ds_EngineL1", Vec3(0, -6.4f, 1.0f));
        auto g = build(t);
        expectVec(g->pylonPoint(), 0, 0, 5.0f);  // neither pylon nor camera: the default
        EXPECT_TRUE(g->hasWingTips());
        expectVec(g->rightWingTip(), 4.5f, -1.5f, 0);
        expectVec(g->leftWingTip(), -4.5f, -1.5f, 0);
        // 102 and 103 appear twice; the first of each draws the nozzle.
        std::vector<std::pair<int, int>> parts;
        for (const auto& s : g->subparts()) parts.emplace_back(s->code(), s->drawKind());
        const std::vector<std::pair<int, int>> expected = {{102, 9}, {103, 9}, {102, 1}, {103, 1}};
        EXPECT_EQ(parts, expected);
        EXPECT_NEAR(g->nozzleDepth(), 0.7f, 1e-5f);
    }
}

TEST(ModelNodes, AxesFromMarkerPairsAndKeysAreExact) {
    NodeTable t;
    t.add("x3ds_AilerL", Vec3(-3.6f, -2.9f, -0.2f));
    t.add("x3ds_AilerL1", Vec3(-3, 0, 0));  // the first marker nearer the origin
    t.add("x3ds_AilerL2", Vec3(-5, 0, 0));
    t.add("x3ds_AilerL3", Vec3(0, 0, 4));  // the second pair: the first marker farther
    t.add("x3ds_AilerL4", Vec3(0, 0, 1));
    t.add("x3ds_FlapL", Vec3(-1.6f, -2.9f, -0.2f));
    t.add("x3ds_FlapL1", Vec3(1, 1, 0));  // equal distances: second - first
    t.add("x3ds_FlapL2", Vec3(-1, 1, 0));
    auto g = build(t);
    expectVec(g->nearestKeyNode(1), -1, 0, 0);
    expectVec(g->nearestKeyNode(1 + 106), 0, 0, 1);
    expectVec(g->nearestKeyNode(7), -1, 0, 0);
    EXPECT_FALSE(g->hasKey(2));
    expectVec(g->nearestKeyNode(2), 0, 0, 0);  // a key between stored ones is not a neighbour's
    ASSERT_EQ(g->subparts().size(), 2u);  // markers make no parts
    EXPECT_EQ(g->nodeSlot(1), fakeFrame(1));
}

TEST(ModelNodes, LightNamesParse) {
    const struct {
        const char* node;
        const char* name;
        uint32_t colour;
        int size, rate, axis, on, type;
        double onTime, offTime;
    } cases[] = {
        {"X3DS_LT_Nav_C_900_1_5_0_YAW20", "Nav", 0xFFFF0000u, 50, 18, 1, 1, 7, 0, 0},
        {"x3ds_lt_Nav_C_900_1_5_0_YAW20!", "Nav", 0xFFFF0000u, 50, -18, 1, 1, 7, 0, 0},
        {"X3DS_LT_Strobe_B5,15", "Strobe", 0xFFFFFFFFu, 9, 0, 0, 1, 7, 0.5, 1.5},
        {"X3DS_LT_Tail_B3_099_0_2_1_PITCH10", "Tail", 0xFF00FFFFu, 20, 36, 0, 0, 7, 0.3, 0.3},
        {"X3DS_LT_Zero_C_090_1_1_0_YAW0", "Zero", 0xFF00FF00u, 10, 0, 0, 1, 7, 0, 0},  // no turn, no fault
        {"X3DS_LT_Short_C_90", "Short", 0xFFFFFFFFu, 9, 0, 0, 1, 7, 0, 0},  // colour too short
    };
    for (const auto& c : cases) {
        LightRecord l;
        l.parseNodeName(c.node);
        SCOPED_TRACE(c.node);
        EXPECT_EQ(l.name, c.name);
        EXPECT_EQ(l.colour, c.colour);
        EXPECT_EQ(l.size, c.size);
        EXPECT_EQ(l.rotationRate, c.rate);
        EXPECT_EQ(l.rotationAxis, c.axis);
        EXPECT_EQ(l.initiallyOn, c.on);
        EXPECT_NEAR(l.onTime(), c.onTime, 1e-9);
        EXPECT_NEAR(l.offTime(), c.offTime, 1e-9);
    }
}

TEST(ModelNodes, LightsShareIndicesAndPairsAimAtTheirFirst) {
    NodeTable a;
    a.add("X3DS_LT_Nav_C_900", Vec3(0, 3, -6));
    a.add("x3ds_LT_Landing_P1_999", Vec3(0, 10, 0));  // first of a pair: never stored itself
    a.add("x3ds_LT_Landing_P2_999", Vec3(0, 0, 0));
    a.add("x3ds_Rudde", Vec3(0, -6, 2));  // not a light
    NodeTable b;
    b.add("X3DS_LT_Other_C_009", Vec3(1, 1, 1));
    b.add("X3DS_LT_Nav_C_090", Vec3(0, 0, 1));
    auto ga = build(a);
    auto gb = build(b);
    const int nav = LightNameIndex::find("Nav");
    ASSERT_GT(nav, 0);
    EXPECT_EQ(ga->lightAt(nav).colour, 0xFFFF0000u);
    EXPECT_EQ(gb->lightAt(nav).colour, 0xFF00FF00u);  // the same index in both models
    const LightRecord pair = ga->lightAt(LightNameIndex::find("Landing"));
    EXPECT_EQ(pair.type, LightRecord::kDirectionalPair);
    EXPECT_NEAR(pair.pose.angles.yaw.value(), 0.0f, 1e-6f);  // straight ahead along +y
    EXPECT_NEAR(pair.pose.angles.pitch.value(), 0.0f, 1e-6f);
    EXPECT_TRUE(ga->lightAt(0).isEmpty());
    EXPECT_TRUE(ga->lightAt(1000).isEmpty());
    EXPECT_EQ(ga->declaredLights().size(), 2u);
}

TEST(ModelNodes, TablesBeyondTwoHundredNodesKeepTheFirst) {
    NodeTable t;
    for (int i = 0; i < 199; ++i) t.add("x3ds_Unknown" + std::to_string(i), Vec3());
    t.add("x3ds_Pilon", Vec3(1, 2, 3));
    for (int i = 0; i < 50; ++i) t.add("x3ds_Camera", Vec3(9, 9, 9));
    auto g = build(t);
    expectVec(g->pylonPoint(), 1, 2, 3);
    EXPECT_EQ(g->findNodeRecord(124).frame, nullptr);  // record 201 on is not read
    EXPECT_EQ(g->findNodeRecord(123).frame, fakeFrame(200));
}

// The sample jet as the renderer reports it: each root child a node "x3ds_" + name at its
// position in the simulation's axes (file x, z, y).
TEST(ModelNodes, SampleJetGivesTheAxesItsFlightModelExpects) {
    std::ifstream in(VEXA_SOURCE_DIR "/data/models/jet.mdl");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<p3dgen::Model> models;
    std::string error;
    ASSERT_TRUE(p3dgen::parseDescription(text.str(), models, error)) << error;
    NodeTable t;
    for (size_t i = 1; i < models[0].objects.size(); ++i) {
        const p3dgen::Object& o = models[0].objects[i];
        t.add("x3ds_" + o.name, Vec3(o.at[0], o.at[2], o.at[1]));
    }
    auto g = build(t);
    // Both ailerons and elevators about -x, flaps and legs down about +x, rudder about -z.
    const struct {
        int code;
        Vec3 axis;
    } axes[] = {{1, Vec3(-1, 0, 0)}, {2, Vec3(-1, 0, 0)}, {15, Vec3(-1, 0, 0)}, {16, Vec3(-1, 0, 0)},
                {7, Vec3(1, 0, 0)},  {8, Vec3(1, 0, 0)},  {6, Vec3(0, 0, -1)},  {85, Vec3(1, 0, 0)},
                {87, Vec3(1, 0, 0)}, {89, Vec3(1, 0, 0)}};
    for (const auto& a : axes) {
        SCOPED_TRACE(a.code);
        expectVec(g->nearestKeyNode(a.code), a.axis.x, a.axis.y, a.axis.z);
    }
    for (int code = 109; code <= 122; ++code) EXPECT_TRUE(g->hasKey(code - 3));
    EXPECT_FALSE(g->nearestKeyNode(118 - 3).x == 0.0f);  // StationJ is placed
    EXPECT_TRUE(g->hasWingTips());
    EXPECT_NE(g->lightAt(LightNameIndex::find("Nav")).rotationRate, 0);
    EXPECT_TRUE(g->lightAt(LightNameIndex::find("Strobe")).isBlinking());
    int canopies = 0;
    for (const auto& s : g->subparts()) canopies += s->code() == 104 || s->code() == 105;
    EXPECT_EQ(canopies, 2);
}

// A mission's registrations: one id and one load per file name, its letter case ignored while
// the load is pending; a model registered again between the unload brackets stays, the others go.
TEST(ModelRegistry, OneIdPerNameAndReRegisteredModelsSurviveTheUnload) {
    GraphicRepRegistry& reps = registry().graphicReps();
    const int jet = reps.registerRep("Aircraft\\jet.p3d", 1.0f);
    EXPECT_GE(jet, 20);
    EXPECT_EQ(reps.registerRep("Aircraft\\jet.p3d", 1.0f), jet);
    EXPECT_EQ(reps.registerRep("AIRCRAFT\\JET.P3D", 1.0f), jet);
    const int tank = reps.registerRep("Vehicles\\tank.p3d", 1.0f);
    EXPECT_EQ(tank, jet + 1);
    EXPECT_EQ(reps.pendingCount(), 2);
    while (reps.loadNext() > 0) {
    }
    // Without a renderer each file is the default object's stand-in, under its own id.
    ASSERT_NE(reps.loaded(jet), nullptr);
    ASSERT_NE(reps.loaded(tank), nullptr);
    EXPECT_EQ(reps.registerRep("Aircraft\\jet.p3d", 1.0f), jet);  // loaded: no second load
    EXPECT_EQ(reps.pendingCount(), 0);

    reps.markAllUnused();
    EXPECT_EQ(reps.registerRep("Aircraft\\jet.p3d", 1.0f), jet);
    reps.unloadUnused();
    EXPECT_NE(reps.loaded(jet), nullptr);
    EXPECT_EQ(registry().model(jet), reps.loaded(jet));
    EXPECT_EQ(reps.loaded(tank), nullptr);
    EXPECT_EQ(registry().model(tank), nullptr);
    // Ids are never reused: the tank file comes back under a new one.
    EXPECT_GT(reps.registerRep("Vehicles\\tank.p3d", 1.0f), tank);
    while (reps.loadNext() > 0) {
    }
    // Image strips are the renderer's animations: no object stands under their ids, while a
    // file of another kind that does not load still draws as the default object.
    const struct {
        const char* path;
        bool object;
    } files[] = {{"Effects\\smoke.bmp", false}, {"Effects\\FIRE.BMP", false}, {"Effects\\fire.pal", false},
                 {"Effects\\missing.p3d", true}};
    int id = 9100;
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        registry().loadModel(f.path, id, 1.0f);
        EXPECT_EQ(registry().model(id) != nullptr, f.object);
        registry().removeModel(id++);
    }
}
