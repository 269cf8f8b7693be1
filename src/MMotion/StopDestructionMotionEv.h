/*
 * Pairs a motion with an event id so that the check can tell which event called it. The motion is
 * only pointed to, and a clone refers to the same one.
 */
#pragma once
// The repeating ground check of a falling entity.
#include <cstdint>

#include "SimUnit/SimEvent.h"

class DestructionMotion;

class StopDestructionMotionEv : public SimEvent {
public:
    explicit StopDestructionMotionEv(DestructionMotion* motion) : _motion(motion) {}
    int execute() override;
    SimEvent* clone() const override { return new StopDestructionMotionEv(*this); }
    std::string describe() const override;
    bool rescheduleFromNow() const override { return false; }

    void setId(uint32_t id) { _id = id; }
    uint32_t id() const { return _id; }

private:
    DestructionMotion* _motion;
    uint32_t _id = 0;
};
