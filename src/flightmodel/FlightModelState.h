#pragma once
// Everything that changes while an aircraft flies the flight model: the state vector with its
// derivative history, the actuator channels, the attitude matrices, ground contact, engine and
// weights. Axes: world North, East, Down with the height kept positive up; body x forward,
// y right, z down. Angles in radians, speeds m/s, weights lb.
#include <cstdint>

#include "camera/Matrix3.h"
#include "flightmodel/AeroCoefficients.h"
#include "kernel/Vec3.h"

struct FlightModelState {
    // Indices into x and its derivatives.
    enum : int {
        kAirspeed = 0, kAlpha = 1, kBeta = 2, kP = 3, kQ = 4, kR = 5,
        kNorth = 6, kEast = 7, kHeight = 8, kQ0 = 9, kQ1 = 10, kQ2 = 11, kQ3 = 12,
        kPower = 13, kWeight = 14, kU = 15, kV = 16, kW = 17, kEngineSpeed = 18,
        kStateSize = 19
    };
    // Actuator channels.
    enum : int {
        kAileronLeft = 0, kAileronRight = 1, kElevatorLeft = 2, kElevatorRight = 3,
        kRudderA = 4, kRudderB = 5, kRollSurface = 6, kCanardA = 7, kCanardB = 8,
        kSpeedBrake = 9, kFlaps = 10, kDoorA1 = 11, kDoorA2 = 12, kDoorB1 = 13, kDoorB2 = 14,
        kChannel15 = 15, kChannel16 = 16, kChannel17 = 17, kNoseGear = 18, kMainGearA = 19,
        kMainGearB = 20, kChannel21 = 21, kNoseWheelSteering = 22, kThrottleLever = 23,
        kWheel1 = 24, kWheel2 = 25, kWheel0 = 26, kBrakeLeft = 27, kBrakeRight = 28,
        kChannelCount = 29
    };
    static constexpr float kStoppedPower = -52.0f;
    static constexpr float kEarthRadius = 6378000.0f;

    FlightModelState();

    // Normalises the quaternion and derives euler, attitudeMatrix and windToBody.
    void updateAttitude();
    // The same with the roll forced to zero.
    void levelWings();
    // Mach, density, density ratio and the coefficient refresh.
    void updateAtmosphere();
    // Gear contact flags and ground effect.
    void detectGroundContact();
    // Every actuator at its command (a frozen channel stays), the rate history cleared.
    void resetActuators(double time);

    float x[kStateSize] = {};
    float dx0[kStateSize] = {}, dx1[kStateSize] = {}, dx2[kStateSize] = {};
    double geo[3] = {}, dgeo0[3] = {}, dgeo1[3] = {}, dgeo2[3] = {};
    float euler[3] = {};      // roll, pitch, yaw
    float bodyAccel[3] = {};  // specific force plus gravity, m/s^2
    float act[kChannelCount] = {}, cmd[kChannelCount] = {};
    float dact0[kChannelCount] = {}, dact1[kChannelCount] = {}, dact2[kChannelCount] = {};
    Vec3 gearPoint[3];                 // body axes, from the tables
    Vec3 gearForce[3], gearMoment[3];  // body axes, of the last force update
    float effectiveness[kChannelCount] = {};
    float gearCompression[3] = {};
    Vec3 gearOffset[3];  // contact points in world axes: North, East, Down
    Matrix3 attitudeMatrix;       // world to body
    Matrix3 windToBody;
    AeroCoefficients coefficients;
    bool simplifiedAero = false, weightFloor = false, geodeticMode = false;
    float mach = 0.0f, density = 0.0f, densityRatio = 0.0f;
    float terrainHeight = 0.0f;
    float groundEffect = 1.0f;
    float hookShake = 0.0f;
    double actuatorTime = 0.0;
    bool engineRunning = false;
    int32_t flameOutCounter = 0;
    float payloadWeight = 0.0f, baseWeight = 0.0f, storesWeight = 0.0f;
    float storesTotal = 0.0f;
    float storeInertia[4] = {};  // Ixx, Iyy, Izz, Ixz increments, slug ft^2
    float actuatorRate = 0.0f;
    float sasGains[10] = {};
    float stateConstant = 0.0f;
    float sasOutputs[3] = {};  // roll, pitch, yaw
    bool stabilityAugmentation = true;
    bool flyByWire = false;
    bool inStall = false, inSpin = false;
    bool gearContact[3] = {}, onGround = false;
    int32_t contactCount = 0;
    float limits[7] = {};  // elevator up, down, aileron up, down, rudder, channel 6, canard
    float trim = 0.0f;  // the pilot's (motion input 35, within a quarter of the elevator's travel)
    // The trim a start in the air found for level flight at its height and speed. It is kept
    // apart from the pilot's: between 600 and 6000 m at the start speed it takes up to five
    // times the pilot's range, and held in the pilot's it would put his trim keys outside the
    // range they step in, so that every press was refused. The stick's centre is both together.
    float startTrim = 0.0f;
    bool autopilotControl = false;
    double startTime = 0.0;
    int32_t chuteState = 0;  // 0 none, 1 in the air, 2 on the ground, 3 gone
    float liftFactor = 1.0f, controlFactor = 1.0f, sideFactor = 1.0f, sideControlFactor = 1.0f;
    float propThrust = 0.0f, propControlFactor = 1.0f, propYawMoment = 0.0f;
    float gearScale = 2.0f;
    float forceCoefficients[3] = {};   // CL, CD, CY of the last force update
    float momentCoefficients[3] = {};  // Cl, Cm, Cn of the last moment update
};
