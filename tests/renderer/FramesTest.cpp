// 3D frames: loading with detail variants and nodes, materials, copies, removal, recolouring,
// drawing; frame groups (name kinds, welding, clusters); the colour set.
#include <cstring>

#include "ImageWriter.h"
#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLColorSet.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/P3D/P3D.h"
#include "RendererTestSupport.h"
#include "platform/fs.h"
#include "visuals/GraphicObject.h"
#include "visuals/GraphicRepRegistry.h"
#include "visuals/ModelRegistry.h"

namespace d3d = plat::d3d;

namespace {

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Starts a renderer whose models folder is filled by each test from short text descriptions. The
// node table and its count are shared by the loads of a test, so a later load may overwrite what
// an earlier one reported.
class FramesTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        plat::fs::makeDirs(path("models"));
        ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=models\r\n[Cheat]\r\nKatmamamya=1\r\n"));
        clumps = api->objectsLayer()->clumps();
        ASSERT_NE(clumps, nullptr);
        ASSERT_TRUE(clumps->isInitialised());
    }
    // Writes the models of a description into the models folder.
    void models(const std::string& mdl) {
        std::vector<p3dgen::Model> list;
        std::string error;
        // An ASSERT in this helper leaves only the helper. The test goes on and then fails where
        // it loads the model that was not written.
        ASSERT_TRUE(p3dgen::parseDescription(mdl, list, error)) << error;
        for (const p3dgen::Model& m : list)
            for (const std::string& p : m.paths) write("models/" + p, p3dgen::writeText(m));
    }
    ModelFrame* load(const char* name, float scale = 1.0f) {
        // Set to -1 first, so that a load which never writes the count can be told from one that
        // finds no nodes.
        nodeCount = -1;
        return clumps->create3DFrame(nullptr, name, &nodeCount, nodes, 200, nullptr, nullptr, 0, scale, true);
    }
    std::string log() const { return read("error.c"); }

    CLClumps* clumps = nullptr;
    NodeTableEntry nodes[200];
    int nodeCount = 0;
};

constexpr const char* kBox = "model tree.P3D\nobject Tree\ncolour 0.2 0.6 0.2\nbox 0 1 0 2 2 2\n";

}  // namespace

TEST_F(FramesTest, OnlyP3DNamesLoad) {
    models(kBox);
    ModelFrame* f = load("tree.P3D");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "tree.P3D");
    // A frame without variants stands in for its own detail levels: main, medium and low point
    // back to it, so none of them is null.
    EXPECT_EQ(f->main, f);
    EXPECT_EQ(f->medium, f);
    EXPECT_EQ(f->low, f);
    EXPECT_EQ(f->shadow, nullptr);  // no "_h": no variants, no shadow
    // The three refusals all return null but log different messages. The extension is checked
    // before the file is looked for, in either case of letters, and a missing file is reported
    // with its path below the models folder.
    EXPECT_EQ(load("tree.x"), nullptr);
    EXPECT_TRUE(has(log(), "create3DFrame: FileName \"tree.x\" has bad extension (\".x\")."));
    EXPECT_EQ(load("tree"), nullptr);
    EXPECT_TRUE(has(log(), "FileName \"tree\" has no extension."));
    EXPECT_EQ(load("missing.p3d"), nullptr);
    EXPECT_TRUE(has(log(), "P3D file load error \"models\\missing.p3d\""));
}

