// Rule conditions built from BrainCondition texts and evaluated on live entities.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "MBrain/Formation.h"
#include "MCockpit/MCockpit.h"
#include "Weapons/WeaponMotionParams.h"
#include "MBrain/MBrain.h"
#include "MBrain/RuleConditionBuilder.h"
#include "MBrain/RuleOperator.h"
#include "MBrain/RuleValue.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "gamedb/EnumRegistry.h"
#include "kernel/EntityDescriptor.h"
#include "platform/crt.h"
#include "platform/time.h"

namespace {

// Stores whose current weapon, count and launch zone a test decides.
class StubStores : public StoresList {
public:
    // Returned as both the selected and the current station; the stub does not own it, and null
    // means no weapon.
    CEntity* current = nullptr;
    int count = 0;
    CEntity* getSelectedStation() override { return current; }
    CEntity* getCurrentStation() override { return current; }
    int countWeaponsOfSelected() const override { return count; }
};

// Gives back the same zone whatever pose or target is passed, so the outcome of a launch zone test
// depends only on the zone's numbers and the range the condition measures.
class StubSms : public Sms {
public:
    StubStores list;
    LaunchZone zone;
    StoresList& storesList() override { return list; }
    LaunchZone launchZone(const Pose&, const Vec3&, CEntity*) const override { return zone; }
};

// One record of a rule as text, in the order in which the builder takes its arguments.
struct Row {
    const char* condition;
    const char* op;
    const char* logical;
    const char* param;
};

// Turns condition texts into operator trees and evaluates them on entities whose state each test
// sets directly. Nothing here runs a simulation frame, so a condition sees exactly the poses,
// targets and statuses that were set.
class RuleConditionsTest : public ::testing::Test {
protected:
    // The builder looks up condition names and keyword parameters in this registry, so it must be
    // filled before the first build.
    RuleConditionsTest() { keywords.build(); }

    // An entity of the object type standing still at the position, heading in degrees.
    CEntity* place(CEntity* e, const Vec3& at, float headingDeg = 0.0f) {
        // Ownership is taken at once, so callers may pass a fresh object and keep only the
        // returned pointer. The category is derived from the object type, which the air target
        // test relies on to tell an aircraft from a truck.
        entities.emplace_back(e);
        e->motion()->setCategoryFromObjectType();
        e->motion()->setPose(Pose(at, EulerAngles(Angle(0), Angle(0), Angle(headingDeg * 3.14159274f / 180.0f))));
        return e;
    }
    CEntity* aircraft(int sequence, const Vec3& at, float headingDeg = 0.0f) {
        return place(new ControlledAircraft(EntityId(28, sequence)), at, headingDeg);
    }
    CEntity* truck(int sequence, const Vec3& at) { return place(new ArmedObject(EntityId(5, sequence)), at); }

    // The caller owns the returned tree, which is null when the records build nothing. Warnings
    // add up over all builds in a test until it clears them.
    RuleOperator* build(const std::vector<Row>& rows) {
        RuleConditionBuilder b(&keywords, [this](const std::string& w) { warnings.push_back(w); });
        for (const Row& r : rows) b.addRecord(r.condition, r.op, r.logical, r.param);
        return b.take();
    }
    // Whether the rows, joined as a rule's condition, hold for the entity.
    bool holds(const std::vector<Row>& rows, CEntity* e) {
        // A null tree counts as false, so a false result alone does not tell an empty build from a
        // condition that fails.
        std::unique_ptr<RuleOperator> tree(build(rows));
        return tree && tree->evaluate(e);
    }
    bool holds(const Row& row, CEntity* e) { return holds(std::vector<Row>{row}, e); }
    // The constant that a record's Param1 makes for a condition of that family.
    float constant(RuleConstantKind kind, const char* param) {
        // Rule values are given up through release and not deleted directly, which is why the
        // pointer needs its own deleter.
        std::unique_ptr<RuleValue, void (*)(RuleValue*)> v(RuleConditionBuilder::makeConstant(&keywords, kind, param),
                                                          [](RuleValue* r) { r->release(); });
        return v->getValue();
    }

