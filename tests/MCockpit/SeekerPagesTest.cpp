// The missile seeker pages: the infrared seeker's eligibility, its symbol's slew, the launch
// envelope's value and the radar page's need of the air-to-air master mode.
#include <gtest/gtest.h>

#include <cmath>

#include "MCockpit/InfraredPage.h"
#include "MCockpit/SeekerPage.h"
#include "MCockpit/Sms.h"
#include "Weapons/MWeapon.h"
#include "Weapons/WeaponMotionParams.h"
#include "RadarWorld.h"
#include "SimUnit/GameEvent.h"

namespace {

StationRecord missile(int32_t subtype, const char* name) {
    StationRecord r;
    r.objectType = 24;
    r.subType = subtype;
    r.quantity = 2;
    r.weaponName = name;
    r.weight = 100.0f;
    return r;
}

}  // namespace

TEST(InfraredSeeker, LevelRangeAndTailAspect) {
    RadarWorld w;
    w.own->cp().loadStation(missile(580, "AIM9J"), 3);
    w.own->cp().start();
    w.s.frame(10);
    CockpitSession::command(w.own, GameEvent::CockpitCommand81, 3);
    ASSERT_EQ(w.own->cp().currentPage(), 1);
    auto& page = *static_cast<InfraredPage*>(w.own->cp().page(1));
    InfraredPage::applySeekerLevel(2);
    EXPECT_FLOAT_EQ(InfraredPage::currentMaximumRange(), 14832.0f);
    const struct {
        float north, headingDeg;
        bool eligible;
    } cases[] = {{7000.0f, 0.0f, true},  {8000.0f, 0.0f, false},  // half the level's range
                 {5000.0f, 59.0f, true}, {5000.0f, 61.0f, false}, {5000.0f, -61.0f, false}};
    for (const auto& c : cases) {
        CockpitAircraft* t = w.s.add(180, false);
        const float h = c.headingDeg * 0.017453292f;
        w.place(t, Vec3(110000, 116000 + c.north, 3000), Vec3(200.0f * std::sin(h), 200.0f * std::cos(h), 0.0f));
        w.s.frame(10);
        EXPECT_EQ(page.eligible(t), c.eligible) << c.north << " m, heading " << c.headingDeg;
    }
    // Off the nose by more than the narrow cone it fails the view test.
    CockpitAircraft* off = w.s.add(180, false);
    w.place(off, Vec3(110000 + 1000, 116000 + 5000, 3000));
    w.s.frame(10);
    EXPECT_FALSE(page.viewTest(off));
    InfraredPage::applySeekerLevel(4);
    w.own->cp().stop();
}

TEST(InfraredSeeker, SymbolReachesItsTargetWithinTwentySteps) {
    for (const auto& dest : {std::pair<int, int>{300, 200}, {-250, 40}, {3, 2}}) {
        InfraredPage::Slew s;
        int steps = 0;
        while ((s.symbol[0] != dest.first || s.symbol[1] != dest.second) && steps < 50) {
            InfraredPage::slewStep(s, dest.first, dest.second, true);
            ++steps;
        }
        EXPECT_LE(steps, InfraredPage::kSlewSteps) << dest.first;
        for (int i = 0; i < 3; ++i) InfraredPage::slewStep(s, dest.first, dest.second, true);
        EXPECT_EQ(s.symbol[0], dest.first);  // and it stays
        EXPECT_EQ(s.symbol[1], dest.second);
        // Turning back toward the centre restarts that direction's count.
        InfraredPage::slewStep(s, 0, 0, false);
        EXPECT_EQ(s.towardTarget, InfraredPage::kSlewSteps);
    }
}

TEST(SeekerEnvelope, ValueAcrossTheLaunchRanges) {
    const float third = 5.0f / 3.0f;
    const struct {
        float range, value;
    } cases[] = {{20000.0f, third}, {10000.0f, third}, {9999.0f, third}, {5500.0f, 2.5f}, {1001.0f, 4.9994445f},
                 {1000.0f, third}, {500.0f, third}};
    for (const auto& c : cases) EXPECT_NEAR(SeekerPage::envelopeValue(c.range, 1000.0f, 10000.0f), c.value, 1e-4f) << c.range;
}

