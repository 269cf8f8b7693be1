#pragma once
// Keeps a wingman in its slot of the flight, fixed in the lead aircraft's body axes. The nine
// formation loops differ only in their kind number, their steps and their name. Far from the
// slot the wingman chases an aim point ahead of it; close behind a steady lead the flight
// model takes the commanded velocity and the loop only trims attitude and throttle.
#include "autopilot/ControlLoop.h"
#include "autopilot/LevelWingsAccel.h"

class AircraftControls;

class FormationCL : public ControlLoop {
public:
    FormationCL(int kind, float lateral, float longitudinal)
        : lateralStep(lateral), longitudinalStep(longitudinal), baseLateralStep(lateral),
          baseLongitudinalStep(longitudinal), formationKind(kind) {}
    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    // The steps, in metres of the lead's body axes, as the loop flies them from now on.
    void setSteps(float lateral, float longitudinal) {
        lateralStep = baseLateralStep = lateral;
        longitudinalStep = baseLongitudinalStep = longitudinal;
    }
    // The slot of position n in lead body axes (x right, y forward).
    Vec3 slotOffset(int n) const;
    // The chase toward the aim point A at the speed that closes on the slot S.
    void approachSlot(const SimTime& time, const Vec3& aim, const Vec3& slot, CEntity* lead);

    float lateralStep, longitudinalStep;
    float baseLateralStep, baseLongitudinalStep;
    int formationKind;
    int recovering = 0;
    LevelWingsAccel speedRecovery;
};

// The formation and refuelling loops' speed recovery: below 1.25 times the stall reference the
// wings-level acceleration flies the aircraft until it is above 2.5 times it. True while it
// flies the aircraft.
bool flySpeedRecovery(const SimTime& time, AircraftControls* own, LevelWingsAccel& recovery, int& recovering,
                      float speed, float height);

// The speed that brings a wingman at P onto the slot S of a lead flying at W: faster behind
// the slot, slower ahead of it, the lead's speed less 30 abeam; within [103, 515] m/s.
float formationSpeedTarget(const Vec3& p, const Vec3& w, const Vec3& s);
// Ahead of the slot by 2000 m at the lead's height, 300 m from 200 m of height difference on.
float formationAimDistance(float heightDifference);
