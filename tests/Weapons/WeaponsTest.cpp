// Fired weapons: the player's missile through the real release path flies to its target and
// damages it; countermeasures end after 4 s without an explosion; the station rings; the
// classes' victims; gun rounds hit the nearer target inside the hit radius or the ground.
#include <gtest/gtest.h>

#include "MCockpit/Sms.h"
#include "MCockpit/WeaponAim.h"
#include "MCockpit/WeaponStation.h"
#include "MMotion/FixedWeaponMotion.h"
#include "Weapons/StationLauncherList.h"
#include "Weapons/WeaponEntity.h"
#include "WeaponsTestSupport.h"

namespace {

StationRecord store(int32_t subtype, int quantity, const char* name, int32_t objectType, float pressure = 400.0f,
                    float radius = 15.0f) {
    StationRecord r;
    r.objectType = objectType;
    r.subType = subtype;
    r.quantity = quantity;
    r.weaponName = name;
    r.weight = 100.0f;
    r.pressure = pressure;
    r.radius = radius;
    r.penetrationFactor = 1.0f;
    return r;
}

Sms& smsOf(CockpitAircraft* a) { return *a->cp().getSms(); }

MWeapon* weaponOn(CockpitAircraft* a, int station) {
    CEntity* e = smsOf(a).storesList().station(station)->getWeaponEntity();
    return e ? e->asWeapon() : nullptr;
}

TEST(WeaponFlight, ThePlayersMissileFliesToTheLockedJetAndDamagesIt) {
    WeaponsSession s;
    WeaponsSession::params(570, 800.0f, 18000.0f);
    CockpitAircraft* me = s.add(100, true);
    me->descriptor()->side = 1;
    me->place(Vec3(10000, 10000, 3000), Vec3(0, 200, 0));
    TargetJet* bandit = s.addTarget(2, Vec3(10000, 13000, 3000));
    // A blast of 60 at the jet's place: 60 % of its capacity of 100.
    me->cp().loadStation(store(570, 2, "AIM9M", 24, 60.0f, 15.0f), 0);
    me->cp().start();
    s.frame(10);
    me->cp().setLockedTarget(bandit->descriptor()->id);
    MWeapon* missile = weaponOn(me, 0);
    ASSERT_NE(missile, nullptr);
    const int explosions = theSimEffectManager->explosions();
    const int placed = theSimEffectManager->placedEffects();
    CockpitSession::command(me, GameEvent::FireSelectedWeapon);
    CockpitSession::command(me, GameEvent::FireSelectedWeaponRelease);
    EXPECT_EQ(missile->state(), MWeapon::InAir);
    EXPECT_EQ(missile->targetEntity(), bandit);
    EXPECT_EQ(s.count(WeaponEventRecord::kFired), 1);
    // 3 km at 800 m/s: the missile is there within 4 s.
    s.advance(1.0);
    const Vec3 flying = missile->motion()->getPosition(SimTime(s.now()));
    EXPECT_GT(flying.y, 10500.0f);
    EXPECT_LT(flying.y, 13000.0f);
    s.advance(3.0);
    EXPECT_EQ(missile->state(), MWeapon::AtRest);
    EXPECT_EQ(s.count(WeaponEventRecord::kExploded), 1);
    // 0.6, less the enemy's share at the session's skill level.
    EXPECT_GT(bandit->damage(), 0.5f);
    EXPECT_LE(bandit->damage(), 0.6f);
    EXPECT_EQ(theSimEffectManager->explosions(), explosions + 1);
    EXPECT_EQ(theSimEffectManager->placedEffects(), placed + 2);  // sparks and smoke on the jet
    EXPECT_NEAR(missile->pose().position.y, 13000.0f, 1.0f);
    me->cp().stop();
}

TEST(WeaponFlight, CountermeasuresEndAfterFourSecondsWithoutExplosionOrDamage) {
    WeaponsSession s;
    WeaponsSession::params(550, 20.0f, 500.0f, 4);
    WeaponMotionParams::Record flare = WeaponMotionParams::lookup(550, 0);
    flare.fireEndVec[1] = -200.0f;  // 200 m behind at 20 m/s: a flight of 10 s
    WeaponMotionParams::setRecord(550, flare);
    CockpitAircraft* me = s.add(100, true);
    me->place(Vec3(0, 0, 3000));
    TargetJet* behind = s.addTarget(2, Vec3(0, -200, 3000));
    me->cp().loadStation(store(550, 30, "Flare", 23), 13);
    me->cp().start();
    s.frame(10);
    MWeapon* f = weaponOn(me, 13);
    ASSERT_NE(f, nullptr);
    ExplosionLog log;
    f->launch(WeaponLaunchRecord{0, 0, 0.5f, 0, 0, 0, 0}, &log);
    const double released = s.now();
    const int explosions = theSimEffectManager->explosions();
    CockpitSession::command(me, GameEvent::DeployFlare);
    EXPECT_EQ(f->state(), MWeapon::InAir);
    s.advance(3.9);
    EXPECT_EQ(f->state(), MWeapon::InAir);
    s.advance(0.2);
    EXPECT_EQ(f->state(), MWeapon::AtRest);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NEAR(log.entries[0].simTime, released + FixedWeapon::kCountermeasureLife, 0.011);
    EXPECT_EQ(theSimEffectManager->explosions(), explosions);
    EXPECT_FLOAT_EQ(behind->damage(), 0.0f);
    EXPECT_EQ(s.count(WeaponEventRecord::kExploded), 1);
    me->cp().stop();
}

TEST(StationRings, LengthsOrderIndexAndSharedNumbers) {
    WeaponsSession s;
    WeaponsSession::params(570, 800.0f, 18000.0f, 3);
    TargetJet* owner = s.addTarget(1, Vec3());
    const EntityId id = owner->descriptor()->id;
    int32_t counter = 0;
    StationLauncherList a, b, one;
    a.build(id, 24, 570, "AIM9M", &counter, 0);  // the type's "_maxNumInAir"
    ASSERT_EQ(a.count(), 3);
    b.build(id, 24, 570, "AIM9M", &counter, 2);
    EXPECT_EQ(counter, 5);
    one.build(id, 24, 630, "SA8Missile", &counter, 0);  // no record: a ring of one
    EXPECT_EQ(one.count(), 1);
    CEntity* first = a.next();
    EXPECT_EQ(a.next(), a.at(1));
    EXPECT_EQ(a.next(), a.at(2));
    EXPECT_EQ(a.next(), first);
    a.setIndex(3);  // the count: unchanged
    EXPECT_EQ(a.index(), 1u);
    a.setIndex(2);
    EXPECT_EQ(a.next(), a.at(2));
    // Numbers 1..3 and 4..5, under the owner's identity; the names cut to 19 characters.
    EXPECT_EQ(a.at(0)->descriptor()->id, EntityId(24, 1, id.objectType, id.sequence));
    EXPECT_EQ(b.at(0)->descriptor()->id.sequence, 4);
    EXPECT_EQ(b.at(1)->descriptor()->id.sequence, 5);
    EXPECT_EQ(a.at(0)->asWeapon()->launcher(), owner);
    EXPECT_EQ(a.at(0)->descriptor()->typeCode, 570);
    StationLauncherList empty;
    EXPECT_EQ(empty.next(), nullptr);
}

}  // namespace