    EnumRegistry keywords;
    std::vector<std::string> warnings;
    // Declared last and so destroyed first. Locals of a test are gone even earlier, so an entity
    // must not be left pointing at one that it would use on destruction.
    std::vector<std::unique_ptr<CEntity>> entities;
};

TEST_F(RuleConditionsTest, AirTargetTestsTruthOfAMissingTarget) {
    CEntity* owner = aircraft(1, Vec3(0, 0, 3000));
    // Without a target the condition is invalid: it equals false and nothing else.
    EXPECT_TRUE(holds({"TARGET_IS_AN_AIR_TARGET", "==", "And", "False"}, owner));
    // A plain value of false would satisfy "not True". That this fails shows that a missing target
    // is treated as invalid and not merely as false.
    EXPECT_FALSE(holds({"TARGET_IS_AN_AIR_TARGET", "!=", "And", "True"}, owner));
    EXPECT_FALSE(holds({"TARGET_IS_AN_AIR_TARGET", "==", "And", "True"}, owner));
    owner->brain()->setTarget(aircraft(2, Vec3(0, 4000, 3000)));
    // The truth words are read in any case, here "TRUE" and below "false".
    EXPECT_TRUE(holds({"TARGET_IS_AN_AIR_TARGET", "==", "And", "TRUE"}, owner));
    EXPECT_TRUE(holds({"TARGET_IS_AN_AIR_TARGET", "!=", "And", "false"}, owner));
    owner->brain()->setTarget(truck(3, Vec3(0, 4000, 0)));
    EXPECT_TRUE(holds({"TARGET_IS_AN_AIR_TARGET", "==", "And", "False"}, owner));
    EXPECT_FALSE(holds({"TARGET_IS_AN_AIR_TARGET", "==", "And", "True"}, owner));
}

// The word in the logical column has no influence. Under a real "Or", altitude 1500 with range
// 6000 would fire on the altitude alone, yet it is expected not to for all four words.
TEST_F(RuleConditionsTest, RecordsJoinWithAndWhateverTheLogicalOperator) {
    CEntity* owner = aircraft(1, Vec3(0, 0, 0));
    CEntity* target = aircraft(2, Vec3(0, 0, 0));
    owner->brain()->setTarget(target);
    struct Case {
        float altitude, range;
        bool fires;
    };
    for (const char* logical : {"And", "Or", "Not", "nonsense"}) {
        // The last case sits exactly on the limit: an altitude of 1000 is not greater than 1000.
        for (const Case& c : {Case{1500, 3000, true}, Case{900, 3000, false}, Case{1500, 6000, false},
                              Case{900, 6000, false}, Case{1000, 3000, false}}) {
            // Both aircraft are put at the same height, so the distance between them is exactly
            // the case's range.
            owner->motion()->setPose(Pose(Vec3(0, 0, c.altitude), EulerAngles()));
            target->motion()->setPose(Pose(Vec3(0, c.range, c.altitude), EulerAngles()));
            EXPECT_EQ(holds({{"ALTITUDE", ">", "And", "1000"}, {"TARGET_RANGE", "<", logical, "5000"}}, owner), c.fires)
                << logical << " altitude " << c.altitude << " range " << c.range;
        }
    }
    // Even the word "nonsense" passes without a warning, unlike an unknown condition or operator.
    EXPECT_TRUE(warnings.empty());
}

TEST_F(RuleConditionsTest, RangeToADestroyedTargetHoldsForNoOperator) {
    CEntity* owner = aircraft(1, Vec3(0, 0, 1000));
    CEntity* target = aircraft(2, Vec3(0, 3000, 1000));
    owner->brain()->setTarget(target);
    EXPECT_TRUE(holds({"TARGET_RANGE", "<", "And", "5000"}, owner));
    // The aircraft are exactly 3000 m apart, so "==", ">=" and "<=" would hold if the range were
    // still valid. "!=" must fail too: an invalid value satisfies no comparison, not even that of
    // being different.
    for (int life : {MStatus::DESTROYED, MStatus::KILLED}) {
        target->status()->setLifeStatus(life);
        for (const char* op : {"==", ">", "<", ">=", "<=", "!="})
            EXPECT_FALSE(holds({"TARGET_RANGE", op, "And", "3000"}, owner)) << op;
        // The destroyed state itself stays readable for both life statuses, so a rule can still
        // test for it when the range no longer answers.
        EXPECT_TRUE(holds({"TARGET_DESTROYED", "==", "And", "True"}, owner));
    }
}

TEST_F(RuleConditionsTest, OwnAndTargetMeasures) {
    // The height lies halfway between 1500 and 1501, so rounding it either way would make one of
    // the two altitude checks fail.
    CEntity* owner = aircraft(1, Vec3(100, 200, 1500.5f), -100.0f);
    CEntity* target = aircraft(2, Vec3(100, 1200, 2000), 170.0f);
    owner->brain()->setTarget(target);
    // Int-family conditions compare unrounded.
    EXPECT_TRUE(holds({"ALTITUDE", ">", "And", "1500"}, owner));
    EXPECT_TRUE(holds({"ALTITUDE", "<", "And", "1501"}, owner));
    // Headings in degrees within (-180, 180], to float precision.
    EXPECT_TRUE(holds({"HEADING", "<", "And", "-99"}, owner));
    EXPECT_TRUE(holds({"HEADING", ">", "And", "-101"}, owner));
    EXPECT_TRUE(holds({"TARGET_HEADING", "<", "And", "171"}, owner));
    EXPECT_TRUE(holds({"TARGET_HEADING", ">", "And", "169"}, owner));
    EXPECT_TRUE(holds({"TARGET_ALTITUDE", "==", "And", "2000"}, owner));
    // The difference is 1500.5 - 2000 = -499.5, but the parameter of this integer condition is cut
    // to -499. The two are therefore not equal, and -499.5 is less than -499.
    EXPECT_FALSE(holds({"TARGET_DELTA_HIGHT", "==", "And", "-499.5"}, owner));
    EXPECT_TRUE(holds({"TARGET_DELTA_HIGHT", "<", "And", "-499"}, owner));
    EXPECT_TRUE(holds({"LOWER_THAN_TARGET", "==", "And", "True"}, owner));
    // The range includes the height: 1000 m across and 499.5 m up give about 1117.81 m. The
    // parameters keep their decimals here, which a whole-number reading would lose.
    EXPECT_TRUE(holds({{"TARGET_RANGE", ">", "And", "1117.8"}, {"TARGET_RANGE", "<", "And", "1117.9"}}, owner));
    EXPECT_TRUE(holds({"VELOCITY", "==", "And", "0"}, owner));
    EXPECT_TRUE(holds({"TARGET_IS_A_PLAYER", "==", "And", "False"}, owner));
    // Damage is stored as a fraction and compared as a percentage, so 0.25 reads as 25.
    owner->status()->setDamage(0.25f, 2);
    EXPECT_TRUE(holds({"DAMAGE_VALUE", "==", "And", "25"}, owner));
    // Without a target every target measure is invalid.
    owner->brain()->setTarget(nullptr);
    // None of these could really measure 12345, so "!=" would hold for any valid reading; it fails
    // only because the value is invalid.
    for (const char* c : {"TARGET_ALTITUDE", "TARGET_HEADING", "TARGET_VELOCITY", "TARGET_RANGE", "TARGET_DELTA_HIGHT",
                          "TARGET_G", "LOWER_THAN_TARGET", "TARGET_DESTROYED"})
        EXPECT_FALSE(holds({c, "!=", "And", "12345"}, owner)) << c;
    // ALWAYS needs no entity. The altitude does, and without one it is invalid, even against a
    // limit as high as 100000.
    EXPECT_TRUE(holds({"ALWAYS", "==", "And", "1"}, nullptr));
    EXPECT_FALSE(holds({"ALTITUDE", "<", "And", "100000"}, nullptr));
}

TEST_F(RuleConditionsTest, WingmanIsTheMemberOnePlaceBehind) {
    Formation flight(1, 1, "Austin");
    CEntity* lead = aircraft(1, Vec3(0, 0, 1000));
    CEntity* two = aircraft(2, Vec3(50, 0, 1000));
    CEntity* three = aircraft(3, Vec3(100, 0, 2));
    CEntity* members[] = {lead, two, three};
    // A membership has to be set from both sides: the flight holds the ids by slot, and each
    // aircraft holds its flight and its position. The wingman is then the member at the aircraft's
    // own position plus one.
    for (int slot = 0; slot < 3; ++slot) {
        flight.setMember(slot, members[slot]->descriptor()->id);
        members[slot]->descriptor()->formation->formation = &flight;
        members[slot]->descriptor()->formation->position = slot;
    }
    two->status()->setLifeStatus(MStatus::DESTROYED);
    EXPECT_TRUE(holds({"WINGMAN_DESTROYED", "==", "And", "True"}, lead));
    // Number two's wingman is number three (alive, 2 m over the ground), not the lead.
    EXPECT_TRUE(holds({"WINGMAN_DESTROYED", "==", "And", "False"}, two));
    EXPECT_TRUE(holds({"WINGMAN_ON_GROUND", "==", "And", "True"}, two));
    // Number two is destroyed but at 1000 m, so the ground test still gives a valid False for it.
    EXPECT_TRUE(holds({"WINGMAN_ON_GROUND", "==", "And", "False"}, lead));
    // The last member has no wingman.
    EXPECT_FALSE(holds({"WINGMAN_DESTROYED", "!=", "And", "True"}, three));
    EXPECT_FALSE(holds({"WINGMAN_ON_GROUND", "!=", "And", "True"}, three));
}

TEST_F(RuleConditionsTest, RandomIsFixedWithinACalendarSecond) {
    plat::time::useVirtualClock(true);
    // Stopping the wall clock puts both readings in the same second, however long the test takes.
    plat::time::setVirtualWallSeconds(1000);
    std::unique_ptr<RuleValue, void (*)(RuleValue*)> r(makeRuleCondition(15), [](RuleValue* v) { v->release(); });
    const float first = r->getValue();
    // Moves the shared random sequence on between the readings, so a value freshly drawn from it
    // would be unlikely to match the first.
    plat::crt::rand();
    EXPECT_EQ(r->getValue(), first);
    EXPECT_TRUE(r->isValid());
    EXPECT_GE(first, 0.0f);
    EXPECT_LE(first, 100.0f);
    // This fixture does not touch the clock, so the test has to switch it back itself.
    plat::time::useVirtualClock(false);
}

TEST_F(RuleConditionsTest, ParamTextsReadInTheCLocaleAndSaturate) {
    using K = RuleConstantKind;
    struct Case {
        K kind;
        const char* text;
        float value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Booleans accept the truth words in any case, or a number other than zero. "4294967296" gives
    // 1 although its low 32 bits are zero, and "True " with a trailing blank gives 0. Integers
    // stop at the first character that does not fit, so "12abc" is 12 and "5000.9" is 5000, and
    // values too large for 32 bits end at the limits.
    const Case cases[] = {
        {K::Bool, "True", 1}, {K::Bool, "tRuE", 1}, {K::Bool, "FALSE", 0}, {K::Bool, "7", 1}, {K::Bool, "", 0},
        {K::Bool, "yes", 0}, {K::Bool, "4294967296", 1}, {K::Bool, "True ", 0},
        {K::Int, "True", 1}, {K::Int, "false", 0}, {K::Int, "12abc", 12}, {K::Int, "  -40", -40},
        {K::Int, "abc", 0}, {K::Int, "", 0}, {K::Int, "5000.9", 5000},
        {K::Int, "99999999999999999999999", float(std::numeric_limits<int32_t>::max())},
        {K::Int, "-4294967296", float(std::numeric_limits<int32_t>::min())},
        {K::Float, "5000.5", 5000.5f}, {K::Float, "5000,5", 5000.0f}, {K::Float, "1e999", inf},
        {K::Float, "-1e60", -inf}, {K::Float, "nan", 0}, {K::Float, "True", 1}, {K::Float, ".5e1", 5},
        {K::Keyword, "ResponseVal3", 470}, {K::Keyword, "responseval3", 470}, {K::Keyword, "NoSuchWord", 0},
    };
    // Floats use the point whatever the locale, so "5000,5" stops at the comma and gives 5000. Too
    // large a number becomes infinity and "nan" becomes 0. Keywords ignore case, and an unknown
    // one gives 0.
    for (const Case& c : cases) EXPECT_EQ(constant(c.kind, c.text), c.value) << c.text;
}

TEST_F(RuleConditionsTest, UnknownKeywordsWarnOnceAndReadAsCodeZero) {
    CEntity* owner = aircraft(1, Vec3(0, 0, 10));
    // An unknown condition is ALWAYS (1), an unknown operator "==".
    EXPECT_TRUE(holds({"ALTITUD", ">=", "And", "1"}, owner));
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "unknown condition \"ALTITUD\" read as ALWAYS");
    warnings.clear();
    // "=>" is read as "==", and the altitude is exactly 10, so the rule still holds.
    EXPECT_TRUE(holds({"ALTITUDE", "=>", "And", "10"}, owner));
    // Read as ALWAYS == 0, that is 1 == 0, which is false. Both empty words warn, making three
    // warnings with the one before, while "Whatever" adds none.
    EXPECT_FALSE(holds({"", "", "Whatever", "0"}, owner));
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], "unknown operator \"=>\" read as ==");
    EXPECT_EQ(warnings[1], "unknown condition \"\" read as ALWAYS");
    // Conditions that build nothing: dropped at the head, always false after.
    EXPECT_TRUE(holds({{"GETMISSIONVAR", "==", "And", "1"}, {"ALWAYS", "==", "And", "1"}}, owner));
    // The middle record builds nothing, yet it is not skipped as it is at the head: it makes the
    // whole rule false although both its neighbours hold.
    EXPECT_FALSE(holds({{"ALWAYS", "==", "And", "1"}, {"GET_ENTITY_VAR", "==", "And", "1"}, {"ALWAYS", "==", "And", "1"}},
                       owner));
    // Given by number and not by word, a code out of range is not read as zero; no condition is
    // built.
    EXPECT_EQ(RuleConditionBuilder::makeCondition(&keywords, 0, 6, "1"), nullptr);
    EXPECT_EQ(RuleConditionBuilder::makeCondition(&keywords, 40, 0, "1"), nullptr);
}

