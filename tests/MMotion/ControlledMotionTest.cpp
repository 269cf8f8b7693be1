// The controlled motion (kind 16): the stick law and the collective, the pedals, terrain
// following over a stepped ground, the player's touchdown with its notice across a pause, and
// the recorded state through the motion component's recorder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CEntity/ControlledAircraft.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/ControlledMotion.h"
#include "MMotion/MotionStateRecorder.h"
#include "MotionTestSupport.h"
#include "kernel/DataStream.h"
#include "mission/MissionLoader.h"

namespace {

ControlledMotion* startControlled(MotionEntity* e, double t, const Vec3& at, const Vec3& velocity) {
    auto* m = dynamic_cast<ControlledMotion*>(e->motion()->createMotion(16));
    if (!m) return nullptr;
    m->setMotionParams();
    e->motion()->switchMotionAt(SimTime(t), Pose(at, EulerAngles()), velocity);
    return m;
}

// The ground at a base height, stepped to base + rise from y = 75 on northward.
class StepTerrain : public CLTgenAPI {
public:
    StepTerrain(float base, float rise) : _base(base), _rise(rise) {
        _objectsLayerUp = true;
        _previous = theCLTgenAPI;
        theCLTgenAPI = this;
    }
    ~StepTerrain() override { theCLTgenAPI = _previous; }
    float getTerrainHeight(float, float y) override { return y >= 75.0f ? _base + _rise : _base; }

private:
    float _base, _rise;
    CLTgenAPI* _previous;
};

class NoticeCockpit : public MCockpit {
public:
    NoticeCockpit() : MCockpit(nullptr) {}
    int displayTextMessage(const char* text, int, int, int) override {
        notices.push_back(text);
        return 0;
    }
    std::vector<std::string> notices;
};

// Makes the entity the player's aircraft with a cockpit that keeps its notices, for a scope.
struct PlayerScope {
    explicit PlayerScope(MotionEntity* e) {
        playerEntityId = e->descriptor()->id;
        playerCockpit = &cockpit;
    }
    ~PlayerScope() {
        playerEntityId = EntityId();
        playerCockpit = nullptr;
    }
    NoticeCockpit cockpit;
};

void runUntil(MotionSession& s, double t) {
    while (s.now() < t - 1e-9) s.frame(100);
}

// The mission loader's path: the entity places itself from its initial record in kind 16; the
// revival at the mission start hands it to the flight model by its control status, from where
// kind 16 had it, or, at the instant of placing, from the placed pose, above the ceiling of
// kind 16's height channel too.
TEST(ControlledFlight, AMissionAircraftLeavesKind16ForTheFlightModel) {
    MotionSession s;
    PlaneTerrain ground(20.0f, Vec3(0, 0, 1));
    struct Case {
        float height;
        int framesInKind16;
    } cases[] = {{300.0f, 10}, {3000.0f, 0}};
    for (const Case& c : cases) {
        ControlledAircraft aircraft(EntityId(28, 7));
        DataStream record;
        record.writeVec3(Vec3(1000, 2000, c.height)).writeOrientation(EulerAngles(Angle(0), Angle(0), Angle(1.0f)));
        record.writeInt(1).writeFloat(15.0f);
        ASSERT_GE(aircraft.init(record), 0);
        MMotion& m = *aircraft.motion();
        ASSERT_EQ(m.currentMotionType(), 16);
        for (int i = 0; i < c.framesInKind16; ++i) s.frame(100);
        aircraft.status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        aircraft.status()->revive(true, Pose());
        EXPECT_EQ(m.currentMotionType(), 30);
        const Pose flying = m.getLocation(SimTime(s.now()));
        EXPECT_NEAR(flying.position.y, 2000.0f, 1.0f) << c.height;
        EXPECT_NEAR(flying.position.z, c.height, 1.0f);
    }
}

TEST(ControlledFlight, StickLawAndCollective) {
    MotionSession s;
    PlaneTerrain ground(20.0f, Vec3(0, 0, 1));
    ControlledMotion* m = startControlled(s.add(2), s.now(), Vec3(0, 0, 300), Vec3(0, 60, 0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->committed().minTurnRadius, 17.5f);
    const SimTime t(s.now());

    const float fastest = m->committed().maxSpeed;
    struct Law {
        int a, b;
        float acceleration, target;
    } laws[] = {{5, 0, 35.95f, fastest}, {1, 0, 2.397f, fastest}, {-2, 0, -7.19f, 0.0f},
                {-2, 2, -7.19f, 5.0f},   {0, 3, 0.0f, 60.0f}};
    for (const Law& l : laws) {
        m->speedLaw(t, l.a, l.b);
        EXPECT_NEAR(m->working().acceleration, l.acceleration, 0.005f) << l.a << "," << l.b;
        EXPECT_FLOAT_EQ(m->working().targetSpeed, l.target) << l.a << "," << l.b;
    }
    // Outside -5..5 the law changes nothing: the pull-back of the touchdown reaction goes on.
    m->speedLaw(t, -6, 0);
    EXPECT_FLOAT_EQ(m->working().targetSpeed, 60.0f);
    const float bank = m->committed().maxBank;
    for (auto [b, expected] : {std::pair{6, -bank}, {3, -bank / 2.0f}, {9, -bank}, {-8, bank}})
        EXPECT_FLOAT_EQ(m->bankFor(b), expected) << b;

    // Full forward stick: the track speeds up at 35.95 m/s² to the top speed; the time to it
    // counts down with each update and stops at 0.
    MotionInput forward = MotionInput::joystick(1.0f, 0.0f);
    forward.setTime(t);
    m->handleInput(forward);
    EXPECT_NEAR(m->absVelocity(SimTime(t.seconds() + 0.5)), 60.0f + 0.5f * 35.95f, 0.05f);
    EXPECT_NEAR(m->absVelocity(SimTime(t.seconds() + 3.0)), fastest, 0.01f);
    const float planned = m->committed().timeToTargetSpeed;
    m->updateToTime(SimTime(t.seconds() + 0.5), 5);
    EXPECT_NEAR(m->working().timeToTargetSpeed, planned - 0.5f, 1e-4f);
    m->updateToTime(SimTime(t.seconds() + 5.0), 5);
    EXPECT_EQ(m->working().timeToTargetSpeed, 0.0f);

    // The throttle's 0..1 is the lever's percent, clamped to 10..100, applied 0.333 s later.
    for (auto [value, level] : {std::pair{0.8f, 80.0f}, {0.05f, 10.0f}}) {
        MotionInput lever = MotionInput::throttle(value);
        lever.setTime(SimTime(s.now()));
        m->handleInput(lever);
        EXPECT_FLOAT_EQ(m->collective().level(), level) << value;
        for (int i = 0; i < 5; ++i) s.frame(100);
        EXPECT_FLOAT_EQ(m->committed().altitude.command(), level) << value;
    }
}

// Unlike kind 17, a stop leaves the height channel running: the place is held, a climb goes on.
TEST(ControlledFlight, AStopHoldsThePlaceButNotTheClimb) {
    MotionSession s;
    PlaneTerrain ground(20.0f, Vec3(0, 0, 1));
    ControlledMotion* m = startControlled(s.add(2), s.now(), Vec3(0, 0, 100), Vec3(0, 60, 0));
    MotionInput lever = MotionInput::throttle(1.0f);
    lever.setTime(SimTime(s.now()));
    m->handleInput(lever);
    for (int i = 0; i < 20; ++i) s.frame(100);
    const SimTime t(s.now());
    m->stopModelMotion(t);
    const Pose at = m->location(t), later = m->location(SimTime(t.seconds() + 3.0));
    EXPECT_NEAR(later.position.x, at.position.x, 1e-3f);
    EXPECT_NEAR(later.position.y, at.position.y, 1e-3f);
    EXPECT_GT(later.position.z, at.position.z + 1.0f);
    EXPECT_EQ(m->absVelocity(SimTime(t.seconds() + 3.0)), 0.0f);
}

TEST(ControlledFlight, PullBackOnTheGroundStopsAtOnce) {
    MotionSession s;
    PlaneTerrain ground(20.0f, Vec3(0, 0, 1));
    // 0.2 above the ground and never higher: the touchdown test answers "on the ground".
    ControlledMotion* m = startControlled(s.add(2), s.now(), Vec3(0, 0, 20.2f), Vec3(0, 6, 0));
    m->speedLaw(SimTime(s.now()), -2, 0);
    EXPECT_EQ(m->working().acceleration, -1000.0f);
}

TEST(ControlledFlight, PedalsYawInForwardFlightAndInHover) {
    MotionSession s;
    PlaneTerrain ground(20.0f, Vec3(0, 0, 1));
    ControlledMotion* m = startControlled(s.add(2), s.now(), Vec3(0, 0, 300), Vec3(0, 60, 0));
    auto pedals = [&](float v) {
        MotionInput in = MotionInput::pedals(v);
        in.setTime(SimTime(s.now()));
        m->handleInput(in);
    };
    pedals(-0.3f);
    EXPECT_EQ(m->committed().yawDirection, -1);
    EXPECT_EQ(m->committed().lastStickB, -1);  // the pedal counts as a lateral step
    for (int i = 0; i < 30; ++i) s.frame(100);
    EXPECT_LT(m->location(SimTime(s.now())).angles.yaw.value(), -0.01f);
    pedals(0.0f);
    EXPECT_EQ(m->committed().yawDirection, 0);

    // At rest: the pedal brings the aircraft into hover first, then turns it there.
    ControlledMotion* h = startControlled(s.add(2), s.now(), Vec3(500, 0, 300), Vec3());
    MotionInput in = MotionInput::pedals(0.5f);
    in.setTime(SimTime(s.now()));
    h->handleInput(in);
    EXPECT_EQ(h->committed().hoverMode, 2);
    for (int i = 0; i < 20; ++i) s.frame(100);
    EXPECT_GT(h->angVelocity(SimTime(s.now())).pitch.value(), 0.1f);  // the heading rate comes first
}

TEST(ControlledFlight, TerrainFollowingClimbsWithTheGroundAhead) {
    struct Case {
        float height, rise, climbRate;
    } cases[] = {{40.0f, 10.0f, 10.0f}, {40.0f, 40.0f, 16.5f}, {30.0f, -20.0f, -5.0f}};
    for (const Case& c : cases) {
        MotionSession s;
        StepTerrain ground(100.0f, c.rise);
        MotionEntity* e = s.add(2);
        PlayerScope player(e);
        const double t0 = s.now();
        ControlledMotion* m = startControlled(e, t0, Vec3(0, 0, 100.0f + c.height), Vec3(0, 30, 0));
        runUntil(s, t0 + 1.5);
        ASSERT_EQ(m->committed().terrainFollowing, 1) << c.rise;
        EXPECT_EQ(m->linVelocity(SimTime(s.now())).z, 0.0f);
        runUntil(s, t0 + 2.5);
        EXPECT_FLOAT_EQ(m->linVelocity(SimTime(s.now())).z, c.climbRate) << c.rise;
        EXPECT_NEAR(m->location(SimTime(s.now())).position.z, 100.0f + c.height + 0.5f * c.climbRate, 0.05f) << c.rise;
        EXPECT_EQ(m->committed().motionMode, 1);
    }
}

TEST(ControlledFlight, ALowCollectiveEndsTerrainFollowingWhereTheOffsetLeftIt) {
    MotionSession s;
    StepTerrain ground(100.0f, 10.0f);
    MotionEntity* e = s.add(2);
    PlayerScope player(e);
    const double t0 = s.now();
    ControlledMotion* m = startControlled(e, t0, Vec3(0, 0, 140), Vec3(0, 30, 0));
    runUntil(s, t0 + 2.5);
    MotionInput lever = MotionInput::throttle(0.6f);
    lever.setTime(SimTime(s.now()));
    m->handleInput(lever);
    runUntil(s, t0 + 2.9);
    ASSERT_EQ(m->committed().terrainFollowing, 1);
    const float before = m->location(SimTime(s.now())).position.z;
    runUntil(s, t0 + 3.1);
    EXPECT_EQ(m->committed().terrainFollowing, 0);
    const float after = m->location(SimTime(s.now())).position.z;
    EXPECT_GT(before, 144.0f);
    EXPECT_NEAR(after, before, 1.5f);
}

TEST(ControlledFlight, ThePlayersTouchdownAfterAPauseShowsLandingOnce) {
    MotionSession s;
    PlaneTerrain ground(20.0f, Vec3(0, 0, 1));
    MotionEntity* heli = s.add(2);
    MotionEntity* other = s.add(2);
    PlayerScope player(heli);
    const double t0 = s.now();
    ControlledMotion* m = startControlled(heli, t0, Vec3(0, 0, 60), Vec3(0, 3, 0));
    ControlledMotion* o = startControlled(other, t0, Vec3(900, 0, 60), Vec3(0, 3, 0));
    ASSERT_NE(m->cyclicUpdateEventId(), 0u);
    EXPECT_EQ(o->cyclicUpdateEventId(), 0u);

    runUntil(s, t0 + 10.0);
    m->freezeMotion(SimTime(s.now()));
    EXPECT_EQ(m->cyclicUpdateEventId(), 0u);
    runUntil(s, t0 + 25.0);
    m->resumeMotion(SimTime(s.now()));
    EXPECT_NE(m->cyclicUpdateEventId(), 0u);
    EXPECT_DOUBLE_EQ(m->committed().time, s.now());

    for (MotionModel* sink : {static_cast<MotionModel*>(m), static_cast<MotionModel*>(o)}) {
        MotionInput lever = MotionInput::throttle(0.1f);
        lever.setTime(SimTime(s.now()));
        sink->handleInput(lever);
    }
    const double resumed = s.now();
    while (m->committed().motionMode == 1 && s.now() < resumed + 120.0) s.frame(100);
    EXPECT_EQ(m->committed().motionMode, 2);
    // The pause stopped it: it came down in hover, where the reaction centres the stick.
    EXPECT_EQ(m->committed().hoverMode, 1);
    EXPECT_EQ(m->absVelocity(SimTime(s.now())), 0.0f);
    runUntil(s, s.now() + 5.0);
    EXPECT_EQ(player.cockpit.notices, std::vector<std::string>{"Landing"});
    EXPECT_EQ(o->committed().motionMode, 1);  // no check for an aircraft not the player's
}

TEST(ControlledFlight, RecordedStateThroughTheRecorder) {
    MotionSession s;
    StepTerrain ground(100.0f, 10.0f);
    MotionEntity* a = s.add(2);
    PlayerScope player(a);
    const double t0 = s.now();
    ControlledMotion* m = startControlled(a, t0, Vec3(0, 0, 140), Vec3(0, 30, 0));
    runUntil(s, t0 + 2.5);  // terrain following on and climbing
    m->applyStick(SimTime(s.now()), 4, -3);
    m->working().maxClimbRate = 3.0f;  // not carried
    m->handleStateChanged();

    MotionEntity* b = s.add(2);
    ControlledMotion* copy = startControlled(b, s.now(), Vec3(5, 5, 500), Vec3());
    DataStream out;
    MotionStateRecorder(a->motion()).writeState(out);
    ASSERT_FALSE(out.writeFailed());
    MotionStateRecorder(b->motion()).readState(out);
    DataStream x, y;
    m->writeState(x);
    copy->writeState(y);
    EXPECT_EQ(std::basic_string<uint8_t>(x.data(), x.writePosition()), std::basic_string<uint8_t>(y.data(), y.writePosition()));
    EXPECT_EQ(copy->committed().terrainFollowing, 1);
    EXPECT_EQ(copy->committed().maxClimbRate, 16.5f);
    const SimTime later(s.now() + 1.0);
    EXPECT_EQ(copy->location(later).position, m->location(later).position);

    // A cut record, or one whose tag was overwritten, is refused and the state kept.
    ControlledMotion fresh(3, nullptr);
    DataStream kept;
    fresh.writeState(kept);
    std::vector<DataStream> bad(3);
    bad[0].writeBytes(x.data(), 10);
    bad[1].writeBytes(x.data(), x.writePosition() - 1);
    std::basic_string<uint8_t> retagged(x.data(), x.writePosition());
    retagged[retagged.size() - 5] ^= 0x5a;  // the last float's tag
    bad[2].writeBytes(retagged.data(), retagged.size());
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(fresh.readState(bad[i])) << i;
        DataStream now;
        fresh.writeState(now);
        EXPECT_EQ(std::basic_string<uint8_t>(now.data(), now.writePosition()),
                  std::basic_string<uint8_t>(kept.data(), kept.writePosition()))
            << i;
    }
}

}  // namespace
