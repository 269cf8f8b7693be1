// The display pages: the choice of the current page, the gun sight's ranges and stream
// points, the navigation cues and the bombing page with its impact prediction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CockpitTestSupport.h"
#include "MCockpit/AirGunPage.h"
#include "MCockpit/BombingPage.h"
#include "MCockpit/NavigationPage.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"

namespace {

constexpr float kDegree = 0.017453292f;

StationRecord store(int32_t subtype, int quantity, const char* name, int32_t objectType = 24) {
    StationRecord r;
    r.objectType = objectType;
    r.subType = subtype;
    r.quantity = quantity;
    r.weaponName = name;
    r.weight = 100.0f;
    return r;
}

// Flat ground at 0 that rises northward at 0.5 m per metre from y = 2000 on.
class SlopeTerrain : public CLTgenAPI {
public:
    SlopeTerrain() : _previous(theCLTgenAPI) { theCLTgenAPI = this; }
    ~SlopeTerrain() override { theCLTgenAPI = _previous; }
    float getTerrainHeight(float, float y) override { return slope && y > 2000.0f ? (y - 2000.0f) * 0.5f : 0.0f; }
    bool slope = true;

private:
    CLTgenAPI* _previous;
};

}  // namespace

TEST(BombingPrediction, FallTime) {
    const struct {
        double v, h, t;
    } cases[] = {{0.0, 4.903, 1.0}, {9.806, 0.0, 2.0}, {-9.806, 0.0, 0.0}, {0.0, 0.0, 0.0},
                 // A point below the ground has no root.
                 {1.0, -100.0, 0.0}};
    for (const auto& c : cases) EXPECT_NEAR(fallTime(c.v, c.h), c.t, 1e-4) << c.v << " " << c.h;
    const Vec3 p = ballisticPoint(2.0, Vec3(10, 20, 100), Vec3(1, -2, 3));
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 16.0f);
    EXPECT_NEAR(p.z, 100.0f + 6.0f - 4.903f * 4.0f, 1e-4f);
}

TEST(BombingPrediction, FlatGroundAndAHillCuttingBothPaths) {
    CockpitSession s;
    SlopeTerrain terrain;
    terrain.slope = false;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(1000, 1000, 1000), Vec3(0, 200, 0));
    s.frame(10);
    const double t = std::sqrt(1000.0 / 4.903);
    Vec3 p = predictReleaseImpact(a, s.now(), kNoFlightLimit, 0.0f);
    EXPECT_NEAR(p.y, 1000.0 + 200.0 * t, 1.0);
    EXPECT_NEAR(p.z, 0.0f, 0.5f);
    EXPECT_NEAR(predictImpactPoint(a, s.now(), kNoFlightLimit, 0.0f).y, p.y, 1.0);
    // A flight time limit stops the fall early.
    EXPECT_NEAR(predictImpactPoint(a, s.now(), 5.0, 0.0f).y, 1000.0 + 200.0 * 5.0, 1.0);

    // The slope cuts the line to the flat-ground impact point and then the recomputed one:
    // the answer is the second cut, set on the terrain.
    terrain.slope = true;
    s.frame(10);
    p = predictReleaseImpact(a, s.now(), kNoFlightLimit, 0.0f);
    // First cut: 1001.5 - 1000 (y - 1000) / 2856 = (y - 2000) / 2 at about y = 2767 (z 383).
    const double t2 = std::sqrt((1000.0 - 383.5) / 4.903);
    const double y2 = 1000.0 + 200.0 * t2;  // the second ballistic point, 383.5 m up
    // The second line from (1000, 1001.5) to (y2, 385) meets the slope here.
    const double k = (1001.5 - 385.0) / (y2 - 1000.0);
    const double ySecond = (1001.5 + 1000.0 * k + 1000.0) / (0.5 + k);
    EXPECT_NEAR(p.y, ySecond, 15.0);
    EXPECT_FLOAT_EQ(p.z, terrain.getTerrainHeight(p.x, p.y));
    EXPECT_LT(p.y, y2);
}

