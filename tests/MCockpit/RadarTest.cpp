#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "CockpitTestSupport.h"
#include "RadarWorld.h"
#include "MCockpit/BrainFireControl.h"
#include "CockpitRender/CRMfdItem.h"
#include "CockpitRender/CRMfdRadar.h"
#include "SimUnit/GameEvent.h"
#include "platform/video/gfx2d.h"
#include "MCockpit/Sms.h"
#include "MStatus/MStatus.h"
#include "CEntity/EntityVisualSettings.h"
#include "MCockpit/WeaponStation.h"
#include "MCockpit/Radar.h"
#include "MCockpit/RadarMode.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/BoundingVolume.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimObjectIndex.h"

namespace {

using S = CockpitSession;
constexpr float kNm = 1854.0f;

// --- The aircraft table and mode stepping ------------------------------------------------------

TEST(RadarModes, TableRowsAndStepping) {
    {
        RadarWorld w(215);  // cockpit index 2: no "LRS", no "TWS"
        Radar& r = w.radar();
        ASSERT_NE(r.mode(RadarMode::kStt), nullptr);
        EXPECT_EQ(r.mode(RadarMode::kStt)->rangeScales(), 1);
        EXPECT_EQ(r.mode(RadarMode::kStt)->maxRange(), 5);
        EXPECT_EQ(r.selectedAirMode(), RadarMode::kAcm);
        EXPECT_EQ(r.mode(RadarMode::kLrs), nullptr);
        EXPECT_EQ(r.selectedGroundMode(), RadarMode::kGmt);
    }
    for (bool extra : {false, true}) {
        GameplayOptions::instance().setExtraRadarModes(extra);
        RadarWorld w(110);  // cockpit index 0
        Radar& r = w.radar();
        w.turnOn();
        EXPECT_EQ(r.currentMode(), RadarMode::kLrs);
        EXPECT_FALSE(r.switchedOff());
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            r.nextMode();
            seen.push_back(r.currentMode());
        }
        const std::vector<int> expected = extra ? std::vector<int>{5, 6, 7, 4} : std::vector<int>{5, 6, 4, 5};
        EXPECT_EQ(seen, expected) << "extra modes " << extra;
        r.toggleMasterMode();
        EXPECT_EQ(r.currentMode(), RadarMode::kGmt);
        r.nextMode();
        EXPECT_EQ(r.currentMode(), RadarMode::kMap);
        r.previousMode();
        EXPECT_EQ(r.currentMode(), RadarMode::kGmt);
    }
    GameplayOptions::instance().setExtraRadarModes(false);
    // After a reset no search mode is chosen: the toggle turns the radar on without one and the
    // next step enters the first air-to-air mode from 4.
    RadarWorld w(110);
    Radar& r = w.radar();
    w.turnOn();
    r.reset();
    r.toggleMasterMode();
    EXPECT_FALSE(r.switchedOff());
    EXPECT_EQ(r.currentMode(), 0);
    r.nextMode();
    EXPECT_EQ(r.currentMode(), RadarMode::kLrs);
}

TEST(RadarModes, SteppingEndsWithoutModesAndBadIndexTakesRowZero) {
    Radar bare;  // no mode objects at all: one cycle, the mode unchanged
    bare.nextMode();
    bare.previousMode();
    EXPECT_EQ(bare.currentMode(), 0);
    bare.toggleMasterMode();
    bare.nextMode();
    EXPECT_EQ(bare.currentMode(), 0);
    Radar outside;
    outside.buildModes(99);
    for (int index : {-1, 99}) {
        outside.buildModes(index);
        ASSERT_NE(outside.mode(RadarMode::kLrs), nullptr) << index;
        EXPECT_EQ(outside.mode(RadarMode::kLrs)->maxRange(), 90);
        EXPECT_EQ(outside.mode(RadarMode::kGmt)->maxRange(), 20);
    }
}

// --- Scans --------------------------------------------------------------------------------------

