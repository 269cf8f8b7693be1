// The three entity kinds: components, placement from the initial record, deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/KinematicState.h"
#include "CEntity/UnarmedObject.h"
#include "EntityTestSupport.h"
#include "MMotion/MMotion.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "multiplayer/AircraftNetControl.h"
#include "platform/dbg.h"

namespace {
// What differs between the three kinds: which optional components exist, the life status at the
// start, and the shape's update period and distance.
struct Slots {
    bool weaponHandler, brain, cockpit;
    int life;
    double shapePeriod;
    float shapeDistance;
};

// Checks a freshly built entity before init. Components common to all kinds must exist, the
// optional ones must match the expected slots, and neither weapon cast may succeed.
void expectCommonSlots(CEntity& e, const Slots& s) {
    EXPECT_NE(e.visualSettings(), nullptr);
    EXPECT_NE(e.shape(), nullptr);
    EXPECT_NE(e.netControl(), nullptr);
    EXPECT_NE(e.damageScaling(), nullptr);
    EXPECT_NE(e.engineSound(), nullptr);
    EXPECT_NE(e.collision(), nullptr);
    EXPECT_NE(e.status(), nullptr);
    EXPECT_NE(e.scenarioSensor(), nullptr);
    EXPECT_EQ(e.weaponHandler() != nullptr, s.weaponHandler);
    EXPECT_EQ(e.graphicObject(), nullptr);  // bound later by the visual binding
    EXPECT_EQ(e.brain() != nullptr, s.brain);
    EXPECT_NE(e.descriptor(), nullptr);
    EXPECT_EQ(e.cockpit() != nullptr, s.cockpit);
    EXPECT_NE(e.motion(), nullptr);
    EXPECT_NE(e.articulation(), nullptr);
    EXPECT_EQ(e.status()->lifeStatus(), s.life);
    EXPECT_EQ(e.shape()->minimumPeriod(), s.shapePeriod);
    EXPECT_EQ(e.shape()->updateDistance(), s.shapeDistance);
    EXPECT_FLOAT_EQ(e.damageScaling()->capacity(), 10.0f);
    EXPECT_EQ(e.asWeapon(), nullptr);
    EXPECT_EQ(e.asWeaponKind(), nullptr);
}

// Takes one kind through its whole life: build, place from a record, activate, delete. The entity
// is made with new so that the test decides when it dies and can then look for leftovers.
template <class Kind>
void buildPlaceAndDelete(const EntityId& id, const Slots& slots) {
    Sim sim;
    auto* e = new Kind(id);
    expectCommonSlots(*e, slots);
    // Position, angles in degrees, side and size, in this order. Size 0 is deliberate: it is
    // replaced by 1, and the radius is half the size.
    DataStream record = initialRecord(Vec3(100, 200, 30), Vec3(10, 0, 190), 2, 0.0f);
    e->init(record);
    Pose p = e->motion()->getLocation(SimTime(sim.now()));
    EXPECT_FLOAT_EQ(p.position.x, 100.0f);
    EXPECT_FLOAT_EQ(p.position.y, 200.0f);
    EXPECT_NEAR(p.angles.pitch.value(), 10.0f * kmath::kPi / 180.0f, 1e-5);
    EXPECT_NEAR(p.angles.yaw.value(), -170.0f * kmath::kPi / 180.0f, 1e-5);  // 190 wraps to -170
    EXPECT_EQ(e->descriptor()->side, 2);
    EXPECT_FLOAT_EQ(e->shape()->radius(), 0.5f);  // size 0 counts as 1
    EXPECT_FLOAT_EQ(e->shape()->centre().x, 100.0f);
    EXPECT_EQ(EntityRegistry::findById(id), e);

    e->shape()->activate();
    // Activation is what puts the entity into the index; without it the last check after the
    // delete would prove nothing.
    EXPECT_TRUE(theSimObjectIndex->contains(e));
    delete e;
    EXPECT_EQ(EntityRegistry::findById(id), nullptr);
    EXPECT_EQ(EntityRegistry::findByPackedId(id.packed()), nullptr);
    // The pointer is dead by now and serves only as an address to look up.
    EXPECT_FALSE(theSimObjectIndex->contains(e));
}
}  // namespace

TEST(EntityKinds, UnarmedObject) { buildPlaceAndDelete<UnarmedObject>(EntityId(6, 1), {false, false, false, 2, 2.0, 100.0f}); }

TEST(EntityKinds, ArmedObject) { buildPlaceAndDelete<ArmedObject>(EntityId(8, 1), {true, true, false, 2, 0.5, 100.0f}); }

TEST(EntityKinds, ControlledAircraft) {
    // The period is 0.4 held as a float and widened to double. The comparison is exact, so a plain
    // 0.4 would fail.
    buildPlaceAndDelete<ControlledAircraft>(EntityId(28, 1), {false, true, true, 1, 0.4000000059604645, 200.0f});
}

