#pragma once
// One rule of a brain: a condition tree and the actions it runs when the condition holds.
#include <cstdint>
#include <string>

class BrainActionList;
class RuleOperator;

class BrainRule {
public:
    BrainRule() = default;
    // Deletes the condition tree and the actions.
    ~BrainRule();
    BrainRule(const BrainRule&) = delete;
    BrainRule& operator=(const BrainRule&) = delete;

    int32_t number = 0;
    BrainRule* next = nullptr;
    RuleOperator* condition = nullptr;  // owned; null never holds
    uint8_t continueFlag = 0;           // after firing: 0 ends the scan
    BrainActionList* actions = nullptr;  // owned
    std::string name;                   // the "Name" the rule was read under, for logs
};
