#pragma once
// The periodic update event of a motion: runs one step of its motion at the current simulation
// time. Each motion class names its own event (the describe text) and whether a repeat counts
// from the current time.
#include <string>

#include "SimUnit/SimEvent.h"
#include "kernel/PooledAllocation.h"
#include "kernel/SimTime.h"

class MotionModel;

class MotionStepEvent : public SimEvent, public PooledAllocation<MotionStepEvent> {
public:
    using Step = void (*)(MotionModel& motion, const SimTime& now);

    MotionStepEvent(MotionModel* motion, Step step, const char* header, const char* className, bool fromNow = false)
        : _motion(motion), _step(step), _header(header), _className(className), _fromNow(fromNow) {}

    int execute() override;
    SimEvent* clone() const override { return new MotionStepEvent(*this); }
    // "File: " + header path + " Class: " + class name.
    std::string describe() const override;
    bool rescheduleFromNow() const override { return _fromNow; }

    MotionModel* motion() const { return _motion; }

    // Schedules a new event at the due time with the repeat interval; its id, 0 when refused.
    static uint32_t schedule(MotionModel* motion, Step step, const char* header, const char* className,
                             double due, double interval, bool fromNow = false);
    // Cancels the event with the id (when not 0) and clears the id.
    static void cancel(uint32_t& id);

private:
    MotionModel* _motion;
    Step _step;
    const char* _header;
    const char* _className;
    bool _fromNow;
};
