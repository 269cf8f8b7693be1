// Articulation channels of aircraft and other entities, light rotation events, and the view
// lists the render bridge builds from them.
#include <gtest/gtest.h>

#include <cmath>

#include "../MCockpit/CockpitTestSupport.h"
#include "CEntity/EntityVisualSettings.h"
#include "SimEffectManager/SimEffectManager.h"
#include "visuals/AircraftArticulation.h"
#include "visuals/EntityArticulation.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"
#include "visuals/ViewSet.h"

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

ModelFrame* fakeFrame(int i) { return reinterpret_cast<ModelFrame*>(uintptr_t(0x2000 + 16 * i)); }

// An aircraft with visual settings and an aircraft articulation, drawn with a model of the
// given nodes.
class DrawnAircraft : public CockpitAircraft {
public:
    DrawnAircraft(int sequence, double now, int type = 100) : CockpitAircraft(sequence, type, now) {
        _articulation = art = new AircraftArticulation(this);
    }
    AircraftArticulation* art;
};

struct Nodes {
    std::vector<ModelNodeRecord> records;
    void add(const char* name, Vec3 at) {
        ModelNodeRecord r;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.frame = fakeFrame(int(records.size()) + 1);
        r.position[0] = at.x, r.position[1] = at.y, r.position[2] = at.z;
        r.forward[1] = 1, r.up[2] = 1;
        records.push_back(r);
    }
};

struct DrawSession : CockpitSession {
    DrawSession() { theModelRegistry->loadDefaults(); }
    DrawnAircraft* addDrawn(const Nodes& nodes, int modelId, int type = 100) {
        auto* m = new GraphicObject(fakeFrame(0), 1, modelId, 1, 1.0f, 5000.0f, &theModelRegistry->dictionary(),
                                    nodes.records.data(), int(nodes.records.size()));
        theModelRegistry->addModel(modelId, m);
        drawn.push_back(std::make_unique<DrawnAircraft>(int(drawn.size()) + 50, now(), type));
        DrawnAircraft* a = drawn.back().get();
        a->visualSettings()->setModel(0, modelId, EntityVisualSettings::INTACT);
        return a;
    }
    ~DrawSession() { drawn.clear(); }
    std::vector<std::unique_ptr<DrawnAircraft>> drawn;
};

struct Channel {
    int visible = 1;
    Vec3 position;
    ChannelValues values;
    int extra = -1;
};

Channel query(Articulation& a, double t, int code) {
    Channel c;
    a.channelValues(t, code, c.visible, c.position, c.values, c.extra);
    return c;
}

}  // namespace

TEST(Articulation, RefuellingPipesFollowTheEngineValue) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    AircraftArticulation art(a);
    const struct {
        float p17;
        bool a, b, c, d;
    } cases[] = {{100, false, false, false, true}, {101, false, false, true, false}, {116, true, false, false, false},
                 {60, true, false, false, false}, {65, false, true, false, false}, {112, false, true, false, false}};
    for (const auto& c : cases) {
        a->setParam(17, c.p17);
        s.frame(10);
        SCOPED_TRACE(c.p17);
        EXPECT_EQ(query(art, s.now(), 81).visible, c.a);
        EXPECT_EQ(query(art, s.now(), 82).visible, c.b);
        EXPECT_EQ(query(art, s.now(), 83).visible, c.c);
        EXPECT_EQ(query(art, s.now(), 84).visible, c.d);
    }
}

