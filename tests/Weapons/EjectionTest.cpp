// The ejection sequence through the real mission loader and scheduler, on the virtual clock
// over flat ground at 100 m: the eject key, the timeline of canopy, seat, opening steps and
// camera, the height rules, one- and two-seat models, removal and a destroy mid-sequence.
#include <gtest/gtest.h>

#include <memory>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/PlayerSwitcher.h"
#include "MMotion/CMParachuteMotion.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/EjectionManager.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTestFixture.h"
#include "visuals/AircraftArticulation.h"
#include "visuals/EntityArticulation.h"
#include "visuals/GraphicObject.h"
#include "visuals/GraphicSubpart.h"
#include "visuals/ModelRegistry.h"

namespace {

// Heights passed to place() count from here: 3000 puts an aircraft at z = 3100.
constexpr float kGround = 100.0f;

// Replaces the global terrain while it lives and puts the former one back when it goes.
class Ground : public CLTgenAPI {
public:
    Ground() : _previous(theCLTgenAPI) { theCLTgenAPI = this; }
    ~Ground() override { theCLTgenAPI = _previous; }
    float getTerrainHeight(float, float) override { return kGround; }

private:
    CLTgenAPI* _previous;
};

// Loads a mission with a player's jet and a wingman, gives both a model with ejectable parts, and
// drives the sequence by stepping the virtual clock. Nothing happens between steps, so a test sees
// an event only after frame() or runTo() has passed its time.
class Ejection : public MissionTest {
protected:
    void SetUp() override {
        tree.tables["simulation/BaseObject"] =
            rows({"Name|ObjectType|ObjectSubType|NormalGraphicRepPtr|BoundingCubeLength|Fuel|Collidable|Vulnerability|"
                  "BlueIconFileName|GreenIconFileName|RedIconFileName",
                  "Thing|Building|SubBuilding|RepA|0|0|1|7|b.bmp|g.bmp|r.bmp",
                  "Jet|ControlledAircraft|F16|RepB|15|8000|1|3|jetB.bmp|jetG.bmp|jetR.bmp",
                  "Canopy|Parachute|None|RepA|2|0|0|1|canB.bmp|canG.bmp|canR.bmp",
                  "Parachuter|Parachute|None|RepA|3|0|0|1|chuteB.bmp|chuteG.bmp|chuteR.bmp"});
        // Each side names its explosion icon here, which the map test looks for later. Austin1 is
        // the aircraft the player starts in.
        tree.tables["missions/M1/MissionSide"] =
            rows({"Side|AircraftToStart|ExplodeIconFileName", "Blue|Austin1|boomB.bmp", "Red||boomR.bmp"});
        tree.tables["missions/M1/Entity"] =
            rows({"Name|BaseObjectPtr|X|Y|Z|Heading|Side|BrainControlled|PlayerControllable",
                  "Austin1|Jet|1000|2000|3000|0|Blue|0|1", "Viper|Jet|5000|2000|3000|0|Blue|1|0"});
        start();
        loadAll(1);
        ground = std::make_unique<Ground>();
        handler = theSimGameEventHandler;
        handler->run();
        // One frame of a second runs before the aircraft are looked up and altered.
        frame(1000);
        player = EntityRegistry::findByName("Austin1");
        wing = EntityRegistry::findByName("Viper");
        ASSERT_NE(player, nullptr);
        ASSERT_NE(wing, nullptr);
        ASSERT_EQ(player, playerEntity);
        // The player's jet has one seat, the wingman's two.
        fit(player, {104, 105, 33}, 91001);
        // The part codes decide what an ejection finds. Both jets carry 104 and 105, and both lose
        // two canopy pieces. Only this one has 34 besides 33, and only here does a second seat
        // fire.
        fit(wing, {104, 105, 33, 34}, 91002);
        // The next instance() call then builds a manager that knows nothing of earlier ejections.
        EjectionManager::destroyInstance();
    }
    // The manager goes first because destroying it cancels its pending events, which needs the
    // event handler still running.
    void TearDown() override {
        EjectionManager::destroyInstance();
        ground.reset();
        MissionTest::TearDown();
    }
    // A model with the sub-parts, 1 m apart along the model's forward axis.
    void fit(CEntity* aircraft, std::initializer_list<int> codes, int id) {
        auto* g = new GraphicObject;
        // The first part sits at 3 m and each later one a metre further back, so 33 is at 1 m and
        // 34 at 0 m.
        float z = 3.0f;
        for (int code : codes) {
            g->addSubpart(std::make_unique<ModelNodeSubpart>(*g, code, nullptr), Pose(Vec3(0, 0.8f, z), EulerAngles()), 1);
            z -= 1.0f;
        }
        // The model has to be registered before the aircraft can refer to it by number.
        theModelRegistry->addModel(id, g);
        aircraft->visualSettings()->setModel(0, id, EntityVisualSettings::INTACT);
    }
    // Holds the aircraft at a height above the ground with a pitch (degrees).
    void place(CEntity* aircraft, float height, float pitchDegrees = 0.0f) {
        aircraft->motion()->createMotion(1);
        const EulerAngles a(Angle(pitchDegrees * 0.017453292f), Angle(0.0f), Angle(0.0f));
        // Only the height and attitude change: x and y are taken from where the aircraft is now.
        const Vec3 at = aircraft->motion()->getPosition(SimTime(now()));
        aircraft->motion()->switchMotionAtPosition(SimTime(now()), Vec3(at.x, at.y, kGround + height), a, Vec3(0, 150, 0));
    }
    void frame(uint32_t ms) {
        // The clock moves first, so the handler steps at the new time and runs what has fallen due
        // by then.
        plat::time::advanceVirtualMs(ms);
        handler->stepFrame();
    }
    // Steps of 10 ms keep events close to their time; one large step would let several opening
    // steps, 0.07 s apart, fall into the same frame. The small margin stops a rounding error from
    // adding a frame when the time is already reached. A time in the past does nothing.
    void runTo(double t) {
        while (now() + 1e-9 < t) frame(10);
    }
    double now() const { return handler->getSimTime(); }
    // Ids in a record stay null until their object is made, so null here means not yet or never
    // created.
    static CEntity* find(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }
    // The result is null for anything without an aircraft's articulation, and callers use it
    // unchecked, so pass aircraft only.
    static AircraftArticulation* flags(CEntity* a) { return dynamic_cast<AircraftArticulation*>(a->articulation()); }
    // -1 stands for no pilot or no such articulation, which keeps it apart from stage 0, the pilot
    // still in his closed seat.
    static int stage(CEntity* pilot) {
        auto* a = pilot ? dynamic_cast<EntityArticulation*>(pilot->articulation()) : nullptr;
        return a ? a->parachuteStage : -1;
    }
    // -1 when there is no entity, no motion or another kind of motion.
    static int motionMode(CEntity* e) {
        auto* m = e && e->motion() ? dynamic_cast<CMParachuteMotion*>(e->motion()->currentMotion()) : nullptr;
        return m ? m->mode : -1;
    }