TEST_F(FramesTest, AMissingMediumVariantFallsBackAndTheShadowComesFromTheLowFrame) {
    // There is a high and a low file but no medium one. The high model has two boxes and the low
    // model one, so the shadow's geometry shows which of them it was made from.
    models("model hangar_h.p3d\nobject H\nbox 0 4 0 30 8 24\nbox 0 9 0 30 2 24\n"
           "model hangar_l.P3D\nobject L\nbox 0 4 0 30 9 24\n");
    ModelFrame* f = load("hangar_h.p3d");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->medium, f);
    ASSERT_NE(f->low, f);
    // Found although its extension is written in capitals and the main file's is not.
    EXPECT_STREQ(f->low->name, "hangar_l.P3D");
    EXPECT_EQ(f->low->main, f);
    ASSERT_NE(f->shadow, nullptr);
    EXPECT_EQ(f->shadowSource, f->low);
    EXPECT_STREQ(f->shadow->name, "hangar_l.P3D__SHADOW");
    EXPECT_EQ(f->shadow->flags, kFrameShadow);
    ASSERT_EQ(f->shadow->groups.size(), 1u);
    const FrameGroup& g = f->shadow->groups[0];
    EXPECT_EQ(g.vertexCount, f->low->groups[0].vertexCount);
    EXPECT_TRUE(g.translucent);
    // The shadow is the low model pressed flat at 0.2 above the ground, in one colour: alpha 0x64
    // (100) over a grey of 0x14 (20).
    for (const d3d::LVertex& v : g.coloured) {
        EXPECT_FLOAT_EQ(v.y, 0.2f);
        EXPECT_EQ(v.diffuse, 0x64141414u);
    }
    EXPECT_FALSE(has(log(), "hangar_m"));  // a missing detail file is no error
    // Removing the main frame takes its shadow and variant with it.
    EXPECT_EQ(clumps->frameCount(), 3);  // main, low, shadow
    EXPECT_TRUE(clumps->removeFrame(f));
    EXPECT_EQ(clumps->frameCount(), 0);
    // The pointer now belongs to no frame. It is refused with a message, because removal looks it
    // up in the list of frames first.
    EXPECT_FALSE(clumps->removeFrame(f));
    EXPECT_TRUE(has(log(), "Polygon object to remove currupted."));
}

TEST_F(FramesTest, ChildrenBecomeNodesAndTheGunStationSetsTheGunPosition) {
    models("model jet.p3d\nobject Jet\nbox 0 0 0 2 1 8\nobject Gear\nat 0 -1 2\nbox 0 0 0 0.2 1 0.2\n"
           "object StationGun\nat 0.5 0.25 3\n");
    ModelFrame* f = load("jet.p3d", 2.0f);
    ASSERT_NE(f, nullptr);
    // Two child objects give two nodes. The first has a box; StationGun has no geometry and serves
    // as a mere position.
    ASSERT_EQ(nodeCount, 2);
    EXPECT_STREQ(nodes[0].name, "x3ds_Gear");
    EXPECT_STREQ(nodes[1].name, "x3ds_StationGun");
    EXPECT_EQ(nodes[0].last, -1);
    EXPECT_TRUE(clumps->frameExists(nodes[0].frame));
    // A node's frame is named after the file and the child, joined by two underscores, while the
    // table's own name carries the prefix x3ds_ and no file.
    EXPECT_STREQ(nodes[0].frame->name, "jet.p3d__Gear");
    // Scaled, in the order (x, z, y) of the matrix's translation row.
    EXPECT_FLOAT_EQ(nodes[0].position[0], 0.0f);
    // Gear lies at (0, -1, 2) in the file. Scaled by 2 that is (0, -2, 4), and with y and z
    // exchanged (0, 4, -2).
    EXPECT_FLOAT_EQ(nodes[0].position[1], 4.0f);
    EXPECT_FLOAT_EQ(nodes[0].position[2], -2.0f);
    EXPECT_FLOAT_EQ(nodes[0].forward[1], 1.0f);
    EXPECT_FLOAT_EQ(nodes[0].up[2], 1.0f);
    // The gun position is scaled too but keeps the file's order of axes: (0.5, 0.25, 3) becomes
    // (1, 0.5, 6).
    EXPECT_FLOAT_EQ(f->gunPosition[0], 1.0f);
    EXPECT_FLOAT_EQ(f->gunPosition[1], 0.5f);
    EXPECT_FLOAT_EQ(f->gunPosition[2], 6.0f);
    float x, y, z;
    ASSERT_TRUE(clumps->getObjectDimensions(f, x, y, z));
    // The body of 2 x 1 x 8 doubled is 4 x 2 x 16. The gear, which hangs below the body, is not
    // counted: with it the height would be 4.
    EXPECT_FLOAT_EQ(x, 4.0f);
    EXPECT_FLOAT_EQ(y, 16.0f);  // the file's z is the simulation's y
    EXPECT_FLOAT_EQ(z, 2.0f);
    // A table without room receives nothing and the call still succeeds.
    int count = -1;
    EXPECT_NE(clumps->create3DFrame(nullptr, "jet.p3d", &count, nodes, 1, nullptr, nullptr, 0, 1.0f, true), nullptr);
    EXPECT_EQ(count, 1);
}

