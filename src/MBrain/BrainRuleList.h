#pragma once
// The rules of one brain in ascending number, scanned from the first.
#include <cstdint>

#include "MBrain/BrainRule.h"

class BrainRuleList {
public:
    BrainRuleList() = default;
    ~BrainRuleList();
    BrainRuleList(const BrainRuleList&) = delete;
    BrainRuleList& operator=(const BrainRuleList&) = delete;

    // Takes the rule. A number smaller than the first rule's goes first; otherwise the rule goes
    // behind the first rule and every later rule of a smaller number, so a rule equal to the
    // first goes behind it but before the other rules of its number.
    void insert(BrainRule* rule, int32_t number);
    BrainRule* first() const { return _first; }
    int count() const;

private:
    BrainRule* _first = nullptr;
};
