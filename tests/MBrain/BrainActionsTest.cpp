// Brain actions run by the rule scan on aircraft flying the flight model.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/SimObjectIndex.h"
#include "CEntity/ArmedObject.h"
#include "CEntity/ObjectType.h"
#include "MBrain/BActions.h"
#include "MBrain/BrainActionList.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/MBrain.h"
#include "MBrain/RuleConditionBuilder.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/MCockpit.h"
#include "Weapons/MWeapon.h"
#include "Weapons/MWeaponHandler.h"
#include "gamedb/EnumRegistry.h"
#include "tests/autopilot/AutopilotTestSupport.h"

namespace {

constexpr float kDeg = 3.14159274f / 180.0f;

// A motion component whose pending slot a test fills.
class ProbeMMotion : public MMotion {
public:
    using MMotion::MMotion;
    void install(MotionModel* motion) { installPending(motion, true); }
};

// A weapon motion with a fixed launch envelope.
class EnvelopeMotion : public MotionModel {
public:
    explicit EnvelopeMotion(MotionLimits limits) : MotionModel(28, 5, nullptr), _limits(limits) {}
    MotionLimits launchEnvelope(const Pose&, const Vec3&, CEntity*) override { return _limits; }

private:
    MotionLimits _limits;
};

// A weapon on the aircraft's selected station.
class StationWeapon : public MWeapon {
public:
    StationWeapon(const EntityId& id, MotionLimits limits) : MWeapon(id) {
        auto* m = new ProbeMMotion(this, 5);
        m->install(new EnvelopeMotion(limits));
        m->promotePending();
        _motion = m;
    }
    ~StationWeapon() override { deleteComponents(); }
    void onFire(double) override {}
    void setFireRequest(const FireRequest& r) override { _fireRequest = r; }
    void collectVictims(std::vector<CEntity*>&) override {}
};

class OneStation : public StoresList {
public:
    CEntity* weapon = nullptr;
    CEntity* getSelectedStation() override { return weapon; }
    CEntity* getCurrentStation() override { return weapon; }
};

// Stores whose selected weapon and selections a test decides.
class TestSms : public Sms {
public:
    int32_t type = 0;
    bool selections = true;
    int tankDrops = 0;
    OneStation list;
    int32_t selectedWeaponType() const override { return type; }
    bool selectStation(int, int, int) override { return selections; }
    bool selectWeaponCategory(int, int, int) override { return selections; }
    StoresList& storesList() override { return list; }
    void dropFuelTanks() override { ++tankDrops; }
};

class BrainActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        keywords.build();
        me = s.fly(100, Vec3(150000, 150000, 3000), 0.0f, 200.0f, 1);
        me->descriptor()->side = 1;
        me->cockpit()->replaceSms(&sms);
    }
    void TearDown() override {
        for (CEntity* e : indexed) theSimObjectIndex->remove(e);
        if (me) me->cockpit()->replaceSms(nullptr);
        me->brain()->setRules(nullptr, false);
    }
    // A rule that always holds and runs the actions of the type codes in order.
    void rule(std::vector<int> types, int continueFlag = 1, const char* brainName = "") {
        auto* r = new BrainRule;
        RuleConditionBuilder b(&keywords);
        b.addRecord("ALWAYS", "==", "And", "True");
        r->condition = b.take();
        r->continueFlag = uint8_t(continueFlag);
        r->actions = new BrainActionList;
        for (int type : types) {
            auto* link = new BrainActionLink;
            link->action = makeBrainAction(type, brainName, 0, 1, 10, 3);
            r->actions->append(link);
        }
        rules.insert(r, ++number);
    }
    // The rules given to the brain; its cycles are run by the test, not by its timer.
    void start() { me->brain()->setRules(&rules, false); }
    CEntity* enemy(int sequence, const Vec3& at) {
        CEntity* e = s.fly(100, at, 0.0f, 200.0f, sequence);
        e->descriptor()->side = 2;
        return e;
    }
    MBrain& brain() { return *me->brain(); }
    // Puts the entity where the search radar's object-index walk finds it.
    void index(CEntity* e) {
        SphereRecord r;
        r.radius = 10.0f;
        r.worldCentre = e->motion()->getPosition(SimTime(s.now()));
        theSimObjectIndex->update(e, r);
        indexed.push_back(e);
    }
    std::vector<CEntity*> indexed;

    aptest::Session s;
    EnumRegistry keywords;
    BrainRuleList rules;
    int number = 0;
    TestSms sms;
    CEntity* me = nullptr;
};

