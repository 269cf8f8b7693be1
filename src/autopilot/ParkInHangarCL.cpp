#include "autopilot/ParkInHangarCL.h"

#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionInput.h"
#include "autopilot/AirfieldSupport.h"
#include "radio/TowersManager.h"

namespace {
constexpr float kCreep = 1.0294444f;  // m/s: 2 knots
constexpr float kOnThePoint = 1.0f;   // m
constexpr int kEngine = 27;
}  // namespace

void ParkInHangarCL::onStart(const SimTime& time) {
    scheduleRing(time, 0.2);
    hangar = -1;
    lastDistance = 1000.0f;
    parked = 0;
    if (!_motion) return;
    const Vec3 p = _motion->getPosition(time);
    AirbaseTower* tower = airfield::nearestTower(p);
    towerIndex = airfield::indexOf(tower);
    if (tower) hangar = tower->nearestHangar(p.x, p.y, p.z);
    if (hangar >= 0) hangarPoint = tower->hangarPoint(hangar);
}

void ParkInHangarCL::park(const SimTime& time) {
    setThrottle(0.0f);
    scheduleRing(time, kRingPeriod);
    setSpeedBrake(time, true);
    setWheelBrakes(time, true);
    setPedals(0.0f);
    setJoystick(0.0f, 0.0f);
    Pose here = _motion->getLocation(time);
    here.position.z = terrainHeight(here.position.x, here.position.y);
    _motion->relocateFlightModel(time, here, Vec3());
    MotionInput off;
    off.type = kEngine;
    off.state = 0;
    off.setTime(airfield::now());
    _motion->handleMotionInput(off);
    parked = 1;
    finish(time, 0);
}

void ParkInHangarCL::step(const SimTime& time) {
    ControlLoop::step(time);
    if (!_motion || parked) return;
    // No hangar within reach: parked where it stands.
    if (hangar < 0) {
        park(time);
        return;
    }
    const float d = horizontalDistance(_motion->getPosition(time), hangarPoint.position);
    setThrottle(speedThrottle(time, kCreep, speedAt(time), ownPose().angles));
    // Taxiing in sets the aircraft down exactly on its place, where the flight model restarts
    // it parked (engine stopped, brakes set): its distance would never grow. On the point and
    // no closer than before, it is parked too.
    if (d > lastDistance || (d < kOnThePoint && d >= lastDistance)) {
        park(time);
        return;
    }
    lastDistance = d;
}
