#pragma once
// Moves an aircraft on the ground along a route built from the nearest airbase tower: after
// landing from the runway to a free hangar (taxi in), or before take-off from its parking
// place to its line-up place (taxi out), keeping its place behind the aircraft ahead and
// waiting for its departure time. It steers with the nose wheel, drives with the throttle and
// the wheel brakes, and ends by itself at the end of the route.
#include "CEntity/EntityId.h"
#include "autopilot/ControlLoop.h"

class AirbaseTower;
class CEntity;

class TaxiCL : public ControlLoop {
public:
    // The taxi points of one list, the hangar pose and the tower point.
    static constexpr int kMaxRoute = 12;

    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "TaxiCL"; }

    // The route of the start, as onStart builds it (also for tests).
    void buildRoute(const SimTime& time);
    // The pedals for a heading error at a route point (degrees).
    static float turnPedals(float errorDegrees, bool large);
    // The line-up offsets in runway axes by position number; positions from 4 have none.
    static Vec3 lineupOffset(int position);
    static Vec3 taxiOutOffset(int position);

    int pointIndex = 0;
    int aligning = 0;
    Pose route[kMaxRoute] = {};
    int pointCount = 0;
    int toHangar = 1;
    double departureTime = 0.0;
    int holding = 0;
    // The hold is for spacing behind the aircraft ahead (not the flight's start).
    int spacingHold = 0;
    int nearTower = 0;
    int finalLeg = 0;
    int finalAligned = 0;
    EntityId leader;
    int positionNumber = 0;
    float runwayHeading = 0.0f;  // degrees
    int hangar = -1;             // the hangar of the route, -1 when none

private:
    AirbaseTower* tower() const;
    CEntity* owner() const;
    // The live member of the next lower position, or null.
    CEntity* aircraftAhead() const;
    void endAtLineup(const SimTime& time);
    void append(const Pose& p);

    int _towerIndex = -1;
};
