#pragma once
// The keyword conditions: one value class per condition code 0 to 39, each measuring the
// evaluating entity's situation as the left operand of a rule comparison.
#include <cstdint>

#include "MBrain/RuleValue.h"

// The kind of constant a condition is compared with (the right operand read from Param1).
enum class RuleConstantKind { Int, Bool, Float, Keyword };

// code, class, family, constant kind
#define VEXA_RULE_CONDITIONS(X)                                                    \
    X(0, ConditionAlways, RuleValueBool, Bool)                                     \
    X(1, ConditionTargetIsAnAirTarget, RuleValueBool, Bool)                        \
    X(2, ConditionPrimaryTarget, RuleValueBool, Bool)                              \
    X(3, ConditionResponseValue, RuleValueInt, Keyword)                            \
    X(4, ConditionEntityAltitude, RuleValueInt, Int)                               \
    X(5, ConditionHeading, RuleValueInt, Int)                                      \
    X(6, ConditionVelocity, RuleValueInt, Int)                                     \
    X(7, ConditionG, RuleValueInt, Int)                                            \
    X(8, ConditionLineOfSight, RuleValueBool, Bool)                                \
    X(9, ConditionTargetAltitude, RuleValueInt, Float)                             \
    X(10, ConditionTargetAspectAngle, RuleValueInt, Int)                           \
    X(11, ConditionTargetHeading, RuleValueInt, Int)                               \
    X(12, ConditionTargetVelocity, RuleValueInt, Int)                              \
    X(13, ConditionTargetRange, RuleValueFloat, Float)                             \
    X(14, ConditionTargetClosingVelocity, RuleValueInt, Int)                       \
    X(15, ConditionRandom, RuleValueInt, Int)                                      \
    X(16, ConditionTargetDeltaHight, RuleValueInt, Int)                            \
    X(17, ConditionTargetG, RuleValueInt, Int)                                     \
    X(18, ConditionLowerThanTarget, RuleValueBool, Bool)                           \
    X(19, ConditionRwrWarning, RuleValueBool, Bool)                                \
    X(20, ConditionTargetInCurrentMissileDLZ, RuleValueBool, Bool)                 \
    X(21, ConditionWeaponCount, RuleValueInt, Int)                                 \
    X(22, ConditionWingmanDistroyed, RuleValueBool, Bool)                          \
    X(23, ConditionWingmanOnGround, RuleValueBool, Bool)                           \
    X(24, ConditionDistanceToPrimaryTarget, RuleValueFloat, Float)                 \
    X(25, ConditionPrimaryTargetDestroyed, RuleValueBool, Bool)                    \
    X(26, ConditionSomeoneLockedOnTarget, RuleValueBool, Bool)                     \
    X(27, ConditionSomeoneLockedOnWingman, RuleValueBool, Bool)                    \
    X(28, ConditionTargetLockedOnWingman, RuleValueBool, Bool)                     \
    X(29, ConditionLastWingmanCommand, RuleValueInt, Keyword)                      \
    X(30, ConditionFlightStageCondition, RuleValueInt, Keyword)                    \
    X(31, ConditionTargetNotInCombat, RuleValueBool, Bool)                         \
    X(32, ConditionTargetDestroyed, RuleValueBool, Bool)                           \
    X(33, ConditionCurrentWayPoint, RuleValueInt, Int)                             \
    X(34, ConditionTargetIsHuman, RuleValueBool, Bool)                             \
    X(35, ConditionFuelLeft, RuleValueInt, Int)                                    \
    X(36, ConditionDamageValue, RuleValueInt, Int)                                 \
    X(37, ConditionTargetIsWingmanSelectedTarget, RuleValueBool, Bool)             \
    X(38, ConditionTargetLocked, RuleValueBool, Bool)                              \
    X(39, ConditionTargetMissed, RuleValueBool, Bool)

// Every keyword condition knows its code; its value is measured when a rule is evaluated.
#define VEXA_DECLARE_CONDITION(code_, Name, Family, Kind)             \
    class Name : public Family {                                      \
    public:                                                           \
        static constexpr int kCode = code_;                           \
        Name() : Family(0) {}                                         \
        float getValue() override;                                    \
    };
VEXA_RULE_CONDITIONS(VEXA_DECLARE_CONDITION)
#undef VEXA_DECLARE_CONDITION

constexpr int kRuleConditionCount = 40;

// The condition of a code 0 to 39; null for any other code.
RuleValue* makeRuleCondition(int code);
// The constant kind a condition of that code is compared with (Int outside 0 to 39).
RuleConstantKind ruleConstantKind(int code);
// The condition class name of a code, for logs; "" outside 0 to 39.
const char* ruleConditionName(int code);
