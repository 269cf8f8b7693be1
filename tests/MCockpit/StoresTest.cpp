// The stores: stations, racks, selection and balance, ripple settings and points, releases of
// missiles, chaff and bombs, the gun's bursts, and the page's weapon name.
#include <gtest/gtest.h>

#include "CockpitTestSupport.h"
#include "RadarWorld.h"
#include "MBrain/MBrain.h"
#include "MCockpit/BombingPage.h"
#include "MCockpit/LaserDesignation.h"
#include "MCockpit/Sms.h"
#include "MCockpit/TvDesignation.h"
#include "MCockpit/WeaponStation.h"
#include "MCockpit/WeaponSubtype.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponEntity.h"
#include "Weapons/WeaponMotionParams.h"
#include "camera/CameraManager.h"
#include "camera/TVCamera.h"
#include "camera/CameraModes.h"
#include "kernel/SimHelpers.h"
#include "platform/crt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

StationRecord store(int32_t subtype, int quantity, const char* name, int32_t objectType = 24) {
    StationRecord r;
    r.objectType = objectType;
    r.subType = subtype;
    r.quantity = quantity;
    r.weaponName = name;
    r.weight = 100.0f;
    return r;
}

Sms& smsOf(CockpitAircraft* a) { return *a->cp().getSms(); }

}  // namespace

TEST(Stores, GunRoundsByTypeAndFastGunCounts) {
    CockpitSession s;
    const struct {
        int type;
        const char* name;
        int loaded, setTo, stored;
    } cases[] = {{216, "M61", 480, 480, 120}, {100, "GAU", 511, 511, 255}, {215, "M61", 0, 0, 0},
                 {120, "GSh", 1200, 7, 3}};
    for (const auto& c : cases) {
        CockpitAircraft* a = s.add(c.type, false);
        a->cp().loadStation(store(565, 510, c.name, 23), 11);
        a->cp().init();
        WeaponStation* gun = smsOf(a).storesList().station(11);
        SCOPED_TRACE(c.type);
        if (c.type == 215) {
            EXPECT_EQ(gun, nullptr);  // no gun on type 215
            continue;
        }
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->count(), c.loaded);
        gun->setCount(c.setTo);
        EXPECT_EQ(gun->count(), c.stored);
    }
}

TEST(Stores, RackPlacesAndTheStoreReleasedFromThem) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    Sms& sms = smsOf(a);
    a->cp().loadStation(store(500, 1, "MK82", 22), 2);
    a->cp().loadStation(store(500, 3, "MK82", 22), 3);
    a->cp().loadStation(store(500, 4, "MK82", 22), 4);
    a->cp().loadStation(store(500, 8, "MK82", 22), 6);
    a->cp().loadStation(store(570, 2, "AIM9M"), 7);
    EXPECT_EQ(sms.storesList().station(2)->rackPositions().size(), 3u);
    EXPECT_EQ(sms.storesList().station(3)->rackPositions().size(), 3u);
    const auto& six = sms.storesList().station(4)->rackPositions();
    ASSERT_EQ(six.size(), 6u);
    const Vec3 p = sms.storesList().station(4)->attachPoint();
    EXPECT_FLOAT_EQ(six[0].y, p.y + 2.5f);  // fore, aft, then the lower pair
    EXPECT_FLOAT_EQ(six[1].y, p.y - 2.5f);
    EXPECT_EQ(sms.storesList().station(7)->rackPositions().size(), 3u);
    // A single store hangs at the lower centre place.
    const auto& one = sms.storesList().station(2)->rackPositions();
    EXPECT_FLOAT_EQ(one[0].z, one[2].z);
    // Eight bombs on six places: the last place serves the ones beyond the rack.
    WeaponStation* eight = sms.storesList().station(6);
    EXPECT_FLOAT_EQ(eight->releasePosition().y, eight->rackPositions()[5].y);
    // Conformal stations of type 214.
    CockpitAircraft* e = s.add(214, false);
    e->cp().loadStation(store(500, 6, "MK82", 22), 3);
    const auto& c = smsOf(e).storesList().station(3)->rackPositions();
    ASSERT_EQ(c.size(), 6u);
    const Vec3 q = smsOf(e).storesList().station(3)->attachPoint();
    EXPECT_FLOAT_EQ(c[2].y, q.y - 4.25f);
    EXPECT_FLOAT_EQ(c[3].y, q.y + 4.25f);
}

TEST(Stores, StationsOutsideTheListAreIgnored) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    a->cp().loadStation(store(570, 1, "AIM9M"), 40);
    smsOf(a).addStore(store(570, 1, "AIM9M"), -1);
    smsOf(a).addStore(store(570, 1, "AIM9M"), 14);
    EXPECT_EQ(smsOf(a).storesList().countWeapons(570), 0);
}

TEST(Stores, SelectionCyclesByNameAndBalancesAfterARelease) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    Sms& sms = smsOf(a);
    a->cp().loadStation(store(570, 1, "AIM9M"), 0);
    a->cp().loadStation(store(600, 1, "AIM120"), 1);
    a->cp().loadStation(store(600, 1, "AIM120"), 7);
    a->cp().loadStation(store(570, 1, "AIM9M"), 8);
    a->cp().loadStation(store(565, 510, "M61", 23), 11);
    a->cp().loadStation(store(540, 30, "Chaff", 22), 12);
    StoresList& list = sms.storesList();
    // The selection starts on pylon 0: the next air-to-air weapon is another one by name.
    list.selectNextAirToAir(true);
    EXPECT_EQ(list.selected(), 1);
    EXPECT_FALSE(list.selectStation(1));
    EXPECT_EQ(sms.selectedWeaponCount(), 2);
    // The AIM-120 of pylon 1 goes; the selection moves to the one farthest away.
    list.markReleased(-1);
    list.getSelectedStation();
    EXPECT_EQ(list.selected(), 7);
    EXPECT_EQ(list.countWeapons(600), 1);
    EXPECT_EQ(list.countByClass(2), 1 + 1 + 1 + 30);
    // The gun category picks station 11.
    EXPECT_TRUE(sms.selectWeaponCategory(370, 1, 10));
    EXPECT_EQ(list.selected(), 11);
    // Heat missiles asked by category.
    EXPECT_TRUE(sms.selectWeaponCategory(360, 1, 10));
    EXPECT_EQ(sms.selectedWeaponType(), 570);
}

TEST(Stores, RippleSettingsAndPoints) {
    const struct {
        int q, ms;
        int quantity, interval;
        float seconds;
    } cases[] = {{0, 5, 1, 10, 0.1f}, {20, 500, 14, 200, 0.2f}, {3, 150, 3, 150, 0.15f}};
    for (const auto& c : cases) {
        int q = c.q, ms = c.ms;
        float sec = 0;
        Sms::clampRipple(q, ms, sec);
        EXPECT_EQ(q, c.quantity);
        EXPECT_EQ(ms, c.interval);
        EXPECT_FLOAT_EQ(sec, c.seconds);
    }
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    a->place(Vec3(0, 0, 3000));
    s.frame(10);
    Sms& sms = smsOf(a);
    // Four bombs 100 m apart along the heading (north), the first 200 m short of the aim.
    const Vec3 aim(0, 5000, 0);
    for (int left = 4; left >= 1; --left) {
        const Pose p = sms.computeRipplePoints(aim, left, 4, 100, s.now());
        EXPECT_NEAR(p.position.y, 5000.0f - 200.0f + 100.0f * float(4 - left), 1e-3f);
        EXPECT_NEAR(p.position.x, 0.0f, 1e-3f);
    }
    EXPECT_NEAR(sms.computeRipplePoints(aim, 1, 1, 100, s.now()).position.y, 5000.0f, 1e-3f);
    EXPECT_EQ(Sms::displayedName("NAPLAM"), "BLU-27");
    EXPECT_EQ(Sms::displayedName("MK82"), "MK82");
}

