/*
 * Frees the rule's own parts; next is not owned and stays untouched.
 */
#include "MBrain/BrainRule.h"

#include "MBrain/BrainActionList.h"
#include "MBrain/RuleOperator.h"

BrainRule::~BrainRule() {
    delete condition;
    delete actions;
}
