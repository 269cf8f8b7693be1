// The collision manager between real entities: registration, the frame update, the pair
// notifications, the shape queries, and the entities' own reactions to contacts.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "../CEntity/EntityTestSupport.h"
#include "CEntity/CollisionEngine.h"
#include "CEntity/CollisionManager.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/UnarmedObject.h"
#include "CollisionTestModels.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "MMotion/MMotion.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimObjectIndex.h"
#include "kernel/SphereVolume.h"
#include "multiplayer/MultiplayerGameManager.h"

using namespace collision_test;

namespace {

// Models stand in for the renderer's vertex query: a 10-cube unless an entity has its own.
class ModelCollisionManager : public CollisionManager {
public:
    // Keyed by entity address. Tests fill an entry before they register the entity, because its
    // shape and radius come from these vertices.
    std::map<const CEntity*, std::vector<float>> models;
    std::vector<float> cube = boxModel(Vec3(-5, -5, -5), Vec3(5, 5, 5));

protected:
    // Overwrites out completely and returns its vertex count. An entity without an entry is no
    // failure: it gets the cube.
    int entityModel(CEntity* e, std::vector<float>& out) override {
        auto it = models.find(e);
        out = it != models.end() ? it->second : cube;
        return vertexCount(out);
    }
};

// Records the contacts instead of reacting.
class SpyCollision : public EntityCollision {
public:
    using EntityCollision::EntityCollision;
    struct Call { double time; CEntity* other; Vec3 point; };
    std::vector<Call> calls;
    std::function<void()> onContact;
    // The call is stored before onContact runs, so the record exists even if the callback deletes
    // an entity. The base reaction is not invoked, so a spied aircraft stays alive and registered
    // and can be hit again.
    void handleCollision(double time, CEntity* other, const Vec3& point) override {
        calls.push_back({time, other, point});
        if (onContact) onContact();
    }
};

// Owns the entities of one test and the manager they register with. The order is make, then
// optionally spyOn, then registerEntity, then manager->update with a time taken from the
// simulation.
struct ManagerTest : ::testing::Test {
    Sim sim;
    ModelCollisionManager* manager = nullptr;
    std::vector<std::unique_ptr<CEntity>> entities;  // deleted before the simulation
    int nextSequence = 1;

    // Entities register through the global pointer, so the replacement has to be installed before
    // the first one does. The typed member points to the same object and gives access to models.
    void SetUp() override {
        delete theCollisionManager;
        theCollisionManager = manager = new ModelCollisionManager;
    }
    // Runs before the fixture's members are destroyed, so entities that are still registered can
    // leave a manager and simulation that still exist.
    void TearDown() override { entities.clear(); }