TEST(Stores, PilotReleasesAMissileChaffAndARippleOfBombs) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(1000, 2000, 3000), Vec3(0, 200, 0));
    Sms& sms = smsOf(a);
    a->cp().loadStation(store(570, 1, "AIM9M"), 0);
    a->cp().loadStation(store(570, 1, "AIM9M"), 8);
    a->cp().loadStation(store(540, 30, "Chaff", 22), 12);
    a->cp().loadStation(store(500, 4, "MK82", 22), 4);
    a->cp().start();
    s.frame(10);
    // The start selects the first air-to-air weapon: its page lets the trigger fire.
    EXPECT_EQ(sms.selectedWeaponType(), 570);
    // The stores page lists the pylons by their place; chaff has its own read-out.
    sms.update();
    const MfdFeed& page = s.display.mfd();
    EXPECT_EQ(page.stores[4].category, 4);
    EXPECT_STREQ(page.stores[4].name, "MK82");
    EXPECT_EQ(page.stores[4].count, 4);
    EXPECT_EQ(page.stores[8].subtype, 570);
    EXPECT_EQ(page.stores[12].category, -1);
    CEntity* first = sms.storesList().getSelectedStation();
    CockpitSession::command(a, GameEvent::FireSelectedWeapon);
    CockpitSession::command(a, GameEvent::FireSelectedWeaponRelease);
    ASSERT_NE(first->asWeapon(), nullptr);
    EXPECT_EQ(first->asWeapon()->fired(), 1);
    EXPECT_EQ(sms.storesList().countWeapons(570), 1);
    EXPECT_FALSE(sms.releasing());
    CockpitSession::command(a, GameEvent::DeployChaff);
    EXPECT_EQ(sms.storesList().countWeapons(540), 29);

    // Bombs on the bombing page: a ripple of 3 every 0.1 s, then the event ends. Moving, the
    // release cue's time to go is 0: the first bomb does not wait.
    a->setParam(6, 200.0f);
    sms.setRipple(3, 100);
    CockpitSession::command(a, GameEvent::CockpitCommand81, 4);  // the bombs' station
    EXPECT_EQ(a->cp().currentPage(), 5);
    EXPECT_EQ(sms.requestRelease(nullptr, 0, false), 1);
    s.advance(0.35);
    EXPECT_EQ(sms.storesList().station(4)->count(), 1);
    EXPECT_FALSE(sms.releasing());
    s.advance(0.3);
    EXPECT_EQ(sms.storesList().station(4)->count(), 1);
    a->cp().stop();
}

TEST(Stores, AiGunBurstsAndTheFastGunsTicks) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    a->place(Vec3(0, 0, 3000), Vec3(0, 200, 0));
    Sms& sms = smsOf(a);
    a->cp().loadStation(store(565, 510, "GAU", 23), 11);
    a->cp().init();
    WeaponStation* gun = sms.storesList().station(11);
    ASSERT_TRUE(sms.selectWeaponCategory(370, 3, 10));
    const int before = gun->count();
    EXPECT_EQ(sms.requestRelease(nullptr, 1, false), 1);  // the first bullet at once
    EXPECT_EQ(gun->count(), before - 2);
    s.advance(0.21);
    EXPECT_EQ(gun->count(), before - 4);
    s.advance(0.2);
    EXPECT_EQ(gun->count(), before - 6);
    EXPECT_TRUE(sms.gunFiring());
    s.advance(0.2);  // the tick at 0.6 s stops the burst
    EXPECT_FALSE(sms.gunFiring());
    EXPECT_EQ(gun->count(), before - 6);
    EXPECT_EQ(sms.startGun(nullptr, 1), 1);
    EXPECT_EQ(sms.startGun(nullptr, 1), 0);  // already firing
    sms.stopGun(true);

    // A fast gun of 512 rounds fires on 128 ticks.
    CockpitAircraft* f = s.add(214, false);
    f->cp().loadStation(store(565, 512, "M61", 23), 11);
    f->cp().init();
    Sms& fs = smsOf(f);
    ASSERT_TRUE(fs.hasFastGun());
    ASSERT_TRUE(fs.selectWeaponCategory(370, 14, 10));
    int ticks = 0;
    WeaponStation* g = fs.storesList().station(11);
    while (g->count() > 0 && ticks < 1000) {
        fs.fireGunBurst(nullptr, 0);
        ++ticks;
    }
    EXPECT_EQ(ticks, 128);
}

TEST(Stores, ChaffLuresRadarMissilesAndFlaresHeatMissiles) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->descriptor()->side = 1;  // the level factor is 1.0
    a->place(Vec3(0, 0, 3000));
    a->cp().loadStation(store(540, 30, "Chaff", 22), 12);
    a->cp().loadStation(store(550, 30, "Flare", 22), 13);
    a->cp().start();
    s.frame(10);
    CockpitAircraft* bandit = s.add(100, false);
    // Missiles 5 km north crossing the line of sight (heading east): chaff fools a radar
    // missile there without a draw.
    std::vector<std::unique_ptr<HomingWeapon>> missiles;
    auto launch = [&](int32_t subtype, const char* name) {
        missiles.push_back(std::make_unique<HomingWeapon>(EntityId(24, 40 + int(missiles.size()), 28, 2)));
        HomingWeapon* m = missiles.back().get();
        m->descriptor()->typeCode = subtype;
        m->descriptor()->setName(name, int(std::strlen(name)));
        m->motion()->setPose(Pose(Vec3(0, 5000, 3000), EulerAngles(Angle(), Angle(), Angle(1.5707963f))));
        WeaponAim aim;
        aim.target = a;
        m->setTarget(aim, s.now());
        a->cp().onMissileLaunched(bandit, m, 0);
        return m;
    };
    HomingWeapon* heat = launch(570, "AIM9M");
    HomingWeapon* radar = launch(600, "AIM7M");
    HomingWeapon* other = launch(610, "R27R");
    ASSERT_EQ(a->cp().targetTracker()->missileList().size(), 3u);
    s.frame(10);

    // A flare draws only at heat missiles: the radar missiles keep the aircraft.
    CEntity* flare = a->cp().getSms()->storesList().station(13)->getWeaponEntity();
    CockpitSession::command(a, GameEvent::DeployFlare);
    EXPECT_EQ(radar->targetEntity(), a);
    EXPECT_EQ(other->targetEntity(), a);
    EXPECT_TRUE(heat->targetEntity() == a || heat->targetEntity() == flare);

    CEntity* chaff = a->cp().getSms()->storesList().station(12)->getWeaponEntity();
    ASSERT_NE(chaff, nullptr);
    CockpitSession::command(a, GameEvent::DeployChaff);
    EXPECT_EQ(radar->targetEntity(), chaff);
    EXPECT_EQ(other->targetEntity(), chaff);
    EXPECT_TRUE(radar->isDecoyed());
    EXPECT_NE(heat->targetEntity(), chaff);
    // A missile already lured by an earlier chaff stays with it.
    HomingWeapon* lured = launch(600, "AIM7M");
    missiles.push_back(std::make_unique<HomingWeapon>(EntityId(24, 60, 28, 2)));
    CEntity* earlier = missiles.back().get();
    earlier->descriptor()->typeCode = 540;
    WeaponAim onEarlier;
    onEarlier.target = earlier;
    lured->setTarget(onEarlier, s.now());
    ASSERT_TRUE(lured->isDecoyed());
    s.frame(10);
    CockpitSession::command(a, GameEvent::DeployChaff);
    EXPECT_EQ(lured->targetEntity(), earlier);
    a->cp().stop();
}

