/*
 * Checks how the mission loader turns table rows into brains: rule lists whose rules hold a
 * condition tree and a list of action links. Each test fills tree.tables with text rows, calls
 * start() and loads mission 1, then walks the resulting objects. Types are checked with
 * dynamic_cast, since the rows decide which class is built. The tests share a fixture that
 * supplies the base objects, actions and messages; the rest of the rows belong to each test.
 */
#include <gtest/gtest.h>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/BActions.h"
#include "MBrain/BrainActionList.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/MBrain.h"
#include "MBrain/RuleConditions.h"
#include "MBrain/RuleOperator.h"
#include "mission/MissionTestFixture.h"
#include "tables/TablesManager.h"

namespace {

// The first string of each table names its columns, and the following ones are records split at
// the bars. A test can add tables or change settings until it calls start().
class BrainsTest : public MissionTest {
protected:
    void SetUp() override {
        tree.tables["simulation/BaseObject"] =
            rows({"Name|ObjectType|NormalGraphicRepPtr", "Jet|ControlledAircraft|RepA", "Truck|ArmedVehicle|RepB"});
        tree.tables["simulation/Action"] =
            rows({"Name|Type|WeaponCategoryPtr|RippleSize|RippleSpace|FireIntervals", "Chase|DOGCHASE|AA|2|1|3",
                  "SwitchBrain|SWITCHBRAIN|AA|1|0|0", "Hop|SWITCHBRAIN|Gun|1|0|0", "Slow|ResponseVal3|Gun|0|0|0",
                  "Odd|WAIT|Gun|0|0|0"});
        // Actions refer to messages by row position, so the order matters: Hello is 0 and Bye is
        // 1.
        tree.tables["missions/M1/Msg"] = rows({"Name|Text", "Hello|Hi", "Bye|Gone"});
    }
    BrainRuleList* rules(const char* brain) const { return loader->brainRulesByName(brain); }
    // Joins the rule names with commas in list order; a null list gives an empty text, like a list
    // without rules.
    static std::string names(const BrainRuleList* list) {
        std::string out;
        for (BrainRule* r = list ? list->first() : nullptr; r; r = r->next) out += (out.empty() ? "" : ",") + r->name;
        return out;
    }
    // Gives null for a null node as well as for one of another type, so callers check the result
    // before using it.
    static RuleComparisonOperator* comparison(RuleOperator* node) { return dynamic_cast<RuleComparisonOperator*>(node); }
};

// Covers the order of rules, the sharing of one brain between entities and the brains that are not
// read. Brain names are matched without regard to case: Cap, CAP and cap are the same brain.
TEST_F(BrainsTest, RulesInNumberOrderReadOncePerBrain) {
    tree.tables["missions/M1/Entity"] =
        rows({"Name|BaseObjectPtr|BrainPtr", "A1|Jet|Cap", "A2|Jet|CAP", "T1|Truck|none", "T2|Truck|Nobody"});
    tree.tables["simulation/BrainRule"] = rows({"BrainPtr|Number|Name|ContinueFlag", "Cap|5|A|1", "Cap|5|B|0",
                                                "Cap|5|C|0", "Cap|2|First|0", "Other|1|Elsewhere|0"});
    start();
    loadAll(1);
    BrainRuleList* cap = rules("cap");
    ASSERT_NE(cap, nullptr);
    // The number sorts first, so First with 2 leads. Rows with an equal number do not keep their
    // row order: A, B and C, all with 5, come out as A, C, B.
    EXPECT_EQ(names(cap), "First,A,C,B");
    EXPECT_EQ(cap->first()->next->continueFlag, 1);
    // The second entity of the brain keeps an empty list of its own and flies the first's.
    EXPECT_EQ(loader->brainOfRow(0), cap);
    ASSERT_NE(loader->brainOfRow(1), nullptr);
    EXPECT_EQ(loader->brainOfRow(1)->count(), 0);
    EXPECT_EQ(EntityRegistry::findByName("A2")->brain()->rules(), cap);
    EXPECT_EQ(EntityRegistry::findByName("A2")->brain()->mainRules(), cap);
    // A brain without rows has an empty list; a brain nobody names is not read.
    ASSERT_NE(rules("Nobody"), nullptr);
    EXPECT_EQ(rules("Nobody")->count(), 0);
    EXPECT_EQ(rules("Other"), nullptr);
}

// The LogicalOperator column has no effect: Two has Or and Not in it, yet its rows are joined by
// an And. The text of Param1 picks the value's class: 1000 becomes an int, 5000.5 a float and tRUE
// a bool. The operators ==, > and < have the codes 0, 1 and 2.
TEST_F(BrainsTest, ConditionsJoinWithAndWhateverTheRowsSay) {
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr|BrainPtr", "A1|Jet|B"});
    tree.tables["simulation/BrainRule"] =
        rows({"BrainPtr|Number|Name", "B|1|Two", "B|2|Bool", "B|3|Spelt", "B|4|NoRows", "B|5|VarFirst", "B|6|VarLast"});
    tree.tables["simulation/BrainCondition"] =
        rows({"BrainRulePtr|ConditionType|OperatorType|LogicalOperator|Param1", "Two|ALTITUDE|>|Or|1000",
              "Two|TARGET_RANGE|<|Not|5000.5", "Bool|TARGET_IS_AN_AIR_TARGET|==|And|tRUE",
              "Spelt|ALTITUDE|>|And|1", "VarFirst|GETMISSIONVAR|==|And|1", "VarFirst|ALWAYS|==|And|True",
              "VarLast|ALWAYS|==|And|True", "VarLast|GETMISSIONVAR|==|And|1"});
    start();
    // The tables generator writes keywords only: the misspelt ones are put in after the read.
    loadTo(1, 9);
    TablesManager* t = loader->tables();
    const int32_t conditions = t->findTable("BrainCondition");
    const int32_t view = t->findRecordStringInTable("BrainCondition", "BrainRulePtr", "Spelt");
    ASSERT_EQ(t->recordCount(view), 1);
    // The column index comes from the whole table, while row 0 counts within the view, which holds
    // just the records of Spelt.
    t->setString(view, t->getColumnIndex(conditions, "ConditionType"), 0, "ALTITUD");
    t->setString(view, t->getColumnIndex(conditions, "OperatorType"), 0, "=>");
    t->closeHandle(view);
    // Loading continues to the end with the changed cells in place, and the rules are built from
    // them.
    loadAll(1);
    BrainRuleList* b = rules("B");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->count(), 6);
    BrainRule* two = b->first();
    auto* both = dynamic_cast<RuleAndOperator*>(two->condition);
    ASSERT_NE(both, nullptr);
    auto* altitude = comparison(both->left());
    auto* range = comparison(both->right());
    ASSERT_TRUE(altitude && range);
    EXPECT_EQ(altitude->code(), 1);
    EXPECT_NE(dynamic_cast<ConditionEntityAltitude*>(altitude->left()), nullptr);
    EXPECT_NE(dynamic_cast<RuleValueInt*>(altitude->right()), nullptr);
    EXPECT_FLOAT_EQ(altitude->right()->getValue(), 1000.0f);
    EXPECT_EQ(range->code(), 2);
    EXPECT_NE(dynamic_cast<RuleValueFloat*>(range->right()), nullptr);
    EXPECT_FLOAT_EQ(range->right()->getValue(), 5000.5f);
    // "True" in any case reads as 1.
    auto* flag = comparison(two->next->condition);
    ASSERT_NE(flag, nullptr);
    EXPECT_NE(dynamic_cast<RuleValueBool*>(flag->right()), nullptr);
    EXPECT_FLOAT_EQ(flag->right()->getValue(), 1.0f);
    // Misspelt keywords read as ALWAYS and ==, and are reported.
    auto* spelt = comparison(two->next->next->condition);
    ASSERT_NE(spelt, nullptr);
    EXPECT_NE(dynamic_cast<ConditionAlways*>(spelt->left()), nullptr);
    EXPECT_EQ(spelt->code(), 0);
    // Works without an entity because the condition has become ALWAYS, compared with the 1 of the
    // row.
    EXPECT_TRUE(spelt->evaluate(nullptr));
    EXPECT_EQ(logCount("rule Spelt: unknown condition \"ALTITUD\" read as ALWAYS"), 1);
    EXPECT_EQ(logCount("rule Spelt: unknown operator \"=>\" read as =="), 1);
    BrainRule* noRows = two->next->next->next;
    // A rule without condition rows keeps a null condition, so code that evaluates rules has to
    // allow for it.
    EXPECT_EQ(noRows->condition, nullptr);
    // A condition row that builds nothing is dropped first, and makes the rule false after.
    BrainRule* varFirst = noRows->next;
    ASSERT_NE(comparison(varFirst->condition), nullptr);
    EXPECT_TRUE(varFirst->condition->evaluate(nullptr));
    auto* varLast = dynamic_cast<RuleAndOperator*>(varFirst->next->condition);
    ASSERT_NE(varLast, nullptr);
    // The empty right side stays in the tree as null; whoever walks an And node must check for
    // that.
    EXPECT_EQ(varLast->right(), nullptr);
    EXPECT_FALSE(varLast->evaluate(nullptr));
}

