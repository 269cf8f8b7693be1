/*
 * Checks the building blocks of brain rules one at a time, without a running simulation. Codes go
 * through the factories for conditions, comparisons and actions, and the tests look at the class,
 * the parameters or the truth value that comes out. Conditions are evaluated with a null entity,
 * so anything that needs an owner counts as having no valid value. The rest covers the order of
 * rules in a list and the arithmetic and reference counts of rule values.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MBrain/BActions.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/RuleConditions.h"
#include "MBrain/RuleOperator.h"

namespace {

// Joins the names along the next links, so one-letter names turn the order of a list into a short
// string.
std::string order(const BrainRuleList& list) {
    std::string out;
    for (BrainRule* r = list.first(); r; r = r->next) out += r->name;
    return out;
}

// The first rule meant is the head of the list, not the first rule with an equal number. Three
// rules numbered 5 give "ACB": C goes behind the head A but ahead of B. With X at 3 as the head, B
// goes in front of A although both have 5, giving "XBA". A number below the head's goes to the
// front, as -1 does in the last case.
TEST(BrainRuleList, InsertKeepsNumbersAndPutsEqualsBehindTheFirst) {
    struct Case {
        std::vector<std::pair<int, const char*>> rules;
        const char* expected;
    };
    const Case cases[] = {
        {{{5, "A"}, {5, "B"}}, "AB"},
        {{{5, "A"}, {5, "B"}, {5, "C"}}, "ACB"},
        {{{3, "X"}, {5, "A"}, {5, "B"}}, "XBA"},
        {{{5, "F"}, {1, "O"}, {5, "S"}}, "OSF"},
        {{{1, "F"}, {1, "S"}}, "FS"},
        {{{9, "C"}, {2, "A"}, {4, "B"}, {-1, "Z"}}, "ZABC"},
    };
    for (const Case& c : cases) {
        BrainRuleList list;
        for (const auto& [number, name] : c.rules) {
            auto* r = new BrainRule;
            r->name = name;
            list.insert(r, number);
        }
        EXPECT_EQ(order(list), c.expected);
    }
}

// A comparison of a keyword condition with a constant, evaluated without an entity.
bool holds(int condition, int op, RuleValue* constant) {
    // A comparison that could not be built also reads as false here, so codes that build nothing
    // are tested on the factories themselves.
    std::unique_ptr<RuleOperator> node(makeRuleComparison(op, makeRuleCondition(condition), constant));
    return node && node->evaluate(nullptr);
}

TEST(RuleOperators, ComparisonsOverValidAndInvalidValues) {
    // ALWAYS is 1 and valid.
    EXPECT_TRUE(holds(0, 0, new RuleValueBool(1)));
    EXPECT_FALSE(holds(0, 0, new RuleValueBool(0)));
    EXPECT_TRUE(holds(0, 5, new RuleValueBool(0)));
    // On equal values code 3 holds and code 1 does not, which tells the inclusive comparison from
    // the strict one.
    EXPECT_TRUE(holds(0, 3, new RuleValueInt(1)));
    EXPECT_FALSE(holds(0, 1, new RuleValueInt(1)));
    // A condition that measures nothing (here: no owner, so no target) equals only false;
    // every other comparison on it fails.
    EXPECT_TRUE(holds(1, 0, new RuleValueBool(0)));
    EXPECT_FALSE(holds(1, 0, new RuleValueBool(1)));
    // Code 5 is not simply the opposite of code 0: on an invalid value both fail against true.
    EXPECT_FALSE(holds(1, 5, new RuleValueBool(1)));
    EXPECT_FALSE(holds(13, 2, new RuleValueFloat(5000.0f)));
    // The match with false is limited to the boolean constant; a float 0 does not equal an invalid
    // value.
    EXPECT_FALSE(holds(13, 0, new RuleValueFloat(0.0f)));
    // Operator codes past 5 and condition codes past 39 build nothing.
    EXPECT_EQ(makeRuleComparison(6, makeRuleCondition(0), new RuleValueBool(1)), nullptr);
    EXPECT_EQ(makeRuleCondition(40), nullptr);
    EXPECT_EQ(makeRuleCondition(-1), nullptr);
}

TEST(RuleOperators, AndNeedsBothSides) {
    // Each call builds new nodes, so no two operators under test share an operand.
    auto always = [] { return makeRuleComparison(0, makeRuleCondition(0), new RuleValueBool(1)); };
    auto never = [] { return makeRuleComparison(0, makeRuleCondition(0), new RuleValueBool(0)); };
    EXPECT_TRUE(RuleAndOperator(always(), always()).evaluate(nullptr));
    EXPECT_FALSE(RuleAndOperator(always(), never()).evaluate(nullptr));
    EXPECT_FALSE(RuleAndOperator(never(), always()).evaluate(nullptr));
    // A missing side counts as false, whichever side it is.
    EXPECT_FALSE(RuleAndOperator(always(), nullptr).evaluate(nullptr));
    EXPECT_FALSE(RuleAndOperator(nullptr, always()).evaluate(nullptr));
}

TEST(RuleValues, FamiliesAndReferences) {
    RuleValueInt i(7);
    RuleValueFloat f(2.5f);
    i.add(RuleValueInt(3));
    EXPECT_FLOAT_EQ(i.getValue(), 10.0f);
    f.subtract(RuleValueFloat(1.0f));
    EXPECT_FLOAT_EQ(f.getValue(), 1.5f);
    EXPECT_TRUE(i.isNumeric());
    EXPECT_FALSE(RuleValueBool(5).isNumeric());
    // A boolean stores truth rather than the number it was given, so 5 reads back as 1.
    EXPECT_FLOAT_EQ(RuleValueBool(5).getValue(), 1.0f);
    // An add-referenced value survives one release.
    auto* v = new RuleValueInt(1);
    v->addRef();
    v->addRef();
    v->release();
    EXPECT_FLOAT_EQ(v->getValue(), 1.0f);
    // This gives back the second reference, and v must not be used after it.
    v->release();
    // Every keyword condition is built by its code with the constant kind of its table.
    for (int code = 0; code < kRuleConditionCount; ++code) {
        std::unique_ptr<RuleValue> c(makeRuleCondition(code));
        ASSERT_NE(c, nullptr) << code;
        EXPECT_STRNE(ruleConditionName(code), "");
    }
    // The temporary owner lives until the end of the full expression, so the cast pointer may be
    // compared with null but not kept.
    EXPECT_NE(dynamic_cast<ConditionTargetRange*>(std::unique_ptr<RuleValue>(makeRuleCondition(13)).get()), nullptr);
    EXPECT_EQ(ruleConstantKind(13), RuleConstantKind::Float);
    EXPECT_EQ(ruleConstantKind(9), RuleConstantKind::Float);
    EXPECT_EQ(ruleConstantKind(30), RuleConstantKind::Keyword);
    EXPECT_EQ(ruleConstantKind(22), RuleConstantKind::Bool);
}

TEST(BrainActions, ClassesByTypeCode) {
    struct Case {
        int type;
        int actionClass;
    };
    const Case cases[] = {{100, BAction::kChangeManeuver}, {290, BAction::kChangeManeuver},
                          {300, BAction::kLaunchWeapon},   {310, BAction::kDropFlares},
                          {320, BAction::kDropChaff},      {390, BAction::kChangeWeapon},
                          {420, BAction::kChangeTarget},   {440, BAction::kRadarMode},
                          {470, BAction::kChangeResponseVal}, {560, BAction::kScenario}};
    for (const Case& c : cases) {
        // The four numbers differ from one another, so parameters passed in the wrong order would
        // show up in the checks below.
        std::unique_ptr<BAction> a(makeBrainAction(c.type, "X", 4, 2, 1, 5));
        ASSERT_NE(a, nullptr) << c.type;
        EXPECT_EQ(a->actionClass(), c.actionClass) << c.type;
        EXPECT_EQ(a->typeCode(), c.type);
        EXPECT_EQ(a->weaponCategory(), 4);
        EXPECT_EQ(a->rippleSize(), 2);
        EXPECT_EQ(a->rippleSpace(), 1);
        EXPECT_EQ(a->fireInterval(), 5);
    }
    std::unique_ptr<BAction> r(makeBrainAction(540, "", 0, 0, 0, 0));
    ASSERT_NE(dynamic_cast<BActionResponseVal*>(r.get()), nullptr);
    // The static cast relies on the assertion before it, which ends the test if the class is
    // another one.
    EXPECT_EQ(static_cast<BActionResponseVal*>(r.get())->responseCode(), 540);
    EXPECT_NE(dynamic_cast<BActionStartCombat*>(std::unique_ptr<BAction>(makeBrainAction(550, "", 0, 0, 0, 0)).get()),
              nullptr);
    // The switch keeps its brain and no weapon parameters.
    std::unique_ptr<BAction> s(makeBrainAction(1000, "Evade", 4, 2, 1, 5));
    auto* sw = dynamic_cast<BActionSwitchBrain*>(s.get());
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->brainName(), "Evade");
    EXPECT_EQ(sw->fireInterval(), 0);
    EXPECT_EQ(sw->actionClass(), BAction::kScenario);
    // These codes lie before, between and after the known ones; 999 and 1001 show that 1000 is
    // matched exactly.
    for (int none : {0, 99, 455, 545, 570, 999, 1001})
        EXPECT_EQ(std::unique_ptr<BAction>(makeBrainAction(none, "", 0, 0, 0, 0)), nullptr) << none;
}

}  // namespace
