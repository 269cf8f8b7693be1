// Fired weapons: the player's missile through the real release path flies to its target and
// damages it; countermeasures end after 4 s without an explosion; the station rings; the
// classes' victims; gun rounds hit the nearer target inside the hit radius or the ground.
#include <gtest/gtest.h>

#include "CEntity/ObjectType.h"
#include "MCockpit/Sms.h"
#include "MCockpit/TargetTracker.h"
#include "MMotion/MMotion.h"
#include "kernel/SimObjectIndex.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"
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
    WeaponsSession::missile(570, 800.0f, 18000.0f);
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
    // 3 km from 200 m/s under thrust: the missile is there within 5 s.
    s.advance(1.0);
    const Vec3 flying = missile->motion()->getPosition(SimTime(s.now()));
    EXPECT_GT(flying.y, 10300.0f);
    EXPECT_LT(flying.y, 13000.0f);
    s.advance(4.0);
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

namespace {

// A ring of one weapon of the type under the launcher, loaded with the record and listener.
struct OneWeapon {
    OneWeapon(CEntity* launcher, int32_t objectType, int32_t subtype, const WeaponLaunchRecord& record,
              WeaponExplosionListener* listener) {
        int32_t counter = 0;
        ring.buildAndLaunch(launcher->descriptor()->id, objectType, subtype, "W", &counter, 1, record, listener);
        weapon = ring.at(0)->asWeapon();
    }
    StationLauncherList ring;
    MWeapon* weapon = nullptr;
};

WeaponLaunchRecord blast(float pressure, float radius) { return WeaponLaunchRecord{pressure, radius, 1, 0, 0, 1, 0}; }

// A weapon with a model is drawn while it flies: it is in the object index from its firing to
// its burst, and out of it on its station and after; one without a model never is.
TEST(WeaponFlight, AWeaponWithAModelIsIndexedOnlyWhileItFlies) {
    WeaponsSession s;
    WeaponsSession::missile(570, 1600.0f, 18000.0f, 1);
    ASSERT_NE(theModelRegistry, nullptr);
    constexpr int kRep = 901;
    theModelRegistry->addModel(kRep, new GraphicObject(kRep));
    TargetJet* shooter = s.addTarget(2, Vec3(0, 0, 3000));
    TargetJet* ahead = s.addTarget(1, Vec3(0, 3000, 3000));
    OneWeapon drawn(shooter, OT_HOMING_WEAPON, 570, WeaponLaunchRecord{400, 15, 86, 1, 18000, 1, kRep}, nullptr);
    TargetJet* other = s.addTarget(2, Vec3(0, 0, 3000));  // its own launcher: weapon ids of their own
    OneWeapon plain(other, OT_HOMING_WEAPON, 570, WeaponLaunchRecord{400, 15, 86, 1, 18000, 1, 0}, nullptr);
    for (OneWeapon* w : {&drawn, &plain}) {
        SCOPED_TRACE(w == &drawn ? "with a model" : "without");
        EXPECT_EQ(w->weapon->hasGraphicObject(), w == &drawn);
        EXPECT_FALSE(theSimObjectIndex->contains(w->weapon));
        FireRequest r;
        r.target = EntityRef(ahead);
        w->weapon->setFireRequest(r);
        w->weapon->fire(s.now(), Pose(Vec3(0, 0, 3000), EulerAngles()), Vec3(0, 250, 0), 0, MWeapon::Normal);
        EXPECT_EQ(theSimObjectIndex->contains(w->weapon), w == &drawn);
        s.advance(30.0);  // past its flight time, hit or not
        EXPECT_EQ(w->weapon->state(), MWeapon::AtRest);
        EXPECT_FALSE(theSimObjectIndex->contains(w->weapon));
    }
}

// The brains ask a missile still on its station for its launch zone before they fire it, when no
// shot has yet given its motion the record's flight times: the zone comes from the type's record
// (here read only after the station was loaded), the same before and after a shot aimed it.
TEST(StationRings, AMissileOnItsStationAnswersItsLaunchZone) {
    WeaponsSession s;
    TargetJet* shooter = s.addTarget(2, Vec3(0, 0, 3000));
    TargetJet* ahead = s.addTarget(1, Vec3(0, 3000, 3000));
    OneWeapon aim9(shooter, OT_HOMING_WEAPON, 570, WeaponLaunchRecord{400, 15, 86, 1, 18000, 1, 0}, nullptr);
    WeaponsSession::missile(570, 1600.0f, 18000.0f, 1);
    const Pose launcher(Vec3(0, 0, 3000), EulerAngles());
    const MotionLimits before = aim9.weapon->motion()->launchEnvelope(launcher, Vec3(0, 250, 0), ahead);
    EXPECT_GT(before.maximum, 3000.0f);
    EXPECT_GT(before.minimum, 0.0f);
    EXPECT_LT(before.minimum, before.maximum);
    FireRequest r;
    r.target = EntityRef(ahead);
    aim9.weapon->setFireRequest(r);
    const MotionLimits aimed = aim9.weapon->motion()->launchEnvelope(launcher, Vec3(0, 250, 0), ahead);
    EXPECT_FLOAT_EQ(aimed.maximum, before.maximum);
    EXPECT_FLOAT_EQ(aimed.minimum, before.minimum);
}

// Slow rounds (100 m/s, 10 m between two hit tests) so that a test's pass distance is what
// the hit test measures.
void gunParams(float spiralAccel) {
    WeaponMotionParams::Record r;
    r.limitVel = 100.0f;
    r.limitDist = 2000.0f;
    r.velocityJump = 100.0f;
    r.spiralAccel = spiralAccel;
    WeaponMotionParams::setRecord(565, r);
}

TEST(GunRounds, HitRadiusNearerTargetGroundAndGoneTargets) {
    WeaponsSession s;
    gunParams(4.0f);
    CockpitAircraft* me = s.add(100, true);
    me->descriptor()->side = 1;
    me->place(Vec3(5000, 5000, 5000));
    TargetJet* gunner = s.addTarget(2, Vec3(0, 0, 3000));  // an enemy's rounds
    TargetJet* a = s.addTarget(1, Vec3(0, 1000, 3003));
    TargetJet* b = s.addTarget(1, Vec3(0, 1000, 3001));
    ExplosionLog log;
    OneWeapon round(gunner, 23, 565, blast(30, 3), &log);
    auto fireAt = [&](std::vector<CEntity*> targets, const Vec3& aim) {
        FireRequest r;
        r.aim = Pose(aim, EulerAngles());
        static_cast<FixedWeapon*>(round.weapon)->setTargets(r, int(targets.size()), targets.data());
        round.weapon->fire(s.now(), Pose(Vec3(0, 0, 3000), EulerAngles()), Vec3(), 0, 1);
        s.advance(21.0);
    };
    const struct {
        float enemyFactor;
        std::vector<CEntity*> targets;
        Vec3 at;  // where the round detonates
    } cases[] = {
        {0.5f, {a}, Vec3(0, 2000, 3000)},    // radius 2: passes about 3 m away, ends at its aim point
        {1.0f, {a}, Vec3(0, 1000, 3003)},    // radius 4: hits a
        {1.0f, {a, b}, Vec3(0, 1000, 3001)}, // both inside: the nearer, b
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targets.size());
        WeaponMotionParams::setValue(18, c.enemyFactor);
        log.entries.clear();
        fireAt(c.targets, Vec3(0, 2000, 3000));
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_NEAR((log.entries[0].pose.position - c.at).length(), 0.0f, 0.5f);
    }
    EXPECT_GT(a->damage(), 0.0f);
    // The ground without a hit: the round detonates where it meets it, before its timer ends.
    FlatTerrain ground(2950.0f);
    log.entries.clear();
    const double fired = s.now();
    fireAt({}, Vec3(0, 2000, 2900));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_LT(log.entries[0].simTime, fired + 11.0);  // its timer: 20 s
    EXPECT_NEAR(log.entries[0].pose.position.z, 2950.0f, 1.5f);
    // A target that has gone answers the zero pose.
    auto* motion = dynamic_cast<FixedWeaponMotion*>(round.weapon->motion()->currentMotion());
    ASSERT_NE(motion, nullptr);
    CEntity* gone[] = {s.addTarget(1, Vec3(0, 500, 3000))};
    motion->setTargets(gone, 1, 0, 2000, 3000);
    s.targets.pop_back();
    EXPECT_FLOAT_EQ(motion->targetLocation(SimTime(s.now()), 0).position.length(), 0.0f);
}