TEST_F(RuleConditionsTest, BrainAndCockpitState) {
    CEntity* owner = aircraft(1, Vec3(0, 0, 1000));
    CEntity* bandit = aircraft(2, Vec3(0, 3000, 1000));
    CEntity* other = aircraft(3, Vec3(0, 6000, 1000));
    owner->descriptor()->side = 1;
    bandit->descriptor()->side = other->descriptor()->side = 2;
    MBrain& brain = *owner->brain();
    // Without a target or a primary these are invalid: no comparison holds, not even !=.
    for (const char* c : {"PRIMARY_TARGET", "DISTANCE_TO_PRIMARY_TARGET", "PRIMARY_TARGET_DESTROYED",
                          "SOMEBODY_ELSE_LOCKED_ON_TARGET", "TARGET_NOT_IN_COMBAT", "TARGET_ASPECT_ANGLE",
                          "TARGET_CLOSING_VELOCITY", "TARGET_IN_CURRENT_MISSILE_DLZ", "TARGET_LOCKED_ON_WINGMAN"})
        EXPECT_FALSE(holds({c, "!=", "And", "12345"}, owner)) << c;
    // ... but these read 0 and stay valid.
    for (const char* c : {"TARGET_LOCKED", "TARGET_MISSED", "SOMEBODY_LOCKED_ON_WINGMAN"})
        EXPECT_TRUE(holds({c, "!=", "And", "True"}, owner)) << c;

    // The primary target comes from the first target in the membership, so it has to be set before
    // initBrain picks it up.
    owner->descriptor()->formation->firstTarget = bandit->descriptor()->id;
    brain.initBrain(false);
    brain.setTarget(other);
    EXPECT_TRUE(holds({"PRIMARY_TARGET", "==", "And", "False"}, owner));
    // The distance is to the bandit at 3000 m, although the brain's present target is the other
    // aircraft at 6000 m.
    EXPECT_TRUE(holds({{"DISTANCE_TO_PRIMARY_TARGET", ">", "And", "2999"}, {"DISTANCE_TO_PRIMARY_TARGET", "<", "And", "3001"}},
                      owner));
    brain.setTarget(bandit);
    EXPECT_TRUE(holds({"PRIMARY_TARGET", "==", "And", "True"}, owner));
    bandit->status()->setLifeStatus(MStatus::KILLED);
    EXPECT_TRUE(holds({"PRIMARY_TARGET_DESTROYED", "==", "And", "True"}, owner));
    // The bandit is brought back to life because the conditions below use it as a living target.
    bandit->status()->setLifeStatus(MStatus::ALIVE);

    // The interval code, wingman command and waypoint of the brain; the fuel left in percent.
    EXPECT_TRUE(holds({"RESPONSE_VALUE", "==", "And", "ResponseVal2"}, owner));  // a controlled aircraft: 2 s
    brain.setLastWingmanCommand(1);
    EXPECT_TRUE(holds({"LAST_WINGMAN_COMMAND", "==", "And", "PROTECTME"}, owner));
    brain.setCurrentWaypoint(3);
    EXPECT_TRUE(holds({"CUR_WAYPOINT", "==", "And", "3"}, owner));
    // 3000 is a full load for this aircraft, so 1500 reads as 50 percent.
    owner->cockpit()->engine().setFuel(3000.0f);
    EXPECT_TRUE(holds({"FUEL_LEFT", "==", "And", "100"}, owner));
    owner->cockpit()->engine().setFuel(1500.0f);
    EXPECT_TRUE(holds({"FUEL_LEFT", "==", "And", "50"}, owner));

    // Missions read "not in combat" as in combat.
    EXPECT_TRUE(holds({"TARGET_NOT_IN_COMBAT", "==", "And", "False"}, owner));
    bandit->brain()->setInCombat(true);
    EXPECT_TRUE(holds({"TARGET_NOT_IN_COMBAT", "==", "And", "True"}, owner));

    // Locks: the bandit's radar target, or its tracker holding a contact; the owner's own lock.
    EXPECT_TRUE(holds({"SOMEBODY_ELSE_LOCKED_ON_TARGET", "==", "And", "False"}, owner));
    // The lock is the bandit's own, and on a third aircraft: the condition asks whether the target
    // has locked on to something, not whether the owner is the one locked.
    bandit->brain()->setRadarTarget(other);
    EXPECT_TRUE(holds({"SOMEBODY_ELSE_LOCKED_ON_TARGET", "==", "And", "True"}, owner));
    // Cleared so that the next True can come only from the tracker.
    bandit->brain()->setRadarTarget(nullptr);
    bandit->cockpit()->targetTracker()->addThreat(other);
    EXPECT_TRUE(holds({"SOMEBODY_ELSE_LOCKED_ON_TARGET", "==", "And", "True"}, owner));
    EXPECT_TRUE(holds({"RWR_WARNING", "==", "And", "False"}, owner));
    owner->cockpit()->targetTracker()->addThreat(other);
    EXPECT_TRUE(holds({"RWR_WARNING", "==", "And", "True"}, owner));
    EXPECT_TRUE(holds({"TARGET_LOCKED", "==", "And", "False"}, owner));  // the lock is the other one
    owner->cockpit()->targetTracker()->addThreat(bandit);
    EXPECT_TRUE(holds({"TARGET_LOCKED", "==", "And", "True"}, owner));  // the bandit is nearer

    // Line of sight: the fuel-tank station empty.
    EXPECT_TRUE(holds({"LINE_OF_SIGHT", "==", "And", "True"}, owner));
    // Filling the external tank on station 3 is enough to turn the condition False, although no
    // aircraft has moved.
    owner->cockpit()->getSms()->station(3) = Sms::Station{Vec3(), 100.0f, 0.0f, 1, Sms::kExternalTank};
    EXPECT_TRUE(holds({"LINE_OF_SIGHT", "==", "And", "False"}, owner));
    // A truck has no cockpit: its cockpit conditions are invalid.
    CEntity* t = truck(4, Vec3(0, 0, 0));
    // The truck gets a target that exists, so the target conditions below fail for want of a
    // cockpit and not for want of a target.
    t->brain()->setTarget(bandit);
    for (const char* c : {"RWR_WARNING", "WEAPON_COUNT", "FUEL_LEFT", "TARGET_ASPECT_ANGLE", "TARGET_IN_CURRENT_MISSILE_DLZ"})
        EXPECT_FALSE(holds({c, "!=", "And", "12345"}, t)) << c;
    // The exception among the cockpit conditions: without a cockpit it stays valid and simply does
    // not read True.
    EXPECT_TRUE(holds({"LINE_OF_SIGHT", "!=", "And", "True"}, t));
}

