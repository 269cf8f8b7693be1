#pragma once
// The typed record by which controls, cockpit, network and autopilot drive a motion. The sender
// owns it; MMotion::handleMotionInput stamps it with the current time. A new record is all
// zero (type 0, no input); the constructors fill the type and their own payload only.
#include <utility>

#include "kernel/SimTime.h"

struct MotionInput {
    enum Type {
        None = 0,
        Joystick = 1,
        Throttle = 2,
        ThrottleUp = 3,
        ThrottleDown = 4,
        Pedals = 5,
        Flaps = 6,
        LandingGear = 7,
        SpeedBrakes = 8,
        LandingHook = 10,
        WeaponRelease = 11,
        StartHover = 13,
        Damage = 14,
        PreferenceChange = 16,
        AutopilotCommand = 17,
        StoresWeight = 20,
        BaseWeight = 26,
    };

    int type = None;
    SimTime time = 0.0;
    float value = 0.0f;   // stick longitudinal axis, throttle, pedals, weights, a 32-bit value
    float value2 = 0.0f;  // stick lateral axis
    int state = 0;        // on/off or level; for type 17 the autopilot sub-command
    int index = 0;        // second gear leg; for type 17 the waypoint index
    int extra = 0;        // third gear leg
    void* target = nullptr;

    static MotionInput joystick(float longitudinal, float lateral) {
        MotionInput in;
        in.type = Joystick;
        in.value = longitudinal;
        in.value2 = lateral;
        return in;
    }
    static MotionInput throttle(float v) { return withValue(Throttle, v); }
    static MotionInput pedals(float v) { return withValue(Pedals, v); }
    static MotionInput flaps(int on) { return withState(Flaps, on); }
    static MotionInput landingGear(int a, int b, int c) {
        MotionInput in = withState(LandingGear, a);
        in.index = b;
        in.extra = c;
        return in;
    }
    static MotionInput speedBrakes(int on) { return withState(SpeedBrakes, on); }
    // The value in kilograms.
    static MotionInput storesWeight(float pounds) { return withValue(StoresWeight, pounds * 0.45359f); }
    // The 32 bits travel unchanged in the value.
    static MotionInput baseWeight(float raw) { return withValue(BaseWeight, raw); }

    void setTime(const SimTime& t) { time = t; }
    // (sub-command, waypoint index) of an autopilot command.
    std::pair<int, int> autopilotArgs() const { return {state, index}; }

private:
    static MotionInput withValue(int t, float v) {
        MotionInput in;
        in.type = t;
        in.value = v;
        return in;
    }
    static MotionInput withState(int t, int s) {
        MotionInput in;
        in.type = t;
        in.state = s;
        return in;
    }
};

// The text the default input handling passes to the motion trace.
const char* motionInputName(int type);