namespace {

// What the gun's next bullet is told when aimed now.
struct Shot {
    Vec3 point{NAN, NAN, NAN};
    int candidates = -1;
    std::vector<CEntity*> tests;
    CEntity* homesOn = nullptr;
};
Shot aimOne(Sms& sms, CEntity* target, int ai) {
    auto* bullet = dynamic_cast<FixedWeapon*>(sms.storesList().station(11)->getWeaponEntity());
    EXPECT_NE(bullet, nullptr);
    if (!bullet) return {};
    sms.aimGunBullet(bullet, target, ai);
    Shot s{bullet->aimPosition(), bullet->targetCount(), {}, bullet->targetEntity()};
    for (int i = 0; i < s.candidates; ++i) s.tests.push_back(bullet->target(i));
    return s;
}

void expectNear(const Vec3& a, const Vec3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(Stores, GunAimFollowsTheBoresightTheGunAngleAndTheGroundPage) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(1000, 2000, 3000), Vec3(0, 200, 0));
    a->cp().loadStation(store(565, 510, "GAU", 23), 11);
    a->cp().init();
    Sms& sms = smsOf(a);
    s.frame(10);
    // Outside the cockpit view the stream runs down the boresight, 4635 m out; turned east, so
    // does the aim.
    ASSERT_NE(theCameraManager, nullptr);
    theCameraManager->switchCamera(4, a, s.now(), 0, 0, false);
    ASSERT_FALSE(theCameraManager->isCockpitView(0));
    expectNear(aimOne(sms, nullptr, 0).point, Vec3(1000, 2000 + 4635, 3000), 0.5f);
    a->flight->pose.angles = EulerAngles(Angle(), Angle(), Angle(1.5707963f));
    s.frame(10);
    expectNear(aimOne(sms, nullptr, 0).point, Vec3(1000 + 4635, 2000, 3000), 0.5f);
    a->flight->pose.angles = EulerAngles();
    // In the cockpit the pilot's gun line is raised by the aircraft's gun angle.
    theCameraManager->switchCamera(6, a, s.now(), 0, 0, false);
    ASSERT_TRUE(theCameraManager->isCockpitView(0));
    s.frame(10);
    const float up = a->cp().gunAngle() * 0.017453292f;
    ASSERT_GT(up, 0.0f);
    expectNear(aimOne(sms, nullptr, 0).point,
               Vec3(1000, 2000 + 4635 * std::cos(up), 3000 + 4635 * std::sin(up)), 0.5f);
    // An AI burst never takes the pilot's raise.
    expectNear(aimOne(sms, nullptr, 1).point, Vec3(1000, 2000 + 4635, 3000), 0.5f);

    // The air-to-ground gun page: the stream's point at the gun's reach, with the aircraft's
    // own speed and gravity.
    CockpitSession::command(a, GameEvent::CockpitCommand81, 11);
    ASSERT_EQ(a->cp().currentPage(), 4);
    // No muzzle speed in the gun's record: the boresight aim, never a division by zero.
    ASSERT_FALSE(WeaponMotionParams::lookup(565, 0).limitVel > 0.0f);
    expectNear(aimOne(sms, nullptr, 0).point, Vec3(1000, 2000 + 4635 * std::cos(up), 3000 + 4635 * std::sin(up)), 0.5f);
    WeaponMotionParams::Record gun;
    gun.limitVel = 1000.0f;
    gun.limitDist = 1500.0f;
    WeaponMotionParams::setRecord(565, gun);
    struct Forget {
        ~Forget() { WeaponMotionParams::clear(); }
    } forget;
    const float t = 1.5f;
    const Vec3 v(0, 200 + 1000 * std::cos(up), 1000 * std::sin(up));
    expectNear(aimOne(sms, nullptr, 0).point, Vec3(1000, 2000 + v.y * t, 3000 + v.z * t - 4.903f * t * t), 0.5f);
    a->cp().stop();
}

TEST(Stores, AiBulletsTestTheTargetOnlyWithinTwiceTheAimDistance) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    a->place(Vec3(0, 0, 3000), Vec3(0, 250, 0));
    a->cp().loadStation(store(565, 510, "GAU", 23), 11);
    a->cp().init();
    Sms& sms = smsOf(a);
    CockpitAircraft* t = s.add(180, false);
    s.frame(10);
    // Twice the squared aim distance is a range of 4635 x sqrt 2 = 6555 m.
    const struct {
        float north;
        int candidates;
    } cases[] = {{1000.0f, 1}, {6500.0f, 1}, {6600.0f, 0}, {20000.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.north);
        t->place(Vec3(0, c.north, 3000), Vec3(0, 100, 0));
        s.frame(10);
        const Shot b = aimOne(sms, t, 1);
        ASSERT_EQ(b.candidates, c.candidates);
        if (c.candidates) {
            EXPECT_EQ(b.tests[0], t);
        }
        EXPECT_EQ(b.homesOn, nullptr);  // a bullet tests its candidates, it homes on none
    }
    // Without a target an AI bullet has nothing to test.
    EXPECT_EQ(aimOne(sms, nullptr, 1).candidates, 0);
}

TEST(Stores, GunScanTakesTheLockedTargetFirstThenTheNearestEveryHalfSecond) {
    RadarWorld w;
    Sms& sms = smsOf(w.own);
    w.own->cp().loadStation(store(565, 510, "GAU", 23), 11);
    w.own->cp().init();
    CockpitAircraft* locked = w.enemy(4000.0f);
    CockpitAircraft* nearer = w.enemy(600.0f, 3000.0f, 0, 100.0f);
    CockpitAircraft* farther = w.enemy(2500.0f, 3000.0f, 0, -300.0f);
    CockpitAircraft* wreck = w.enemy(300.0f);
    wreck->status()->setLifeStatus(MStatus::KILLED);
    // A flying weapon is nothing a bullet hits.
    auto round = std::make_unique<HomingWeapon>(EntityId(24, 70, 28, 2));
    round->motion()->setPose(Pose(Vec3(110000, 116200, 3000), EulerAngles()));
    SphereRecord r;
    r.radius = 1.0f;
    r.worldCentre = Vec3(110000, 116200, 3000);
    theSimObjectIndex->update(round.get(), r);
    struct Unindex {
        CEntity* e;
        ~Unindex() { theSimObjectIndex->remove(e); }
    } unindex{round.get()};

    // No lock: the living aircraft nearest first, never the own one.
    w.s.advance(0.02);
    Shot shot = aimOne(sms, nullptr, 0);
    EXPECT_EQ(shot.tests, (std::vector<CEntity*>{nearer, farther, locked}));
    // Bullets between two scans test nothing.
    w.s.advance(0.2);
    EXPECT_EQ(aimOne(sms, nullptr, 0).candidates, 0);
    w.s.advance(0.2);
    EXPECT_EQ(aimOne(sms, nullptr, 0).candidates, 0);

    // A radar lock within twice the aim distance comes first (and only once).
    w.turnOn();
    Radar& radar = w.radar();
    radar.nextMode();
    radar.update();
    ASSERT_TRUE(radar.lockContact(w.id(locked)));
    ASSERT_TRUE(radar.hasLock());
    w.s.advance(0.2);
    shot = aimOne(sms, nullptr, 0);
    EXPECT_EQ(shot.tests, (std::vector<CEntity*>{locked, nearer, farther}));
    // Farther than that it keeps its place by distance.
    w.place(locked, Vec3(110000, 116000 + 9500, 3000));
    w.s.advance(0.6);
    ASSERT_TRUE(radar.hasLock());
    shot = aimOne(sms, nullptr, 0);
    EXPECT_EQ(shot.tests, (std::vector<CEntity*>{nearer, farther, locked}));
}