TEST(WeaponClasses, BombsAndMissilesChooseTheirVictims) {
    WeaponsSession s;
    CockpitAircraft* me = s.add(100, true);
    me->descriptor()->side = 1;
    me->place(Vec3(0, 0, 5000));
    TargetJet* ai = s.addTarget(2, Vec3(0, 0, 2000));
    TargetJet* t = s.addTarget(1, Vec3(1000, 1000, 0));
    TargetJet* near = s.addTarget(1, Vec3(1010, 1000, 0));
    auto damages = [&] { return std::make_pair(t->damage() > 0.0f, near->damage() > 0.0f); };
    auto reset = [&] {
        t->status()->setDamage(0.0f, 1);
        near->status()->setDamage(0.0f, 1);
    };
    // A bomb with a target: only the target, however near the other is; without one, both.
    OneWeapon bomb(me, 22, 500, blast(10, 40), nullptr);
    FireRequest onTarget;
    onTarget.target = EntityRef(t);
    bomb.weapon->setFireRequest(onTarget);
    bomb.weapon->explode(s.now(), Pose(Vec3(1000, 1000, 0), EulerAngles()), 1, 0);
    EXPECT_EQ(damages(), std::make_pair(true, false));
    reset();
    bomb.weapon->setFireRequest(FireRequest());
    bomb.weapon->fire(s.now(), Pose(Vec3(1005, 1000, 0.5f), EulerAngles()), Vec3(), 0, 1);
    s.advance(0.5);
    EXPECT_EQ(bomb.weapon->state(), MWeapon::AtRest);
    EXPECT_EQ(damages(), std::make_pair(true, true));
    reset();
    // An AI's homing missile damages its target only; the player's also what is around it.
    OneWeapon aiMissile(ai, 24, 570, blast(10, 40), nullptr);
    aiMissile.weapon->setFireRequest(onTarget);
    aiMissile.weapon->explode(s.now(), Pose(Vec3(1005, 1000, 0), EulerAngles()), 1, 0);
    EXPECT_EQ(damages(), std::make_pair(true, false));
    reset();
    OneWeapon mine(me, 24, 570, blast(10, 40), nullptr);
    mine.weapon->setFireRequest(onTarget);
    mine.weapon->fire(s.now(), Pose(Vec3(1005, 1000, 0), EulerAngles()), Vec3(), 0, 1);
    mine.weapon->explode(s.now(), Pose(Vec3(1005, 1000, 0), EulerAngles()), 1, 0);
    EXPECT_EQ(damages(), std::make_pair(true, true));
}