TEST(RadarScan, KeepsTheFifteenNearestInVisitOrder) {
    RadarWorld w;
    std::vector<CockpitAircraft*> targets;
    for (int i = 0; i < 15; ++i) targets.push_back(w.enemy(4000.0f + 500.0f * float(i)));
    CockpitAircraft* farther = w.enemy(20000.0f);
    w.turnOn();
    const RadarMode* lrs = w.radar().current();
    ASSERT_EQ(lrs->contacts().count(), 15);
    EXPECT_EQ(lrs->contacts().indexOf(w.id(farther)), -1);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(lrs->contacts().at(i).packedId, w.id(targets[size_t(i)])) << i;
    // A nearer one takes the farthest's place.
    CockpitAircraft* nearer = w.enemy(3000.0f);
    w.s.advance(0.02);
    w.radar().refresh();
    EXPECT_EQ(lrs->contacts().at(0).packedId, w.id(nearer));
    EXPECT_EQ(lrs->contacts().indexOf(w.id(targets[14])), -1);
    EXPECT_EQ(lrs->contacts().count(), 15);
}

// More candidates than the scan reads ahead, with the destroyed, the dying and the hidden among
// them: the contacts are the living shown ones, nearest first, whatever lies between them.
TEST(RadarScan, OnlyTheLivingShownAmongManyCandidatesAreListed) {
    RadarWorld w;
    std::vector<CockpitAircraft*> listed;
    for (int i = 0; i < 24; ++i) {
        CockpitAircraft* a = w.enemy(4000.0f + 300.0f * float(i));
        switch (i % 4) {
        case 1: a->status()->setLifeStatus(MStatus::DESTROYED); break;
        case 2: a->visualSettings()->hide(); break;
        case 3: if (i % 8 == 3) a->status()->setLifeStatus(MStatus::KILLED); else listed.push_back(a); break;
        default: listed.push_back(a);
        }
    }
    w.turnOn();
    const RadarMode* lrs = w.radar().current();
    ASSERT_EQ(lrs->contacts().count(), int(listed.size()));
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(lrs->contacts().at(int(i)).packedId, w.id(listed[i])) << i;
}

TEST(RadarScan, ClutterBeamAndTerrain) {
    RadarWorld w;
    w.terrain.height = 100.0f;
    CockpitAircraft* low = w.enemy(6000.0f, 120.0f);      // 20 m above the ground
    CockpitAircraft* landed = w.enemy(7000.0f, 105.0f);   // 5 m
    CockpitAircraft* high = w.enemy(8000.0f, 3000.0f);
    CockpitAircraft* abeam = w.enemy(100.0f, 3000.0f, 0, 9000.0f);  // 89 degrees off the nose
    w.turnOn();
    const RadarMode* lrs = w.radar().current();
    EXPECT_EQ(lrs->contacts().indexOf(w.id(low)), -1);
    EXPECT_EQ(lrs->contacts().indexOf(w.id(landed)), -1);
    EXPECT_EQ(lrs->contacts().indexOf(w.id(abeam)), -1);
    EXPECT_NE(lrs->contacts().indexOf(w.id(high)), -1);
    // "MAP" takes aircraft only up to 10 m over the ground.
    w.radar().toggleMasterMode();
    w.radar().nextMode();
    ASSERT_EQ(w.radar().currentMode(), RadarMode::kMap);
    const RadarMode* map = w.radar().current();
    EXPECT_EQ(map->contacts().indexOf(w.id(low)), -1);
    EXPECT_NE(map->contacts().indexOf(w.id(landed)), -1);
    EXPECT_EQ(map->contacts().indexOf(w.id(high)), -1);
    // A ridge between them hides the high one too.
    w.radar().toggleMasterMode();
    w.terrain.ridge = true;
    w.terrain.ridgeY = 116000.0f + 7500.0f;
    w.radar().refresh();
    EXPECT_EQ(w.radar().current()->contacts().count(), 0);
}