TEST_F(FramesTest, AHugeModelReportsSizeHundred) {
    models("model big.p3d\nobject Big\nbox 0 0 0 10000 1 1\n");
    // Scaled, the model would be 20000 long. All three sizes are then reported as 100, also the
    // two that are small.
    ModelFrame* f = load("big.p3d", 2.0f);
    ASSERT_NE(f, nullptr);
    float x, y, z;
    ASSERT_TRUE(clumps->getObjectDimensions(f, x, y, z));
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, 100.0f);
    EXPECT_EQ(z, 100.0f);
    // A frame that the clumps did not create is not in their list, and so it is refused.
    ModelFrame stray;
    EXPECT_FALSE(clumps->getObjectDimensions(&stray, x, y, z));
    EXPECT_TRUE(has(log(), "Object to getObjectDimensions not found"));
}

TEST_F(FramesTest, IdenticalMaterialsAreSharedAndReleasedWithTheirFrames) {
    models("model two.p3d\nobject Two\ncolour 0.5 0.1 0.1\nbox 0 0 0 1 1 1\nbox 3 0 0 1 1 1\n"
           "colour 0.1 0.1 0.5\nbox 6 0 0 1 1 1\n");
    ModelFrame* f = load("two.p3d");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->groups.size(), 3u);
    MaterialEntry* a = f->groups[0].material;
    ASSERT_NE(a, nullptr);
    // Two of the three groups are red and share a material, but the order of the groups is not
    // relied on. If the first two differ, the third must be the partner of one of them, so its
    // material is the shared one.
    MaterialEntry* shared = f->groups[0].material == f->groups[1].material ? a : f->groups[2].material;
    EXPECT_EQ(shared->references, 2);
    EXPECT_NE(shared, clumps->defaultMaterial());
    const MaterialRecord& r = shared->record;
    EXPECT_FLOAT_EQ(r.diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(r.diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(r.power, 0.5f * 99.0f);
    EXPECT_EQ(r.rampSize, 16u);
    ASSERT_TRUE(clumps->removeFrame(f));
    // With the frame gone, the references of both its materials reach zero and they are freed. The
    // default material doesn't depend on a frame and stays.
    int left = 0;
    for (MaterialEntry* m = clumps->materials(); m; m = m->next) ++left;
    EXPECT_EQ(left, 1);  // the default material
}

TEST_F(FramesTest, UnlitFramesTurnDarkAtNightAndLightByDay) {
    models("model UL_post.p3d\nobject UL_post\ncolour 1 0 0\nbox 0 0 0 1 1 1\n"
           "model post_h.p3d\nobject P\nbox 0 0 0 1 1 1\nmodel post_m.p3d\nobject P\nbox 0 0 0 1 1 1\n");
    ModelFrame* f = load("UL_post.p3d");
    ModelFrame* p = load("post_h.p3d");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->shadow, nullptr);
    EXPECT_EQ(f->vertexFormat, d3d::D3DFVF_LVERTEX);
    // Frames of this kind hold their colour in the vertices and have no material, so switching
    // between day and night has to rewrite the vertices themselves.
    EXPECT_EQ(f->groups[0].material, nullptr);
    EXPECT_EQ(f->groups[0].coloured[0].diffuse, 0xFFFF0000u);
    clumps->updateUnlitedObjectsColors(true);
    for (const d3d::LVertex& v : f->groups[0].coloured) EXPECT_EQ(v.diffuse, 0xFF1E1E41u);
    // Day sets a light grey for the whole frame; the red that the model was loaded with does not
    // come back.
    clumps->updateUnlitedObjectsColors(false);
    for (const d3d::LVertex& v : f->groups[0].coloured) EXPECT_EQ(v.diffuse, 0xFFDCDCDCu);
    // Shadows keep their translucent grey.
    EXPECT_EQ(p->shadow->groups[0].coloured[0].diffuse, 0x64141414u);
    EXPECT_TRUE(has(log(), "updateUnlitedObjectsColors: NightMode=1"));
}