// Napalm burns in seven bursts 0.1 s apart and is free again only at the last; a weapon fired
// without effect bursts with no explosion and damages nothing.
TEST(WeaponClasses, NapalmBurnsInSevenBurstsAndNoEffectDamagesNothing) {
    WeaponsSession s;
    CockpitAircraft* me = s.add(100, true);
    me->descriptor()->side = 1;
    me->place(Vec3(0, 0, 5000));
    TargetJet* t = s.addTarget(1, Vec3(1000, 1000, 0));
    OneWeapon napalm(me, 22, 520, blast(10, 40), nullptr);
    napalm.weapon->fire(s.now(), Pose(Vec3(1000, 1000, 5), EulerAngles()), Vec3(0, 100, 0), 0, 1);
    const int before = theSimEffectManager->explosions();
    napalm.weapon->explode(s.now(), Pose(Vec3(1000, 1000, 0), EulerAngles()), 1, 0);
    EXPECT_EQ(theSimEffectManager->explosions(), before);  // the bursts make its explosions
    s.advance(0.05);  // between two bursts
    for (int burst = 1; burst <= 7; ++burst) {
        SCOPED_TRACE(burst);
        EXPECT_EQ(napalm.weapon->state(), MWeapon::InAir);
        s.advance(0.1);
        EXPECT_EQ(theSimEffectManager->explosions(), before + burst);
    }
    EXPECT_EQ(napalm.weapon->state(), MWeapon::AtRest);
    s.advance(1.0);
    EXPECT_EQ(theSimEffectManager->explosions(), before + 7);

    t->status()->setDamage(0.0f, 1);
    // Its own launcher: a weapon's id is its launcher's and its number on the station.
    TargetJet* other = s.addTarget(2, Vec3(0, 0, 3000));
    OneWeapon quiet(other, 22, 500, blast(100, 40), nullptr);
    quiet.weapon->setFireRequest(FireRequest());
    quiet.weapon->fire(s.now(), Pose(Vec3(1000, 1000, 5), EulerAngles()), Vec3(), 0, MWeapon::NoEffect);
    const int quietBefore = theSimEffectManager->explosions();
    quiet.weapon->explode(s.now(), Pose(Vec3(1000, 1000, 0), EulerAngles()), 1, 0);
    EXPECT_EQ(quiet.weapon->state(), MWeapon::AtRest);
    EXPECT_EQ(theSimEffectManager->explosions(), quietBefore);
    EXPECT_EQ(t->damage(), 0.0f);
}

}  // namespace