TEST(RadarScan, Detectability) {
    RadarWorld w;
    w.turnOn();
    struct Case {
        float nm;
        int rcs;
        int targetRadar;  // 0 off, else on
        float height;
        float percent;
        int type = 180;  // 140 carries an ECM set
        bool ecmOn = false;
        int stores = 0;
    };
    // 40 nm, return 50: 50 - 30 = 20; radiating x 10 capped to 100, silent x 0.7; below the own
    // aircraft x 0.7 more; within 3 nm a controlled aircraft shows at the full range. An ECM set
    // halves the figure only while it jams; every store carried adds 5 % after the cap.
    const Case cases[] = {{40.0f, 50, 1, 3000.0f, 100.0f}, {40.0f, 50, 0, 3000.0f, 14.0f},
                          {40.0f, 50, 0, 2000.0f, 9.8f},   {2.0f, 10, 0, 2000.0f, 100.0f},
                          {12.5f, 0, 0, 3000.0f, 68.6f},
                          {40.0f, 50, 0, 3000.0f, 14.0f, 140, false},
                          {40.0f, 50, 0, 3000.0f, 7.0f, 140, true},
                          {40.0f, 50, 1, 3000.0f, 60.0f, 140, true, 4},
                          {40.0f, 50, 0, 3000.0f, 15.4f, 180, false, 2}};
    for (const Case& c : cases) {
        CockpitAircraft* t = w.enemy(c.nm * kNm, c.height, c.rcs);
        t->descriptor()->typeCode = c.type;
        if (c.stores) {
            StationRecord pair;
            pair.objectType = 24, pair.subType = 580, pair.quantity = c.stores / 2, pair.weaponName = "aim9";
            t->cp().loadStation(pair, 1);
            t->cp().loadStation(pair, 7);
        }
        if (c.ecmOn) {
            ASSERT_TRUE(t->cp().getSms()->activateEcm());
        }
        if (c.targetRadar) {
            t->cp().radar().toggleMasterMode();
            ASSERT_GE(t->cp().radarMode(), RadarMode::kStt);
        }
        RadarContact contact;
        contact.entity = t->descriptor()->id;
        contact.distance = c.nm * kNm;
        contact.position = Vec3(110000, 116000 + c.nm * kNm, c.height);
        EXPECT_NEAR(w.radar().current()->detectability(contact), c.percent, 0.01f)
            << c.nm << " nm rcs " << c.rcs << " type " << c.type << " ecm " << c.ecmOn << " stores " << c.stores;
    }
}

// --- Locks and single-target track --------------------------------------------------------------

TEST(RadarTrack, TwsLockGoesToSttWhichHoldsPastDetection) {
    RadarWorld w;
    CockpitAircraft* near = w.enemy(8000.0f);
    CockpitAircraft* stealthy = w.enemy(30.0f * kNm, 3000.0f, 20);  // 20 - 19 = 1 % of 45 nm: unseen
    w.turnOn();
    Radar& r = w.radar();
    r.nextMode();
    ASSERT_EQ(r.currentMode(), RadarMode::kTws);
    // The mode's own pick is a current contact but no track.
    r.update();
    EXPECT_EQ(r.currentMode(), RadarMode::kTws);
    EXPECT_EQ(r.getLockedTarget(), near);
    EXPECT_EQ(r.current()->contacts().indexOf(w.id(stealthy)), -1);
    EXPECT_EQ(near->cp().targetTracker()->threatCount(), 1);  // told once that it is tracked
    EXPECT_TRUE(r.lockContact(w.id(near)));
    EXPECT_EQ(r.currentMode(), RadarMode::kStt);
    EXPECT_TRUE(r.hasLock());
    EXPECT_EQ(w.own->cp().getLockedTarget(), near->descriptor()->id);
    // Flown out past where a search would see it, it stays tracked within the maximum range.
    w.place(near, Vec3(110000, 116000 + 30.0f * kNm, 3000));
    w.s.advance(0.02);
    r.update();
    EXPECT_EQ(r.currentMode(), RadarMode::kStt);
    EXPECT_NEAR(r.getCurrentContact()->distance, 30.0f * kNm, 1.0f);
    EXPECT_EQ(w.s.display.radarPicture().count, 1);
    EXPECT_EQ(w.s.display.radarPicture().mode, RadarMode::kStt);
    EXPECT_EQ(w.s.display.radarPicture().lock, 1);
    // More than 60 degrees off the nose the track is lost; back to the chosen search mode.
    w.place(near, Vec3(110000 + 20000, 116000 + 8000, 3000));
    w.s.advance(0.02);
    r.update();
    EXPECT_FALSE(r.hasLock());
    r.update();  // the next update leaves the track
    EXPECT_EQ(r.currentMode(), RadarMode::kTws);
}