TEST(Stores, GunSoundPlaysFromTheTriggerToTheReleaseOrTheLastRound) {
    CockpitSession s;
    const struct {
        int type;
        const char* name;
        uint32_t sound;
    } cases[] = {{100, "GAU", SoundId(22, 565, 0)}, {214, "M61", SoundId(17, 565, 0)}, {217, "GAU", SoundId(46, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CockpitAircraft* a = s.add(c.type, false);
        AircraftEngineSound* emitter = a->addSoundEmitter();
        a->place(Vec3(0, 0, 3000), Vec3(0, 200, 0));
        a->cp().loadStation(store(565, 510, c.name, 23), 11);
        a->cp().init();
        Sms& sms = smsOf(a);
        ASSERT_EQ(sms.gunSound(), -1);
        ASSERT_TRUE(sms.selectWeaponCategory(370, 1, 10));
        ASSERT_EQ(sms.startGun(nullptr, 0), 1);
        ASSERT_NE(sms.gunSound(), -1);
        EXPECT_EQ(emitter->slotId(sms.gunSound()), c.sound);
        EXPECT_EQ(emitter->activeContinuous(), 1);
        EXPECT_EQ(s.voiceCount(c.sound), 1);
        s.advance(0.5);  // the burst goes on with one sound
        EXPECT_EQ(emitter->activeContinuous(), 1);
        sms.endRelease();  // the trigger let go
        EXPECT_FALSE(sms.gunFiring());
        EXPECT_EQ(sms.gunSound(), -1);
        EXPECT_EQ(emitter->activeContinuous(), 0);
    }
    // Out of rounds the burst and its sound end together.
    CockpitAircraft* a = s.add(100, false);
    AircraftEngineSound* emitter = a->addSoundEmitter();
    a->cp().loadStation(store(565, 510, "GAU", 23), 11);
    a->cp().init();
    Sms& sms = smsOf(a);
    sms.storesList().station(11)->setCount(4);
    ASSERT_EQ(sms.startGun(nullptr, 0), 1);
    EXPECT_EQ(emitter->activeContinuous(), 1);
    s.advance(1.0);
    EXPECT_FALSE(sms.gunFiring());
    EXPECT_EQ(sms.gunSound(), -1);
    EXPECT_EQ(emitter->activeContinuous(), 0);
}

TEST(Stores, EcmJamsRadarMissilesInFlightAtItsRateAndLeavesHeatMissiles) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);  // type 100 carries its ECM
    a->place(Vec3(0, 0, 3000));
    CockpitAircraft* bandit = s.add(180, false);
    s.frame(10);
    Sms& sms = smsOf(a);
    ASSERT_TRUE(sms.hasEcm());
    std::vector<std::unique_ptr<HomingWeapon>> missiles;
    auto launch = [&](int32_t subtype, CEntity* target) {
        missiles.push_back(std::make_unique<HomingWeapon>(EntityId(24, 100 + int(missiles.size()), 28, 2)));
        HomingWeapon* m = missiles.back().get();
        m->descriptor()->typeCode = subtype;
        m->launch(WeaponLaunchRecord{}, nullptr);
        WeaponAim aim;
        aim.target = target;
        m->setTarget(aim, s.now());
        m->fire(s.now(), Pose(Vec3(0, 8000, 3000), EulerAngles()), Vec3(0, -300, 0), 0, 1);
        a->cp().onMissileLaunched(bandit, m, 0);
        return m;
    };
    std::vector<HomingWeapon*> radar, heat;
    for (int i = 0; i < 200; ++i) radar.push_back(launch(i % 2 ? 600 : 610, a));
    for (int i = 0; i < 20; ++i) heat.push_back(launch(i % 2 ? 570 : 580, a));
    // A radar missile already on a chaff is left to it.
    missiles.push_back(std::make_unique<HomingWeapon>(EntityId(24, 900, 28, 2)));
    missiles.back()->descriptor()->typeCode = 540;
    HomingWeapon* lured = launch(600, missiles.back().get());
    for (HomingWeapon* m : radar) ASSERT_TRUE(m->guidanceActive());
    ASSERT_TRUE(lured->guidanceActive());
    ASSERT_TRUE(lured->isDecoyed());

    auto guided = [](const std::vector<HomingWeapon*>& list) {
        int n = 0;
        for (HomingWeapon* m : list) n += m->guidanceActive();
        return n;
    };
    plat::crt::srand(20261217);
    ASSERT_TRUE(sms.activateEcm());
    EXPECT_TRUE(sms.ecmOn());
    const int kept = guided(radar);
    // 0.6 of 200: 120 lost, well within four standard deviations (4 x 6.9).
    EXPECT_NEAR(200 - kept, 120, 28);
    EXPECT_EQ(guided(heat), 20);
    EXPECT_TRUE(lured->guidanceActive());
    // Each switch-on is a pass of its own over those still guided.
    sms.switchEcmOff();
    ASSERT_TRUE(sms.activateEcm());
    EXPECT_NEAR(kept - guided(radar), kept * 0.6, 4.0 * std::sqrt(kept * 0.24) + 1.0);
    EXPECT_EQ(guided(heat), 20);
    // A failed ECM jams nothing.
    const int left = guided(radar);
    ASSERT_GT(left, 0);
    sms.failEcm();
    EXPECT_FALSE(sms.activateEcm());
    EXPECT_EQ(guided(radar), left);
}

TEST(Stores, StoresLoadGoesToTheMotionBySideWithTheFuelAndTheTanksOnlyWhenDropped) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    Sms& sms = smsOf(a);
    auto heavy = [](int32_t subtype, int quantity, float weight, float drag) {
        StationRecord r = store(subtype, quantity, subtype == Sms::kExternalTank ? "Tank" : "MK82", 22);
        r.weight = weight;
        r.drag = drag;
        return r;
    };
    a->cp().engine().setFuel(7000.0f);
    sms.addStore(heavy(500, 2, 500.0f, 3.0f), 1);
    sms.addStore(heavy(500, 2, 500.0f, 3.0f), 9);
    sms.addStore(heavy(Sms::kExternalTank, 1, 2000.0f, 8.0f), 4);
    EXPECT_FALSE(sms.fuelTanksGone());
    a->motion->log.clear();
    sms.computeStoresLoad();
    std::vector<int> order;
    for (const MotionInput& in : a->motion->log) order.push_back(in.type);
    EXPECT_EQ(order, (std::vector<int>{19, 18, 21, 26, 20}));
    // The centre pylon's drag counts half to each side: a symmetric load balances.
    EXPECT_FLOAT_EQ(a->motion->last(19)->value, 6.0f + 4.0f);
    EXPECT_FLOAT_EQ(a->motion->last(18)->value, 6.0f + 4.0f);
    int32_t stores = 0;
    std::memcpy(&stores, &a->motion->last(21)->value, sizeof stores);
    EXPECT_EQ(stores, 907);  // 2000 lb of bombs in kilograms, as an integer
    EXPECT_FLOAT_EQ(a->motion->last(26)->value, 7000.0f);  // the fuel, in pounds as held
    EXPECT_NEAR(a->motion->last(20)->value, 2000.0f * 0.45359f, 0.01f);
    // Dropped tanks take only their own weight away: the fuel is not sent again.
    a->motion->log.clear();
    sms.jettisonFuelTanks();
    ASSERT_EQ(a->motion->log.size(), 1u);
    EXPECT_EQ(a->motion->log[0].type, 20);
    EXPECT_FLOAT_EQ(a->motion->log[0].value, 0.0f);
    EXPECT_TRUE(sms.fuelTanksGone());
    EXPECT_FLOAT_EQ(sms.tankWeight(), 0.0f);
}