TEST_F(FramesTest, NameKindsAndTheirDrawingProperties) {
    // The flags are bits that add up: the runway's 0x61 is 0x40 + 0x20 + 0x01, and its 0x01 is the
    // one that ul_shed has alone. The lower-case name shows that the case of letters doesn't
    // matter, and x3ds_lt2_beacon that the node prefix doesn't hide the kind behind it.
    const struct {
        const char* name;
        uint8_t flags;
    } cases[] = {{"ALT_TOWER", 0x04}, {"UL_RUNWAY_2", 0x61}, {"x3ds_lt2_beacon", 0x0C}, {"FrontWheel", 0x80},
                 {"Hangar", 0x00},    {"ul_shed", 0x01}};
    for (const auto& c : cases) EXPECT_EQ(CLClumps::computeNameFlags(c.name), c.flags) << c.name;
    models("model UL_RUNWAY_2.p3d\nobject R\nquad 0 0 0 40 1000\n"
           "model LT_lamp.p3d\nobject L\ncolour 1 1 0\npoints 0 0 0 1 0 0\n");
    ModelFrame* r = load("UL_RUNWAY_2.p3d");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->clusterTotal, 0);  // runways never break up
    // Set before setRunwayColors, which copies the ground colour of that moment into the runway's
    // vertices.
    theRenderOptions.groundColour = 0xFF808080u;
    clumps->setRunwayColors();
    EXPECT_EQ(r->groups[0].coloured[0].diffuse, 0xFF808080u);
    ModelFrame* l = load("LT_lamp.p3d");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->fillMode, d3d::D3DFILL_POINT);
    // Points are drawn straight from the vertices, so the group has no indices.
    EXPECT_EQ(l->groups[0].indexCount, 0);
    EXPECT_EQ(l->groups[0].coloured[0].diffuse, 0xFFFFFF00u);
    // The night-vision copy sits in the medium slot: green of the average brightness.
    ASSERT_NE(l->medium, l);
    EXPECT_STREQ(l->medium->name, "LT_lamp.p3d__NIGHTVISION");
    EXPECT_EQ(l->medium->main, l);
    // The lamp is yellow, and (255 + 255 + 0) / 3 = 170, or 0xAA, goes into the green channel
    // alone.
    EXPECT_EQ(l->medium->groups[0].coloured[0].diffuse, 0xFF00AA00u);
    // The copy belongs to the lamp and is not in the list of frames. It goes with its owner, and
    // removing the owner logs no complaint about it.
    EXPECT_FALSE(clumps->frameExists(l->medium));
    EXPECT_TRUE(clumps->removeFrame(l));
    EXPECT_FALSE(has(log(), "currupted"));
}

TEST_F(FramesTest, TwoSidedGroupsDoubleTheirIndicesAndTranslucentGroupsComeLast) {
    // The translucent box is described first on purpose: only sorting can bring it behind the
    // opaque one, over which it has to be blended.
    models("model s.p3d\nobject S\nopacity 0.5\nbox 9 0 0 1 1 1\nopacity 1\ntwosided 1\nbox 0 0 0 1 1 1\n");
    ModelFrame* f = load("s.p3d");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->groups.size(), 2u);
    EXPECT_FALSE(f->groups[0].translucent);
    EXPECT_EQ(f->groups[0].indexCount, 72);  // 12 triangles, both windings
    EXPECT_TRUE(f->groups[1].translucent);
    EXPECT_EQ(f->groups[1].indexCount, 36);
    const std::vector<uint16_t>& i = f->groups[0].indices;
    // The second winding follows its triangle directly: (a, b, c) and then (a, c, b).
    EXPECT_EQ(i[3], i[0]);
    EXPECT_EQ(i[4], i[2]);
    EXPECT_EQ(i[5], i[1]);
}

