/*
 * Evaluates a rule's condition tree for one entity, which And nodes pass down and comparisons set
 * as owner of both values before reading them. Destroying the root frees the tree: nodes by
 * delete, values by release.
 */
#include "MBrain/RuleOperator.h"

#include "MBrain/RuleValue.h"

RuleAndOperator::~RuleAndOperator() {
    delete _left;
    delete _right;
}

bool RuleAndOperator::evaluate(CEntity* entity) {
    if (!_left || !_right) return false;
    return _left->evaluate(entity) && _right->evaluate(entity);
}

RuleComparisonOperator::~RuleComparisonOperator() {
    if (_left) _left->release();
    if (_right) _right->release();
}

bool RuleComparisonOperator::evaluate(CEntity* entity) {
    if (!_left || !_right) return false;
    _left->setOwner(entity);
    _right->setOwner(entity);
    // Equality is left entirely to the left value's equals.
    if (code() == 0) return _left->equals(*_right);
    // Both sides are measured before isValid is asked, because measuring is what sets it.
    const float l = _left->getValue();
    const float r = _right->getValue();
    return _left->isValid() && _right->isValid() && compare(l, r);
}

RuleOperator* makeRuleComparison(int operatorCode, RuleValue* left, RuleValue* right) {
    switch (operatorCode) {
    case 0: return new RuleEqualOperator(left, right);
    case 1: return new RuleGreaterOperator(left, right);
    case 2: return new RuleLessOperator(left, right);
    case 3: return new RuleGreaterEqualOperator(left, right);
    case 4: return new RuleLessEqualOperator(left, right);
    case 5: return new RuleNotEqualOperator(left, right);
    default:
        // Ownership was already passed in, so refusal must release both.
        if (left) left->release();
        if (right) right->release();
        return nullptr;
    }
}
