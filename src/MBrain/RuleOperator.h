#pragma once
// The condition tree of a rule: comparison nodes over two values, joined by And nodes.
#include <cstdint>

class CEntity;
class RuleValue;

class RuleOperator {
public:
    virtual ~RuleOperator() = default;
    RuleOperator(const RuleOperator&) = delete;
    RuleOperator& operator=(const RuleOperator&) = delete;
    // Whether the condition holds for the evaluating entity.
    virtual bool evaluate(CEntity* entity) = 0;

protected:
    RuleOperator() = default;
};

// False when a side is missing; the right side is evaluated only when the left holds. Owns
// both sides.
class RuleAndOperator : public RuleOperator {
public:
    RuleAndOperator(RuleOperator* left, RuleOperator* right) : _left(left), _right(right) {}
    ~RuleAndOperator() override;
    bool evaluate(CEntity* entity) override;
    RuleOperator* left() const { return _left; }
    RuleOperator* right() const { return _right; }

private:
    RuleOperator* _left;
    RuleOperator* _right;
};

// A comparison of two values, false when a side is missing; releases both values.
class RuleComparisonOperator : public RuleOperator {
public:
    ~RuleComparisonOperator() override;
    bool evaluate(CEntity* entity) override;
    RuleValue* left() const { return _left; }
    RuleValue* right() const { return _right; }
    // The operator code: 0 "==", 1 ">", 2 "<", 3 ">=", 4 "<=", 5 "!=".
    virtual int code() const = 0;

protected:
    RuleComparisonOperator(RuleValue* left, RuleValue* right) : _left(left), _right(right) {}
    // The ordered comparison of two valid values (not used by "==").
    virtual bool compare(float left, float right) const = 0;

private:
    RuleValue* _left;
    RuleValue* _right;
};

#define VEXA_RULE_COMPARISON(Name, code_, expr)                                          \
    class Name : public RuleComparisonOperator {                                        \
    public:                                                                             \
        Name(RuleValue* left, RuleValue* right) : RuleComparisonOperator(left, right) {} \
        int code() const override { return code_; }                                     \
                                                                                        \
    protected:                                                                          \
        bool compare(float l, float r) const override { return expr; }                  \
    };
VEXA_RULE_COMPARISON(RuleEqualOperator, 0, l == r)
VEXA_RULE_COMPARISON(RuleGreaterOperator, 1, l > r)
VEXA_RULE_COMPARISON(RuleLessOperator, 2, l < r)
VEXA_RULE_COMPARISON(RuleGreaterEqualOperator, 3, l >= r)
VEXA_RULE_COMPARISON(RuleLessEqualOperator, 4, l <= r)
VEXA_RULE_COMPARISON(RuleNotEqualOperator, 5, l != r)
#undef VEXA_RULE_COMPARISON

// The comparison node of an operator code 0 to 5 over the two values; any other code gives
// null and releases the values.
RuleOperator* makeRuleComparison(int operatorCode, RuleValue* left, RuleValue* right);