TEST_F(BrainActionsTest, OneManoeuvrePerCycle) {
    // The dog chase has no target: it does nothing and leaves the class to the next rule.
    rule({BActionDogChase::kCode});
    rule({BActionStraight::kCode});
    rule({BActionHoldPosition::kCode});
    start();
    brain().update();
    EXPECT_EQ(aptest::autopilotOf(me).currentCommand(), 15);
    EXPECT_FALSE(brain().isClassUsed(BAction::kChangeManeuver));
    // Each cycle starts with fresh classes: with a target the chase goes first.
    brain().setTarget(enemy(2, Vec3(150000, 155000, 3000)));
    brain().update();
    EXPECT_EQ(aptest::autopilotOf(me).currentCommand(), 21);
}

TEST_F(BrainActionsTest, ManoeuvresNeedWhatTheyFlyAgainst) {
    CEntity* bandit = enemy(2, Vec3(150000, 155000, 3000));
    struct Case {
        int code;
        bool withTarget;
        int command;  // 0: none given
        bool againstTarget;
    };
    const Case cases[] = {
        {BActionShandel::kCode, false, 0, false},      {BActionShandel::kCode, true, 17, true},
        {BActionHimelman::kCode, true, 18, true},      {BActionSplitS::kCode, true, 19, true},
        {BActionHorizontal::kCode, true, 20, true},    {BActionRunAway::kCode, true, 22, true},
        {BAction90Deg::kCode, true, 23, true},         {BActionTailClear::kCode, true, 24, true},
        {BActionLevelRelease::kCode, true, 26, true},  {BActionDiveBomb::kCode, true, 27, true},
        {BActionPopup::kCode, false, 0, false},        {BActionPopup::kCode, true, 28, false},
        {BActionNavigate::kCode, true, 11, false},     {BActionHoldPosition::kCode, false, 14, false},
        {BActionGoHome::kCode, false, 12, false},      {BActionTakeoff::kCode, false, 13, false},
        {BActionCloseFormation::kCode, false, 0, false},  // in no flight: no one ahead
    };
    for (const Case& c : cases) {
        std::unique_ptr<BAction> a(makeBrainAction(c.code, "", 0, 0, 0, 0));
        brain().setTarget(c.withTarget ? bandit : nullptr);
        brain().clearClassesUsed();
        brain().flightCommand(15, me, nullptr);
        a->execute(me);
        const Autopilot& ap = aptest::autopilotOf(me);
        EXPECT_EQ(ap.currentCommand(), c.command ? c.command : 15) << c.code;
        EXPECT_EQ(brain().isClassUsed(BAction::kChangeManeuver), c.command != 0) << c.code;
        if (c.command) {
            EXPECT_EQ(ap.commandTarget(), c.againstTarget ? bandit : me) << c.code;
        }
    }
    // Once landed, home and take-off do nothing.
    brain().setLanded(true);
    for (int code : {BActionGoHome::kCode, BActionTakeoff::kCode}) {
        std::unique_ptr<BAction> a(makeBrainAction(code, "", 0, 0, 0, 0));
        brain().clearClassesUsed();
        brain().flightCommand(15, me, nullptr);
        a->execute(me);
        EXPECT_EQ(aptest::autopilotOf(me).currentCommand(), 15) << code;
        EXPECT_FALSE(brain().isClassUsed(BAction::kChangeManeuver));
    }
}

TEST_F(BrainActionsTest, FormationAndWaypointActions) {
    aptest::Flight flight;
    CEntity* two = s.fly(100, Vec3(150100, 149900, 3000), 0.0f, 200.0f, 2);
    flight.join(me, 0);
    flight.join(two, 1);
    flight.waypoint(150000, 160000, 3000, 0.0);
    flight.waypoint(150000, 170000, 3000, 0.0);
    flight.waypoint(150000, 180000, 3000, 0.0);
    BActionCloseFormation close;
    BActionTacticalFormation tactical;
    close.execute(two);
    EXPECT_EQ(aptest::autopilotOf(two).currentCommand(), 1);
    EXPECT_EQ(aptest::autopilotOf(two).commandTarget(), me);
    two->brain()->clearClassesUsed();
    tactical.execute(two);
    EXPECT_EQ(aptest::autopilotOf(two).currentCommand(), 3);

    BActionWaypoint waypoint;
    waypoint.execute(me);
    EXPECT_EQ(brain().currentWaypoint(), 1);
    EXPECT_EQ(me->cockpit()->navigationWaypoint(), 1);
    // The landing pattern sends the wingmen to the last waypoint.
    brain().clearClassesUsed();
    BActionLandPattern land;
    land.execute(me);
    EXPECT_EQ(aptest::autopilotOf(me).currentCommand(), 12);
    EXPECT_EQ(two->brain()->currentWaypoint(), 2);
    for (CEntity* e : {me, two}) e->descriptor()->formation->formation = nullptr;
}