TEST(BombingPage, WeaponLimitsReleaseBlinkAndTimeToGo) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(1000, 1000, 1000), Vec3(0, 200, 0));
    a->cp().start();
    s.frame(10);
    BombingPage& page = *static_cast<BombingPage*>(a->cp().page(5));
    page.setWeapon(570);  // not a bomb: nothing changes
    EXPECT_EQ(page.flightLimit(), 0.0);
    page.setWeapon(560);
    EXPECT_EQ(page.flightLimit(), kNoFlightLimit);  // a rocket falls without a limit

    // The last bomb: one blink end a second later; the released flag stays until the
    // trigger is let go, which clears it without a blink.
    page.onReleaseStart(s.now());
    EXPECT_TRUE(page.released());
    page.onReleaseEnd(false);
    EXPECT_TRUE(page.blinking());
    const uint32_t blink = page.blinkEvent();
    EXPECT_NE(blink, 0u);
    s.advance(0.95);
    EXPECT_TRUE(page.blinking());
    s.advance(0.1);
    EXPECT_FALSE(page.blinking());
    EXPECT_TRUE(page.released());
    page.onReleaseEnd(true);
    EXPECT_FALSE(page.released());
    EXPECT_FALSE(page.blinking());
    EXPECT_EQ(page.blinkEvent(), 0u);

    // Standing still (motion parameter 6 is 0) the release never comes: 1000 s, no NaN.
    page.predict(s.now());
    EXPECT_EQ(page.releaseCue(), 1);  // no screen: the impact point is off it
    EXPECT_EQ(page.timeToGo(), 1000.0);
    a->setParam(6, 200.0f);
    s.frame(10);
    page.predict(s.now());
    EXPECT_GE(page.timeToGo(), 0.0);
    EXPECT_LT(page.timeToGo(), 1000.0);
    a->cp().stop();
}

TEST(BombingPage, DisplayCapsTheTimeToGo) {
    CockpitDisplayData d;
    const struct {
        double in, shown;
    } cases[] = {{2500.0, 1000.0}, {1000.0, 1000.0}, {12.5, 12.5}, {-1.0, -1.0}, {std::nan(""), 1000.0}};
    for (const auto& c : cases) {
        d.setBombing(1, 0, 0, c.in, 0, 0, 1, 0);
        EXPECT_EQ(d.pages().timeToGo, c.shown) << c.in;
    }
}

TEST(BombingPage, PilotRippleBlinksOnceAfterTheLastBomb) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(1000, 2000, 3000), Vec3(0, 200, 0));
    a->setParam(6, 200.0f);
    a->cp().loadStation(store(500, 2, "MK82", 22), 4);
    a->cp().start();
    s.frame(10);
    Sms& sms = *a->cp().getSms();
    sms.setRipple(2, 100);
    CockpitSession::command(a, GameEvent::CockpitCommand81, 4);
    ASSERT_EQ(a->cp().currentPage(), 5);
    BombingPage& page = *a->cp().currentBombingPage();
    CockpitSession::command(a, GameEvent::FireSelectedWeapon);
    EXPECT_TRUE(page.released());
    s.advance(0.25);
    EXPECT_EQ(sms.storesList().station(4)->count(), 0);
    EXPECT_TRUE(page.blinking());
    EXPECT_TRUE(page.released());
    s.advance(1.0);
    EXPECT_FALSE(page.blinking());
    CockpitSession::command(a, GameEvent::FireSelectedWeaponRelease);
    EXPECT_FALSE(page.released());
    a->cp().stop();
}

