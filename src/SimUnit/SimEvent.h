#pragma once
// Base of every scheduled event and timer. The scheduler owns an event from a successful
// scheduleEvent until it destroys it after its last run, on cancel or on stop.
#include <string>

class SimEvent {
public:
    virtual ~SimEvent();
    // Does the event's work; the scheduler ignores the result.
    virtual int execute() = 0;
    // A new copy, or null for classes that cannot be copied.
    virtual SimEvent* clone() const;
    // "File: " + source path + " Class: " + class name, or a plain phrase.
    virtual std::string describe() const = 0;
    // True: a repeating event is rescheduled from the frame time instead of its own due time.
    virtual bool rescheduleFromNow() const;
};