// Ping and Pong switch to each other, which would never end if a brain were read again each time
// it is named. The rows also cover delays, messages and actions that cannot be built.
TEST_F(BrainsTest, ActionsMessagesAndSwitchTargets) {
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr|BrainPtr", "A1|Jet|Ping"});
    tree.tables["simulation/BrainRule"] = rows({"BrainPtr|Number|Name", "Ping|1|GoPong", "Pong|1|GoPing",
                                                "Pong|2|Hopper", "Far|1|Stay"});
    tree.tables["simulation/BrainAction"] =
        rows({"BrainRulePtr|NamePtr|BrainPtr|DelayTime|MsgPtr", "GoPong|Chase|none|2.5|bye",
              "GoPong|SwitchBrain|Pong|0|none", "GoPing|SWITCHBRAIN|Ping|0|Hello", "Hopper|Hop|Far|0|none",
              "Hopper|Unknown|none|0|none", "Hopper|Slow|none|0|none", "Hopper|Odd|none|0|none"});
    start();
    loadAll(1);
    // Ping and Pong switch to each other: each is read once, and so is Far, which only a
    // switch action of another name reaches.
    ASSERT_NE(rules("Ping"), nullptr);
    ASSERT_NE(rules("Pong"), nullptr);
    ASSERT_NE(rules("Far"), nullptr);
    EXPECT_EQ(names(rules("Ping")), "GoPong");
    EXPECT_EQ(names(rules("Pong")), "GoPing,Hopper");
    EXPECT_EQ(names(rules("Far")), "Stay");
    EXPECT_EQ(loader->brainRules().size(), 3u);

    const BrainActionLink* chase = rules("Ping")->first()->actions->first();
    ASSERT_NE(chase, nullptr);
    auto* dog = dynamic_cast<BActionDogChase*>(chase->action);
    ASSERT_NE(dog, nullptr);
    // The three values come from the Chase row of the Action table, 2, 1 and 3, and not from the
    // link, which carries the delay and the message.
    EXPECT_EQ(dog->rippleSize(), 2);
    EXPECT_EQ(dog->rippleSpace(), 1);
    EXPECT_EQ(dog->fireInterval(), 3);
    EXPECT_DOUBLE_EQ(chase->delay, 2.5);
    // The message is stored as its row index, and its name is matched without regard to case: bye
    // gives 1. A message of none gives -1, as the second link shows.
    EXPECT_EQ(chase->messageId, 1);
    auto* toPong = dynamic_cast<BActionSwitchBrain*>(chase->next->action);
    ASSERT_NE(toPong, nullptr);
    EXPECT_EQ(toPong->brainName(), "Pong");
    EXPECT_EQ(chase->next->messageId, -1);
    EXPECT_EQ(rules("Pong")->first()->actions->first()->messageId, 0);

    const BrainActionLink* hop = rules("Pong")->first()->next->actions->first();
    // All four rows get a link, even where no action results: Unknown has no Action row, and Odd
    // has a type that builds nothing. Their links hold a null action, which code running the list
    // must skip.
    ASSERT_EQ(rules("Pong")->first()->next->actions->count(), 4);
    // The type column decides the class, so an action called Hop still switches brains.
    EXPECT_NE(dynamic_cast<BActionSwitchBrain*>(hop->action), nullptr);
    EXPECT_EQ(hop->next->action, nullptr);
    auto* slow = dynamic_cast<BActionResponseVal*>(hop->next->next->action);
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->responseCode(), 470);
    EXPECT_EQ(hop->next->next->next->action, nullptr);
}