TEST(RadarMissilePage, NeedsTheAirToAirMasterMode) {
    RadarWorld w;
    CockpitAircraft* near = w.enemy(8000.0f);
    w.own->cp().loadStation(missile(610, "AIM7"), 4);
    w.turnOn();
    Radar& r = w.radar();
    r.nextMode();
    r.update();
    ASSERT_TRUE(r.lockContact(w.id(near)));
    CockpitSession::command(w.own, GameEvent::CockpitCommand81, 4);
    ASSERT_EQ(w.own->cp().currentPage(), 2);
    auto& page = *static_cast<RadarMissilePage*>(w.own->cp().page(2));
    EXPECT_EQ(page.seekerTarget(), near);
    r.toggleMasterMode();
    ASSERT_FALSE(r.airMaster());
    EXPECT_EQ(page.seekerTarget(), nullptr);
    page.update();
    EXPECT_EQ(page.cue(), 0);
    EXPECT_EQ(w.s.display.pages().shootCue, 0);
    w.own->cp().stop();
}

// The HUD's weapon time is the time to impact of the missile released last, while the radar
// holds its target; without the target it is 0.
TEST(HudWeaponFeed, WeaponTimeOfTheLastMissileWhileTheRadarHoldsItsTarget) {
    // A radar missile that burns 3 s, cruises 10 s and slows for 5 s.
    WeaponMotionParams::Record aim7;
    aim7.timeAcceleration = 3.0f, aim7.timeConstVel = 10.0f, aim7.timeDecceleration = 5.0f;
    aim7.absAcceleration = 100.0f, aim7.limitVel = 1000.0f;
    WeaponMotionParams::setRecord(610, aim7);
    struct Forget {
        ~Forget() { WeaponMotionParams::clear(); }
    } forget;
    RadarWorld w;
    CockpitAircraft* target = w.enemy(8000.0f);
    w.own->cp().loadStation(missile(610, "AIM7"), 4);
    w.turnOn();
    Radar& r = w.radar();
    r.nextMode();
    r.update();
    ASSERT_TRUE(r.lockContact(w.id(target)));
    CockpitSession::command(w.own, GameEvent::CockpitCommand81, 4);
    Sms& sms = *w.own->cp().getSms();
    sms.update();
    EXPECT_EQ(w.s.display.hud().weaponTime, 0.0) << "nothing released yet";
    CEntity* shot = sms.storesList().getSelectedStation();
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(sms.releaseStores(610, nullptr, 0), 1);
    w.s.frame(10);
    ASSERT_TRUE(r.hasLock());
    sms.update();
    const double left = shot->asWeapon()->timeToImpact();
    EXPECT_GT(left, 0.0);
    EXPECT_DOUBLE_EQ(w.s.display.hud().weaponTime, left);
    r.standby();
    ASSERT_FALSE(r.hasLock());
    sms.update();
    EXPECT_EQ(w.s.display.hud().weaponTime, 0.0) << "the radar holds no target";
}

// The audio cue ("AUD" on the HUD) is the heat seeker's tone: on while its page is current and
// rounds are left, off on another page and once the last round is gone.
TEST(HudWeaponFeed, AudioCueIsTheHeatSeekersTone) {
    RadarWorld w;
    w.own->cp().loadStation(missile(580, "AIM9J"), 3);
    w.own->cp().loadStation(missile(610, "AIM7"), 4);
    w.own->cp().start();
    auto cue = [&] {
        // The page sounds in its update, which follows the HUD's: the next frame shows it.
        for (int i = 0; i < 2; ++i) {
            w.s.frame(10);
            w.own->cp().update();
        }
        return w.s.display.hud().audioCue;
    };
    CockpitSession::command(w.own, GameEvent::CockpitCommand81, 3);
    ASSERT_EQ(w.own->cp().currentPage(), 1);
    EXPECT_EQ(cue(), 1);
    CockpitSession::command(w.own, GameEvent::CockpitCommand81, 4);
    ASSERT_EQ(w.own->cp().currentPage(), 2);
    EXPECT_EQ(cue(), 0);
    CockpitSession::command(w.own, GameEvent::CockpitCommand81, 3);
    EXPECT_EQ(cue(), 1);
    Sms& sms = *w.own->cp().getSms();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(sms.releaseStores(580, nullptr, 0), 1);
    EXPECT_EQ(cue(), 0) << "no rounds left";
    w.own->cp().stop();
}