TEST(RadarTrack, TerrainBreaksTheTrackAndPilotBreakStays) {
    RadarWorld w;
    CockpitAircraft* t = w.enemy(8000.0f);
    w.turnOn();
    Radar& r = w.radar();
    ASSERT_EQ(r.currentMode(), RadarMode::kLrs);
    EXPECT_FALSE(r.hasLock());
    CockpitAircraft* second = w.enemy(9000.0f);
    w.s.advance(0.02);
    r.refresh();
    r.stepTarget(true);  // "LRS" locks what it steps to
    EXPECT_TRUE(r.hasLock());
    EXPECT_EQ(r.getLockedTarget(), second);
    r.update();
    EXPECT_EQ(r.currentMode(), RadarMode::kStt);
    // The pilot's break returns to "LRS" and stays there.
    r.breakLock();
    EXPECT_EQ(r.currentMode(), RadarMode::kLrs);
    r.update();
    r.update();
    EXPECT_EQ(r.currentMode(), RadarMode::kLrs);
    // A ground point survives a lock break only while nothing is locked.
    r.designateGroundPoint(120000, 130000);
    r.breakLock();
    EXPECT_FALSE(r.groundPointDesignated());
    r.stepTarget(true);
    r.update();
    ASSERT_EQ(r.currentMode(), RadarMode::kStt);
    r.designateGroundPoint(120000, 130000);  // breaks the lock first
    EXPECT_TRUE(r.groundPointDesignated());
    EXPECT_FALSE(r.hasLock());
    // Terrain between them breaks a track.
    r.lockContact(w.id(t));
    r.update();
    ASSERT_EQ(r.currentMode(), RadarMode::kStt);
    w.terrain.ridge = true;
    w.terrain.ridgeY = 116000.0f + 4000.0f;
    r.update();
    EXPECT_FALSE(r.hasLock());
    r.update();
    EXPECT_EQ(r.currentMode(), RadarMode::kLrs);
}

TEST(RadarTrack, FailedRadarAnswersNothing) {
    RadarWorld w;
    CockpitAircraft* t = w.enemy(8000.0f);
    w.turnOn();
    Radar& r = w.radar();
    ASSERT_EQ(r.getLockedTarget(), t);
    w.own->cp().applyDamage(28);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.getLockedTarget(), nullptr);
    EXPECT_FALSE(r.hasLock());
    EXPECT_FALSE(r.lockContact(w.id(t)));
    r.nextMode();
    EXPECT_EQ(r.currentMode(), 0);
    r.repair();
    EXPECT_FALSE(r.failed());
}

// --- Sweep and the picture ------------------------------------------------------------------------

TEST(RadarSweep, BarsWalkAndClockBack) {
    RadarMode::resetSweep();
    float position = -1.0f, bar = -1.0f;
    RadarMode::sweepAt(100.0, 4.0f, position, bar);
    EXPECT_FLOAT_EQ(position, 0.0f);
    RadarMode::sweepAt(102.0, 4.0f, position, bar);
    EXPECT_FLOAT_EQ(position, 0.5f);
    std::vector<float> bars;
    double t = 102.0;
    for (int i = 0; i < 5; ++i) {
        t += 4.5;
        RadarMode::sweepAt(t, 4.0f, position, bar);
        bars.push_back(bar);
    }
    const std::vector<float> expected{0.25f, 0.5f, 0.75f, 1.0f, 0.75f};
    EXPECT_EQ(bars, expected);
    // Coming back: the position runs from 1 down.
    RadarMode::sweepAt(t + 1.0, 4.0f, position, bar);
    EXPECT_FLOAT_EQ(position, 0.75f);
    // The clock went back: bar 0 again, and no position written.
    position = bar = -1.0f;
    RadarMode::sweepAt(50.0, 4.0f, position, bar);
    EXPECT_FLOAT_EQ(position, -1.0f);
    EXPECT_FLOAT_EQ(bar, -1.0f);
    RadarMode::sweepAt(55.0, 4.0f, position, bar);
    EXPECT_FLOAT_EQ(bar, 0.25f);
}