TEST_F(RuleConditionsTest, WingmanLocksAndTargets) {
    Formation flight(1, 1, "Austin");
    CEntity* lead = aircraft(1, Vec3(0, 0, 1000));
    CEntity* two = aircraft(2, Vec3(50, 0, 1000));
    CEntity* bandit = aircraft(3, Vec3(0, 5000, 1000));
    CEntity* members[] = {lead, two};
    for (int slot = 0; slot < 2; ++slot) {
        flight.setMember(slot, members[slot]->descriptor()->id);
        members[slot]->descriptor()->formation->formation = &flight;
        members[slot]->descriptor()->formation->position = slot;
    }
    // The flight stage comes from the kind of the brain's current waypoint: kind 0 reads as
    // Undefined and kind 11 as IP.
    flight.addWaypoint(0, 1000, 1000, 0.0, 0, "WP1", -1);
    flight.addWaypoint(0, 9000, 1000, 0.0, 11, "WP2", -1);
    EXPECT_TRUE(holds({"FLIGHT_STAGE", "==", "And", "Undefined"}, lead));
    lead->brain()->setCurrentWaypoint(1);
    EXPECT_TRUE(holds({"FLIGHT_STAGE", "==", "And", "IP"}, lead));
    EXPECT_FALSE(holds({"FLIGHT_STAGE", "!=", "And", "0"}, bandit));  // in no formation

    EXPECT_TRUE(holds({"SOMEBODY_LOCKED_ON_WINGMAN", "==", "And", "False"}, lead));
    // The contact goes into number two's tracker, while the condition is asked of the lead, who
    // finds his wingman through the flight.
    two->cockpit()->targetTracker()->addThreat(bandit);
    EXPECT_TRUE(holds({"SOMEBODY_LOCKED_ON_WINGMAN", "==", "And", "True"}, lead));

    lead->brain()->setTarget(bandit);
    // The wingman has no target: invalid, yet reading 1 (it equals True only through ==).
    EXPECT_FALSE(holds({"TARAGET_IS_THE_WINGMAN_SELECTED_TARGET", "!=", "And", "True"}, lead));
    // The value reads 1, which is more than 0, so only its being invalid makes this fail.
    EXPECT_FALSE(holds({"TARAGET_IS_THE_WINGMAN_SELECTED_TARGET", ">", "And", "0"}, lead));
    two->brain()->setTarget(bandit);
    EXPECT_TRUE(holds({"TARAGET_IS_THE_WINGMAN_SELECTED_TARGET", "==", "And", "True"}, lead));
    EXPECT_TRUE(holds({"TARGET_LOCKED_ON_WINGMAN", "==", "And", "False"}, lead));
    // This lock is read from the target of the bandit's brain. The wingman's tracker already held
    // the bandit during the check before, which still gave False.
    bandit->brain()->setTarget(two);
    EXPECT_TRUE(holds({"TARGET_LOCKED_ON_WINGMAN", "==", "And", "True"}, lead));
    // The flight is a local and dies before the fixture's entities, so their pointers to it are
    // cleared first.
    for (CEntity* m : members) m->descriptor()->formation->formation = nullptr;
}