TEST_F(BrainActionsTest, RadarModesSetTheLockEvenWhenNone) {
    CEntity* near = enemy(2, Vec3(150000, 152000, 3000));
    CEntity* far = enemy(3, Vec3(150000, 156000, 3000));
    brain().initBrain(false);
    ASSERT_NE(brain().fireControl(), nullptr);
    index(far);
    CEntity* beyond = enemy(4, Vec3(150000, 250000, 3000));  // past the search volume
    index(beyond);
    BActionRadarActive active;
    BActionRadarPassive passive;
    brain().setTarget(far);
    active.execute(me);  // the tracker holds nothing
    EXPECT_EQ(brain().target(), nullptr);
    me->cockpit()->targetTracker()->addThreat(far);
    me->cockpit()->targetTracker()->addThreat(near);
    active.execute(me);
    EXPECT_EQ(brain().target(), near);
    passive.execute(me);  // the search radar's next air target: the one it sees
    EXPECT_EQ(brain().target(), far);
    EXPECT_EQ(brain().fireControl()->contacts().count(), 1);
    EXPECT_FALSE(brain().isClassUsed(BAction::kRadarMode));
}

TEST_F(BrainActionsTest, TargetChoicesAllAct) {
    CEntity* near = enemy(2, Vec3(150000, 152000, 3000));
    CEntity* far = enemy(3, Vec3(150000, 156000, 3000));
    rule({BActionNextAirTarget::kCode, BActionFindBestTarget::kCode});
    start();
    brain().initBrain(false);
    ASSERT_NE(brain().fireControl(), nullptr);
    index(near);
    index(far);
    BActionNextAirTarget next;
    // The scan makes the nearest current; the step moves on to the next.
    next.execute(me);
    EXPECT_EQ(brain().target(), far);
    brain().update();
    // Both ran in the one cycle: the next air target (back to the near one), then the best
    // (the nearest hostile contact).
    EXPECT_EQ(brain().target(), near);
    EXPECT_EQ(brain().fireControl()->nextAirTarget(), far);
    EXPECT_FALSE(brain().isClassUsed(BAction::kChangeTarget));
}

TEST_F(BrainActionsTest, FlaresLockOutForFourSeconds) {
    rule({BActionDropFlares::kCode});
    rule({BActionDropFlares::kCode, BActionDropChaff::kCode});
    start();
    brain().update();
    EXPECT_EQ(sms.releases(Sms::kFlare), 1);
    EXPECT_EQ(sms.releases(Sms::kChaff), 1);
    const double lockedAt = s.now();
    s.run(2.0);
    brain().update();
    EXPECT_EQ(sms.releases(Sms::kFlare), 1);
    s.run(lockedAt + 4.0 - s.now());
    brain().update();
    EXPECT_EQ(sms.releases(Sms::kFlare), 2);
    EXPECT_EQ(sms.releases(Sms::kChaff), 2);
}