// A mode whose creator gave it a larger list than the picture holds.
class WideListMode : public RadarMode {
public:
    explicit WideListMode(RadarContactList* list) : RadarMode(list, 0, true) {}
    int modeNumber() const override { return kAiSearch; }
};

TEST(RadarPicture, AtMostFortyContactsHandedOut) {
    RadarContactList list(64);
    list.beginScan();
    for (uint32_t i = 0; i < 64; ++i) {
        RadarContact c;
        c.distance = 100.0f * float(i + 1);
        c.sortKey = 100.0f / c.distance;
        c.packedId = i + 1;
        list.insert(c);
    }
    list.publish();
    WideListMode mode(&list);
    const RadarContact* contacts = nullptr;
    ASSERT_EQ(mode.getContacts(&contacts), RadarMode::kPictureCapacity);
    EXPECT_EQ(contacts[39].packedId, 40u);
    CockpitDisplayData display;
    display.setRadarPicture(contacts, 64, 7, 3, 0, 0, 0, 6.28f);
    EXPECT_EQ(display.radarPicture().count, CockpitDisplayData::kRadarContactCount);
}

TEST(RadarPicture, PlayerCockpitPublishesItsRadar) {
    RadarWorld w;
    CockpitAircraft* t = w.enemy(8000.0f);
    w.s.advance(0.02);
    w.own->cp().start();  // airborne: the radar comes on in its first air-to-air mode
    EXPECT_EQ(w.own->cp().radarMode(), RadarMode::kLrs);
    w.own->cp().update();
    const CockpitDisplayData::RadarPicture& p = w.s.display.radarPicture();
    EXPECT_EQ(p.mode, RadarMode::kLrs);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.contacts[0].packedId, w.id(t));
    EXPECT_EQ(p.contacts[0].hostile, 1);
    EXPECT_NEAR(p.scanWidth, 2.0f * 3.14159265f / 3.0f, 1e-4f);
    EXPECT_EQ(p.rangeStep, 4);
    // The target's warning receiver holds the lock; standby clears the picture.
    EXPECT_TRUE(t->cp().targetTracker()->holds(w.own->descriptor()->id));
    w.own->cp().radar().standby();
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(w.own->cp().radar().getLockedTarget(), nullptr);
}

// --- Pilot commands ------------------------------------------------------------------------------

TEST(RadarCommands, RangeModesLockBreakAndStandby) {
    RadarWorld w;
    CockpitAircraft* t = w.enemy(8000.0f);
    w.s.advance(0.02);
    S::command(w.own, 126);  // airborne: the radar comes up in its first air-to-air mode
    MCockpit& c = w.own->cp();
    Radar& r = c.radar();
    ASSERT_EQ(c.radarMode(), RadarMode::kLrs);
    const int step = r.current()->rangeStep();
    // The range steps show the radar page on a free display when none shows it.
    S::command(w.own, 96, 0, 0);
    ASSERT_FALSE(c.isPageShown(2));
    S::command(w.own, 39);
    EXPECT_EQ(r.current()->rangeStep(), step - 1);
    EXPECT_TRUE(c.isPageShown(2));
    S::command(w.own, 38);
    EXPECT_EQ(r.current()->rangeStep(), step);
    S::command(w.own, 41);
    EXPECT_EQ(c.radarMode(), RadarMode::kTws);
    S::command(w.own, 42);
    EXPECT_EQ(c.radarMode(), RadarMode::kLrs);
    S::command(w.own, 40, RadarMode::kTws);
    ASSERT_EQ(c.radarMode(), RadarMode::kTws);
    r.refresh();
    // A lock picked from the TWS picture goes to the single-target track.
    S::command(w.own, 47, intptr_t(w.id(t)));
    EXPECT_EQ(c.radarMode(), RadarMode::kStt);
    EXPECT_EQ(c.getLockedTarget().packed(), w.id(t));
    S::command(w.own, 54);
    EXPECT_FALSE(r.hasLock());
    // Boresight only in the air-to-air master mode; standby ends it all.
    S::command(w.own, 50);
    EXPECT_EQ(c.radarMode(), RadarMode::kBore);
    S::command(w.own, 51);
    EXPECT_NE(c.radarMode(), RadarMode::kBore);
    S::command(w.own, 49);
    EXPECT_EQ(c.radarMode(), RadarMode::kStandby);
    EXPECT_EQ(w.s.display.radarPicture().count, 0);
}