#include "CEntity/ArmedObject.h"
#include "CEntity/ObjectType.h"
#include "MBrain/MBrain.h"
#include "Weapons/MWeaponHandler.h"
#include "kernel/DataStream.h"
#include "visuals/EntityArticulation.h"
#include "kernel/GameplayOptions.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {

TEST(WeaponHandler, ArmAndSafeTimes) {
    MWeaponHandler h(nullptr, EntityId(), 1);
    const struct {
        int type;
        float start;
        double t;
        int state;
    } cases[] = {
        {MWeaponHandler::CyclicStartArmed, 0, 0.0, 0},  {MWeaponHandler::CyclicStartArmed, 0, 9.99, 0},
        {MWeaponHandler::CyclicStartArmed, 0, 10.0, 1}, {MWeaponHandler::CyclicStartArmed, 0, 19.99, 1},
        {MWeaponHandler::CyclicStartArmed, 0, 20.0, 0}, {MWeaponHandler::CyclicStartSafe, 0, 5.0, 1},
        {MWeaponHandler::CyclicStartSafe, 0, 15.0, 0},  {MWeaponHandler::ToggleStartArmed, 0, 9.0, 0},
        {MWeaponHandler::ToggleStartArmed, 0, 10.0, 1}, {MWeaponHandler::ToggleStartArmed, 0, 500.0, 1},
        {MWeaponHandler::ToggleStartSafe, 0, 9.0, 1},   {MWeaponHandler::ToggleStartSafe, 0, 10.0, 0},
        {MWeaponHandler::ToggleStartArmed, 5, 2.0, 0},  {MWeaponHandler::ToggleStartSafe, 15, 2.0, 1},  // before the start: 0 s
        {MWeaponHandler::AlwaysArmed, 0, 50.0, 0},      {MWeaponHandler::AlwaysSafe, 0, 50.0, 1},
        {MWeaponHandler::NotInitialised, 0, 1.0, 0},    {9, 0, 1.0, 0},
    };
    for (const auto& c : cases) {
        h.setArmSafe(c.type, 10.0f, 10.0f, c.start);
        EXPECT_EQ(h.currentState(c.t), c.state) << "type " << c.type << " at " << c.t;
    }
}

// A recorder snapshot restores the handler's mode with its ring index; a cut one changes nothing.
TEST(WeaponHandler, ASnapshotCarriesTheMode) {
    MWeaponHandler h(nullptr, EntityId(), 1);
    ASSERT_EQ(h.mode(), 1);
    for (int mode : {0, 1}) {
        DataStream s;
        s.writeInt(mode);
        s.writeByte(7);
        const uint8_t index[4] = {3, 0, 0, 0};
        s.writeBytes(index, 4);
        h.extractState(s);
        EXPECT_EQ(h.mode(), mode);
    }
    DataStream cut;
    cut.writeInt(0);
    h.extractState(cut);
    EXPECT_EQ(h.mode(), 1);
}

// An armed ground unit with a brain, its handler's stations added as the mission loader does.
struct Unit {
    Unit(WeaponsSession& s, int sequence, const Vec3& at, int side) : entity(EntityId(OT_ARMED_VEHICLE, sequence)) {
        (void)s;
        entity.descriptor()->side = side;
        entity.motion()->setCategoryFromObjectType();
        entity.motion()->setPose(Pose(at, EulerAngles()));
    }
    MWeaponHandler& weapons() { return *entity.weaponHandler(); }
    ArmedObject entity;
};