TEST(Articulation, RotorsRadarAndTheFlightModelsParts) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    AircraftArticulation art(a);
    // Parked: the turning blades hidden, the static ones shown.
    EXPECT_EQ(query(art, s.now(), 40).visible, 0);
    EXPECT_EQ(query(art, s.now(), 44).visible, 1);
    a->flight->moving = true;
    s.frame(10);
    // 20 degrees a query; past 360 the angle starts again at 0.
    for (int i = 1; i <= 17; ++i) EXPECT_EQ(query(art, s.now(), 41).visible, 1);
    EXPECT_NEAR(art.rotorAngle, 340.0f, 1e-3f);
    query(art, s.now(), 41);
    EXPECT_NEAR(art.rotorAngle, 360.0f, 1e-3f);
    EXPECT_NEAR(query(art, s.now(), 41).values.value[0], 0.0f, 1e-6f);
    EXPECT_NEAR(query(art, s.now(), 41).values.value[0], 20.0f * kDeg, 1e-5f);
    EXPECT_EQ(query(art, s.now(), 45).visible, 0);

    // The radar steps 4 degrees once 2 s have passed, not before.
    query(art, s.now(), 36);
    s.advance(2.0);
    const float r0 = query(art, s.now(), 36).values.value[0];
    s.advance(1.0);
    EXPECT_FLOAT_EQ(query(art, s.now(), 36).values.value[0], r0);
    s.advance(1.0);
    EXPECT_NEAR(query(art, s.now(), 36).values.value[0], r0 + 4 * kDeg, 1e-5f);

    // Other codes take the flight model's part answer.
    a->flight->angles[1] = 0.25f;
    a->flight->angles[2] = -0.25f;
    EXPECT_FLOAT_EQ(query(art, s.now(), 1).values.value[0], 0.25f);
    EXPECT_FLOAT_EQ(query(art, s.now(), 2).values.value[0], -0.25f);
    const Channel none = query(art, s.now(), 91);  // a director light without a refuelling receiver
    EXPECT_EQ(none.visible, 0);
    EXPECT_EQ(none.values.count, 0);
}

TEST(Articulation, EntityPartsAndParachute) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    EntityArticulation art(a);
    art.turretAngle = 90;
    art.missilePresent = 0;
    EXPECT_NEAR(query(art, s.now(), 35).values.value[0], 90 * kDeg, 1e-5f);
    EXPECT_EQ(query(art, s.now(), 39).visible, 0);
    EXPECT_EQ(query(art, s.now(), 40).visible, 0);
    EXPECT_EQ(query(art, s.now(), 47).visible, 1);
    art.parachuteStage = 3;
    EXPECT_EQ(query(art, s.now(), 57).visible, 1);
    EXPECT_EQ(query(art, s.now(), 56).visible, 0);
    const Channel other = query(art, s.now(), 1);  // no rule: no value, visible untouched
    EXPECT_EQ(other.visible, 1);
    EXPECT_EQ(other.values.count, 0);
}

TEST(Articulation, LightRotationTicksAndIsCancelledOnReplaceAndDestruction) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    const size_t before = s.handler->pendingCount();
    {
        AircraftArticulation art(a);
        art.startLightRotation(3, true, -18);
        s.frame(10);  // the first tick runs at once
        EXPECT_NEAR(art.lightAngles(3).z, -18 * kDeg, 1e-5f);
        art.startLightRotation(3, true, -18);  // replaces: one event still
        EXPECT_EQ(s.handler->pendingCount(), before + 1);
        for (int i = 0; i < 10; ++i) s.frame(100);
        EXPECT_LE(art.lightAngles(3).z, 3.14159266f);
        EXPECT_GT(art.lightAngles(3).z, -3.14159266f);
        art.startLightRotation(4, false, 36);
        EXPECT_EQ(s.handler->pendingCount(), before + 2);
    }
    EXPECT_EQ(s.handler->pendingCount(), before);
    s.advance(1.0);  // nothing left points into the freed component
}

// Both ailerons with their two axis markers each: a model whose parts a roll moves.
Nodes aileronNodes() {
    Nodes n;
    n.add("x3ds_AilerL", Vec3(-3, -3, 0));
    n.add("x3ds_AilerR", Vec3(3, -3, 0));
    n.add("x3ds_AilerL1", Vec3(-0.2f, 0, 0));
    n.add("x3ds_AilerL2", Vec3(-0.4f, 0, 0));
    n.add("x3ds_AilerR1", Vec3(-0.2f, 0, 0));
    n.add("x3ds_AilerR2", Vec3(-0.4f, 0, 0));
    return n;
}