TEST(EntityKinds, ControlledAircraftHasTheAircraftNetControl) {
    Sim sim;
    ControlledAircraft a(EntityId(28, 2));
    EXPECT_NE(dynamic_cast<AircraftNetControl*>(a.netControl()), nullptr);
    EXPECT_TRUE(a.netControl()->isLocal());  // single play: controlled here
}

// The base class builds one component itself; code that handles a plain CEntity must expect null
// from the others checked here.
TEST(EntityKinds, ABareEntityHasOnlyItsVisualSettings) {
    Sim sim;
    CEntity e;
    EXPECT_NE(e.visualSettings(), nullptr);
    EXPECT_EQ(e.shape(), nullptr);
    EXPECT_EQ(e.descriptor(), nullptr);
    EXPECT_EQ(e.motion(), nullptr);
}

TEST(EntityKinds, NegativeSizeCountsAsOne) {
    Sim sim;
    UnarmedObject e(EntityId(12, 4));
    DataStream record = initialRecord(Vec3(), Vec3(), 1, -3.0f);
    e.init(record);
    EXPECT_FLOAT_EQ(e.shape()->radius(), 0.5f);
}

// A record that runs out is refused whole: no zeros stand in for the missing pose.
TEST(EntityKinds, ATruncatedInitialRecordPlacesNothing) {
    Sim sim;
    UnarmedObject e(EntityId(6, 30));
    ControlledAircraft a(EntityId(28, 30));
    // Side 3 differs from the record's side 2, so a partly applied record would show.
    e.descriptor()->side = 3;
    a.descriptor()->side = 3;
    DataStream full = initialRecord(Vec3(100, 200, 30), Vec3(), 2, 8.0f);
    const size_t whole = full.writePosition();
    // Cuts at nothing, inside the first fields, halfway and one byte short; the last shows that
    // even a nearly complete record is refused.
    for (size_t cut : {size_t(0), size_t(4), whole / 2, whole - 1}) {
        // Each entity reads its own copy, because reading moves the stream's position.
        DataStream part, again;
        part.writeBytes(full.data(), cut);
        again.writeBytes(full.data(), cut);
        EXPECT_EQ(e.init(part), -1) << cut;
        EXPECT_EQ(a.init(again), -1) << cut;
        EXPECT_EQ(e.descriptor()->side, 3);
        EXPECT_EQ(a.descriptor()->side, 3);
        // Size 8 in the record would give a radius of 4.
        EXPECT_NE(e.shape()->radius(), 4.0f);
    }
    // The uncut record is accepted by the same entity, so the refusals came from the cuts and left
    // it usable.
    EXPECT_GE(e.init(full), 0);
    EXPECT_FLOAT_EQ(e.shape()->radius(), 4.0f);
}

TEST(EntityKinds, ControlledAircraftPoseCacheLastsATenthOfASecondTwice) {
    Sim sim;
    ControlledAircraft a(EntityId(28, 3));
    Pose cached(Vec3(1, 2, 3), EulerAngles());
    a.setPose(10.0, cached);
    // A slaved motion moving along x tells a computed pose from the cached one.
    a.motion()->setSlaveMode(true);
    a.motion()->kinematicState()->reset(10.0, Pose(Vec3(500, 0, 0), EulerAngles()), Vec3(100, 0, 0));

    // The cached pose holds for 0.2 s: at 10.2 it still answers x = 1. At 10.21 the motion is
    // asked, and 500 + 100 * 0.21 gives 521.
    EXPECT_FLOAT_EQ(a.getPose(10.2).position.x, 1.0f);
    Pose computed = a.getPose(10.21);
    EXPECT_FLOAT_EQ(computed.position.x, 521.0f);
    EXPECT_EQ(a.poseTime(), 10.0);  // the computed pose is not stored
    EXPECT_FLOAT_EQ(a.cachedPose().position.x, 1.0f);
    // Unlike getPose, updatePose stores what it computes: 500 + 100 * 0.5 = 550, under the time
    // 10.5.
    a.updatePose(10.5);
    EXPECT_EQ(a.poseTime(), 10.5);
    EXPECT_FLOAT_EQ(a.cachedPose().position.x, 550.0f);
}

TEST(EntityKinds, DeletedWithPendingTimersLeavesNothingBehind) {
    // Shapes and lights keep events across frames; once the entity is gone those events
    // find nothing (run under the address sanitizer).
    Sim sim;
    sim.run();
    for (int i = 0; i < 3; ++i) {
        auto* e = new ControlledAircraft(EntityId(28, 10 + i));
        e->motion()->setSlaveMode(true);
        e->motion()->kinematicState()->reset(sim.now(), Pose(), Vec3(300, 0, 0));
        e->shape()->activate();
        e->shape()->update(sim.now(), 0);
        // Proves that an update is really waiting; otherwise the test could pass without any timer
        // to outlive the entity.
        EXPECT_NE(e->shape()->pendingUpdate(), 0u);
        e->visualSettings()->startBlink(1, 0.5f, 0.5f);
        e->visualSettings()->startBlink(2, 0.2f, 1.8f);
        e->visualSettings()->switchLightsByDaylight();
        // Lets the timers run and renew themselves while the entity lives, so that the delete
        // falls in the middle of their work.
        sim.frames(300);
        delete e;
    }
    // Long enough for the events left by the three deleted aircraft to come due.
    sim.frames(10000);
    EXPECT_EQ(theSimObjectIndex->size(), 0);
}