TEST_F(RuleConditionsTest, LaunchZoneOfTheCurrentWeapon) {
    CEntity* owner = aircraft(1, Vec3(0, 0, 1000));
    // Both aircraft are at 1000 m, so the range is exactly 1500 m, the figure the zones below are
    // set around.
    CEntity* bandit = aircraft(2, Vec3(0, 1500, 1000));
    owner->brain()->setTarget(bandit);
    StubSms sms;
    owner->cockpit()->replaceSms(&sms);
    const Row dlz{"TARGET_IN_CURRENT_MISSILE_DLZ", "==", "And", "True"};
    // No current weapon: the defaults of no station, a zone of range 0, never holds.
    EXPECT_FALSE(holds(dlz, owner));
    // The first number is the far limit and the third the near one. 1500 lies between 2000 and 500
    // and holds; it is beyond 1400 in the next zone and short of 1600 in the one after. The middle
    // number does not narrow the zone, as 1500 is above the 1000 here.
    sms.zone = LaunchZone{2000.0f, 1000.0f, 500.0f};
    EXPECT_TRUE(holds(dlz, owner));
    sms.zone = LaunchZone{1400.0f, 1000.0f, 500.0f};
    EXPECT_FALSE(holds(dlz, owner));
    sms.zone = LaunchZone{3000.0f, 2000.0f, 1600.0f};
    EXPECT_FALSE(holds(dlz, owner));
    sms.list.count = 4;
    EXPECT_TRUE(holds({"WEAPON_COUNT", "==", "And", "4"}, owner));

    // The gun: its maximum range, and for a controlled aircraft the attack loop's nose on target,
    // not the missile zone (which holds here).
    sms.zone = LaunchZone{2000.0f, 1000.0f, 500.0f};
    // A truck serves as the weapon entity, since only its type code decides that the gun's rules
    // and the motion record of type 565 apply.
    CEntity* gun = truck(3, Vec3());
    gun->descriptor()->typeCode = 565;
    sms.list.current = gun;
    WeaponMotionParams::Record gunParams;
    gunParams.limitDist = 1000.0f;
    WeaponMotionParams::setRecord(565, gunParams);
    EXPECT_FALSE(holds(dlz, owner));  // 1500 m
    gunParams.limitDist = 2000.0f;
    WeaponMotionParams::setRecord(565, gunParams);
    EXPECT_FALSE(holds(dlz, owner));  // in range, but no attack loop has its nose on the target
    // The records are shared by the whole program, so the one for type 565 must not stay behind
    // for other tests.
    WeaponMotionParams::clear();
    // The stub is a local and is destroyed before the owner, so it must be taken out of the
    // cockpit first.
    owner->cockpit()->replaceSms(nullptr);
}

}  // namespace