TEST(RadarCommands, TargetStepsNameTheTarget) {
    RadarWorld w;
    CockpitAircraft* near = w.enemy(6000.0f);
    CockpitAircraft* far = w.enemy(12000.0f);
    near->descriptor()->setText1("Near one");
    far->descriptor()->setText1("Far one");
    w.s.advance(0.02);
    S::command(w.own, 126);
    MCockpit& c = w.own->cp();
    c.radar().refresh();
    GameplayOptions::instance().set(GameplayOptions::DisplayObjectName, true);
    S::command(w.own, 43);
    const EntityId first = c.getLockedTarget();
    ASSERT_FALSE(first.isNull());
    S::command(w.own, 43);
    const EntityId second = c.getLockedTarget();
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(first.packed(), second.packed());
    c.publishDisplayData(w.s.now(), nullptr);
    EXPECT_STREQ(w.s.display.targetName(), second.packed() == w.id(far) ? "Far one" : "Near one");
    GameplayOptions::instance().set(GameplayOptions::DisplayObjectName, false);
}

// --- Emitter seeker --------------------------------------------------------------------------------

TEST(EmitterSeeker, ListsEmittersAheadWhileRoundsAreLeft) {
    RadarWorld w;
    auto site = [&](int typeCode, float north) {
        CockpitAircraft* a = w.s.add(typeCode, false);
        a->descriptor()->side = 2;
        w.place(a, Vec3(110000, 116000 + north, 0));
        return a;
    };
    CockpitAircraft* emitter = site(342, 10000.0f);
    site(300, 9000.0f);    // not a radar emitter
    site(345, -10000.0f);  // behind
    site(360, 45000.0f);   // beyond 20 nm
    MCockpit& c = w.own->cp();
    StationRecord agm;
    agm.objectType = 24, agm.subType = 590, agm.quantity = 2, agm.weaponName = "agm45", agm.weight = 100.0f;
    c.loadStation(agm, 2);
    c.init();
    w.s.advance(0.02);
    S::command(w.own, 126);
    S::command(w.own, 81, 2);
    EmitterSeeker& seeker = c.emitterSeeker();
    seeker.scanGround();
    ASSERT_EQ(seeker.contactCount(), 1);
    c.update();
    EXPECT_EQ(w.s.display.emitterEmpty(), 0);
    ASSERT_EQ(w.s.display.emitterCount(), 1);
    EXPECT_EQ(w.s.display.emitterContacts()[0].packedId, w.id(emitter));
    EXPECT_EQ(w.s.display.shrikeFlag(), 1);  // "agm45" in any case
    EXPECT_TRUE(seeker.designate(w.id(emitter)));
    EXPECT_EQ(seeker.targetEntity(), emitter);
    // Without rounds the picture blanks.
    c.getSms()->storesList().station(2)->setCount(0);
    seeker.scanGround();
    c.update();
    EXPECT_EQ(w.s.display.emitterEmpty(), 1);
    EXPECT_EQ(w.s.display.emitterCount(), 0);
    // Switched off it answers nothing.
    seeker.switchOff();
    EXPECT_EQ(seeker.contactCount(), 0);
    EXPECT_EQ(seeker.targetEntity(), nullptr);
    EXPECT_FALSE(seeker.designate(w.id(emitter)));
}

