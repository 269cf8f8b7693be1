// MissionLoader: the brains step — every brain an entity or a brain switch names, with its
// rules, their conditions and their actions.
#include "MBrain/BActions.h"
#include "MBrain/BrainActionList.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/RuleConditionBuilder.h"
#include "MBrain/RuleOperator.h"
#include "gamedb/EnumRegistry.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "tables/TablesManager.h"

namespace {
constexpr int kSwitchBrainType = BActionSwitchBrain::kCode;
}  // namespace

// Gives each Entity row a rule list of its own, recorded under the row index that brainOfRow later
// looks up. It does nothing while the mission library is enabled.
void MissionLoader::readBrains() {
    if (_missionLibraryEnabled) return;
    MissionTableReader entities(_tables.get(), "Entity");
    for (int32_t r = 0; r < entities.count(); ++r) {
        auto* list = new BrainRuleList;
        // _ruleLists is the owner: clearBrains deletes through it alone. _brains and _brainRules
        // only borrow the pointer, and one list may stand in both.
        _ruleLists.push_back(list);
        loadBrain(list, entities.text(r, "BrainPtr"));
        _brains[r] = list;
    }
}

void MissionLoader::loadBrain(BrainRuleList* list, const std::string& brainName) {
    // Names compare without regard to case, so "Patrol" and "PATROL" are one brain. For a known
    // name the list passed in is left as it is.
    if (!list || _brainRules.count(brainName)) return;
    // Entered before its rules are read: a switch back to this brain finds it and stops there.
    _brainRules[brainName] = list;
    MissionTableSelection rules(_tables.get(), "BrainRule", "BrainPtr", brainName);
    for (int32_t i = 0; i < rules.rows.count(); ++i) {
        auto* rule = new BrainRule;
        const int32_t number = rules.rows.integer(i, "Number");
        rule->name = rules.rows.text(i, "Name");
        rule->condition = loadRuleCondition(brainName, rule->name);
        // This can re-enter loadBrain for another brain before the remaining rules here are read.
        // If A switches to B and B back to A, reading A starts B, and B finds A already in
        // _brainRules and goes no deeper.
        rule->actions = loadRuleActions(brainName, rule->name);
        rule->continueFlag = rules.rows.flag(i, "ContinueFlag") ? 1 : 0;
        list->insert(rule, number);
    }
}

// Rows are chosen by the rule name alone; brainName only serves the warnings. Rules of the same
// name in two brains therefore get the same conditions.
RuleOperator* MissionLoader::loadRuleCondition(const std::string& brainName, const std::string& ruleName) {
    MissionTableSelection conditions(_tables.get(), "BrainCondition", "BrainRulePtr", ruleName);
    MissionTableReader& rows = conditions.rows;
    // A misspelt keyword is reported so the mission's author can find it.
    RuleConditionBuilder builder(_keywordDictionary, [&](const std::string& warning) {
        missionLog("brain " + brainName + " rule " + ruleName + ": " + warning);
    });
    for (int32_t i = 0; i < rows.count(); ++i)
        builder.addRecord(rows.text(i, "ConditionType"), rows.text(i, "OperatorType"), rows.text(i, "LogicalOperator"),
                          rows.text(i, "Param1"));
    return builder.take();
}

RuleOperator* MissionLoader::makeCondition(int conditionCode, int operatorCode, const std::string& param1) {
    return RuleConditionBuilder::makeCondition(_keywordDictionary, conditionCode, operatorCode, param1);
}

RuleOperator* MissionLoader::makeComparison(int operatorCode, RuleValue* left, RuleValue* right) {
    return makeRuleComparison(operatorCode, left, right);
}

// Builds the action list of a rule, again selected by rule name only, and loads the brains its
// switch actions lead to along the way.
BrainActionList* MissionLoader::loadRuleActions(const std::string&, const std::string& ruleName) {
    MissionTableSelection actions(_tables.get(), "BrainAction", "BrainRulePtr", ruleName);
    MissionTableReader& rows = actions.rows;
    auto* list = new BrainActionList;
    for (int32_t i = 0; i < rows.count(); ++i) {
        const std::string actionName = rows.text(i, "NamePtr");
        const std::string target = rows.text(i, "BrainPtr");
        // The brain a switch names is read now, so the switch finds it at run time. An action
        // whose row is of the switch type counts, whatever it is called.
        auto definition = _actions.find(actionName);
        // The second test needs _actions to be filled already. An action called "GoHome" counts as
        // a switch when its definition's type equals kSwitchBrainType.
        const bool isSwitch = NoCaseLess::equal(actionName, "SwitchBrain") ||
                              (definition != _actions.end() && definition->second->type == kSwitchBrainType);
        if (isSwitch && !_brainRules.count(target)) {
            auto* switched = new BrainRuleList;
            _ruleLists.push_back(switched);
            loadBrain(switched, target);
        }
        auto* link = new BrainActionLink;
        // A name that _actions lacks gives a null action, yet the link is still appended with its
        // delay and message.
        link->action = makeBrainAction(actionName, target);
        link->delay = double(rows.real(i, "DelayTime"));
        link->messageId = findMessage(rows.text(i, "MsgPtr")).id;
        list->append(link);
    }
    return list;
}

BAction* MissionLoader::makeBrainAction(const std::string& actionName, const std::string& brainName) {
    auto it = _actions.find(actionName);
    if (it == _actions.end() || !it->second) return nullptr;
    const ActionDefinition& a = *it->second;
    // The leading :: picks the free function; without it the name would resolve to this method,
    // which takes only two arguments.
    return ::makeBrainAction(a.type, brainName, a.weaponCategory, a.rippleSize, a.rippleSpace, a.fireIntervals);
}

BrainRuleList* MissionLoader::brainOfRow(int32_t row) const {
    auto it = _brains.find(row);
    return it == _brains.end() ? nullptr : it->second;
}

void MissionLoader::clearBrains() {
    // The maps go first because they hold borrowed pointers. Deleting through them instead would
    // free a list twice when it is entered both by row and by name.
    _brains.clear();
    _brainRules.clear();
    for (BrainRuleList* list : _ruleLists) delete list;
    _ruleLists.clear();
}