TEST(Stores, AiMissilesAtAJammingTargetLoseLockQuality) {
    CockpitSession s;
    CockpitAircraft* a = s.add(180, false);
    a->descriptor()->side = 1;  // the level factor is 1.0
    a->place(Vec3(0, 0, 3000), Vec3(0, 250, 0));
    a->cp().loadStation(store(600, 12, "AIM7M"), 1);
    a->cp().init();
    CockpitAircraft* t = s.add(100, false);
    t->place(Vec3(0, 9000, 3000));
    s.frame(10);
    Sms& sms = smsOf(a);
    ASSERT_TRUE(sms.selectWeaponCategory(350, 1, 10));
    auto release = [&] {
        CEntity* w = sms.storesList().getSelectedStation();
        EXPECT_NE(w, nullptr);
        if (!w || sms.releaseStores(600, t, 1) != 1) return -1.0f;
        return w->asWeapon()->fireRequest().quality;
    };
    EXPECT_FLOAT_EQ(release(), 1.0f);
    ASSERT_TRUE(smsOf(t).activateEcm());
    // Above 0.5 the draw takes its complement off the lock, never below 0.1.
    bool spoiled = false, kept = false;
    // Seeds whose first draws are 0.001, 0.51, 0.70 and 0.99 (the last one floored).
    for (unsigned seed : {1u, 5100u, 7000u, 20000u}) {
        SCOPED_TRACE(seed);
        plat::crt::srand(seed);
        const float r = float(simRandom()) / 32767.0f;
        plat::crt::srand(seed);
        EXPECT_FLOAT_EQ(release(), r > 0.5f ? std::max(1.0f - r, 0.1f) : 1.0f);
        (r > 0.5f ? spoiled : kept) = true;
    }
    EXPECT_TRUE(spoiled && kept);
}

TEST(Stores, APilotsRadarMissileAtAJammingTargetLosesADrawOfLockQuality) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(0, 0, 3000), Vec3(0, 250, 0));
    a->cp().loadStation(store(600, 1, "AIM7M"), 1);
    a->cp().loadStation(store(600, 1, "AIM7M"), 9);
    a->cp().init();
    CockpitAircraft* t = s.add(100, false);
    t->place(Vec3(0, 9000, 3000));
    s.frame(10);
    a->cp().setLockedTarget(t->descriptor()->id);
    Sms& sms = smsOf(a);
    CockpitSession::command(a, GameEvent::CockpitCommand81, 1);
    ASSERT_EQ(a->cp().currentPage(), 2);
    auto release = [&] {
        CEntity* w = sms.storesList().getSelectedStation();
        EXPECT_NE(w, nullptr);
        if (!w || sms.releaseStores(600, nullptr, 0) != 1) return -1.0f;
        EXPECT_EQ(w->asWeapon()->targetEntity(), t);
        return w->asWeapon()->fireRequest().quality;
    };
    EXPECT_FLOAT_EQ(release(), 1.0f);
    ASSERT_TRUE(smsOf(t).activateEcm());
    plat::crt::srand(7000);  // a first draw of 0.70
    const float r = float(simRandom()) / 32767.0f;
    plat::crt::srand(7000);
    EXPECT_FLOAT_EQ(release(), 1.0f - r);
}

TEST(Stores, APilotsSemiActiveMissileRidesTheRadarTrackUntilTheRadarLeavesIt) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(0, 0, 3000), Vec3(0, 250, 0));
    a->cp().loadStation(store(610, 1, "AIM7M"), 1);
    a->cp().loadStation(store(610, 1, "AIM7M"), 9);
    a->cp().init();
    CockpitAircraft* t = s.add(100, false);
    t->place(Vec3(0, 9000, 3000));
    s.frame(10);
    a->cp().setLockedTarget(t->descriptor()->id);
    Sms& sms = smsOf(a);
    CockpitSession::command(a, GameEvent::CockpitCommand81, 1);
    ASSERT_EQ(a->cp().currentPage(), 2);
    CEntity* first = sms.storesList().getSelectedStation();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(sms.releaseStores(610, nullptr, 0), 1);
    EXPECT_EQ(a->cp().radar().currentMode(), 2);
    ASSERT_EQ(sms.semiActiveMissiles().size(), 1u);
    EXPECT_EQ(sms.semiActiveMissiles()[0], first->descriptor()->id);
    auto* missile = dynamic_cast<HomingWeapon*>(first);
    ASSERT_NE(missile, nullptr);
    EXPECT_TRUE(missile->guidanceActive());
    // Leaving the single-target track takes the guidance of the missile riding it.
    a->cp().radar().setMode(4);
    EXPECT_FALSE(missile->guidanceActive());
    EXPECT_TRUE(sms.semiActiveMissiles().empty());
    // Without a lock the missile flies on its default aim and is not listed.
    a->cp().setLockedTarget(EntityId());
    ASSERT_EQ(sms.releaseStores(610, nullptr, 0), 1);
    EXPECT_TRUE(sms.semiActiveMissiles().empty());
}

// The laser designator switch (command 111) answers only on an aircraft with a pod, and on the
// laser page holds the pod's camera on its point while it is on; the slew flag (command 36)
// comes only with a page that can slew and goes with the next press.
TEST(Stores, LaserDesignatorSwitchAndSlewFlag) {
    for (const int type : {120, 100}) {
        SCOPED_TRACE(type);
        const bool pod = type == 100;
        CockpitSession s;
        CockpitAircraft* a = s.add(type, true);
        a->place(Vec3(0, 0, 3000), Vec3(0, 250, 0));
        a->cp().loadStation(store(610, 1, "AIM7M"), 1);
        a->cp().init();
        s.frame(10);
        CockpitSession::command(a, GameEvent::MissionStart);
        ASSERT_NE(theCameraManager, nullptr);
        TVCamera& tv = theCameraManager->getTVCamera();
        // The tactical page (3) the cockpit starts with can slew: a press sets the flag, the
        // next clears it.
        ASSERT_TRUE(a->cp().isPageShown(3));
        CockpitSession::command(a, GameEvent::FullScreenWeaponMfd);
        EXPECT_EQ(a->cp().slewFlag(), 1);
        CockpitSession::command(a, GameEvent::FullScreenWeaponMfd);
        EXPECT_EQ(a->cp().slewFlag(), 0);
        CockpitSession::command(a, GameEvent::NavMasterMode, 6);  // the laser page, with a pod
        CockpitSession::command(a, GameEvent::Laser);
        EXPECT_EQ(a->cp().laserOn(), pod);
        if (pod) {
            EXPECT_EQ(a->cp().guidanceIndex(), 2);
            EXPECT_TRUE(tv.isPointLocked());
            EXPECT_EQ(a->cp().laserDesignation().laserMode(), 0);
            CockpitSession::command(a, GameEvent::Laser);
            EXPECT_FALSE(a->cp().laserOn());
            EXPECT_FALSE(tv.isPointLocked());
            EXPECT_EQ(a->cp().laserDesignation().laserMode(), 1);
        }
        // With only pages that cannot slew on the displays a press leaves the flag clear.
        for (int d = 0; d < 3; ++d) CockpitSession::command(a, GameEvent::CockpitCommand96, 7 + d % 2, d);
        ASSERT_FALSE(a->cp().isPageShown(3) || a->cp().isPageShown(5) || a->cp().isPageShown(6));
        CockpitSession::command(a, GameEvent::FullScreenWeaponMfd);
        EXPECT_EQ(a->cp().slewFlag(), 0);
    }
}