// With IsValidWithoutDll set to 1 the load still runs through to 100 and creates the entities, but
// the rule rows present in the tables are left alone and each brain's rules stay null.
TEST_F(BrainsTest, MissionLibraryModeReadsNoBrains) {
    tree.settings = "[Scenario]\r\nMissionsDirectory=Resource\\Missions\r\nTableIniFile=Resource\\Simulation\\TableLIST.ibx\r\n"
                    "[Debug]\r\nIsValidWithoutDll=1\r\n";
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr|BrainPtr", "A1|Jet|Cap"});
    tree.tables["simulation/BrainRule"] = rows({"BrainPtr|Number|Name", "Cap|1|R"});
    start();
    EXPECT_EQ(loadAll(1).back(), 100);
    EXPECT_TRUE(loader->brainRules().empty());
    ASSERT_NE(EntityRegistry::findByName("A1"), nullptr);
    EXPECT_EQ(EntityRegistry::findByName("A1")->brain()->rules(), nullptr);
}

// The one rule has a condition and an action, so unloading has each kind of object to free.
// Afterwards a row must give null and not its old pointer, and a second load must build the brain
// anew.
TEST_F(BrainsTest, UnloadFreesTheBrains) {
    tree.tables["missions/M1/Entity"] = rows({"Name|BaseObjectPtr|BrainPtr", "A1|Jet|Cap"});
    tree.tables["simulation/BrainRule"] = rows({"BrainPtr|Number|Name", "Cap|1|R"});
    tree.tables["simulation/BrainCondition"] = rows({"BrainRulePtr|ConditionType|OperatorType|Param1", "R|ALWAYS|==|1"});
    tree.tables["simulation/BrainAction"] = rows({"BrainRulePtr|NamePtr", "R|Chase"});
    start();
    loadAll(1);
    ASSERT_NE(rules("Cap"), nullptr);
    loader->unloadMission();
    EXPECT_TRUE(loader->brainRules().empty());
    EXPECT_EQ(loader->brainOfRow(0), nullptr);
    // The same mission loads again with its brain.
    loadAll(1);
    EXPECT_EQ(names(rules("Cap")), "R");
}

}  // namespace
