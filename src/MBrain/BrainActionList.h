#pragma once
// The actions of a rule, run in row order; each may deliver a mission message after it.
#include <cstdint>

class BAction;
class CEntity;

struct BrainActionLink {
    BrainActionLink() = default;
    ~BrainActionLink();
    BrainActionLink(const BrainActionLink&) = delete;
    BrainActionLink& operator=(const BrainActionLink&) = delete;

    BrainActionLink* next = nullptr;
    BAction* action = nullptr;  // owned; null for a row that named no action
    int32_t messageId = -1;     // 0 or -1: none
    double delay = 0.0;         // seconds after the action; 0 delivers at once
};

class BrainActionList {
public:
    BrainActionList() = default;
    ~BrainActionList();
    BrainActionList(const BrainActionList&) = delete;
    BrainActionList& operator=(const BrainActionList&) = delete;

    // Takes the link and puts it at the end.
    void append(BrainActionLink* link);
    BrainActionLink* first() const { return _first; }
    int count() const;
    // Runs every action on the entity in order; after each, its mission message now or after
    // its delay (an action that did nothing still delivers its message).
    void run(CEntity* entity);

private:
    BrainActionLink* _first = nullptr;
    BrainActionLink* _last = nullptr;
};
