#pragma once
// The typed record by which controls, cockpit, network and autopilot drive a motion. The sender
// owns it; MMotion::handleMotionInput stamps it with the current time.
#include "kernel/SimTime.h"

struct MotionInput {
    enum Type { None = 0, Joystick = 1, Throttle = 2 };

    int type = None;
    SimTime time = 0.0;
    float value = 0.0f;   // stick longitudinal axis, throttle, pedals
    float value2 = 0.0f;  // stick lateral axis
    int state = 0;
    int index = 0;
    int extra = 0;
    void* target = nullptr;

    static MotionInput joystick(float longitudinal, float lateral) {
        MotionInput in;
        in.type = Joystick;
        in.value = longitudinal;
        in.value2 = lateral;
        return in;
    }
    static MotionInput throttle(float v) {
        MotionInput in;
        in.type = Throttle;
        in.value = v;
        return in;
    }
    void setTime(const SimTime& t) { time = t; }
};
