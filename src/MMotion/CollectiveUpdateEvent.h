/*
 * Holds its lever by reference, so an event must not outlive it; the lever's destructor cancels
 * the one still pending.
 */
#pragma once
// Tells a collective's owner, once, that the lever moved.
#include "SimUnit/SimEvent.h"

class Collective;

class CollectiveUpdateEvent : public SimEvent {
public:
    explicit CollectiveUpdateEvent(Collective& collective) : _collective(collective) {}
    int execute() override;
    SimEvent* clone() const override { return new CollectiveUpdateEvent(_collective); }
    std::string describe() const override;
    bool rescheduleFromNow() const override { return false; }

private:
    Collective& _collective;
};