// The sensor slew (command 154) moves the pod's TV camera only with a designation object
// active: a small deflection points the camera at the boresight spot and locks it as the
// designation holds; a full one only lets the designation go.
TEST(Stores, SensorSlewPointsThePodCameraOrLetsTheDesignationGo) {
    for (const int type : {120, 100}) {
        SCOPED_TRACE(type);
        const bool pod = type == 100;
        CockpitSession s;
        CockpitAircraft* a = s.add(type, true);
        a->place(Vec3(0, 0, 3000), Vec3(0, 250, 0));
        a->cp().loadStation(store(610, 1, "AIM7M"), 1);
        a->cp().init();
        s.frame(10);
        CockpitSession::command(a, GameEvent::MissionStart);
        ASSERT_NE(theCameraManager, nullptr);
        TVCamera& tv = theCameraManager->getTVCamera();
        CockpitSession::command(a, GameEvent::NavMasterMode, 6);
        CockpitSession::command(a, GameEvent::Laser);
        tv.setPointLock(true);
        CockpitSession::command(a, GameEvent::CockpitCommand154, 10, -2);
        EXPECT_EQ(tv.horizontalSlew(), pod ? 10 : 0);
        EXPECT_EQ(tv.verticalSlew(), pod ? -2 : 0);
        EXPECT_TRUE(tv.isPointLocked()) << "a full deflection leaves the lock";
        CockpitSession::command(a, GameEvent::CockpitCommand154, 3, -4);
        EXPECT_EQ(tv.horizontalSlew(), pod ? 3 : 0);
        EXPECT_EQ(tv.verticalSlew(), pod ? -4 : 0);
        if (!pod) continue;
        EXPECT_EQ(theCameraManager->getCameraType(1), 10);
        const Vec3 spot = a->cp().boresightLaserSpot();
        EXPECT_NEAR(a->cp().cameraTarget().x, spot.x, 1.0f);
        EXPECT_NEAR(a->cp().cameraTarget().y, spot.y, 1.0f);
        EXPECT_NEAR(a->cp().cameraTarget().z, spot.z, 1.0f);
        EXPECT_EQ(tv.isPointLocked(), a->cp().laserDesignation().designationHeld());
    }
}

TEST(Stores, TheTargetingPodIsTheFlirStoreOrTheAircraftOfABuiltInSensorType) {
    struct Case {
        int type;
        int podStation;  // -1: none
        bool pod;
    };
    const Case cases[] = {{100, -1, true}, {214, -1, true}, {120, -1, false}, {120, 3, true}};
    for (const Case& c : cases) {
        CockpitSession s;
        CockpitAircraft* a = s.add(c.type, true);
        a->place(Vec3(0, 0, 3000), Vec3(0, 250, 0));
        a->cp().loadStation(store(610, 1, "AIM7M"), 1);
        if (c.podStation >= 0) a->cp().loadStation(store(WeaponSubtype::FlirPod, 1, "FLIR", 24), c.podStation);
        a->cp().init();
        s.frame(10);
        CockpitSession::command(a, GameEvent::MissionStart);
        Sms& sms = smsOf(a);
        SCOPED_TRACE(c.type * 100 + c.podStation);
        EXPECT_EQ(sms.hasTargetingPod(), c.pod);
        // The pages' pod record says so from the start, so the menu offers the FLIR page.
        ASSERT_TRUE(cockpitSharedData);
        EXPECT_EQ(cockpitSharedData->mfd().pod.available, c.pod ? 1 : 0);
        CEntity* carrier = sms.getTargetingPod();
        if (!c.pod)
            EXPECT_EQ(carrier, nullptr);
        else if (c.podStation < 0)
            EXPECT_EQ(carrier, a);
        else
            EXPECT_EQ(carrier, sms.storesList().station(c.podStation)->getWeaponEntity());
        // The laser page stands only with a sensor to point.
        const int before = a->cp().guidanceIndex();
        CockpitSession::command(a, GameEvent::NavMasterMode, 6);
        EXPECT_EQ(a->cp().guidanceIndex(), c.pod ? 2 : before);
    }
}

namespace {

// A player's aircraft at 3000 m flying north at 200 m/s over flat ground, with one store on
// pylon 4 selected on its page; a bomb released now falls about 4950 m ahead.
struct BombRun {
    explicit BombRun(int32_t subtype, const char* name, bool player = true) {
        a = s.add(100, player);
        a->place(Vec3(0, 0, 3000), Vec3(0, 200, 0));
        a->setParam(6, 200.0f);
        // The start takes the targeting pod's answer that the laser page needs.
        if (player) CockpitSession::command(a, GameEvent::MissionStart);
        a->cp().loadStation(store(subtype, 2, name, 22), 4);
        s.frame(10);
        if (player) CockpitSession::command(a, GameEvent::CockpitCommand81, 4);
        s.frame(10);
        s.frame(10);
    }
    // A ground entity (an AI aircraft standing still) at a place.
    CEntity* entityAt(const Vec3& at) {
        CockpitAircraft* e = s.add(180, false);
        e->place(at);
        return e;
    }
    CEntity* weapon() { return smsOf(a).storesList().getSelectedStation(); }
    static constexpr float kBallisticY = 4947.0f;
    CockpitSession s;
    RidgeTerrain ground;
    CockpitAircraft* a = nullptr;
};

}  // namespace

TEST(Stores, LaunchAndTvViewsWatchFromTheLauncherUntilTheStoreIsFired) {
    BombRun run(500, "MK82");
    smsOf(run.a).setRipple(1, 100);
    CEntity* w = run.weapon();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->asWeapon()->fired(), 0);
    CameraManager& cameras = *theCameraManager;
    ASSERT_EQ(cameras.switchCamera(17, CameraTargets(w, run.a), run.s.now(), 0, 0, false), CameraManager::Switched);
    ASSERT_EQ(cameras.switchCamera(10, CameraTargets(w, run.a), run.s.now(), 1, 0, false), CameraManager::Switched);
    CameraMode& launchMode = *cameras.mode(17);
    CameraMode& tvMode = *cameras.mode(10);
    const auto& launch = *static_cast<const LaunchState*>(launchMode.targetState());
    const auto& tv = *static_cast<const TVState*>(tvMode.targetState());
    int station = -1;
    const Vec3 pylon = smsOf(run.a).storesList().findStationOf(w->descriptor()->id, station);
    ASSERT_EQ(station, 4);
    EXPECT_NEAR((launch.stationPosition - pylon).length(), 0.0f, 1e-4f);
    EXPECT_EQ(launch.sideFlag, pylon.x <= 0.0f ? 1 : 0);

    // On the pylon: both views look from the aircraft.
    run.s.frame(1);
    ASSERT_TRUE(launchMode.update(run.s.now()));
    ASSERT_TRUE(tvMode.update(run.s.now()));
    const Vec3 aircraft = run.a->motion->getPosition(SimTime(run.s.now()));
    EXPECT_EQ(launch.launched, 0);
    EXPECT_NEAR((launch.followedLocation.position - aircraft).length(), 0.0f, 0.01f);
    EXPECT_EQ(tv.weaponInFlight, 0);
    EXPECT_NEAR((tv.carrierLocation.position - aircraft).length(), 0.0f, 0.01f);

    // Fired: the store carries both, and the launch view takes the store's own aim.
    ASSERT_EQ(smsOf(run.a).requestRelease(nullptr, 0, false), 1);
    run.s.advance(0.05);
    ASSERT_EQ(w->asWeapon()->fired(), 1);
    ASSERT_TRUE(launchMode.update(run.s.now()));
    ASSERT_TRUE(tvMode.update(run.s.now()));
    const Vec3 store = w->motion()->getPosition(SimTime(run.s.now()));
    EXPECT_EQ(launch.launched, 1);
    EXPECT_GT(launch.launchTime, 0.0);
    EXPECT_NEAR((launch.followedLocation.position - store).length(), 0.0f, 0.01f);
    EXPECT_NEAR(launch.aimPoint.position.y, BombRun::kBallisticY, 60.0f);
    EXPECT_EQ(tv.weaponInFlight, 1);
    EXPECT_NEAR((tv.carrierLocation.position - store).length(), 0.0f, 0.01f);
}