TEST(WeaponHandler, CombatFireRepeatsBySkillAndStopsWithoutATarget) {
    WeaponsSession s;
    gunParams(4.0f);
    WeaponMotionParams::Record gun = WeaponMotionParams::lookup(565, 0);
    gun.reactionTime = 0.5f;
    gun.fireReleaseInterval = 1.0f;
    gun.maxNumInAir = 8;
    WeaponMotionParams::setRecord(565, gun);
    CockpitAircraft* me = s.add(100, true);
    me->descriptor()->side = 1;
    me->place(Vec3(0, 1000, 100));
    const struct {
        int skill;
        bool session;
        double gap;
    } cases[] = {{0, false, 1.5}, {1, false, 1.25}, {3, false, 1.0}, {0, true, 1.0}};
    int sequence = 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skill);
        GameplayOptions::instance().setEnemyLevel(c.skill);
        Unit zsu(s, sequence++, Vec3(0, 0, 100), 2);
        zsu.weapons().addStation(23, 565, "M61", blast(30, 3));
        zsu.entity.brain()->setTarget(me);
        if (c.session) theMultiplayerGameManager->setInSession(true);
        EXPECT_EQ(zsu.weapons().setArmState(MWeaponHandler::Armed), 1);
        if (c.session) theMultiplayerGameManager->setInSession(false);
        s.advance(0.6);
        ASSERT_EQ(zsu.weapons().shotCount(), 1);
        const double first = zsu.weapons().lastFireTime();
        while (zsu.weapons().shotCount() < 2) s.advance(0.05);
        EXPECT_NEAR(zsu.weapons().lastFireTime() - first, c.gap, 0.06);
        // No target: the fire stops and the unit is out of combat, so it can engage again.
        zsu.entity.brain()->setTarget(nullptr);
        s.advance(2.0);
        EXPECT_EQ(zsu.weapons().combatEvent(), 0u);
        EXPECT_EQ(zsu.weapons().combatState(), MWeaponHandler::Safe);
        zsu.entity.brain()->setTarget(me);
        EXPECT_EQ(zsu.weapons().setArmState(MWeaponHandler::Armed), 1);
        EXPECT_NE(zsu.weapons().combatEvent(), 0u);
        zsu.weapons().setArmState(MWeaponHandler::Safe);
    }
    GameplayOptions::instance().setEnemyLevel(1);
}

TEST(WeaponHandler, ARingOfOneInTheAirRefusesAndScenarioFireWithoutKillDamagesNothing) {
    WeaponsSession s;
    WeaponsSession::missile(630, 700.0f, 12000.0f, 1);
    CockpitAircraft* me = s.add(100, true);
    me->descriptor()->side = 1;
    me->place(Vec3(5000, 5000, 5000));
    TargetJet* drone = s.addTarget(1, Vec3(0, 1400, 500));
    Unit sa8(s, 60, Vec3(0, 0, 0), 2);
    sa8.weapons().addStation(24, 630, "SA8Missile", blast(60, 20));
    ASSERT_EQ(sa8.weapons().station(0)->count(), 1);
    const int explosions = theSimEffectManager->explosions();
    sa8.weapons().scenarioFireAtTarget(drone->descriptor()->id, false);
    CEntity* missile = sa8.weapons().lastFiredWeapon();
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->asWeapon()->state(), MWeapon::InAir);
    sa8.weapons().scenarioFireAtTarget(drone->descriptor()->id, false);  // still flying: refused
    EXPECT_EQ(sa8.weapons().shotCount(), 1);
    s.advance(4.0);
    EXPECT_EQ(missile->asWeapon()->state(), MWeapon::AtRest);
    EXPECT_EQ(s.count(WeaponEventRecord::kExploded), 1);
    EXPECT_FLOAT_EQ(drone->damage(), 0.0f);
    EXPECT_EQ(theSimEffectManager->explosions(), explosions);
    // With the kill flag the same shot destroys the target.
    sa8.weapons().scenarioFireAtTarget(drone->descriptor()->id, true);
    EXPECT_EQ(sa8.weapons().shotCount(), 2);
    s.advance(4.0);
    EXPECT_GE(drone->status()->lifeStatus(), MStatus::DESTROYED);
}

