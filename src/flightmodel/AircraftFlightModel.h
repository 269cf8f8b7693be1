#pragma once
// The table-driven six-degree-of-freedom flight model of one aircraft: start, fixed-step
// integration, aerodynamic forces and moments, stall and spin, control inputs and actuators,
// jet and propeller engines, landing gear and impacts, and the equations of motion.
//
// The motion framework drives it: every 0.05 s updateAeroForces + updateMoments, and
// impactResponse (when pending) + translationalDerivatives + engineRate + rotationalDerivatives;
// every frame kinematicDerivatives, integrate(frame time), setTerrainHeight.
#include <cstdint>
#include <memory>
#include <string>

#include "flightmodel/AeroTables.h"
#include "flightmodel/FlightModelState.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

// One loaded station as store loading (input 12) reads it; eleven of them in a row.
struct StoreStationRecord {
    float x = 0, y = 0, z = 0;  // sim axes: x right, y forward, z up
    float itemWeight = 0;       // lb
    float itemDrag = 0;
    int32_t itemCount = 0;
    int32_t storeKind = 0;
};

class AircraftFlightModel {
public:
    static constexpr int kMaxImpactPoints = 64;
    static constexpr int kStoreStations = 11;
    static constexpr float kSubStep = 0.025f;
    static constexpr float kMaxGap = 0.5f;
    static constexpr int kMaxSubSteps = 21;  // a clamped gap of 0.5 s plus the remainder pass

    AircraftFlightModel();
    AircraftFlightModel(const AircraftFlightModel&) = delete;
    AircraftFlightModel& operator=(const AircraftFlightModel&) = delete;
    ~AircraftFlightModel();

    // Aircraft selection: the type picks the table name; the other form names the tables.
    void setMotionParams(int aircraftType);
    void setMotionParams(const std::string& directory, const std::string& tableName);

    // Start at a pose (position East, North, Height; attitude pitch, roll, yaw) with the
    // length of the velocity as speed. Refused (logged) before the tables are bound.
    void startModelMotion(double time, const Pose& pose, const Vec3& velocity);
    // Advances the state to t in sub-steps of 0.025 s; gaps are clamped to 0.5 s.
    void integrate(float t);
    // The step sizes integrate uses from the group time to t; returns their count.
    static int subStepPlan(float t, float groupTime, float* steps);
    void setTerrainHeight(float h) { state_->terrainHeight = h; }

    // Forces and moments.
    void updateAeroForces(float time);
    void updateMoments(float time);
    void otherMoments();
    void detectStall();
    void detectSpin();

    // Engines.
    void jetThrust();
    void jetPowerRate();
    void propThrust();
    void propEngine();
    // The power-rate routine of the tables' engine kind (none: rate 0).
    void engineRate();

    // Gear and impacts.
    void gearAndThrustForces();
    void setImpact(const Vec3* points, int count, const Vec3& normal);
    void impactResponse();

    // Equations of motion.
    void translationalDerivatives();
    void rotationalDerivatives();
    void kinematicDerivatives();
    void windAxisDerivatives();
    void computeDerivatives(double time, const float* stateVector, float* derivatives);

    // Controls. The fields are those of a motion input record.
    void handleInput(int type, float value, float value2, int32_t stateValue, int32_t index,
                     const void* target);
    void updateControlSurfaces(double time);
    void surfaceCommands();
    void stepActuators(double time);
    void reloadTables();

    FlightModelState& state() { return *state_; }
    const FlightModelState& state() const { return *state_; }
    AeroTables* tables() const { return tables_; }
    bool tablesBound() const { return state_->coefficients.tables != nullptr; }

    int aircraftType = 0;
    // Forces (N) and moments (N m) of the last updates.
    float lift = 0, drag = 0, sideForce = 0;
    float dynamicPressureArea = 0;  // 0.5 V^2 rho S
    Vec3 thrust;                    // per engine, body axes
    Vec3 totalForce;                // thrust and gear, wind axes
    Vec3 aeroMoment;                // roll, pitch, yaw
    Vec3 otherMoment;               // engines, stores, gear, impacts
    Vec3 impactPoints[kMaxImpactPoints];
    Vec3 impactNormal;
    bool impactPending = false;
    int impactCount = 0;
    float gearHeightOffset = 0;
    Vec3 storePointRight, storePointLeft;  // body axes (forward, right, down)
    Vec3 commandedVelocity;                // North, East, Up
    std::string tableName = "F4";
    std::string tableDirectory = AeroTables::kDefaultDirectory;
    float aeroTime = 0, aeroStep = kSubStep;
    float ratesTime = 0, ratesStep = kSubStep;
    float positionTime = 0, positionStep = kSubStep;
    int derivativeMode = 0;
    bool ratesUpdated = false;
    bool lastGearContact[3] = {};
    float storeDragLeft = 0, storeDragRight = 0, storeDragCentre = 0;
    float storeWeightA = 0, storeWeightB = 0;  // lb, left and right
    float throttleLimit = 1.0f, throttleLimitB = 1.0f;
    float rollStick = 0, pitchStick = 0, throttle = 0, pedals = 0;
    float stickSensitivity = 1.0f;

private:
    void bindTables();
    void forceCoefficients(float& cl, float& cd, float& cy) const;
    void thrustAlongLine(float magnitude);
    float mass() const;
    void inertia(float& ixx, float& iyy, float& izz, float& ixz) const;
    void nosewheelCommand(float input);
    void loadStores(const StoreStationRecord* stations);
    void damage(int kind);
    bool heavyAircraft() const { return aircraftType >= 211 && aircraftType <= 213; }

    std::unique_ptr<FlightModelState> state_;
    AeroTables* tables_ = nullptr;
    float lastGoodState_[FlightModelState::kStateSize] = {};
};
