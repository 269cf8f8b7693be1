#pragma once
// Builds a rule's condition from its BrainCondition records, in table order: each record is a
// keyword condition compared with a constant, and the records are joined with And whatever
// their logical operator says.
#include <functional>
#include <string>

#include "MBrain/RuleConditions.h"

class EnumRegistry;
class RuleOperator;
class RuleValue;

class RuleConditionBuilder {
public:
    // warn receives one line per unknown condition or operator keyword.
    explicit RuleConditionBuilder(EnumRegistry* keywords, std::function<void(const std::string&)> warn = {});
    // Deletes a chain that was never taken.
    ~RuleConditionBuilder();
    RuleConditionBuilder(const RuleConditionBuilder&) = delete;
    RuleConditionBuilder& operator=(const RuleConditionBuilder&) = delete;

    // One record. An unknown keyword reads as code 0 ("ALWAYS", "=="), as missions rely on. A
    // record that builds nothing is dropped while the chain is empty and makes it always false
    // after.
    void addRecord(const std::string& conditionType, const std::string& operatorType,
                   const std::string& logicalOperator, const std::string& param1);
    // The chain built so far (null when empty), now the caller's; the builder starts empty.
    RuleOperator* take();

    // The comparison of condition code c (0 to 39) with Param1 read as that condition's
    // constant, by operator code 0 to 5; null for any other code.
    static RuleOperator* makeCondition(EnumRegistry* keywords, int conditionCode, int operatorCode,
                                       const std::string& param1);
    // Param1 read as a constant of the kind, in the C locale. "True" and "False" in any case
    // are 1 and 0; integers saturate at the 32-bit range, floats beyond the float range are
    // infinite; a text without a leading number is 0.
    static RuleValue* makeConstant(EnumRegistry* keywords, RuleConstantKind kind, const std::string& param1);

private:
    EnumRegistry* _keywords;
    std::function<void(const std::string&)> _warn;
    RuleOperator* _chain = nullptr;
};
