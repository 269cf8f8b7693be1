#include "MBrain/RuleConditions.h"

float ConditionAlways::getValue() {
    _valid = true;
    return 1.0f;
}

// The rule scan measures the other conditions; until it does, a condition is invalid, so no
// comparison on it holds.
#define VEXA_UNMEASURED(Name)  \
    float Name::getValue() {   \
        _valid = false;        \
        return 0.0f;           \
    }
VEXA_UNMEASURED(ConditionTargetIsAnAirTarget)
VEXA_UNMEASURED(ConditionPrimaryTarget)
VEXA_UNMEASURED(ConditionResponseValue)
VEXA_UNMEASURED(ConditionEntityAltitude)
VEXA_UNMEASURED(ConditionHeading)
VEXA_UNMEASURED(ConditionVelocity)
VEXA_UNMEASURED(ConditionG)
VEXA_UNMEASURED(ConditionLineOfSight)
VEXA_UNMEASURED(ConditionTargetAltitude)
VEXA_UNMEASURED(ConditionTargetAspectAngle)
VEXA_UNMEASURED(ConditionTargetHeading)
VEXA_UNMEASURED(ConditionTargetVelocity)
VEXA_UNMEASURED(ConditionTargetRange)
VEXA_UNMEASURED(ConditionTargetClosingVelocity)
VEXA_UNMEASURED(ConditionRandom)
VEXA_UNMEASURED(ConditionTargetDeltaHight)
VEXA_UNMEASURED(ConditionTargetG)
VEXA_UNMEASURED(ConditionLowerThanTarget)
VEXA_UNMEASURED(ConditionRwrWarning)
VEXA_UNMEASURED(ConditionTargetInCurrentMissileDLZ)
VEXA_UNMEASURED(ConditionWeaponCount)
VEXA_UNMEASURED(ConditionWingmanDistroyed)
VEXA_UNMEASURED(ConditionWingmanOnGround)
VEXA_UNMEASURED(ConditionDistanceToPrimaryTarget)
VEXA_UNMEASURED(ConditionPrimaryTargetDestroyed)
VEXA_UNMEASURED(ConditionSomeoneLockedOnTarget)
VEXA_UNMEASURED(ConditionSomeoneLockedOnWingman)
VEXA_UNMEASURED(ConditionTargetLockedOnWingman)
VEXA_UNMEASURED(ConditionLastWingmanCommand)
VEXA_UNMEASURED(ConditionFlightStageCondition)
VEXA_UNMEASURED(ConditionTargetNotInCombat)
VEXA_UNMEASURED(ConditionTargetDestroyed)
VEXA_UNMEASURED(ConditionCurrentWayPoint)
VEXA_UNMEASURED(ConditionTargetIsHuman)
VEXA_UNMEASURED(ConditionFuelLeft)
VEXA_UNMEASURED(ConditionDamageValue)
VEXA_UNMEASURED(ConditionTargetIsWingmanSelectedTarget)
VEXA_UNMEASURED(ConditionTargetLocked)
VEXA_UNMEASURED(ConditionTargetMissed)
#undef VEXA_UNMEASURED

RuleValue* makeRuleCondition(int code) {
    switch (code) {
#define VEXA_MAKE_CONDITION(code_, Name, Family, Kind) \
    case code_:                                        \
        return new Name;
        VEXA_RULE_CONDITIONS(VEXA_MAKE_CONDITION)
#undef VEXA_MAKE_CONDITION
    default:
        return nullptr;
    }
}

RuleConstantKind ruleConstantKind(int code) {
    switch (code) {
#define VEXA_CONDITION_KIND(code_, Name, Family, Kind) \
    case code_:                                        \
        return RuleConstantKind::Kind;
        VEXA_RULE_CONDITIONS(VEXA_CONDITION_KIND)
#undef VEXA_CONDITION_KIND
    default:
        return RuleConstantKind::Int;
    }
}

const char* ruleConditionName(int code) {
    switch (code) {
#define VEXA_CONDITION_NAME(code_, Name, Family, Kind) \
    case code_:                                        \
        return #Name;
        VEXA_RULE_CONDITIONS(VEXA_CONDITION_NAME)
#undef VEXA_CONDITION_NAME
    default:
        return "";
    }
}