// An engine fire smokes from the burning engine's part of the model: the right one of a twin
// when its right engine burns, else the left or only one; a model without it, from the origin.
TEST(EngineFire, TheSmokeComesFromTheBurningEngine) {
    Nodes engines;
    engines.add("x3ds_EngineL", Vec3(-1.0f, -6.0f, 0.2f));
    engines.add("x3ds_EngineR", Vec3(1.0f, -6.0f, 0.2f));
    const struct {
        int type, damage;
        bool withEngines;
        Vec3 smoke;
    } cases[] = {
        {100, 12, true, Vec3(-1.0f, -6.0f, 0.2f)},  // single engine: its one part
        {110, 12, true, Vec3(-1.0f, -6.0f, 0.2f)},  // twin, left fire
        {110, 13, true, Vec3(1.0f, -6.0f, 0.2f)},   // twin, right fire
        {110, 13, false, Vec3()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.damage));
        DrawSession s;
        DrawnAircraft* a = s.addDrawn(c.withEngines ? engines : aileronNodes(), 700, c.type);
        a->cp().init();
        a->cp().start();
        a->cp().applyDamage(c.damage);
        ASSERT_TRUE(a->cp().engine().hasFireEffect());
        const EffectRecord* smoke = theSimEffectManager->effect(a->cp().engine().fireEffect());
        ASSERT_NE(smoke, nullptr);
        EXPECT_TRUE(smoke->offset.equals(c.smoke)) << smoke->offset.x << " " << smoke->offset.y << " " << smoke->offset.z;
    }
}

TEST(ViewLists, LevelsByDistanceAndTheCameraLists) {
    DrawSession s;
    const Nodes n = aileronNodes();
    DrawnAircraft* a = s.addDrawn(n, 700);
    a->flight->angles[1] = -0.3f;  // a roll: the ailerons deflect opposite ways
    a->flight->angles[2] = 0.3f;
    ViewSet& view = *theModelRegistry->viewSet(0);
    auto build = [&](float distance) {
        a->place(Vec3(0, distance, 1000));
        s.frame(10);
        view.time = s.now();
        view.eye = Pose(Vec3(0, 0, 1000), EulerAngles());
        view.clearModelList();
        view.clearPartList();
        RenderBridge::addEntityToView(view, a);
    };
    build(100);
    ASSERT_EQ(view.modelCount, 1);
    ASSERT_EQ(view.partCount, 2);
    EXPECT_EQ(view.parts[0].parentId, view.models[0].objectId);
    EXPECT_NEAR(view.parts[0].pitch, 0.3f, 1e-5f);  // about -x: -(-0.3)
    EXPECT_NEAR(view.parts[1].pitch, -0.3f, 1e-5f);
    build(7000);
    ASSERT_EQ(view.partCount, 2);  // middle: the parts at rest
    EXPECT_EQ(view.parts[0].pitch, 0.0f);
    build(9000);
    EXPECT_EQ(view.modelCount, 1);
    EXPECT_EQ(view.partCount, 0);  // far: the root alone

    // An entity to hide that is already in list A stays, not drawn; one to show is added once.
    build(100);
    RenderBridge::applyCameraEntity(view, a, nullptr);
    ASSERT_EQ(view.modelCount, 1);
    EXPECT_EQ(view.models[0].active, 0);
    RenderBridge::applyCameraEntity(view, nullptr, a);
    EXPECT_EQ(view.modelCount, 1);
    view.clearModelList();
    RenderBridge::applyCameraEntity(view, nullptr, a);
    EXPECT_EQ(view.modelCount, 1);
}