TEST(CurrentTarget, TheLockThenTheSeekerPagesTargetThenTheNamedTargetWhileItLives) {
    RadarWorld w;
    CockpitAircraft* emitter = w.s.add(342, false);
    emitter->descriptor()->side = 2;
    w.place(emitter, Vec3(110000, 126000, 0));
    CockpitAircraft* named = w.enemy(-8000.0f);  // behind: never the radar's contact
    MCockpit& c = w.own->cp();
    StationRecord agm;
    agm.objectType = 24, agm.subType = 590, agm.quantity = 2, agm.weaponName = "agm45", agm.weight = 100.0f;
    c.loadStation(agm, 2);
    c.init();
    w.s.advance(0.02);
    S::command(w.own, 126);
    S::command(w.own, 81, 2);
    ASSERT_EQ(c.currentPage(), 8);
    c.emitterSeeker().scanGround();
    ASSERT_TRUE(c.emitterSeeker().designate(w.id(emitter)));
    EXPECT_EQ(c.currentTarget(), emitter) << "the anti-radiation page's emitter";
    c.setLockedTarget(named->descriptor()->id);
    EXPECT_EQ(c.currentTarget(), named) << "a lock comes first";
    c.setLockedTarget(nullEntityId);
    EXPECT_EQ(c.currentTarget(), emitter);
    c.emitterSeeker().switchOff();
    EXPECT_EQ(c.currentTarget(), named) << "the named target stays";
    named->status()->setLifeStatus(MStatus::DESTROYED);
    EXPECT_EQ(c.currentTarget(), nullptr);
}

// --- Labels ----------------------------------------------------------------------------------------

TEST(TargetLabels, SixFarthestWithinTheSearch) {
    RadarWorld w;
    std::vector<CockpitAircraft*> around;
    for (int i = 1; i <= 8; ++i) around.push_back(w.enemy(1000.0f * float(i)));
    around[7]->descriptor()->side = w.own->descriptor()->side;  // the farthest is a friend
    w.s.advance(0.02);
    TargetLabels& labels = w.own->cp().targetLabels();
    EXPECT_FALSE(labels.update());  // nothing changed since the last publish
    labels.finish();
    ASSERT_TRUE(labels.update());
    ASSERT_EQ(labels.count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(labels.label(i).distance, 1000.0f * float(8 - i), 1.0f) << i;
        EXPECT_EQ(labels.label(i).packedId, w.id(around[size_t(7 - i)]));
        EXPECT_EQ(labels.label(i).friendly, i == 0 ? 1 : 0);
    }
    EXPECT_EQ(w.s.display.labelCount(), 6);
    EXPECT_EQ(w.s.display.labels()[5].packedId, w.id(around[2]));
}

}  // namespace

namespace {

TEST(SearchRadar, AFriendIsListedButNeverTheCurrentContact) {
    RadarWorld w;
    CockpitAircraft* lead = w.enemy(6000.0f);  // the searching AI, side 2
    CockpitAircraft* wingman = w.enemy(6500.0f);
    BrainFireControl search(nullptr, 4, 0);
    search.setOwner(lead);
    w.s.advance(0.02);
    search.scan();
    // Its wingman 500 m off and the player's aircraft 6 km off are both listed, the wingman
    // first; the player is the current contact.
    ASSERT_NE(search.contacts().indexOf(w.id(wingman)), -1);
    ASSERT_NE(search.contacts().indexOf(w.id(w.own)), -1);
    EXPECT_EQ(search.contacts().at(0).packedId, w.id(wingman));
    EXPECT_EQ(search.currentEntity(), w.own);
    EXPECT_EQ(search.nextAirTarget(), w.own);
    EXPECT_EQ(search.nextAirTarget(), w.own);  // stepping passes over the wingman
    // The player gone from sight: the wingman stays listed, nothing is current.
    w.place(w.own, Vec3(110000, 116000 - 300000, 3000));
    w.s.advance(0.02);
    search.scan();
    EXPECT_EQ(search.contacts().count(), 1);
    EXPECT_EQ(search.currentEntity(), nullptr);
    EXPECT_EQ(search.nextAirTarget(), nullptr);
}

}  // namespace

