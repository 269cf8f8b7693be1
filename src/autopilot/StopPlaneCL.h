#pragma once
// Flares, touches down, lowers the nose, brakes and deploys the drag chute until its listener
// reports the aircraft stopped; then reports it landed.
#include "autopilot/ControlLoop.h"

class StopPlaneCL : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "StopPlaneCL"; }

    // The flare's pitch target (rad) for the type, speed and height above ground.
    static float flarePitch(int type, float speed, float height);
    // The flare angle is held as the nose attitude (else as the flight-path angle).
    static bool flareByAttitude(int type);
    // The stop actions: chute, wingmen to the last waypoint, the landed report, and the
    // cockpit's autopilot mode when no flight command is in force.
    void stopActions(const SimTime& time);

    int towerIndex = -1;
    int chuteArmed = 1;
    int stopped = 0;  // the stop actions ran; the loop holds still
};

// Cockpit command with a zero parameter and the relayed flag, on the loop's aircraft.
void sendCockpitCommand(ControlLoop& loop, int command);
// The landed report 3 s from now, the wingmen sent to the last waypoint once.
void reportLanded(ControlLoop& loop);