TEST_F(FramesTest, WeldingMergesOnlyVerticesWithinATolerance) {
    auto weld = [](float du) {
        // Eight floats a vertex: position, normal and texture coordinates. The first two vertices
        // differ only in their first texture coordinate, by du; the third lies apart.
        std::vector<float> v = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, du, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        std::vector<uint16_t> i = {0, 1, 2};
        CLClumps::weldVertices(v, i);
        return std::make_pair(v.size() / 8, i);
    };
    const auto merged = weld(0.0005f);
    EXPECT_EQ(merged.first, 2u);
    // Welding changes both arrays in place. The second vertex is dropped, so the third moves down
    // to index 1. The triangle stays in the list although two of its corners are now the same.
    EXPECT_EQ(merged.second, (std::vector<uint16_t>{0, 0, 1}));
    // A difference of 0.001 is already too large, while 0.0005 still merges.
    const auto kept = weld(0.001f);
    EXPECT_EQ(kept.first, 3u);
    EXPECT_EQ(kept.second, (std::vector<uint16_t>{0, 1, 2}));
}

TEST_F(FramesTest, ClustersGrowOverSharedVerticesUpToFortyTriangles) {
    std::vector<float> v(300 * 8, 0.0f);
    // Vertex k lies at x = k, so a cluster's centre and radius can be worked out by hand.
    for (int k = 0; k < 300; ++k) v[size_t(k) * 8] = float(k);
    std::vector<uint16_t> disjoint;
    for (uint16_t k = 0; k < 300; ++k) disjoint.push_back(k);
    const auto a = CLClumps::buildClusters(v, disjoint, true);
    // No two triangles share a vertex, so no cluster can grow and each triangle makes its own.
    ASSERT_EQ(a.size(), 100u);
    // Both windings are stored, which makes six indices of one triangle.
    EXPECT_EQ(a[7].indexCount, 6);
    EXPECT_EQ(a[7].vertexCount, 3);
    // Vertices re-centred; the radius is half the bounding diagonal.
    EXPECT_FLOAT_EQ(a[7].centre[0], 22.0f);
    EXPECT_FLOAT_EQ(a[7].vertices[0].x, -1.0f);
    EXPECT_FLOAT_EQ(a[7].radius, 1.0f);
    std::vector<uint16_t> strip;  // a closed strip over 100 vertices
    for (int t = 0; t < 100; ++t)
        for (int k = 0; k < 3; ++k) strip.push_back(uint16_t((t + k) % 100));
    const auto b = CLClumps::buildClusters(v, strip, false);
    // All 100 triangles are connected, so only the limit splits them, into 40, 40 and 20. With
    // both windings that is 240, 240 and 120 indices.
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].indexCount, 240);
    EXPECT_EQ(b[1].indexCount, 240);
    EXPECT_EQ(b[2].indexCount, 120);
    EXPECT_TRUE(b[0].vertices.empty());  // little memory: centre and radius only
}