TEST(BombingPage, TheFirstBombOfTheRippleWaitsForTheTimeToGo) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(1000, 2000, 3000), Vec3(0, 200, 0));
    a->cp().loadStation(store(500, 3, "MK82", 22), 4);
    a->cp().start();
    s.frame(10);
    Sms& sms = *a->cp().getSms();
    sms.setRipple(2, 100);
    CockpitSession::command(a, GameEvent::CockpitCommand81, 4);
    BombingPage& page = *a->cp().currentBombingPage();
    CockpitSession::command(a, GameEvent::FireSelectedWeapon);
    // Standing still the release cue shows 1000 s to go: the ripple asks on every tick and
    // keeps its first bomb.
    s.advance(0.5);
    ASSERT_EQ(page.releaseCue(), 1);
    EXPECT_GT(page.timeToGo(), 0.9);
    EXPECT_EQ(sms.storesList().station(4)->count(), 3);
    EXPECT_EQ(sms.lastReleasedWeapon(), nullptr) << "nothing left its station";
    EXPECT_TRUE(sms.releasing());
    // Moving, the time to go drops to 0 at the next display update: the ripple of two goes.
    a->setParam(6, 200.0f);
    s.frame(10);
    a->cp().update();
    s.advance(0.5);
    EXPECT_LE(page.timeToGo(), 0.9);
    EXPECT_EQ(sms.storesList().station(4)->count(), 1);
    EXPECT_FALSE(sms.releasing());
    CockpitSession::command(a, GameEvent::FireSelectedWeaponRelease);
    a->cp().stop();
}

TEST(CockpitPages, CurrentPageByWeapon) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(1000, 2000, 3000), Vec3(0, 200, 0));
    a->cp().loadStation(store(500, 2, "MK82", 22), 1);
    a->cp().loadStation(store(590, 1, "AGM88"), 2);
    a->cp().loadStation(store(580, 1, "AIM9L"), 3);
    a->cp().loadStation(store(610, 1, "AIM7"), 4);
    a->cp().loadStation(store(540, 30, "Chaff", 22), 12);
    a->cp().loadStation(store(635, 2, "AGM65", 22), 5);
    a->cp().start();
    s.frame(10);
    auto shown = [&] {
        std::vector<int> d;
        for (int i = 0; i < a->cp().displayCount(); ++i) d.push_back(a->cp().displayPage(i));
        return d;
    };
    std::vector<int> beforeTv;
    // The TV missile puts its page (5) on a display; the weapon after it gives the display back.
    const struct {
        int station, page, guidance;
        bool tvPageShown;
    } cases[] = {{1, 5, 0, false}, {12, 5, 0, false}, {2, 8, 0, false}, {3, 1, 0, false},
                 {4, 2, 0, false}, {5, 7, 1, true},   {1, 5, 0, false}};
    for (const auto& c : cases) {
        if (c.tvPageShown) beforeTv = shown();
        CockpitSession::command(a, GameEvent::CockpitCommand81, c.station);
        EXPECT_EQ(a->cp().currentPage(), c.page) << "station " << c.station;
        EXPECT_EQ(a->cp().guidanceIndex(), c.guidance) << "station " << c.station;
        EXPECT_EQ(a->cp().isPageShown(5), c.tvPageShown) << "station " << c.station;
    }
    EXPECT_EQ(shown(), beforeTv);
    EXPECT_EQ(a->cp().guidanceIndex(), 0);
    // The page's update publishes its kind.
    s.frame(10);
    a->cp().update();
    EXPECT_EQ(s.display.pages().pageKind, 5);
    a->cp().stop();
}

TEST(CockpitPages, RefuellingCueKeepsItsCodeThroughTransfer) {
    const struct {
        int stage, code;
    } path[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 3}, {8, 4}, {9, 4}};
    int32_t code = 0;
    for (const auto& p : path) {
        code = NavigationPage::cueCodeOf(p.stage, code);
        EXPECT_EQ(code, p.code) << "stage " << p.stage;
    }
}

