#pragma once
// The aircraft face of the flight model: what the motion component, the autopilot and its
// control loops read of the aircraft and command through it. The slots keep their order;
// the ignore and constant slots are placeholders callers may still reach.
//
// Body vectors exchanged here use x right, y forward, z up; world vectors x East, y North,
// z Up. Angles are radians, speeds m/s, weights lb.
#include <cstdint>
#include <string>

#include "MMotion/MotionParams.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class AircraftControls : public MotionParams {
public:
    ~AircraftControls() override = default;

    // Slots 1, 2: the tables by directory and name, or by aircraft type number.
    virtual void setMotionParams(const std::string& directory, const std::string& tableName) = 0;
    virtual void setMotionParams(int aircraftType) = 0;
    virtual void ignorePair(intptr_t, intptr_t) {}
    virtual float trueAirspeed(intptr_t unused = 0) = 0;
    virtual void ignoreValueA(intptr_t) {}
    virtual void ignoreValueB(intptr_t) {}
    // Lever position 0..1: the throttle actuator and the engine power setting at once.
    virtual void setThrottle(float lever) = 0;
    virtual void ignoreValueC(intptr_t) {}
    // World velocity imposed while the autopilot has control.
    virtual void setCommandedVelocity(intptr_t unused, const Vec3& velocity) = 0;
    virtual void setLogName(std::string name) = 0;
    // Pitch-stick value for a load factor at a speed; negative pulls.
    virtual float stickForLoadFactor(float speed, float loadFactor) = 0;
    virtual void bodyToWorld(const Vec3& body, Vec3& world) = 0;
    virtual void worldToBody(const Vec3& world, Vec3& body) = 0;
    // Aircraft weight without stores, lb.
    virtual float baseWeight() = 0;
    virtual float referenceSpeed(float height, float loadFactor, float referenceAltitude) = 0;
    virtual float referenceAltitude(float loadFactor) = 0;
    // Position and the attitude of the flight path (pitch less alpha, yaw less sideslip).
    virtual void flightPathPose(Pose& out, intptr_t unused = 0) = 0;
    // Slots 18 and 19 are one operation: the engine power setting in percent.
    virtual float powerSetting(intptr_t unused = 0) = 0;
    virtual float powerSettingB(intptr_t unused = 0) { return powerSetting(unused); }
    virtual int aircraftType() = 0;
    // (roll, pitch, yaw) and (roll rate, pitch rate, yaw rate).
    virtual void eulerAngles(intptr_t unused, Vec3& out) = 0;
    virtual void bodyRates(intptr_t unused, Vec3& out) = 0;
    virtual void setStabilityAugmentation(bool on) = 0;
    virtual void setStickSensitivity(float sensitivity) = 0;
    virtual void updateControlSurfaces(double time) = 0;
    virtual void setSimplifiedAero(bool on) = 0;
    virtual void ignoreValueD(intptr_t) {}
    virtual void ignoreValueE(intptr_t) {}
    // Weights below 2000 lb are raised to it (unlimited fuel).
    virtual void setWeightFloor(bool on) = 0;
    virtual void setGeodeticMode(bool on) = 0;
    virtual bool geodeticMode() = 0;
    virtual void setGeodeticPosition(double latitude, double longitude, float height) = 0;
    virtual void geodeticPosition(double& latitude, double& longitude, float& height) = 0;
    // Heavy aircraft only: the gear contact points at the given height.
    virtual void setGearContactHeight(float height) = 0;
    // True once when gear contact 0, 1 or 2 touches down.
    virtual bool gearTouchdownA() = 0;
    virtual bool gearTouchdownB() = 0;
    virtual bool gearTouchdownC() = 0;
    // World position of the contact point of gear 0, 1 or 2.
    virtual Vec3 gearContactPositionA() = 0;
    virtual Vec3 gearContactPositionB() = 0;
    virtual Vec3 gearContactPositionC() = 0;
    virtual float zeroQueryA() { return 0.0f; }
    virtual float zeroQueryB() { return 0.0f; }
    virtual float zeroQueryC() { return 0.0f; }
    virtual bool falseQuery() { return false; }
    // While set, the body velocity follows the commanded velocity every integration step.
    virtual void setAutopilotControl(bool on) = 0;
    // An aircraft started in the air takes the trim and throttle of level flight at its speed.
    virtual bool trimLevelFlight(double) { return false; }
    virtual void ignoreValueF(intptr_t) {}

    // Gear contact i (0..2); other indices answer false and the zero vector.
    bool gearTouchdown(int i) {
        return i == 0 ? gearTouchdownA() : (i == 1 ? gearTouchdownB() : (i == 2 ? gearTouchdownC() : false));
    }
    Vec3 gearContactPosition(int i) {
        return i == 0 ? gearContactPositionA() : (i == 1 ? gearContactPositionB() : (i == 2 ? gearContactPositionC() : Vec3()));
    }
};