TEST(Stores, UnguidedBombsGoToThePagesImpactPointOrTheLedTarget) {
    {
        // The pilot's bomb: the page's impact point, not a point along the nose.
        BombRun run(500, "MK82");
        ASSERT_EQ(run.a->cp().currentPage(), 5);
        smsOf(run.a).setRipple(1, 100);
        CEntity* w = run.weapon();
        ASSERT_EQ(smsOf(run.a).requestRelease(nullptr, 0, false), 1);
        run.s.advance(0.05);
        ASSERT_EQ(w->asWeapon()->fired(), 1);
        EXPECT_NEAR(w->asWeapon()->aimPosition().y, BombRun::kBallisticY, 60.0f);
        EXPECT_NEAR(w->asWeapon()->aimPosition().x, 0.0f, 1.0f);
    }
    {
        // The brain's bomb: without a target where it would hit; a target moving east at
        // 10 m/s is led by its distance flown at the aircraft's 200 m/s.
        BombRun run(500, "MK82", false);
        Sms& sms = smsOf(run.a);
        ASSERT_TRUE(sms.selectWeaponCategory(380, 1, 100));
        CEntity* w = run.weapon();
        ASSERT_EQ(sms.requestRelease(nullptr, 1, false), 1);
        run.s.advance(0.05);
        ASSERT_EQ(w->asWeapon()->fired(), 1);
        EXPECT_NEAR(w->asWeapon()->aimPosition().y, BombRun::kBallisticY, 60.0f);
        CockpitAircraft* truck = run.s.add(180, false);
        truck->place(Vec3(0, 5000, 0), Vec3(10, 0, 0));
        run.s.frame(10);
        CEntity* second = run.weapon();
        ASSERT_EQ(sms.requestRelease(truck, 1, false), 1);
        run.s.advance(0.05);
        ASSERT_EQ(second->asWeapon()->fired(), 1);
        EXPECT_NEAR(second->asWeapon()->aimPosition().x, 10.0f * std::hypot(5000.0f, 3000.0f) / 200.0f, 3.0f);
        EXPECT_NEAR(second->asWeapon()->aimPosition().y, 5000.0f, 1.0f);
    }
}