namespace {

// The radar page drawn from the display data the radar published, as the panel draws it.
struct RadarPageDrawing {
    RadarPageDrawing() {
        int32_t r;
        dd = plat::surf::DirectDraw::create(nullptr, r);
        plat::surf::SurfaceDesc d;
        d.width = d.height = kSide;
        d.format = plat::surf::format565();
        d.formatGiven = true;
        d.caps = plat::surf::DDSCAPS_SYSTEMMEMORY;
        dd->createSurface(d, surface);
    }
    ~RadarPageDrawing() { CRMfdItem::context() = CRMfdItem::Context{}; }
    void draw(const CockpitDisplayData& data) {
        CRMfdItem::Context& c = CRMfdItem::context();
        c.data = &data;
        c.attitude.update(data.hud().roll, data.hud().pitch, data.hud().heading, data.radarPicture().rangeStep);
        const plat::ui::Rect all{0, 0, kSide, kSide};
        surface->blt(&all, nullptr, nullptr, plat::surf::DDBLT_COLORFILL, 0);
        page.layout(0, 0, kSide, kSide);
        auto dc = plat::gfx2d::getSurfaceDC(*surface);
        page.drawDC(dc.get());
        dc->release();
    }
    // Some pixel lit within two of the point.
    bool litNear(const CRPoint& p) {
        plat::surf::LockInfo l;
        if (surface->lock(l, 0) != plat::surf::DD_OK) return false;
        bool lit = false;
        for (int y = std::max(0, p.y - 2); y <= std::min(kSide - 1, p.y + 2); ++y)
            for (int x = std::max(0, p.x - 2); x <= std::min(kSide - 1, p.x + 2); ++x)
                lit = lit || reinterpret_cast<const uint16_t*>(l.pixels + y * l.pitch)[x] != 0;
        surface->unlock();
        return lit;
    }
    static constexpr int kSide = 128;
    std::shared_ptr<plat::surf::DirectDraw> dd;
    std::shared_ptr<plat::surf::Surface> surface;
    CRMfdRadar page;
};

TEST(RadarPages, EveryContactTheModeHoldsIsDrawnOnItsPage) {
    RadarWorld w;
    // Across the 120-degree beam and the 40 nm scale: 45 degrees left, ahead, 40 degrees right.
    const float bearings[] = {-45.0f, 0.0f, 40.0f};
    const float ranges[] = {15.0f * kNm, 12.7f * kNm, 18.0f * kNm};
    std::vector<CockpitAircraft*> bandits;
    for (int i = 0; i < 3; ++i) {
        const float b = bearings[i] * 0.0174533f;
        bandits.push_back(w.enemy(ranges[i] * std::cos(b), 3000.0f, 0, ranges[i] * std::sin(b)));
    }
    CockpitSession::command(w.own, GameEvent::MissionStart);
    Radar& r = w.radar();
    RadarPageDrawing drawing;
    for (int mode : {RadarMode::kLrs, RadarMode::kTws}) {
        SCOPED_TRACE(mode);
        while (r.currentMode() != mode) r.nextMode();
        // The renderer's frames: the cockpit publishes, the page draws.
        for (int f = 0; f < 3; ++f) {
            w.s.frame(20);
            w.own->cp().update();
        }
        const RadarContactList& held = r.current()->contacts();
        const auto& picture = w.s.display.radarPicture();
        ASSERT_EQ(picture.mode, mode);
        ASSERT_EQ(picture.count, held.count());
        ASSERT_EQ(held.count(), 3);
        drawing.draw(w.s.display);
        for (int i = 0; i < held.count(); ++i) {
            const CRPoint p = drawing.page.bScopePoint(picture.contacts[size_t(i)]);
            EXPECT_GT(p.x, 8);
            EXPECT_LT(p.x, RadarPageDrawing::kSide - 8);
            EXPECT_TRUE(drawing.litNear(p)) << "contact " << i << " at " << p.x << ", " << p.y;
        }
        // Left of the nose is left on the scope.
        const int left = held.indexOf(w.id(bandits[0])), right = held.indexOf(w.id(bandits[2]));
        ASSERT_GE(left, 0);
        ASSERT_GE(right, 0);
        EXPECT_LT(drawing.page.bScopePoint(picture.contacts[size_t(left)]).x,
                  drawing.page.bScopePoint(picture.contacts[size_t(right)]).x);
    }
}

}  // namespace