    std::unique_ptr<Ground> ground;
    SimGameEventHandler* handler = nullptr;
    // Both aircraft belong to the mission; the fixture only points at them.
    CEntity* player = nullptr;
    CEntity* wing = nullptr;
};

TEST_F(Ejection, TheThirdOfThreePressesWithinTheTimeDistanceEjects) {
    place(player, 3000.0f);
    EjectionManager& m = EjectionManager::instance();
    EXPECT_FLOAT_EQ(m.keyTimeDistance(), 1.0f);
    // Two presses within the distance, the third after it: the count starts again.
    m.onEjectKey(player);
    runTo(now() + 0.5);
    m.onEjectKey(player);
    EXPECT_EQ(m.keyPressCount(), 2);
    // 1.2 s exceeds the distance of 1 s, so this press is the first of a new series.
    runTo(now() + 1.2);
    m.onEjectKey(player);
    EXPECT_EQ(m.keyPressCount(), 1);
    EXPECT_FALSE(player->status()->isEjected());
    // The distance is measured from the press before, not from the first. Three presses 0.9 s
    // apart span 1.8 s and still eject.
    for (int i = 0; i < 2; ++i) {
        runTo(now() + 0.9);
        m.onEjectKey(player);
    }
    EXPECT_TRUE(player->status()->isEjected());
    EXPECT_EQ(player->status()->controlStatus(), MStatus::UNCONTROLLED);
    // Ejected already: further presses count nothing.
    m.onEjectKey(player);
    EXPECT_EQ(m.keyPressCount(), 0);
}

TEST_F(Ejection, ThePlayersSequenceCanopySeatOpeningStepsAndCamera) {
    place(player, 3000.0f);
    EjectionManager& m = EjectionManager::instance();
    const double t0 = now();
    m.eject(player);
    ASSERT_TRUE(m.playerEjecting());
    EXPECT_EQ(theCameraManager->getCurrentType(), EjectionManager::kEjectView);
    // A reference on purpose: the manager fills in the parachuter's id when the seat fires, and
    // the checks below read it through r.
    const EjectionManager::Record& r = m.recordOf(player);
    CEntity* front = find(r.canopy[0]);
    ASSERT_NE(front, nullptr);
    EXPECT_NE(find(r.canopy[1]), nullptr);
    EXPECT_EQ(motionMode(front), CMParachuteMotion::Canopy);
    // The canopy flag drops at once, while the pilot counts as aboard until his seat fires a
    // second later.
    EXPECT_EQ(flags(player)->canopyPresent, 0);
    EXPECT_EQ(flags(player)->pilotAboard, 1);
    EXPECT_EQ(find(r.parachuter[0]), nullptr);

    runTo(t0 + 0.99);
    EXPECT_EQ(find(r.parachuter[0]), nullptr);
    runTo(t0 + 1.01);  // the seat fires
    CEntity* pilot = find(r.parachuter[0]);
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(find(r.parachuter[1]), nullptr);  // the player's second seat never fires
    EXPECT_EQ(flags(player)->pilotAboard, 0);
    EXPECT_EQ(motionMode(pilot), CMParachuteMotion::Seat);
    EXPECT_EQ(stage(pilot), 0);
    EXPECT_TRUE(theSimObjectIndex->contains(pilot));

    struct Step {
        double at;
        int stage;
    };
    // The first step comes between 7.49 and 7.51 s, and the rest are checked at intervals of 0.07
    // s. At the fourth the motion changes from seat to parachute.
    for (const Step& s : {Step{7.49, 0}, Step{7.51, 1}, Step{7.58, 2}, Step{7.65, 3}, Step{7.72, 4}}) {
        runTo(t0 + s.at);
        EXPECT_EQ(stage(pilot), s.stage) << s.at;
    }
    EXPECT_EQ(motionMode(pilot), CMParachuteMotion::Parachute);
    // No opening step is left, so this event is done, while the camera's own event waits until
    // 12.5 s.
    EXPECT_EQ(m.ejectEventId(), 0u);

    EXPECT_NE(m.cameraEventId(), 0u);
    runTo(t0 + 12.49);
    EXPECT_NE(m.cameraEventId(), 0u);
    runTo(t0 + 12.51);
    EXPECT_EQ(m.cameraEventId(), 0u);
    EXPECT_EQ(theCameraManager->getCurrentType(), EjectionManager::kEjectView);
    int count = 0;
    CEntity* const* followed = theCameraManager->getCameraSecondTarget(count, 0);
    ASSERT_GE(count, 1);
    // The view was the eject view from the start. What changes at 12.5 s is whom it follows.
    EXPECT_EQ(followed[0], pilot);
    EXPECT_EQ(logCount("eject Austin1: canopy 2, parachuter 1"), 1);
}

TEST_F(Ejection, TooLowOrInvertedTooLowFails) {
    struct Case {
        float height, pitch;
        bool ejects;
    };
    // Level flight fails at 40 m and works at 150 m. Past the vertical, at 95 degrees, 150 m is
    // too low and 250 m is enough, so being inverted raises the least height.
    for (const Case& c : {Case{40, 0, false}, Case{150, 95, false}, Case{150, 30, true}, Case{250, 95, true}}) {
        SCOPED_TRACE(testing::Message() << c.height << " m, pitch " << c.pitch);
        EjectionManager::destroyInstance();
        // All cases share one aircraft, and an ejection without a pilot aboard starts nothing.
        // Flags and status are therefore put back before each one.
        flags(wing)->canopyPresent = flags(wing)->pilotAboard = 1;
        wing->status()->setEjected(0);
        wing->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        place(wing, c.height, c.pitch);
        EjectionManager& m = EjectionManager::instance();
        m.eject(wing);
        EXPECT_TRUE(wing->status()->isEjected());
        const EjectionManager::Record& r = m.recordOf(wing);
        // A failed ejection still marks the aircraft as ejected and takes canopy and pilot off it,
        // but creates no pieces and schedules no event.
        EXPECT_EQ(find(r.canopy[0]) != nullptr, c.ejects);
        EXPECT_EQ(m.ejectEventId() != 0u, c.ejects);
        EXPECT_EQ(flags(wing)->canopyPresent, 0);
        EXPECT_EQ(flags(wing)->pilotAboard, c.ejects ? 1 : 0);
        // Pieces of one case must not linger into the next. After a failure find() gives null, so
        // removeObject() gets null as well.
        for (const EntityId& id : {r.canopy[0], r.canopy[1]}) m.removeObject(find(id));
    }
}

TEST_F(Ejection, ATwoSeaterFiresBothSeatsButOnlyTheFirstParachuteOpens) {
    place(wing, 3000.0f);
    EjectionManager& m = EjectionManager::instance();
    const double t0 = now();
    m.eject(wing);
    EXPECT_FALSE(m.playerEjecting());
    // Later than the last opening step at about 7.7 s, so a second parachute would have opened by
    // now.
    runTo(t0 + 8.0);
    const EjectionManager::Record& r = m.recordOf(wing);
    CEntity* a = find(r.parachuter[0]);
    CEntity* b = find(r.parachuter[1]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(motionMode(a), CMParachuteMotion::Parachute);
    EXPECT_EQ(motionMode(b), CMParachuteMotion::Seat);
    // A second ejection of the same aircraft finds its pilot gone.
    m.eject(wing);
    // The same parachuter as before shows that no new sequence has begun.
    EXPECT_EQ(find(m.recordOf(wing).parachuter[0]), a);
}

TEST_F(Ejection, RemoveAllTwiceAndADestroyMidSequenceLeaveNothingBehind) {
    place(player, 3000.0f);
    EjectionManager& m = EjectionManager::instance();
    const double t0 = now();
    m.eject(player);
    runTo(t0 + 1.5);
    // A copy, so the ids stay at hand whatever removeAll() does to the record.
    const EjectionManager::Record r = m.recordOf(player);
    CEntity* pilot = find(r.parachuter[0]);
    ASSERT_NE(pilot, nullptr);
    m.removeAll();
    EXPECT_EQ(m.ejectEventId(), 0u);
    EXPECT_EQ(m.cameraEventId(), 0u);
    EXPECT_FALSE(theSimObjectIndex->contains(pilot));
    // Removal does not delete the entity: it leaves the index and is moved to the origin, and the
    // pointer stays usable.
    EXPECT_TRUE(pilot->motion()->getPosition(SimTime(now())).equals(Vec3()));
    m.removeAll();
    // The record outlives its objects, so the second call meets the same entries again and must
    // cope with that.
    EXPECT_EQ(m.records().size(), 1u);

    // A new ejection destroyed with its events pending: they are cancelled, nothing runs.
    EjectionManager::destroyInstance();
    place(wing, 3000.0f);
    EjectionManager::instance().eject(wing);
    const size_t pending = handler->pendingCount();
    EjectionManager::destroyInstance();
    EXPECT_LT(handler->pendingCount(), pending);
    // 15 s goes past the seat, the opening and the camera's turn, the times at which a forgotten
    // event would run.
    runTo(now() + 15.0);
    // existing() only looks, while instance() would create a new manager and hide the result.
    EXPECT_EQ(EjectionManager::existing(), nullptr);
}

// The map's object list after the aircraft, the rows of recent parachutes and explosions: a
// pilot's from his seat firing to 3 s after his fall ends, an explosion for 3 s after the kill.
TEST_F(Ejection, TheMapListsAParachuteAndAnExplosionForThreeSeconds) {
    ASSERT_NE(theFormationsManager, nullptr);
    PlayerSwitcher& switcher = theFormationsManager->getPlayerSwitcher();
    // Counts the rows that match both icon and entity, so a jet and its explosion, which share an
    // id, are told apart. The count goes in as the array's capacity and comes back as the number
    // of rows filled.
    auto rowsOf = [&](const char* icon, const CEntity* e) {
        std::vector<AircraftInfo> records(32);
        int n = int(records.size());
        EXPECT_TRUE(switcher.listMapObjects(records.data(), n));
        int found = 0;
        for (int i = 0; i < n; ++i)
            found += records[size_t(i)].iconName == icon && records[size_t(i)].packedId == int(e->descriptor()->id.packed());
        return found;
    };
    place(player, 3000.0f);
    EjectionManager& m = EjectionManager::instance();
    const double t0 = now();
    m.eject(player);
    runTo(t0 + 1.01);
    CEntity* pilot = find(m.recordOf(player).parachuter[0]);
    ASSERT_NE(pilot, nullptr);
    // A parachuter belongs to no side (side 0): the Green icon, once, for as long as he falls.
    EXPECT_EQ(rowsOf("chuteG.bmp", pilot), 1);
    for (double at : {4.2, 7.6, 20.0}) {  // in his seat, the parachute opening, under it
        runTo(t0 + at);
        EXPECT_EQ(rowsOf("chuteG.bmp", pilot), 1) << at;
    }
    // Taken away, he is gone from the map 3 s later.
    m.removeAll();
    // 2.9 s and then 3.1 s after the removal lie on either side of the 3 s limit.
    runTo(now() + 2.9);
    EXPECT_EQ(rowsOf("chuteG.bmp", pilot), 1);
    runTo(now() + 0.2);
    EXPECT_EQ(rowsOf("chuteG.bmp", pilot), 0);

    // The wingman destroyed: his explosion in Blue's icon, then gone; his aircraft stays listed.
    wing->status()->applyDamage(1.0f, MStatus::KILLED, nullEntityId);
    EXPECT_EQ(rowsOf("boomB.bmp", wing), 1);
    EXPECT_EQ(rowsOf("jetB.bmp", wing), 1);
    runTo(now() + 3.1);
    EXPECT_EQ(rowsOf("boomB.bmp", wing), 0);

    // Counting only, and an array too small for the events: the events are not counted.
    int all = 0;
    // With no array the call returns false but still sets the count, here the rows without any
    // event.
    EXPECT_FALSE(switcher.listMapObjects(nullptr, all));
    wing->status()->applyDamage(1.0f, MStatus::KILLED, nullEntityId);  // killed already: nothing new
    EXPECT_EQ(rowsOf("boomB.bmp", wing), 0);
    // Sized before the player is killed, so there is no room for the explosion that follows.
    std::vector<AircraftInfo> exact(static_cast<size_t>(all));
    int n = all;
    player->status()->applyDamage(1.0f, MStatus::KILLED, nullEntityId);
    // The call succeeds with the aircraft rows alone and leaves the event out. The next line finds
    // it, since rowsOf() offers 32 places.
    EXPECT_TRUE(switcher.listMapObjects(exact.data(), n));
    EXPECT_EQ(n, all);
    EXPECT_EQ(rowsOf("boomB.bmp", player), 1);

    // A new mission starts with an empty list.
    theMissionLoader->unloadMission();
    EXPECT_TRUE(theMissionLoader->recentEvents().empty());
}

TEST_F(Ejection, PlaybackRestoresTheAircraft) {
    place(wing, 3000.0f);
    EjectionManager& m = EjectionManager::instance();
    m.eject(wing);
    // Past the seat's firing at 1 s, so both flags are 0 and the restore has something to undo.
    runTo(now() + 1.5);
    m.restoreAfterEjection(wing);
    EXPECT_FALSE(wing->status()->isEjected());
    // Viper's table row has him controlled by the brain, yet the restore hands him over as player
    // controlled.
    EXPECT_EQ(wing->status()->controlStatus(), MStatus::PLAYER_CONTROLLED);
    EXPECT_EQ(flags(wing)->canopyPresent, 1);
    EXPECT_EQ(flags(wing)->pilotAboard, 1);
}

}  // namespace
