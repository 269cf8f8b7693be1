/*
 * Keeps the rules as an owning linked chain, sorted because each insert walks to its place.
 */
#include "MBrain/BrainRuleList.h"

BrainRuleList::~BrainRuleList() {
    for (BrainRule* r = _first; r;) {
        // Read before the delete, which frees the node holding it.
        BrainRule* next = r->next;
        delete r;
        r = next;
    }
}

void BrainRuleList::insert(BrainRule* rule, int32_t number) {
    if (!rule) return;
    rule->number = number;
    if (!_first || number < _first->number) {
        rule->next = _first;
        _first = rule;
        return;
    }
    // Inserting 5 into 2, 4, 9 stops at 4.
    BrainRule* at = _first;
    while (at->next && at->next->number < number) at = at->next;
    rule->next = at->next;
    at->next = rule;
}

int BrainRuleList::count() const {
    int n = 0;
    for (BrainRule* r = _first; r; r = r->next) ++n;
    return n;
}