    // The fixture keeps ownership and callers get a plain pointer. The increasing sequence number
    // keeps ids distinct among entities of one type, and the model name is in place before the
    // test registers the entity.
    template <class Kind = UnarmedObject>
    Kind* make(int type, Vec3 at, float size = 10.0f, const char* model = "cube") {
        auto* e = new Kind(EntityId(type, nextSequence++));
        DataStream record = initialRecord(at, Vec3(), 1, size);
        e->init(record);
        e->descriptor()->setText3(model);
        e->status()->setLifeStatus(MStatus::ALIVE);
        entities.emplace_back(e);
        return e;
    }
    // Swaps the entity's own collision component for the spy. Pointers to the old component dangle
    // afterwards, so tests call this before using collision() on that entity.
    SpyCollision* spyOn(CEntity* e) {
        delete e->_collision;
        auto* spy = new SpyCollision(e);
        e->_collision = spy;
        return spy;
    }
    // Counts engine objects, whereas registeredCount counts entities. Comparing both shows whether
    // an entity left an object behind.
    int objectCount() { return manager->engine().liveCount(); }
};

TEST_F(ManagerTest, TwoActiveAircraftInContactAreEachNotifiedTwice) {
    CEntity* a = make(3, Vec3(0, 0, 100));
    CEntity* b = make(3, Vec3(6, 0, 100));
    SpyCollision* sa = spyOn(a);
    SpyCollision* sb = spyOn(b);
    sa->registerEntity(1);
    sb->registerEntity(1);
    const double now = sim.now();
    // The cubes are 6 apart and 10 wide, so both orders are found. Each pair is reported to both
    // of its members, which makes two calls per aircraft.
    EXPECT_EQ(manager->update(now), 2);  // (A, B) and (B, A)
    ASSERT_EQ(sa->calls.size(), 2u);
    ASSERT_EQ(sb->calls.size(), 2u);
    for (const auto& c : sa->calls) EXPECT_EQ(c.other, b);
    for (const auto& c : sb->calls) EXPECT_EQ(c.other, a);
    EXPECT_EQ(sa->calls[0].time, now);
    EXPECT_FALSE(manager->isBusy());

    manager->setReady(false);  // a playback starts
    // The aircraft still overlap, so the zero comes from the ready flag alone.
    EXPECT_EQ(manager->update(now), 0);
    EXPECT_EQ(sa->calls.size(), 2u);
}

TEST_F(ManagerTest, ReRegisteringReplacesTheObject) {
    CEntity* a = make(6, Vec3(0, 0, 0));
    a->collision()->registerEntity(1);
    a->collision()->registerEntity(0);
    EXPECT_EQ(manager->registeredCount(), 1);
    EXPECT_EQ(objectCount(), 1);
    const int id = manager->objectOf(a);
    ASSERT_GE(id, 0);
    EXPECT_EQ(manager->entityOf(id), a);
    // The manager answers 0 for a removal and -1 for an unknown entity, unlike the engine's
    // remove, which answers 1 and 0.
    EXPECT_EQ(manager->remove(a), 0);
    EXPECT_EQ(manager->remove(a), -1);
    EXPECT_EQ(manager->objectOf(a), -1);
    EXPECT_EQ(objectCount(), 0);
    // Unregistered: every query fails with its neutral value.
    std::vector<ShapeVertex> v;
    EXPECT_FALSE(manager->verticesBelow(a, v, 1e9f, true));
    EXPECT_FALSE(manager->setPose(a, 0, 0, 0, 0, 0, 0));
    EXPECT_FLOAT_EQ(manager->radiusSquared(a), 0.0f);
    EXPECT_TRUE(manager->extents(a).equals(Vec3()));
}

TEST_F(ManagerTest, DetailLevelFollowsTheObjectType) {
    struct Case { int type; int detail; };
    const Case cases[] = {{3, 4}, {28, 4}, {1, 0}, {2, 0}, {6, 0}, {12, 0}, {22, 0}};
    const std::vector<float> cloud = cloudModel(1000, 12, 15, 4);
    for (const Case& c : cases) {
        EXPECT_EQ(CollisionManager::detailFor(c.type), c.detail) << c.type;
        // Objects added under one name can share a shape, so each type gets its own name and the
        // leaf count checked below belongs to its own detail level.
        const std::string model = "model" + std::to_string(c.type);
        CEntity* e = c.type == 28 ? static_cast<CEntity*>(make<ControlledAircraft>(c.type, Vec3(), 10, model.c_str()))
                                  : make(c.type, Vec3(), 10, model.c_str());
        manager->models[e] = cloud;
        manager->add(e, false);
        const CollisionObject* rec = manager->engine().object(manager->objectOf(e));
        ASSERT_TRUE(rec && rec->shape) << c.type;
        if (c.detail == 4) {
            EXPECT_GT(rec->shape->shape->leafCount(), 8) << c.type;
        } else {
            EXPECT_EQ(rec->shape->shape->leafCount(), 1) << c.type;
        }
    }
}

TEST_F(ManagerTest, ShapeRadiusWidensToHalfTheLargestExtent) {
    struct Case { float size; float radius; };
    // Sphere radius size / 2: 15 widens to 20, 50 stays; 25 already encloses the 40 m extent
    // and must not shrink to 20.
    for (const Case c : {Case{30, 20}, Case{50, 25}, Case{100, 50}}) {
        CEntity* e = make(6, Vec3(), c.size, c.size < 50 ? "small" : "large");
        manager->models[e] = boxModel(Vec3(0, 0, 0), Vec3(10, 40, 6));
        e->collision()->registerEntity(1);
        EXPECT_FLOAT_EQ(e->shape()->radius(), c.radius) << c.size;
        // This is the squared diagonal of the model, 100 + 1600 + 36 = 1736. It does not depend on
        // the entity's size, unlike the shape radius above.
        EXPECT_FLOAT_EQ(manager->radiusSquared(e), 10 * 10 + 40 * 40 + 6 * 6);
        EXPECT_TRUE(manager->extents(e).equals(Vec3(10, 40, 6)));
    }
}

// Moves refresh the centre only: the widened radius stays, so the index finds the object at its edge.
TEST_F(ManagerTest, AWidenedRadiusSurvivesEveryMove) {
    sim.run();
    CEntity* e = make(6, Vec3(), 30, "small");
    manager->models[e] = boxModel(Vec3(0, 0, 0), Vec3(10, 40, 6));
    e->collision()->registerEntity(1);
    MShape* shape = e->shape();
    ASSERT_FLOAT_EQ(shape->radius(), 20.0f);
    shape->activate();
    shape->moveTo(sim.now());
    EXPECT_FLOAT_EQ(shape->radius(), 20.0f);
    shape->update(sim.now(), 1);
    EXPECT_FLOAT_EQ(shape->radius(), 20.0f);
    const Pose far(Vec3(100, 0, 0), EulerAngles());
    shape->moveToPose(sim.now(), far);
    EXPECT_FLOAT_EQ(shape->radius(), 20.0f);
    EXPECT_FLOAT_EQ(shape->centre().x, 100.0f);
    ASSERT_NE(theSimObjectIndex->recordOf(e), nullptr);
    EXPECT_FLOAT_EQ(theSimObjectIndex->recordOf(e)->radius, 20.0f);

    // 30 from the centre: within reach of radius 20 (3 * 20^2 > 30^2), not of 15.
    SphereRecord query;
    // The object now stands at x = 100. Radius 20 gives 3 * 400 = 1200, above 30 * 30 = 900, while
    // the unwidened 15 would give only 675 and miss it.
    query.worldCentre = Vec3(130, 0, 0);
    SimObjectListVisitor found;
    theSimObjectIndex->forEachMatching(query, found);
    EXPECT_EQ(found.entities, std::vector<CEntity*>{e});

    // A new volume replaces the record, radius and all.
    shape->setBoundingVolume(SphereVolume(5, far));
    EXPECT_FLOAT_EQ(shape->radius(), 5.0f);
}

TEST_F(ManagerTest, FrameUpdateFollowsMovingTypesAndKeepsTheOthersWhereSet) {
    CEntity* jet = make(3, Vec3(0, 0, 100));
    CEntity* truck = make(6, Vec3(40, 0, 100));
    CEntity* hangar = make(12, Vec3(-40, 0, 100));
    SpyCollision* sj = spyOn(jet);
    SpyCollision* st = spyOn(truck);
    sj->registerEntity(1);
    st->registerEntity(0);
    hangar->collision()->registerEntity(0);
    double t = sim.now();
    EXPECT_EQ(manager->update(t), 0);

    t += 0.5;
    // At x = 36 the jet's box spans 31 to 41 and meets the truck's, which spans 35 to 45. Before
    // the move they were 40 apart.
    jet->motion()->applyRemoteState(SimTime(t), Pose(Vec3(36, 0, 100), EulerAngles()));
    hangar->motion()->applyRemoteState(SimTime(t), Pose(Vec3(500, 0, 100), EulerAngles()));
    EXPECT_EQ(manager->update(t), 1);  // only the active jet tests; the truck is told too
    ASSERT_EQ(sj->calls.size(), 1u);
    EXPECT_EQ(sj->calls[0].other, truck);
    ASSERT_EQ(st->calls.size(), 1u);
    EXPECT_EQ(st->calls[0].other, jet);

    // Buildings keep the pose they were added or last set with.
    const CollisionObject* h = manager->engine().object(manager->objectOf(hangar));
    // The motion state says 500, yet the engine still holds -40: the update did not copy the
    // hangar's pose.
    EXPECT_FLOAT_EQ(h->position.x, -40.0f);
    EXPECT_TRUE(manager->setPose(hangar, 1, 2, 3, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(h->position.z, 3.0f);
    EXPECT_FLOAT_EQ(h->orientation.at(0, 1), std::sin(0.5f));  // built from the attitude
}

// The frame update reaches the highest object number in use however the others came and went.
TEST_F(ManagerTest, FrameUpdateReachesTheLastObjectAfterOthersLeave) {
    CEntity* first = make(3, Vec3(-300, 0, 100));
    CEntity* jet = make(3, Vec3(0, 0, 100));
    CEntity* truck = make(6, Vec3(40, 0, 100));
    CEntity* last = make(3, Vec3(300, 0, 100));
    first->collision()->registerEntity(1);
    spyOn(jet)->registerEntity(1);  // a spy: a real aircraft leaves the manager when it hits
    SpyCollision* st = spyOn(truck);
    st->registerEntity(0);
    last->collision()->registerEntity(1);
    ASSERT_LT(manager->objectOf(jet), manager->objectOf(truck));
    manager->remove(last);
    double t = sim.now() + 0.5;
    jet->motion()->applyRemoteState(SimTime(t), Pose(Vec3(36, 0, 100), EulerAngles()));
    EXPECT_EQ(manager->update(t), 1);
    EXPECT_EQ(st->calls.size(), 1u);
    // Newcomers above them go again, then the lowest: the two are still updated and meet.
    std::vector<CEntity*> newcomers;
    // Adds aircraft until one gets a number above the truck's, at most four, without assuming
    // which freed number is handed out first. They stand 100 apart and far from the others, so
    // they cause no contacts.
    while (newcomers.size() < 4 && (newcomers.empty() || manager->objectOf(newcomers.back()) < manager->objectOf(truck))) {
        newcomers.push_back(make(3, Vec3(900.0f + 100.0f * float(newcomers.size()), 0, 100)));
        newcomers.back()->collision()->registerEntity(1);
    }
    ASSERT_GT(manager->objectOf(newcomers.back()), manager->objectOf(truck));
    // If the first four got numbers 0 to 3, the jet and truck remain as 1 and 2. A loop bounded by
    // the number of remaining objects would visit 0 and 1 and miss the truck.
    for (CEntity* e : newcomers) manager->remove(e);
    manager->remove(first);
    t += 0.5;
    jet->motion()->applyRemoteState(SimTime(t), Pose(Vec3(38, 0, 100), EulerAngles()));
    EXPECT_EQ(manager->update(t), 1);
    // A lasting overlap is reported again by a later update, so the truck's count grows although
    // the two never separated.
    EXPECT_EQ(st->calls.size(), 2u);
}

TEST_F(ManagerTest, AnEntityDeletedByTheOthersReactionIsNotHandedOn) {
    CEntity* a = make(3, Vec3(0, 0, 100));
    CEntity* b = make(3, Vec3(6, 0, 100));
    SpyCollision* sa = spyOn(a);
    SpyCollision* sb = spyOn(b);
    sa->registerEntity(1);
    sb->registerEntity(1);
    // Resetting the pointer leaves an empty slot in the vector instead of erasing it, so the loop
    // over entities stays valid. From here on b and sb dangle and must not be read.
    sa->onContact = [&] {
        for (auto& e : entities)
            if (e.get() == b) e.reset();
    };
    // The return value counts the pairs detected, including the second one, which is no longer
    // delivered because b is gone.
    EXPECT_EQ(manager->update(sim.now()), 2);
    EXPECT_EQ(sa->calls.size(), 1u);
    // Deleting an entity also takes it out of the manager, so only a is left.
    EXPECT_EQ(manager->registeredCount(), 1);
}

// The entities' own reactions, through the real collision components.
struct ReactionTest : ManagerTest {
    CEntity* a = nullptr;
    CEntity* b = nullptr;
    void SetUp() override {
        ManagerTest::SetUp();
        a = make(3, Vec3(0, 0, 500));
        b = make(3, Vec3(6, 0, 500));
        a->collision()->registerEntity(1);
        b->collision()->registerEntity(1);
    }
    void TearDown() override {
        // The option flag and the player id are globals that outlive the fixture. Left set, they
        // would change the outcome of later tests.
        GameplayOptions::instance().setFlag(7, 0);
        playerEntityId = nullEntityId;
        ManagerTest::TearDown();
    }
    bool destroyed(CEntity* e) { return e->status()->lifeStatus() == MStatus::KILLED; }
};

TEST_F(ReactionTest, AircraftThatCollideAreBothDestroyedAndLeaveTheManager) {
    manager->update(sim.now());
    EXPECT_TRUE(destroyed(a));
    EXPECT_TRUE(destroyed(b));
    EXPECT_EQ(manager->registeredCount(), 0);
}

TEST_F(ReactionTest, AnInvulnerablePlayerSurvivesWhereTheOtherAircraftDoesNot) {
    // Only a is the player, so one contact shows both outcomes: a is spared while b, under the
    // same flag, is destroyed.
    playerEntityId = a->descriptor()->id;
    GameplayOptions::instance().setFlag(7, 1);
    manager->update(sim.now());
    EXPECT_FALSE(destroyed(a));
    EXPECT_TRUE(destroyed(b));
}

TEST_F(ReactionTest, AirborneMembersOfOneFormationPassThroughEachOther) {
    Formation alpha(1, 1, "Alpha"), bravo(2, 2, "Bravo");
    a->descriptor()->formation->formation = &alpha;
    b->descriptor()->formation->formation = &alpha;
    manager->update(sim.now());
    EXPECT_FALSE(destroyed(a));
    EXPECT_FALSE(destroyed(b));
    b->descriptor()->formation->formation = &bravo;
    // Neither aircraft moved and both are still registered, so the change of formation alone makes
    // this contact count.
    manager->update(sim.now() + 0.1);
    EXPECT_TRUE(destroyed(a));
    EXPECT_TRUE(destroyed(b));
    // The formations are locals that die at the end of this body, while the entities live until
    // TearDown. Clearing the pointers keeps them from referring to destroyed formations.
    a->descriptor()->formation->formation = nullptr;
    b->descriptor()->formation->formation = nullptr;
}

TEST_F(ReactionTest, ARemoteCollisionReportIsAppliedOnlyFromTheOthersMachine) {
    MultiplayerGameManager& mp = *theMultiplayerGameManager;
    // Makes player 3 the owner of b, so a report to a about b is accepted from 3 and refused from
    // 4. The refusals come first because an accepted report destroys a.
    mp.setPlayerOfEntity(b->descriptor()->id.packed(), 3);
    EntityCollision& ca = *a->collision();
    const double t = sim.now();
    EXPECT_FALSE(ca.handleRemoteCollision(4, b->descriptor()->id.packed(), t));  // forged
    EXPECT_FALSE(ca.handleRemoteCollision(3, 0, t));       // no other entity: host only
    EXPECT_FALSE(ca.handleRemoteCollision(3, 0x7fffu, t));  // no such entity
    EXPECT_FALSE(destroyed(a));

    a->netControl()->giveRemoteControl(2);  // not controlled here: nothing to apply
    EXPECT_FALSE(ca.handleRemoteCollision(3, b->descriptor()->id.packed(), t));
    a->netControl()->takeLocalControl();
    EXPECT_FALSE(destroyed(a));

    // Same arguments as the call refused above; only local control of a has changed.
    EXPECT_TRUE(ca.handleRemoteCollision(3, b->descriptor()->id.packed(), t));
    EXPECT_TRUE(destroyed(a));
    // Without another entity the report is accepted from player 1, the host here, whereas player 3
    // was refused with the same 0.
    EXPECT_TRUE(b->collision()->handleRemoteCollision(1, 0, t));
    EXPECT_TRUE(destroyed(b));
}

}  // namespace
