// The lists a view hands the renderer: the visibility scan over the simulation objects and the
// root entry each visible entity gets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "CockpitRender/RenderBridge.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"
#include "visuals/ViewSet.h"

namespace {

class PlacedMotion : public MMotion {
public:
    PlacedMotion(CEntity* owner, const Pose& p) : MMotion(owner, 3), pose(p) {}
    Pose getLocation(const SimTime&) override { return pose; }
    Pose pose;
};

class PlacedEntity : public CEntity {
public:
    PlacedEntity(int sequence, const Pose& p) {
        _descriptor = new EntityDescriptor(this, EntityId(1, sequence));
        _motion = new PlacedMotion(this, p);
    }
    ~PlacedEntity() override { deleteComponents(); }
    int key() const { return int(_descriptor->id.cachedPacked); }
};

constexpr int kJet = 50;

class ViewListTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedIndex = theSimObjectIndex;
        savedRegistry = theModelRegistry;
        theSimObjectIndex = &index;
        theModelRegistry = &registry;
        auto* jet = new GraphicObject(kJet, 1);
        jet->setFrame(&frame);
        registry.addModel(kJet, jet);
        view.eye = Pose();
    }
    void TearDown() override {
        index.clear();
        entities.clear();
        theSimObjectIndex = savedIndex;
        theModelRegistry = savedRegistry;
    }
    // An entity drawn with the jet (or with nothing), indexed with its bounding radius.
    PlacedEntity* place(Vec3 at, float radius, bool graphic = true, EulerAngles angles = {}) {
        auto e = std::make_unique<PlacedEntity>(int(entities.size()) + 1, Pose(at, angles));
        if (graphic) e->visualSettings()->setModel(0, kJet, EntityVisualSettings::INTACT);
        SphereRecord s;
        s.radius = radius;
        s.worldCentre = at;
        index.update(e.get(), s);
        entities.push_back(std::move(e));
        return entities.back().get();
    }
    // The scan from the eye at the origin looking north, a cone of 30 degrees each way.
    void scan() { RenderBridge::scanVisibleObjects(Vec3(), 1.0f, 625000000.0f, 0.8660254f, Vec3(0, 1, 0), view); }
    bool listed(const PlacedEntity* e) const {
        for (int i = 0; i < view.modelCount; ++i)
            if (view.models[i].objectId == e->key()) return true;
        return false;
    }

    SimObjectIndex index;
    ModelRegistry registry;
    ModelFrame frame;
    ViewSet view;
    std::vector<std::unique_ptr<PlacedEntity>> entities;
    SimObjectIndex* savedIndex = nullptr;
    ModelRegistry* savedRegistry = nullptr;
};

}  // namespace

TEST_F(ViewListTest, TheScanTakesWhatTheConeAndTheVisualSettingsShow) {
    const struct {
        Vec3 at;
        float radius;
        bool graphic;
        bool listed;
    } cases[] = {
        {{0, 1000, 50}, 10, true, true},        // ahead
        {{0, 0.5f, 0}, 1, true, false},         // closer than 1 m to the test origin
        {{0, 26000, 0}, 10, true, false},       // beyond 25 km
        {{0, -1000, 0}, 10, true, false},       // behind
        {{1000, 100, 0}, 10, true, false},      // beside the cone
        {{0, -20000, 0}, 50000, true, true},    // a huge object is taken wherever it is
        {{0, -30000, 0}, 50000, true, false},   // ... but not beyond its visible distance
        {{0, 2000, 0}, 10, false, false},       // nothing to draw
    };
    std::vector<PlacedEntity*> placed;
    for (const auto& c : cases) placed.push_back(place(c.at, c.radius, c.graphic));
    PlacedEntity* hidden = place({0, 3000, 0}, 10);
    hidden->visualSettings()->hide();
    view.modelCount = 7;  // the list starts empty on every scan
    scan();
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(listed(placed[i]), cases[i].listed) << "case " << i;
    EXPECT_FALSE(listed(hidden));
    EXPECT_EQ(view.modelCount, 2);
}

TEST_F(ViewListTest, AnEntityGivesOneRootEntryAtItsPlacement) {
    const EulerAngles a(Angle(0.1f), Angle(0.2f), Angle(0.3f));  // pitch, roll, yaw
    PlacedEntity* e = place({10, 1000, 300}, 10, true, a);
    scan();
    ASSERT_EQ(view.modelCount, 1);
    const DisplayObject& o = view.models[0];
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.object, &frame);
    EXPECT_FLOAT_EQ(o.x, 10.0f);
    EXPECT_FLOAT_EQ(o.y, 1000.0f);
    EXPECT_FLOAT_EQ(o.z, 300.0f);
    EXPECT_FLOAT_EQ(o.pitch, 0.1f);
    EXPECT_FLOAT_EQ(o.heading, 0.3f);
    EXPECT_FLOAT_EQ(o.roll, -0.2f);
    EXPECT_EQ(o.objectId, e->key());
    EXPECT_EQ(o.parentId, -1);
    EXPECT_EQ(o.childrenFlag, 1);
    EXPECT_EQ(o.active, 1);
    EXPECT_EQ(o.visible, 0);  // culled by the renderer, not forced
    // The damaged mode draws the damaged model, which the jet's entity does not have.
    e->visualSettings()->setModelVariant(2);
    scan();
    EXPECT_EQ(view.modelCount, 0);
}

TEST_F(ViewListTest, AFullListDropsTheRest) {
    for (int i = 0; i < ViewSet::kMaxEntries + 5; ++i) place({float(i % 10), 1000.0f + float(i), 0}, 10);
    scan();
    EXPECT_EQ(view.modelCount, ViewSet::kMaxEntries);
}
