#include "MBrain/BrainActionList.h"

#include "MBrain/BAction.h"

BrainActionLink::~BrainActionLink() { delete action; }

BrainActionList::~BrainActionList() {
    for (BrainActionLink* l = _first; l;) {
        BrainActionLink* next = l->next;
        delete l;
        l = next;
    }
}

void BrainActionList::append(BrainActionLink* link) {
    if (!link) return;
    link->next = nullptr;
    if (_last) _last->next = link;
    else _first = link;
    _last = link;
}

int BrainActionList::count() const {
    int n = 0;
    for (BrainActionLink* l = _first; l; l = l->next) ++n;
    return n;
}