// A launcher unit's shot leaves where its turret points, raised towards the target; the
// launcher's missile part goes with it.
TEST(WeaponHandler, ALauncherShootsAlongItsTurret) {
    WeaponsSession s;
    WeaponsSession::missile(630, 700.0f, 12000.0f, 1);
    CockpitAircraft* me = s.add(100, true);
    me->descriptor()->side = 1;
    me->place(Vec3(5000, 5000, 5000));
    TargetJet* drone = s.addTarget(1, Vec3(0, 1400, 1400));
    Unit sa6(s, 61, Vec3(0, 0, 0), 2);
    sa6.entity.descriptor()->typeCode = 320;
    auto* art = dynamic_cast<EntityArticulation*>(sa6.entity.articulation());
    ASSERT_NE(art, nullptr);
    art->turretAngle = 40.0f;
    sa6.weapons().addStation(24, 630, "SA6Missile", blast(60, 20));
    sa6.weapons().scenarioFireAtTarget(drone->descriptor()->id, false);
    CEntity* missile = sa6.weapons().lastFiredWeapon();
    ASSERT_NE(missile, nullptr);
    const EulerAngles launch = missile->motion()->getLocation(SimTime(s.now())).angles;
    EXPECT_NEAR(launch.yaw.value(), 40.0f * 0.017453292f, 1e-3f);
    EXPECT_NEAR(launch.pitch.value(), 0.7853982f, 0.02f);  // 45 degrees up to the drone
    EXPECT_EQ(art->missilePresent, 0);
}

}  // namespace

namespace {

// Flat ground at 0 with a ridge along y = 2000 that the line of a shot crossing it meets at
// the ridge's foot.
class RidgeAhead : public CLTgenAPI {
public:
    RidgeAhead() : _previous(theCLTgenAPI) { theCLTgenAPI = this; }
    ~RidgeAhead() override { theCLTgenAPI = _previous; }
    float getTerrainHeight(float, float) override { return 0.0f; }
    bool intersectTerrain(float x0, float y0, float z0, float x1, float y1, float z1, float* hx, float* hy,
                          float* hz) override {
        if ((y0 < kRidge) == (y1 < kRidge)) return true;
        const float t = (kRidge - y0) / (y1 - y0);
        *hx = x0 + t * (x1 - x0), *hy = kRidge, *hz = z0 + t * (z1 - z0);
        return false;
    }
    static constexpr float kRidge = 2000.0f;

private:
    CLTgenAPI* _previous;
};

}  // namespace

TEST(WeaponClasses, ARocketAimedThroughAHillAimsWhereItsLineMeetsTheHill) {
    WeaponsSession s;
    RidgeAhead ridge;
    CockpitAircraft* me = s.add(100, true);
    me->place(Vec3(0, 0, 1000));
    const struct {
        Vec3 aim, expected;
    } cases[] = {{Vec3(0, 4000, 0), Vec3(0, 2000, 500)}, {Vec3(0, 1500, 0), Vec3(0, 1500, 0)}};
    for (const auto& c : cases) {
        OneWeapon rocket(me, OT_FIXED_WEAPON, 560, blast(10, 5), nullptr);
        FireRequest r;
        r.aim.position = c.aim;
        rocket.weapon->setFireRequest(r);
        rocket.weapon->fire(s.now(), Pose(Vec3(0, 0, 1000), EulerAngles()), Vec3(0, 200, 0), 0, 1);
        const Vec3 got = rocket.weapon->aimPosition();
        EXPECT_NEAR((got - c.expected).length(), 0.0f, 0.01f) << got.x << " " << got.y << " " << got.z;
    }
}

TEST(WeaponClasses, AMissileLuredByAFlareIsReportedGoneToTheAircraftThatReleasedIt) {
    WeaponsSession s;
    CockpitAircraft* me = s.add(100, true);
    me->place(Vec3(0, 0, 3000));
    TargetJet* bandit = s.addTarget(2, Vec3(0, 8000, 3000));
    OneWeapon flare(me, OT_FIXED_WEAPON, 550, blast(0, 0), nullptr);
    OneWeapon missile(bandit, OT_HOMING_WEAPON, 570, blast(10, 5), nullptr);
    me->cp().onMissileLaunched(bandit, missile.weapon, 0);
    ASSERT_EQ(me->cp().targetTracker()->missileList().size(), 1u);
    FireRequest onFlare;
    onFlare.target = EntityRef(flare.weapon);
    missile.weapon->setFireRequest(onFlare);
    missile.weapon->explode(s.now(), Pose(Vec3(0, 2000, 3000), EulerAngles()), 1, 0);
    EXPECT_TRUE(me->cp().targetTracker()->missileList().empty());
}