TEST_F(FramesTest, BurnedCopiesDarkenTexturedGroupsAndShareTheShadow) {
    models("model w_h.p3d\nobject W\nbox 0 0 0 10 1 10\nmodel w_m.p3d\nobject W\nbox 0 0 0 10 1 10\n");
    ModelFrame* f = load("w_h.p3d");
    ASSERT_NE(f, nullptr);
    const int refs = f->groups[0].material->references;  // the medium variant shares it
    ModelFrame* b = clumps->createBurnedCopy(f, 1.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->flags, kFrameBurned);
    EXPECT_STREQ(b->name, "w_h.p3d__BurnedCopy");
    EXPECT_EQ(b->shadow, f->shadow);
    EXPECT_EQ(b->groups[0].material, f->groups[0].material);
    // The copy counts as a further user of the material, so removing either frame leaves it alive
    // for the other.
    EXPECT_EQ(f->groups[0].material->references, refs + 1);
    // Untextured groups are never scorched.
    for (const d3d::LVertex& v : b->groups[0].coloured) EXPECT_EQ(v.diffuse, 0xFFC8C8C8u);
    EXPECT_TRUE(clumps->removeFrame(b));
    // The copy holds the same shadow pointer as the original. Removing the copy must not free it,
    // or the original would be left with a dangling shadow.
    EXPECT_TRUE(clumps->frameExists(f->shadow));  // the wreck's shadow was borrowed
    ModelFrame stray;
    EXPECT_EQ(clumps->createBurnedCopy(&stray, 0.5f), nullptr);
    EXPECT_TRUE(has(log(), "Object to createBurnedCopy corrupt."));
}

TEST_F(FramesTest, DrawingFollowsTheDepthRulesOfShadowsAndMaterials) {
    models("model d_h.p3d\nobject D\nbox 0 0 0 1 1 1\nmodel d_l.p3d\nobject D\nbox 0 0 0 1 1 1\n");
    ModelFrame* f = load("d_h.p3d");
    ASSERT_NE(f, nullptr);
    DisplayObject o;
    o.kind = 1;
    o.object = f->shadow;
    o.depth = 2000;
    // Both depth states are switched on first, so that finding them off afterwards must be the
    // work of the shadow's draw.
    clumps->setZStates(true, true);
    ASSERT_TRUE(clumps->drawFrame(o));
    EXPECT_FALSE(CLDevice::zEnableState);
    EXPECT_FALSE(CLDevice::zWriteState);
    // At a depth of 2000 the shadow is drawn without depth test or depth writes; at 1000 the test
    // is on again.
    o.depth = 1000;
    ASSERT_TRUE(clumps->drawFrame(o));
    EXPECT_TRUE(CLDevice::zEnableState);
    d3d::clearRecorded();
    o.object = f;
    // The current material is cached between draws. Clearing it makes sure that the value found
    // below was set by this draw.
    CLTextureCache::currentMaterial = nullptr;
    const int before = CLDevice::primitiveCount;
    ASSERT_TRUE(clumps->drawFrame(o));
    // The counter is shared and keeps running, so the difference is taken. It goes by indices: a
    // box of 12 triangles adds 36.
    EXPECT_EQ(CLDevice::primitiveCount - before, 36);
    EXPECT_EQ(CLTextureCache::currentMaterial, f->groups[0].material);
    const std::string rec = d3d::recordedText();
    EXPECT_TRUE(has(rec, "draw TRIANGLELIST fvf=0x112 vertices=24 indices=36")) << rec;
    // The highlight draws with the default material.
    theRenderOptions.monochrome = 1;
    ASSERT_TRUE(clumps->drawFrame(o));
    EXPECT_EQ(CLTextureCache::currentMaterial, clumps->defaultMaterial());
    // The options are global, so the highlight is switched off again.
    theRenderOptions.monochrome = 0;
}

TEST_F(FramesTest, GroundLightsRiseWithDistanceWhenSeenFlat) {
    DisplayObject o;
    o.z = 10;
    o.depth = 1000;
    // At a depth of 1000 the lift over the object's height of 10 is 0.9 with the flag set and 0.4
    // without it.
    EXPECT_FLOAT_EQ(clumps->groundLightLift(o, true), 10.9f);
    EXPECT_FLOAT_EQ(clumps->groundLightLift(o, false), 10.4f);
    o.depth = 9200;  // the camera sits at height 0, level with the object's ground
    EXPECT_FLOAT_EQ(clumps->groundLightLift(o, true), 16.1f);
    o.depth = 40000;
    // A lift of 15. At 0.4 for each 1000 of depth it would be 16, so the growth does not simply go
    // on with the distance.
    EXPECT_FLOAT_EQ(clumps->groundLightLift(o, false), 25.0f);
}