TEST(Stores, ALaserBombGoesToTheSpotOnlyWhenItIsLasedOnTheGroundNearThePagesPoint) {
    const struct {
        const char* what;
        bool laser;
        Vec3 spot;
        bool toSpot, steers;
    } cases[] = {
        {"lased on the ground ahead", true, Vec3(0, 4000, 0), true, true},
        {"laser off", false, Vec3(0, 4000, 0), false, false},
        {"spot 50 m above the ground", true, Vec3(0, 4000, 50), false, true},
        // Inside the sight limits but more than 60 degrees from the page's point.
        {"far off to the side", true, Vec3(16000, 8000, 0), false, true},
        {"behind the aircraft", true, Vec3(0, -4000, 0), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BombRun run(650, "GBU12");
        ASSERT_EQ(run.a->cp().currentPage(), 6);
        ASSERT_EQ(run.a->cp().guidanceIndex(), 2);
        CEntity* target = run.entityAt(c.spot);
        run.s.frame(10);
        LaserDesignation& laser = run.a->cp().laserDesignation();
        ASSERT_TRUE(laser.setLaserMode(0));
        if (c.laser) CockpitSession::command(run.a, GameEvent::CockpitCommand37);
        ASSERT_EQ(laser.laserSwitch(), c.laser);
        run.a->cp().setLockedTarget(target->descriptor()->id);
        ASSERT_TRUE(laser.designateEntity(target));
        EXPECT_EQ(run.a->cp().laserSpotActive(), c.laser);
        CEntity* w = run.weapon();
        ASSERT_EQ(smsOf(run.a).releaseStores(650, nullptr, 0), 1);
        const Vec3 aim = w->asWeapon()->aimPosition();
        EXPECT_EQ(w->asWeapon()->targetEntity(), nullptr);
        if (c.toSpot) {
            EXPECT_NEAR((aim - c.spot).length(), 0.0f, 0.5f);
        } else {
            EXPECT_NEAR(aim.y, BombRun::kBallisticY, 60.0f);
            EXPECT_NEAR(aim.x, 0.0f, 1.0f);
        }
        EXPECT_EQ(laser.steering(), c.steers);
    }
}

TEST(Stores, ASatelliteBombGoesToTheStoredTargetAndABrainsGuidedBombToItsTarget) {
    const struct {
        const char* what;
        bool stored;
        Vec3 at;
        bool toTarget;
    } cases[] = {
        {"stored target on the ground", true, Vec3(300, 4200, 0), true},
        {"none stored", false, Vec3(300, 4200, 0), false},
        {"stored target in the air", true, Vec3(300, 4200, 400), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BombRun run(655, "GBU31");
        ASSERT_EQ(run.a->cp().currentPage(), 5);
        CEntity* target = run.entityAt(c.at);
        run.a->_brain = new MBrain(run.a);
        if (c.stored) run.a->brain()->setTarget(target);
        CEntity* w = run.weapon();
        ASSERT_EQ(smsOf(run.a).releaseStores(655, nullptr, 0), 1);
        const Vec3 aim = w->asWeapon()->aimPosition();
        if (c.toTarget) {
            EXPECT_NEAR((aim - c.at).length(), 0.0f, 0.5f);
        } else {
            EXPECT_NEAR(aim.y, BombRun::kBallisticY, 60.0f);
        }
    }
    // The brain's laser bomb goes to the target it names, with no entity to home on; without
    // one to where it would fall.
    BombRun run(650, "GBU12", false);
    CEntity* tank = run.entityAt(Vec3(-200, 3000, 0));
    ASSERT_TRUE(smsOf(run.a).selectWeaponCategory(390, 1, 100));
    CEntity* first = run.weapon();
    ASSERT_EQ(smsOf(run.a).releaseStores(650, tank, 1), 1);
    EXPECT_NEAR((first->asWeapon()->aimPosition() - Vec3(-200, 3000, 0)).length(), 0.0f, 0.5f);
    EXPECT_EQ(first->asWeapon()->targetEntity(), nullptr);
    CEntity* second = run.weapon();
    ASSERT_EQ(smsOf(run.a).releaseStores(650, nullptr, 1), 1);
    EXPECT_NEAR(second->asWeapon()->aimPosition().y, BombRun::kBallisticY, 60.0f);
}

TEST(Stores, ATelevisionMissileFliesAtTheDesignationInsideItsFieldElseDownItsDefaultLine) {
    const struct {
        const char* what;
        Vec3 at;
        bool onTarget;
    } cases[] = {{"ahead", Vec3(500, 6000, 0), true}, {"behind", Vec3(0, -6000, 0), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BombRun run(635, "AGM65");
        ASSERT_EQ(run.a->cp().guidanceIndex(), 1);
        CEntity* target = run.entityAt(c.at);
        run.a->cp().setLockedTarget(target->descriptor()->id);
        ASSERT_TRUE(run.a->cp().tvDesignation().designateEntity(target));
        CEntity* w = run.weapon();
        ASSERT_EQ(smsOf(run.a).releaseStores(635, nullptr, 0), 1);
        const Vec3 aim = w->asWeapon()->aimPosition();
        if (c.onTarget) {
            EXPECT_EQ(w->asWeapon()->targetEntity(), target);
            EXPECT_NEAR((aim - c.at).length(), 0.0f, 0.5f);
        } else {
            EXPECT_EQ(w->asWeapon()->targetEntity(), nullptr);
            EXPECT_GT(aim.y, 0.0f);  // along the nose
            EXPECT_FLOAT_EQ(aim.z, 0.0f);  // brought down to the ground
        }
    }
}

// The launch of the weapon the TV designation holds (command 82) hands its view over: with the
// slew flag set the turn-around view watches it; a TV bomb's camera starts again on it,
// unlocked. Any other entity's launch changes nothing.
TEST(Stores, WeaponViewHandsTheHeldWeaponOver) {
    BombRun run(640, "GBU15");
    MCockpit& cp = run.a->cp();
    ASSERT_EQ(cp.guidanceIndex(), 1);
    CEntity* w = cp.tvDesignation().heldWeapon();
    ASSERT_NE(w, nullptr);
    CameraManager& cameras = *theCameraManager;
    TVCamera& tv = cameras.getTVCamera();
    CEntity* target = run.entityAt(Vec3(300, 5000, 0));
    ASSERT_TRUE(cp.tvDesignation().designateEntity(target));
    CockpitSession::command(run.a, GameEvent::FullScreenWeaponMfd);
    ASSERT_EQ(cp.slewFlag(), 1);
    tv.setPointLock(true);
    CockpitSession::command(run.a, GameEvent::WeaponCreated, reinterpret_cast<intptr_t>(target));
    EXPECT_TRUE(tv.isPointLocked()) << "another entity's launch";
    EXPECT_EQ(cp.slewFlag(), 1);
    EXPECT_NE(cameras.getCameraType(0), 12);
    run.a->visualSettings()->hide();
    CockpitSession::command(run.a, GameEvent::WeaponCreated, reinterpret_cast<intptr_t>(w));
    EXPECT_EQ(cp.slewFlag(), 0);
    EXPECT_EQ(cameras.getCameraType(0), 12);
    EXPECT_TRUE(run.a->visualSettings()->isVisible()) << "the turn-around view shows the launcher";
    EXPECT_FALSE(tv.isPointLocked());
    EXPECT_EQ(cameras.getCameraType(1), 10);
    int count = 0;
    CEntity* const* subjects = cameras.getCameraTarget(count, 1);
    ASSERT_GT(count, 0);
    EXPECT_EQ(subjects[0], w) << "the TV camera rides the bomb";
}

TEST(Stores, JettisonWaitsForTheReleasePermissionAndEmptiesUnlimitedStationsOnce) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(0, 0, 3000), Vec3(0, 200, 0));
    Sms& sms = smsOf(a);
    a->cp().loadStation(store(Sms::kExternalTank, 1, "Tank", 22), 4);
    a->cp().loadStation(store(500, 4, "MK82", 22), 2);
    a->cp().loadStation(store(560, 7, "LAU61", 22), 8);
    a->cp().init();
    sms.setUnlimitedWeapons(true);
    StoresList& list = sms.storesList();
    auto counts = [&] { return std::vector<int>{list.station(2)->count(), list.station(4)->count(), list.station(8)->count()}; };
    // Pushed below 0 g the release is not permitted: nothing goes and nothing is recorded.
    a->setParam(0, -0.5f);
    s.frame(10);
    a->motion->log.clear();
    sms.jettisonFuelTanks();
    sms.jettisonBombs();
    EXPECT_EQ(counts(), (std::vector<int>{4, 1, 7}));
    EXPECT_FALSE(sms.fuelTanksGone());
    EXPECT_FALSE(sms.bombsJettisoned());
    EXPECT_EQ(a->motion->count(20), 0);
    EXPECT_TRUE(list.station(2)->isUnlimited());
    // At 1 g both go; unlimited weapons do not keep them, and stay unlimited after.
    a->setParam(0, 1.0f);
    s.frame(10);
    sms.jettisonFuelTanks();
    sms.jettisonBombs();
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 7}));  // the rockets stay
    EXPECT_TRUE(sms.fuelTanksGone());
    EXPECT_TRUE(sms.bombsJettisoned());
    EXPECT_TRUE(list.station(2)->isUnlimited());
    EXPECT_TRUE(list.station(8)->isUnlimited());
}

// A guided bomb's range cue stands only while it has a target: with the laser off again the
// HUD goes back to the release cue's timing. The bombing page's cue always has its solution.
TEST(Stores, TheLaserBombsRangeCueGoesWithItsTarget) {
    BombRun run(650, "GBU12");
    MCockpit& cp = run.a->cp();
    ASSERT_EQ(cp.currentPage(), 6);
    BombingPage& page = *cp.currentBombingPage();
    CockpitSession::command(run.a, GameEvent::Laser);
    ASSERT_TRUE(cp.laserOn());
    page.update();
    const CockpitDisplayData::Pages& shown = run.s.display.pages();
    EXPECT_NE(shown.rangeCue, 0);
    EXPECT_EQ(shown.cueSolution, 1);
    CockpitSession::command(run.a, GameEvent::Laser);
    ASSERT_FALSE(cp.laserOn());
    run.s.frame(10);
    page.update();
    EXPECT_EQ(shown.rangeCue, 0);
}

// The trigger hands the TV camera to the television weapon it fires: the missile carries it
// from its nose, the glide bomb carries it locked on the point the designation held.
TEST(Stores, TheTriggerHandsTheTvCameraToTheTelevisionWeapon) {
    for (const int subtype : {635, 640}) {
        SCOPED_TRACE(subtype);
        BombRun run(subtype, subtype == 635 ? "AGM65" : "GBU15");
        MCockpit& cp = run.a->cp();
        ASSERT_EQ(cp.guidanceIndex(), 1);
        const Vec3 at(300, 5000, 0);
        CEntity* target = run.entityAt(at);
        run.s.frame(10);
        cp.setLockedTarget(target->descriptor()->id);
        ASSERT_TRUE(cp.tvDesignation().designateEntity(target));
        TVCamera& tv = theCameraManager->getTVCamera();
        tv.setPointLock(false);
        // The camera rides something else until the trigger.
        cp.assignCameraTarget(run.a, nullptr, nullptr, true);
        CEntity* w = run.weapon();
        ASSERT_NE(w, nullptr);
        CockpitSession::command(run.a, GameEvent::FireSelectedWeapon);
        CockpitSession::command(run.a, GameEvent::FireSelectedWeaponRelease);
        ASSERT_EQ(w->asWeapon()->fired(), 1);
        int count = 0;
        CEntity* const* subjects = theCameraManager->getCameraTarget(count, 1);
        ASSERT_GT(count, 0);
        EXPECT_EQ(subjects[0], w) << "the TV camera rides the weapon";
        EXPECT_EQ(cp.tvDesignation().heldWeapon(), w);
        EXPECT_EQ(tv.isPointLocked(), subtype == 640);
        if (subtype == 640) {
            EXPECT_NEAR((cp.cameraTarget() - at).length(), 0.0f, 1.0f);
        }
    }
}
