/*
 * Turns the text columns of condition records into a chain of comparison nodes. Keywords become
 * codes first; the condition code then picks both the left operand and the way Param1 is parsed
 * for the right one. The chain grows by one And node per further record and belongs to the builder
 * until it is taken.
 */
#include "MBrain/RuleConditionBuilder.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "MBrain/RuleOperator.h"
#include "MBrain/RuleValue.h"
#include "gamedb/EnumRegistry.h"
#include "platform/crt.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// atoi's reading, saturated instead of wrapped: an enormous limit stays enormous and keeps its
// sign, so "ALTITUDE" "<" 99999999999 never turns into a negative limit.
int32_t readInt(const std::string& text) {
    const char* p = text.c_str();
    while (isBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t acc = 0;
    // One past the largest int32, so the magnitude of -2147483648 can still be read exactly.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    while (*p >= '0' && *p <= '9') {
        // Digits past the limit are skipped, not added, so acc stays at or below 21474836479 and
        // cannot overflow. 99999999999 stops at 9999999999 and is then clamped to 2147483647.
        if (acc < kLimit) acc = acc * 10 + (*p - '0');
        ++p;
    }
    if (negative) acc = -acc;
    if (acc > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (acc < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(acc);
}

float readFloat(const std::string& text) {
    const double d = plat::crt::parseDouble(text.c_str());
    // NaN becomes 0, because every ordered comparison with NaN would be false.
    if (std::isnan(d)) return 0.0f;
    // Converting a double outside the float range is undefined in C++, so the infinities are
    // chosen by hand.
    if (d > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (d < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return float(d);
}

// The keyword's code; false (code 0) for a word the dictionary does not hold.
bool keywordCode(EnumRegistry* keywords, const std::string& word, int32_t& code) {
    code = 0;
    return keywords && keywords->find(word, code);
}

}  // namespace

RuleConditionBuilder::RuleConditionBuilder(EnumRegistry* keywords, std::function<void(const std::string&)> warn)
    : _keywords(keywords), _warn(std::move(warn)) {}

RuleConditionBuilder::~RuleConditionBuilder() { delete _chain; }

void RuleConditionBuilder::addRecord(const std::string& conditionType, const std::string& operatorType,
                                     const std::string& logicalOperator, const std::string& param1) {
    int32_t condition = 0, op = 0, logical = 0;
    // The lookup stands left of the && so that the code is set even when no warn callback was
    // given.
    if (!keywordCode(_keywords, conditionType, condition) && _warn)
        _warn("unknown condition \"" + conditionType + "\" read as ALWAYS");
    if (!keywordCode(_keywords, operatorType, op) && _warn) _warn("unknown operator \"" + operatorType + "\" read as ==");
    // Looked up like the others; rows are joined with And whatever it says.
    keywordCode(_keywords, logicalOperator, logical);
    RuleOperator* node = makeCondition(_keywords, condition, op, param1);
    // Records A, B, C give And(And(A, B), C), which evaluates in table order and stops at the
    // first that fails.
    if (!_chain) _chain = node;
    else _chain = new RuleAndOperator(_chain, node);
}

RuleOperator* RuleConditionBuilder::take() {
    RuleOperator* chain = _chain;
    _chain = nullptr;
    return chain;
}

RuleOperator* RuleConditionBuilder::makeCondition(EnumRegistry* keywords, int conditionCode, int operatorCode,
                                                  const std::string& param1) {
    // Checked before anything is allocated, so a refused operator leaves no value to release.
    if (operatorCode < 0 || operatorCode > 5) return nullptr;
    RuleValue* left = makeRuleCondition(conditionCode);
    if (!left) return nullptr;
    return makeRuleComparison(operatorCode, left, makeConstant(keywords, ruleConstantKind(conditionCode), param1));
}

RuleValue* RuleConditionBuilder::makeConstant(EnumRegistry* keywords, RuleConstantKind kind, const std::string& param1) {
    // The length test makes this a whole-word match: "Trueish" is not taken as 1 but goes on to be
    // read as a number or keyword.
    const bool isTrue = param1.size() == 4 && plat::crt::strnicmp(param1.c_str(), "True", 4) == 0;
    const bool isFalse = param1.size() == 5 && plat::crt::strnicmp(param1.c_str(), "False", 5) == 0;
    const std::string text = isTrue ? "1" : (isFalse ? "0" : param1);
    switch (kind) {
    case RuleConstantKind::Int: return new RuleValueInt(readInt(text));
    case RuleConstantKind::Bool: return new RuleValueBool(readInt(text));
    case RuleConstantKind::Float: return new RuleValueFloat(readFloat(text));
    case RuleConstantKind::Keyword: {
        int32_t code = 0;
        // A word not in the dictionary silently leaves 0 here; only condition and operator
        // keywords are reported.
        keywordCode(keywords, text, code);
        return new RuleValueInt(code);
    }
    }
    return new RuleValueInt(0);
}
