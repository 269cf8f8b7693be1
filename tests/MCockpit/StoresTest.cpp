// The stores: stations, racks, selection and balance, ripple settings and points, releases of
// missiles, chaff and bombs, the gun's bursts, and the page's weapon name.
#include <gtest/gtest.h>

#include "CockpitTestSupport.h"
#include "MCockpit/Sms.h"
#include "MCockpit/WeaponStation.h"
#include "MCockpit/WeaponSubtype.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponEntity.h"

#include <cstring>
#include <memory>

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