#include "CEntity/CollisionManager.h"
#include "CEntity/EntityCollision.h"

// The same class is used for every row, so the object type in the id decides, not the C++ class.
// Type 12 drops out with type code 450, and type 28 registers even with enabled 0. Mask 27 is 1 +
// 2 + 8 + 16, the four collision classes in the table.
TEST(EntityCollision, RegistersByObjectType) {
    Sim sim;
    struct Case {
        int type, typeCode, enabled;
        bool registered;
        uint32_t cls, mask;
    } cases[] = {
        {3, 0, 1, true, 2, 27}, {6, 0, 1, true, 8, 0},  {12, 0, 1, true, 1, 0}, {12, 450, 1, false, 0, 0},
        {16, 0, 1, true, 16, 0}, {4, 0, 1, false, 0, 0}, {14, 0, 1, false, 0, 0}, {28, 0, 0, true, 2, 0},
    };
    for (const Case& c : cases) {
        UnarmedObject e(EntityId(c.type, 60));
        e.descriptor()->typeCode = c.typeCode;
        // Only the difference counts: the entity is destroyed at the end of each round and takes
        // its registration with it.
        int before = theCollisionManager->registeredCount();
        e.collision()->registerEntity(c.enabled);
        EXPECT_EQ(theCollisionManager->registeredCount() - before, c.registered ? 1 : 0) << c.type;
        EXPECT_EQ(e.collision()->collisionClass(), c.cls) << c.type;
        EXPECT_EQ(e.collision()->collisionMask(), c.mask) << c.type;
    }
    EXPECT_EQ(theCollisionManager->registeredCount(), 0);  // each left with its entity
}

TEST(EntityCollision, AVehicleRammedIsDestroyedButNotByAWeaponContact) {
    Sim sim;
    UnarmedObject truck(EntityId(6, 61)), tank(EntityId(5, 62));
    std::unique_ptr<CEntity> bomb(CEntity::create(EntityId(22, 63), 0));
    truck.status()->setLifeStatus(MStatus::ALIVE);
    // The weapon touches first, while the truck is alive, so its survival is visible; the tank's
    // contact at the same time then kills it.
    truck.collision()->handleCollision(1.0, bomb.get(), Vec3());
    EXPECT_EQ(truck.status()->lifeStatus(), MStatus::ALIVE);
    truck.collision()->handleCollision(1.0, &tank, Vec3());
    EXPECT_EQ(truck.status()->lifeStatus(), MStatus::KILLED);
}

// A kind built while a component's library has registered no row gets an empty slot and one
// error line for it, however many entities follow; the other components are built as usual.
TEST(EntityKinds, AComponentWithoutItsRowIsLeftOutWithOneErrorLine) {
    Sim sim;
    std::vector<std::string> lines;
    plat::dbg::setSink([&lines](const char* text) { lines.emplace_back(text); });
    // The component table is global, so both rows are saved here and put back below for the tests
    // that follow.
    const auto brains = entityComponents.brain;
    const auto sounds = entityComponents.engineSound;
    // Two ways of lacking a component: the whole row emptied, or only its make function null. Both
    // must leave the slot empty.
    entityComponents.brain = {};
    entityComponents.engineSound.make = nullptr;
    {
        ArmedObject first(EntityId(8, 40));
        ControlledAircraft second(EntityId(28, 40));
        for (CEntity* e : {static_cast<CEntity*>(&first), static_cast<CEntity*>(&second)}) {
            EXPECT_EQ(e->brain(), nullptr);
            EXPECT_EQ(e->engineSound(), nullptr);
            EXPECT_NE(e->motion(), nullptr);
            EXPECT_NE(e->status(), nullptr);
        }
        EXPECT_NE(first.weaponHandler(), nullptr);
        EXPECT_NE(second.cockpit(), nullptr);
    }
    entityComponents.brain = brains;
    entityComponents.engineSound = sounds;
    // The sink holds a reference to the local list of lines and must be gone before that list is.
    plat::dbg::setSink({});
    auto count = [&lines](const std::string& word) {
        return std::count_if(lines.begin(), lines.end(), [&word](const std::string& l) {
            return l.find("entity: no " + word + " component is registered") != std::string::npos;
        });
    };
    // Two entities lacked the component, yet only one line may appear.
    EXPECT_EQ(count("brain"), 1);
    EXPECT_EQ(count("engine sound"), 1);
    // Motion kept its row, so no error may name it.
    EXPECT_EQ(count("motion"), 0);
}