TEST_F(BrainActionsTest, LaunchNeedsRangeAndTheNose) {
    StationWeapon weapon(EntityId(23, 1, 28, 1), MotionLimits{60000.0f, 0.0f, 100.0f});
    sms.list.weapon = &weapon;
    BActionLaunchWeapon launch;
    struct Case {
        int32_t weaponType;
        float range, offNoseDeg;
        int enemyLevel, side;
        bool fires;
    };
    const Case cases[] = {
        {600, 27001.0f, 0.0f, 1, 1, false},  // past 27 km, whatever the envelope says
        {600, 26000.0f, 0.0f, 1, 1, true},
        {600, 50.0f, 0.0f, 1, 1, false},     // inside the minimum range
        {600, 10000.0f, 29.0f, 1, 1, true},
        {600, 10000.0f, 31.0f, 1, 1, false},
        {565, 1000.0f, 10.0f, 1, 1, false},  // the gun needs 5 degrees
        {565, 1000.0f, 4.0f, 1, 1, true},
        {565, 1000.0f, 7.0f, 2, 2, true},    // a hostile brain at level 2: 7.5 degrees
        {565, 1000.0f, 10.0f, 2, 2, false},
        {565, 1000.0f, 3.0f, 0, 2, false},   // level 0: 2.5 degrees
    };
    int shots = 0;
    int sequence = 10;
    for (const Case& c : cases) {
        GameplayOptions::instance().setEnemyLevel(c.enemyLevel);
        me->descriptor()->side = c.side;
        sms.type = c.weaponType;
        s.run(1.1);  // the fire timer is due again
        // The target that far off the nose, turned from the aircraft's forward axis about z.
        const Pose own = me->motion()->getLocation(SimTime(s.now()));
        const float a = own.attitude().yaw.value() + c.offNoseDeg * kDeg, p = own.attitude().pitch.value();
        const Vec3 at = own.position + Vec3(std::sin(a) * std::cos(p), std::cos(a) * std::cos(p), std::sin(p)) * c.range;
        CEntity* target = enemy(++sequence, at);
        target->descriptor()->side = c.side == 1 ? 2 : 1;
        brain().setTarget(target);
        brain().clearClassesUsed();
        launch.execute(me);
        if (c.fires) ++shots;
        EXPECT_EQ(sms.fireRequests(), shots) << c.weaponType << " at " << c.range << " m, " << c.offNoseDeg << " deg";
        EXPECT_EQ(brain().isClassUsed(BAction::kLaunchWeapon), c.fires);
    }
    // Without a due fire timer nothing is released and the class stays free.
    brain().clearClassesUsed();
    GameplayOptions::instance().setEnemyLevel(1);
    me->descriptor()->side = 1;
    sms.type = 600;
    launch.execute(me);
    brain().clearClassesUsed();
    launch.execute(me);
    EXPECT_EQ(sms.fireRequests(), shots + 1);
    EXPECT_FALSE(brain().isClassUsed(BAction::kLaunchWeapon));
    sms.list.weapon = nullptr;
}

TEST_F(BrainActionsTest, WeaponSelectionsSetTheFireInterval) {
    BActionGun gun;
    gun.setWeaponParameters(0, 2, 20, 3);
    BActionHeatMissile heat;
    heat.setWeaponParameters(0, 2, 20, 3);
    BActionLaserGuided tanks;
    sms.selections = false;
    heat.execute(me);
    EXPECT_FALSE(brain().isClassUsed(BAction::kChangeWeapon));
    sms.selections = true;
    gun.execute(me);
    EXPECT_FLOAT_EQ(brain().fireInterval(), 5.0f);
    EXPECT_TRUE(brain().isClassUsed(BAction::kChangeWeapon));
    heat.execute(me);
    EXPECT_FLOAT_EQ(brain().fireInterval(), 5.0f);
    brain().clearClassesUsed();
    heat.execute(me);
    EXPECT_FLOAT_EQ(brain().fireInterval(), 3.0f);
    // The tank drop needs tanks, then acts whenever its rule fires, class 4 used or not (the
    // test's stores never show the tanks as dropped).
    tanks.execute(me);
    EXPECT_EQ(sms.tankDrops, 0);
    sms.station(3) = Sms::Station{Vec3(), 100.0f, 0.0f, 1, Sms::kExternalTank};
    gun.execute(me);
    ASSERT_TRUE(brain().isClassUsed(BAction::kChangeWeapon));
    tanks.execute(me);
    tanks.execute(me);
    EXPECT_EQ(sms.tankDrops, 2);
}

