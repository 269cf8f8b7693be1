// The fall of a shot-down entity by category: the aircraft's spinning dive, the helicopter's
// ballistic arc, the sinking boat, the ground unit that stays; the ground check that ends a
// fall once, the pause, the requests and the recorded state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "MMotion/DestructionMotion.h"
#include "MotionTestSupport.h"
#include "SimEffectManager/SimEffectManager.h"
#include "kernel/DataStream.h"
#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"

namespace {

constexpr float kDeg = kmath::kPi / 180.0f;

// Makes a settings file the program's sim.ibx while it lives.
struct SimSettingsFile {
    explicit SimSettingsFile(const std::string& source) {
        dir = std::filesystem::current_path() / "destruction-settings";
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(source, dir / "sim.ibx", std::filesystem::copy_options::overwrite_existing);
        apply((dir / "vexa").string());
    }
    ~SimSettingsFile() {
        apply("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static void apply(const std::string& program) {
        plat::sys::setProgramPathOverride(program);
        plat::ini::clearCache();
        SimSettings::destroy();
    }
    std::filesystem::path dir;
};

DestructionMotion* fall(MotionEntity* e, double t, const Pose& pose, const Vec3& velocity) {
    auto* d = dynamic_cast<DestructionMotion*>(e->motion()->createMotion(20));
    if (!d) return nullptr;
    d->setMotionParams(2.0, 6.0);
    e->motion()->switchMotionAt(SimTime(t), pose, velocity);
    return d;
}

TEST(DestructionFall, AnAircraftDivesSpinningAndIsLaidOnTheGroundOnce) {
    MotionSession s;
    PlaneTerrain ground(50.0f, Vec3(0, 0, 1));
    MotionEntity* jet = s.add(3);
    const double t0 = s.now();
    DestructionMotion* d = fall(jet, t0, Pose(Vec3(0, 0, 1000), EulerAngles(Angle(0), Angle(0), Angle(0.5f))), Vec3(0, 200, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->state.finalPitchTime.seconds(), 85.0 / 18.0, 1e-4);
    EXPECT_GT(d->location(SimTime(t0 + 4.70)).angles.pitch.value(), -85.0f * kDeg);
    EXPECT_FLOAT_EQ(d->location(SimTime(t0 + 4.73)).angles.pitch.value(), -85.0f * kDeg);
    EXPECT_NEAR(d->location(SimTime(t0 + 0.25)).angles.roll.value(), -45.0f * kDeg, 1e-5f);
    EXPECT_FLOAT_EQ(d->location(SimTime(t0 + 3.0)).angles.yaw.value(), 0.5f);
    const Pose at10 = d->location(SimTime(t0 + 10.0));
    EXPECT_NEAR(at10.position.y, 2000.0f, 1e-2f);
    EXPECT_NEAR(at10.position.z, 1000.0f - 0.5f * 9.806f * 100.0f, 1e-2f);
    EXPECT_NEAR(d->linVelocity(SimTime(t0 + 10.0)).z, -98.06f, 1e-3f);

    const int explosions = theSimEffectManager->explosions();
    ASSERT_NE(d->checkEventId, 0u);
    // 950 m above the ground it is within 2 m after about 13.9 s; the check runs every 0.5 s.
    for (int i = 0; i < 160 && d->inMotion(SimTime(s.now())); ++i) s.frame(100);
    ASSERT_FALSE(d->inMotion(SimTime(s.now())));
    EXPECT_EQ(theSimEffectManager->explosions(), explosions + 1);
    EXPECT_EQ(d->checkEventId, 0u);
    const Pose wreck = jet->motion()->getLocation(SimTime(s.now() + 5.0));
    EXPECT_EQ(wreck.position.z, 50.0f);
    EXPECT_FLOAT_EQ(wreck.angles.pitch.value(), 0.0f);  // laid flat on flat ground
    EXPECT_EQ(d->linVelocity(SimTime(s.now() + 0.5)).length(), 0.0f);
    for (int i = 0; i < 20; ++i) s.frame(100);
    EXPECT_EQ(theSimEffectManager->explosions(), explosions + 1);
}

TEST(DestructionFall, TheGroundCheckKillsTheEntityOnce) {
    MotionSession s;
    PlaneTerrain ground(0.0f, Vec3(0, 0, 1));
    MotionEntity* jet = s.add(3, true);
    jet->status()->setLifeStatus(MStatus::DAMAGED);
    auto damage = s.listen(19);
    const int explosions = theSimEffectManager->explosions();
    DestructionMotion* d = fall(jet, s.now(), Pose(Vec3(0, 0, 30), EulerAngles()), Vec3(0, 100, 0));
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 50; ++i) s.frame(100);
    EXPECT_EQ(jet->status()->lifeStatus(), MStatus::KILLED);
    EXPECT_EQ(damage->size(), 1u);
    // The kill explodes the wreck; the motion adds none of its own.
    EXPECT_EQ(theSimEffectManager->explosions(), explosions + 1);

    // Already killed when it reaches the ground: no further damage.
    MotionEntity* dead = s.add(3, true);
    dead->status()->setLifeStatus(MStatus::KILLED);
    fall(dead, s.now(), Pose(Vec3(0, 0, 30), EulerAngles()), Vec3(0, 100, 0));
    for (int i = 0; i < 50; ++i) s.frame(100);
    EXPECT_EQ(damage->size(), 1u);
    EXPECT_EQ(theSimEffectManager->explosions(), explosions + 2);  // this one the motion's
}

TEST(DestructionFall, PitchEpsilonSetsTheDiveAndStaysForLaterFalls) {
    MotionSession s;
    PlaneTerrain ground(0.0f, Vec3(0, 0, 1));
    MotionEntity* jet = s.add(3);
    {
        SimSettingsFile settings(std::string(VEXA_TEST_DATA) + "/MMotion/pitch10.ibx");
        DestructionMotion* d = fall(jet, s.now(), Pose(Vec3(0, 0, 2000), EulerAngles()), Vec3(0, 150, 0));
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->state.finalPitch.value(), -80.0f * kDeg);
    }
    // No key now (0): the margin read last stays.
    DestructionMotion* again = fall(jet, s.now(), Pose(Vec3(0, 0, 2000), EulerAngles()), Vec3(0, 150, 0));
    EXPECT_FLOAT_EQ(again->state.finalPitch.value(), -80.0f * kDeg);
    // Leave the 5 degree margin for the other tests of the run.
    const std::filesystem::path five = std::filesystem::current_path() / "pitch5.ibx";
    std::ofstream(five) << "[FlightModel]\npitchEpsilon=5\n";
    SimSettingsFile restore(five.string());
    EXPECT_FLOAT_EQ(fall(jet, s.now(), Pose(Vec3(0, 0, 2000), EulerAngles()), Vec3(0, 150, 0))->state.finalPitch.value(),
                    -85.0f * kDeg);
}

TEST(DestructionFall, HelicopterBoatAndGroundUnitFallTheirOwnWay) {
    MotionSession s;
    PlaneTerrain ground(0.0f, Vec3(0, 0, 1));
    const double t0 = s.now();
    // A helicopter at 500 m without climb reaches -10 m after sqrt(2 g 510) / g.
    MotionEntity* heli = s.add(2);
    DestructionMotion* h = fall(heli, t0, Pose(Vec3(0, 0, 500), EulerAngles()), Vec3(20, 0, 0));
    EXPECT_NEAR(h->state.fallDuration.seconds(), std::sqrt(2.0 * 9.806 * 510.0) / 9.806, 1e-4);
    EXPECT_NEAR(h->state.fallDuration.seconds(), 10.2, 0.01);
    MotionEntity* climbing = s.add(2);
    DestructionMotion* c = fall(climbing, t0, Pose(Vec3(0, 0, 500), EulerAngles()), Vec3(0, 0, 30));
    EXPECT_EQ(c->state.startVelocity.z, 10.0f);

    // A boat sinks at 5 m/s, its nose rising at 10 deg/s to 45, below the surface.
    MotionEntity* boat = s.add(15);
    const int explosions = theSimEffectManager->explosions();
    DestructionMotion* b = fall(boat, t0, Pose(Vec3(0, 0, 0), EulerAngles()), Vec3(5, 0, 0));
    EXPECT_EQ(theSimEffectManager->explosions(), explosions + 1);  // at once, at the start
    EXPECT_NEAR(b->location(SimTime(t0 + 2.0)).angles.pitch.value(), 20.0f * kDeg, 1e-5f);
    EXPECT_FLOAT_EQ(b->location(SimTime(t0 + 6.0)).angles.pitch.value(), 45.0f * kDeg);
    EXPECT_NEAR(b->location(SimTime(t0 + 0.4)).position.z, -2.0f, 1e-4f);
    EXPECT_EQ(b->linAcceleration(SimTime(t0 + 0.4)).length(), 0.0f);
    EXPECT_NE(b->checkEventId, 0u);
    for (int i = 0; i < 10; ++i) s.frame(100);  // no shape: deeper than 0 ends it
    EXPECT_FALSE(b->inMotion(SimTime(s.now())));
    EXPECT_EQ(b->checkEventId, 0u);

    // A ground vehicle stays on the ground for its drawn 0.5..1 s, unchecked.
    PlaneTerrain field(20.0f, Vec3(0, 0, 1));
    MotionEntity* truck = s.add(6);
    auto* v = dynamic_cast<DestructionMotion*>(truck->motion()->createMotion(20));
    v->setMotionParams(0.5, 1.0);
    truck->motion()->switchMotionAt(SimTime(s.now()), Pose(Vec3(5, 5, 20), EulerAngles()), Vec3(10, 0, 0));
    EXPECT_EQ(v->checkEventId, 0u);
    const double left = v->timeLeftToUse(SimTime(s.now())).seconds();
    EXPECT_GE(left, 0.5);
    EXPECT_LE(left, 1.0);
    const Pose still = v->location(SimTime(s.now() + 0.3));
    EXPECT_EQ(still.position.x, 5.0f);
    EXPECT_EQ(still.position.z, 20.0f);
}

TEST(DestructionFall, RequestsPauseAndRecordedState) {
    MotionSession s;
    MotionEntity* jet = s.add(3);
    const double t0 = s.now();
    DestructionMotion* d = fall(jet, t0, Pose(Vec3(0, 0, 3000), EulerAngles()), Vec3(0, 100, 0));
    struct Case {
        int id;
        int answer;
    } cases[] = {{23, 0}, {25, 0}, {31, 0}, {54, 0}, {85, 0}, {90, 0}, {22, 7}, {40, 7}, {91, 7}};
    for (const Case& c : cases) {
        int answer = 7;
        d->motionRequest(SimTime(t0), c.id, &answer, nullptr, nullptr);
        EXPECT_EQ(answer, c.answer) << c.id;
    }

    // A 3 s pause moves the times and leaves the profile as it was.
    const Pose before = d->location(SimTime(t0 + 2.0));
    const double end = d->state.endTime.seconds();
    d->freezeMotion(SimTime(t0 + 1.0));
    d->resumeMotion(SimTime(t0 + 4.0));
    EXPECT_DOUBLE_EQ(d->state.endTime.seconds() - end, 3.0);
    const Pose after = d->location(SimTime(t0 + 5.0));
    EXPECT_EQ(after.angles.pitch.value(), before.angles.pitch.value());
    EXPECT_EQ(after.position.z, before.position.z);

    // Written by the component's recorder, read back into a fresh fall: the same answers.
    DataStream out;
    jet->motion()->stateRecorder().writeState(out);
    EXPECT_EQ(out.readInt(), 20);
    DestructionMotion copy(2, nullptr);
    ASSERT_TRUE(copy.readState(out));
    for (double t : {t0, t0 + 3.0, t0 + 9.0})
        EXPECT_EQ(copy.location(SimTime(t)).position.z, d->location(SimTime(t)).position.z) << t;
    // A short or non-finite record is refused and the state kept.
    DataStream shortRecord;
    shortRecord.writeDouble(1.0).writeVec3(Vec3(1, 2, 3));
    EXPECT_FALSE(copy.readState(shortRecord));
    DataStream infinite;
    DestructionState bad = d->state;
    bad.fallDuration = SimTime(std::nan(""));
    bad.write(infinite);
    EXPECT_FALSE(copy.readState(infinite));
    EXPECT_EQ(copy.state.startTime.seconds(), d->state.startTime.seconds());
}

}  // namespace