TEST(ViewLists, ThePlayersPartsGoUnderTheGivenEntryFromThePartCount) {
    DrawSession s;
    const Nodes n = aileronNodes();
    DrawnAircraft* a = s.addDrawn(n, 701);
    a->flight->angles[1] = -0.3f;
    a->flight->angles[2] = 0.3f;
    a->place(Vec3(0, 100, 1000));
    s.frame(10);
    ViewSet& view = *theModelRegistry->viewSet(1);
    view.clearModelList();
    view.clearPartList();
    for (int i = 0; i < 2; ++i) view.appendModel()->objectId = 900 + i;
    for (int i = 0; i < 5; ++i) view.appendPart()->parentId = 42;
    // No player: list B only restarts at the count.
    EXPECT_EQ(theModelRegistry->addPlayerModel(1, 3, 1), 3);
    playerEntityId = a->descriptor()->id;
    // The two ailerons follow the three entries kept, under entry 1, moved by the roll.
    ASSERT_EQ(theModelRegistry->addPlayerModel(1, 3, 1), 5);
    EXPECT_EQ(view.parts[2].parentId, 42);
    EXPECT_EQ(view.parts[3].parentId, 901);
    EXPECT_EQ(view.parts[4].parentId, 901);
    EXPECT_NEAR(view.parts[3].pitch, 0.3f, 1e-5f);
    EXPECT_NEAR(view.parts[4].pitch, -0.3f, 1e-5f);
    // Outside list A the parts go under the aircraft's own key.
    ASSERT_EQ(theModelRegistry->addPlayerModel(7, 0, 1), 2);
    EXPECT_EQ(view.parts[0].parentId, int(a->descriptor()->id.cachedPacked));
    // A viewport without a set changes nothing.
    EXPECT_EQ(theModelRegistry->addPlayerModel(0, 4, 4), 4);
    EXPECT_EQ(view.partCount, 2);
}

// A firing gun marks its aircraft's entry (the muzzle flash and its lights); an entity drawn as
// a gun round, a flare or an effect source has no frame and still reaches the list at its
// placement, while a polygon model without a frame does not.
TEST(ViewLists, AFiringGunAndFramelessRoundsReachTheList) {
    DrawSession s;
    DrawnAircraft* a = s.addDrawn(aileronNodes(), 702);
    StationRecord gun;
    gun.objectType = 24, gun.subType = 565, gun.quantity = 510, gun.weaponName = "GAU", gun.weight = 100.0f;
    a->cp().loadStation(gun, 11);
    a->cp().init();
    a->place(Vec3(0, 100, 1000));
    s.frame(10);
    ViewSet& view = *theModelRegistry->viewSet(0);
    auto build = [&] {
        s.frame(10);
        view.time = s.now();
        view.eye = Pose(Vec3(0, 0, 1000), EulerAngles());
        view.clearModelList();
        view.clearPartList();
        RenderBridge::addEntityToView(view, a);
    };
    build();
    ASSERT_EQ(view.modelCount, 1);
    EXPECT_EQ(view.models[0].gunFiring, 0);
    ASSERT_EQ(a->cp().getSms()->startGun(nullptr, 0), 1);
    build();
    ASSERT_EQ(view.modelCount, 1);
    EXPECT_EQ(view.models[0].gunFiring, 1);
    a->cp().getSms()->stopGun(true);
    build();
    EXPECT_EQ(view.models[0].gunFiring, 0);

    const struct {
        int model, kind;
    } placeholders[] = {{30007, 4}, {30014, 5}, {30015, 6}};
    for (const auto& c : placeholders) {
        SCOPED_TRACE(c.model);
        a->visualSettings()->setModel(0, c.model, EntityVisualSettings::INTACT);
        build();
        ASSERT_EQ(view.modelCount, 1);
        EXPECT_EQ(view.models[0].kind, c.kind);
        EXPECT_EQ(view.models[0].object, nullptr);
        EXPECT_NEAR(view.models[0].y, 100.0f, 0.5f);
        EXPECT_NEAR(view.models[0].z, 1000.0f, 0.5f);
        EXPECT_EQ(view.models[0].active, 1);
    }
    GraphicObject frameless(703, 1);
    EXPECT_EQ(frameless.addToView(EntityDrawState(), 7, Pose(Vec3(0, 100, 1000), EulerAngles()), s.now(), view, 3, 0), -1);
    EXPECT_EQ(view.modelCount, 1);
}