TEST_F(BrainActionsTest, CombatEntryAndExit) {
    BActionStartCombat startCombat;
    BActionStopCombat stopCombat;
    // An aircraft flown from a cockpit has no weapon handler: it counts as in combat, no more.
    CEntity* bandit = enemy(2, Vec3(150000, 153000, 3000));
    startCombat.execute(me);  // no target
    EXPECT_FALSE(brain().inCombat());
    brain().setTarget(bandit);
    startCombat.execute(me);
    EXPECT_TRUE(brain().inCombat());
    EXPECT_NE(me->motion()->currentMotionType(), 18);

    // A helicopter with a weapon handler and a fire control, against the player's aircraft.
    ArmedObject ai(EntityId(OT_HELICOPTER, 40));
    ai.descriptor()->side = 2;
    ai.motion()->setCategoryFromObjectType();
    ai.motion()->setPose(Pose(Vec3(150000, 156000, 3000), EulerAngles()));
    MBrain& b = *ai.brain();
    b.initBrain(false);
    ASSERT_NE(ai.weaponHandler(), nullptr);
    ASSERT_NE(b.fireControl(), nullptr);
    b.setTarget(me);
    me->status()->setLifeStatus(MStatus::DESTROYED);
    startCombat.execute(&ai);  // a destroyed target
    EXPECT_FALSE(b.inCombat());
    me->status()->setLifeStatus(MStatus::ALIVE);
    // Safe weapons: in combat without arming or manoeuvring.
    ai.weaponHandler()->setArmSafe(MWeaponHandler::AlwaysSafe, 10.0f, 10.0f, 0.0f);
    startCombat.execute(&ai);
    EXPECT_TRUE(b.inCombat());
    EXPECT_EQ(ai.weaponHandler()->combatState(), MWeaponHandler::Safe);
    EXPECT_NE(ai.motion()->currentMotionType(), 18);
    stopCombat.execute(&ai);  // the class is used in this cycle
    EXPECT_TRUE(b.inCombat());
    b.clearClassesUsed();
    ai.weaponHandler()->setArmSafe(MWeaponHandler::AlwaysArmed, 10.0f, 10.0f, 0.0f);
    startCombat.execute(&ai);  // in combat already: nothing until it stops
    EXPECT_NE(ai.motion()->currentMotionType(), 18);
    stopCombat.execute(&ai);
    EXPECT_FALSE(b.inCombat());
    EXPECT_EQ(ai.weaponHandler()->combatState(), MWeaponHandler::Safe);
    b.clearClassesUsed();
    startCombat.execute(&ai);
    EXPECT_TRUE(b.inCombat());
    EXPECT_EQ(ai.weaponHandler()->currentStateNow(), MWeaponHandler::Armed);
    EXPECT_EQ(ai.motion()->currentMotionType(), 18);
    // The player's warning receiver hears the track until combat ends.
    EXPECT_TRUE(me->cockpit()->targetTracker()->isTracking());
    b.clearClassesUsed();
    stopCombat.execute(&ai);
    EXPECT_FALSE(me->cockpit()->targetTracker()->isTracking());
}

TEST_F(BrainActionsTest, SwitchBackToTheMainBrainInAnyCase) {
    BrainRuleList other;
    start();
    brain().setRules(&other, true);
    EXPECT_EQ(brain().rules(), &other);
    BActionSwitchBrain back("bACKtOmAINbRAIN");
    back.execute(me);
    EXPECT_EQ(brain().rules(), &rules);
    EXPECT_FALSE(brain().subBrainActive());
}

TEST_F(BrainActionsTest, FactoryMakesEveryClassByTypeCode) {
    int made = 0;
    for (int code = 0; code <= 1100; ++code) {
        std::unique_ptr<BAction> a(makeBrainAction(code, "Next", 350, 2, 30, 4));
        const bool known = (code >= 100 && code <= 560 && code % 10 == 0) || code == 1000;
        ASSERT_EQ(a != nullptr, known) << code;
        if (!a) continue;
        ++made;
        EXPECT_EQ(a->typeCode(), code);
        const int expectedClass = code == 1000 ? 8 : code < 300 ? 0 : code < 330 ? (code - 300) / 10 + 1 : code < 400 ? 4
                                  : code < 430 ? 5 : code < 450 ? 6 : code < 550 ? 7 : 8;
        EXPECT_EQ(a->actionClass(), expectedClass) << code;
        EXPECT_EQ(a->weaponCategory(), code == 1000 ? 0 : 350) << code;
    }
    EXPECT_EQ(made, 48);  // 37 action keywords, ten response values and the switch
    std::unique_ptr<BAction> sw(makeBrainAction(1000, "Next", 0, 0, 0, 0));
    EXPECT_EQ(static_cast<BActionSwitchBrain*>(sw.get())->brainName(), "Next");
}

}  // namespace