TEST_F(FramesTest, LeakedFramesAreReportedAtShutdown) {
    models(kBox);
    ASSERT_NE(load("tree.P3D"), nullptr);
    // Destroying the renderer is what writes the report, so the log is read only afterwards.
    api.reset();
    EXPECT_TRUE(has(log(), "Clumps leak \"tree.P3D\""));
}

TEST_F(FramesTest, TheRendererInterfaceLoadsMeasuresCopiesAndRemovesFrames) {
    models("model box.p3d\nobject Box\nbox 0 0 0 2 3 4\nobject Flap\nat 1 0 0\nbox 0 0 0 1 1 1\n");
    int count = 0;
    ModelFrame* f = api->create3DFrame(nullptr, "box.p3d", 0, &count, nodes, 1.0f);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(count, 1);
    float x, y, z;
    ASSERT_TRUE(api->getObjectDimensions(f, x, y, z));
    // The box is 2 x 3 x 4 in the file, and y and z come out exchanged.
    EXPECT_FLOAT_EQ(x, 2.0f);
    EXPECT_FLOAT_EQ(y, 4.0f);
    EXPECT_FLOAT_EQ(z, 3.0f);
    GraphicObject object(1);
    EXPECT_EQ(api->getObjectVertices(&object, nullptr), 0);  // no frame bound yet
    object.setFrame(f);
    const Vec3 d = api->getObjectDimensions(&object);
    EXPECT_FLOAT_EQ(float(d.y), 4.0f);
    // Without a buffer the call only returns the number of vertices, here 4 for each of 6 faces.
    // The caller sizes the buffer from it, at 8 floats a vertex, and calls again.
    const int n = api->getObjectVertices(&object, nullptr);
    EXPECT_EQ(n, 24);
    std::vector<float> buffer(size_t(n) * 8);
    EXPECT_EQ(api->getObjectVertices(&object, buffer.data()), n);
    EXPECT_FLOAT_EQ(std::fabs(buffer[0]), 1.0f);
    ModelFrame* burned = api->getFramePrimitive(f, 0.5f);
    ASSERT_NE(burned, nullptr);
    // The burned copy and the child's frame are removed by calls of their own, before the main
    // frame.
    EXPECT_TRUE(api->removeObject(1, burned));
    EXPECT_TRUE(api->removeObject(1, nodes[0].frame));
    EXPECT_TRUE(api->removeObject(1, f));
    EXPECT_FALSE(api->removeObject(2, f));
    EXPECT_FALSE(api->objectsLayer()->clumps()->frameExists(f));
}