TEST(CockpitPages, ApproachErrorsAreClamped) {
    float lateral = 0, vertical = 0;
    // On the extended centre line of a runway heading north, on a 5 degree glide.
    const float d = 10000.0f;
    NavigationPage::approachErrors(Vec3(0, -d, d * std::tan(5.0f * kDegree)), Vec3(0, 0, 0), 0.0f, lateral, vertical);
    EXPECT_NEAR(lateral, 0.0f, 1e-4f);
    EXPECT_NEAR(vertical, 0.0f, 1e-4f);
    // Far off to the side and level with the runway: both errors at their limits.
    NavigationPage::approachErrors(Vec3(-d, -100, 0), Vec3(0, 0, 0), 360.0f, lateral, vertical);
    EXPECT_NEAR(lateral, 19.0f * kDegree, 1e-5f);
    EXPECT_NEAR(vertical, 5.0f * kDegree, 1e-5f);
}

TEST(AirGunPage, RangesOfTheLeadAndThePippers) {
    EXPECT_FLOAT_EQ(AirGunPage::leadRangeFeet(false, 0.0f), 1476.378f);
    EXPECT_FLOAT_EQ(AirGunPage::leadRangeFeet(true, 1200.0f), 3148.8f);  // 3937 ft capped
    EXPECT_FLOAT_EQ(AirGunPage::leadRangeFeet(true, 500.0f), 500.0f * 3.2808f);
    const struct {
        bool locked;
        float distance, stream, own;
    } cases[] = {{true, 1500.0f, 1500.0f, 700.0f}, {false, 1500.0f, 600.0f, 600.0f}, {true, 5000.0f, 2000.0f, 700.0f},
                 {true, 300.0f, 300.0f, 300.0f}};
    for (const auto& c : cases) {
        float stream = 0, own = 0;
        AirGunPage::pipperRanges(c.locked, c.distance, stream, own);
        EXPECT_FLOAT_EQ(stream, c.stream);
        EXPECT_FLOAT_EQ(own, c.own);
    }
}

TEST(AirGunPage, StreamPointsDropWithRangeAndFollowTheTurn) {
    Vec3 near, far, turning;
    const float V = 800.0f;
    ASSERT_TRUE(AirGunPage::streamPointBody(200.0f, V, 0.0f, Vec3(), 0.0f, near));
    ASSERT_TRUE(AirGunPage::streamPointBody(1800.0f, V, 0.0f, Vec3(), 0.0f, far));
    EXPECT_FLOAT_EQ(near.y, 200.0f);
    EXPECT_NEAR(near.x, 0.0f, 1e-3f);
    // Level and without rates the stream falls away below the gun line.
    EXPECT_LT(far.z, near.z);
    // A yaw rate to the right leaves the bullets of a longer flight behind to the left.
    ASSERT_TRUE(AirGunPage::streamPointBody(1800.0f, V, 0.0f, Vec3(0, 0, 0.2f), 0.0f, turning));
    EXPECT_LT(turning.x, far.x);
    // A speed whose drag term eats the gun's speed has no solution.
    Vec3 none;
    EXPECT_FALSE(AirGunPage::streamPointBody(1800.0f, 100000.0f, 0.0f, Vec3(), 0.0f, none));

    // The lead: a denominator that is not above 0 leaves it as it was.
    AirGunPage::Lead lead;
    lead.h = 0.25f, lead.v = -0.5f;
    EXPECT_FALSE(AirGunPage::stepLead(lead, 1.0f, 0.0f, 0.0f, 0.0f, -5000.0f, 0.0f, 3148.8f, 0.1f));
    EXPECT_EQ(lead.h, 0.25f);
    EXPECT_EQ(lead.v, -0.5f);
    EXPECT_TRUE(AirGunPage::stepLead(lead, 9.0f, 0.0f, 0.0f, 0.0f, 800.0f, 0.0f, 1476.378f, 0.1f));
    EXPECT_TRUE(std::isfinite(lead.v));
}
