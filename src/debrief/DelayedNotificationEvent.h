#pragma once
// Tells the shell of the mission's result a few seconds after it was decided, so the player
// sees the outcome in flight first.
#include "SimUnit/SimEvent.h"

class DelayedNotificationEvent : public SimEvent {
public:
    explicit DelayedNotificationEvent(int code) : _code(code) {}
    int execute() override;
    SimEvent* clone() const override { return new DelayedNotificationEvent(_code); }
    std::string describe() const override;
    bool rescheduleFromNow() const override { return false; }
    int code() const { return _code; }

private:
    int _code;
};