// The mission's models get their frames from the renderer as they load: a P3D file its own,
// a missing one the default object's, an image strip an animation and no model; unloading
// frees the frame.
TEST_F(FramesTest, RegisteredModelsLoadTheirFramesOrTheDefaultObjects) {
    ASSERT_TRUE(plat::fs::makeDirs(path("models/Aircraft")));
    models("model DefaultObject.p3d\nobject D\nbox 0 0 0 1 1 1\nmodel Aircraft/jet.p3d\nobject J\nbox 0 0 0 4 2 1\n");
    ASSERT_TRUE(plat::fs::makeDirs(path("models/fx")));
    imggen::ArgbImage img;
    // A strip as wide as one picture and twice as high, which is why the animation found below has
    // two frames.
    img.width = 16, img.height = 32;
    img.pixels.assign(size_t(16 * 32), 0x80FFFFFFu);
    write("models/fx/flame.PAL", imggen::encodePal(img));
    // The registry reaches the renderer through this global pointer. It is restored only after the
    // inner block, so the registry is destroyed while the pointer still leads to the renderer that
    // made its frames.
    CLTgenAPI* saved = theCLTgenAPI;
    theCLTgenAPI = api.get();
    {
        ModelRegistry registry;
        registry.loadDefaults();
        GraphicObject* fallback = registry.model(ModelRegistry::kDefaultObjectId);
        ASSERT_NE(fallback, nullptr);
        ASSERT_NE(fallback->frame(), nullptr);
        // An id without a model of its own gives the default object itself, not a copy.
        EXPECT_EQ(registry.model(30004), fallback);
        EXPECT_EQ(registry.model(30043)->frame(), nullptr);  // no pilot model in this folder

        GraphicRepRegistry& reps = registry.graphicReps();
        const int jet = reps.registerRep("Aircraft\\jet.p3d", 1.0f);
        const int missing = reps.registerRep("Aircraft\\none.p3d", 1.0f);
        const int image = reps.registerRep("smoke.bmp", 1.0f);
        const int strip = reps.registerRep("fx\\flame.PAL", 2.0f);
        // Loads one entry a call and returns more than 0 until the list is done.
        while (reps.loadNext() > 0) {
        }
        ASSERT_NE(reps.loaded(jet), nullptr);
        ModelFrame* jetFrame = reps.loaded(jet)->frame();
        ASSERT_NE(jetFrame, nullptr);
        // The file exists, so the jet has a frame of its own; the missing model below borrows the
        // default object's.
        EXPECT_NE(jetFrame, fallback->frame());
        float x, y, z;
        ASSERT_TRUE(api->getObjectDimensions(jetFrame, x, y, z));
        EXPECT_FLOAT_EQ(x, 4.0f);
        ASSERT_NE(reps.loaded(missing), nullptr);
        EXPECT_EQ(reps.loaded(missing)->frame(), fallback->frame());
        EXPECT_EQ(reps.loaded(image), nullptr);
        EXPECT_EQ(registry.model(image), nullptr);
        // An image strip becomes the renderer's animation under its id; a missing one nothing.
        EXPECT_EQ(api->objectsLayer()->sprites()->findAnimation(image), nullptr);
        const SpriteAnimation* flame = api->objectsLayer()->sprites()->findAnimation(strip);
        ASSERT_NE(flame, nullptr);
        EXPECT_EQ(flame->frameCount, 2);
        // The scale given at registration becomes the size of the animation.
        EXPECT_FLOAT_EQ(flame->size, 2.0f);
        EXPECT_EQ(reps.loaded(strip), nullptr);

        // Unloading takes only what is marked as unused, so all entries are marked first.
        reps.markAllUnused();
        reps.unloadUnused();
        EXPECT_FALSE(clumps->frameExists(jetFrame));
        EXPECT_TRUE(clumps->frameExists(fallback->frame()));  // shared by the missing model
    }
    theCLTgenAPI = saved;
}

// --- Colour set -------------------------------------------------------------------------------

TEST(ColorSetTest, InterpolatesKeyframesAndBlendsTowardsTheSun) {
    CLColorSet set("Tgen.TCS");
    // Six colours of three channels. The time is given in minutes after midnight; the viewing
    // direction in degrees affects the last colour.
    uint8_t c[6][3];
    set.getColorSetColors(60, 0, c);  // before the first keyframe: 02:00
    EXPECT_EQ(c[1][1], 25);
    EXPECT_EQ(c[4][0], 105);
    set.getColorSetColors(5 * 60 + 15, 0, c);
    // Halfway between 05:00 and 05:30, rounded half up.
    EXPECT_EQ(c[0][1], 120);  // (40 + 200) / 2
    EXPECT_EQ(c[0][2], 72);   // (0 + 143) / 2 = 71.5
    EXPECT_EQ(c[1][0], 122);  // (1 + 243) / 2
    set.setSunAzimuth(-270);  // 90
    // Angles are brought into one turn: -270 + 360 = 90.
    EXPECT_EQ(set.sunAzimuth(), 90);
    set.getColorSetColors(12 * 60, 90, c);
    EXPECT_EQ(c[5][0], 250);  // towards the sun: colour 6
    set.getColorSetColors(12 * 60, 180, c);
    EXPECT_EQ(c[5][0], 235);  // across: colour 7
    // One full turn too many, to show that the viewing direction is wrapped as well: 630 is 270,
    // which lies 180 degrees from the sun at 90.
    set.getColorSetColors(12 * 60, 270 + 360, c);
    EXPECT_EQ(c[5][0], 221);  // away: colour 8
}
