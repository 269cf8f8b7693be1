#pragma once
// The table-driven six-degree-of-freedom flight model of one aircraft: start, fixed-step
// integration, aerodynamic forces and moments, stall and spin, control inputs and actuators,
// jet and propeller engines, landing gear and impacts, and the equations of motion.
//
// The motion framework drives it: every 0.05 s updateAeroForces + updateMoments, and
// impactResponse (when pending) + translationalDerivatives + engineRate + rotationalDerivatives;
// every frame kinematicDerivatives, integrate(frame time), setTerrainHeight. The integration
// brings forces and derivatives up to date itself when they are older than half a sub-step.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "MMotion/MotionModel.h"
#include "flightmodel/AeroTables.h"
#include "flightmodel/AircraftControls.h"
#include "flightmodel/FlightModelState.h"
#include "flightmodel/StateDerivatives.h"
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

// Motion type 30. Queries answer the state as last integrated, whatever time they are given.
class AircraftFlightModel : public MotionModel, public AircraftControls, public StateDerivatives {
public:
    static constexpr int kType = 30;
    static constexpr int kCategory = 2;
    static constexpr int kMaxImpactPoints = 64;
    static constexpr int kStoreStations = 11;
    static constexpr float kSubStep = 0.025f;
    static constexpr float kMaxGap = 0.5f;
    // Below this speed on the ground the aircraft stands: its position is held.
    static constexpr float kStandingSpeed = 0.6096f;
    static constexpr int kMaxSubSteps = 21;  // a clamped gap of 0.5 s plus the remainder pass

    explicit AircraftFlightModel(int category = kCategory, MMotion* owner = nullptr);
    AircraftFlightModel(const AircraftFlightModel&) = delete;
    AircraftFlightModel& operator=(const AircraftFlightModel&) = delete;
    ~AircraftFlightModel() override;

    // Motion model.
    void startModelMotion(const SimTime& time) override;
    // Start at a pose (position East, North, Height; attitude pitch, roll, yaw) with the
    // length of the velocity as speed; opens the debug log when [FlightModel] "Debug" is set.
    // Refused (logged) before the tables are bound.
    void startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) override;
    void startModelMotion(const SimTime& time, const Vec3& position, const EulerAngles& attitude,
                          const Vec3& velocity) override;
    // Inputs with a value that is not finite are dropped (logged).
    void handleInput(const MotionInput& input) override;
    Pose location(const SimTime& time) override;
    Vec3 linVelocity(const SimTime& time) override;
    float absVelocity(const SimTime& time) override;
    EulerAngles angVelocity(const SimTime& time) override;
    Vec3 linAcceleration(const SimTime& time) override;
    EulerAngles angAcceleration(const SimTime& time) override;
    bool inMotion(const SimTime& time) override;
    Vec3 position(const SimTime& time) override;
    EulerAngles attitude(const SimTime& time) override;
    AircraftControls* aircraftInterface() override { return this; }
    AircraftFlightModel* flightModelInterface() override { return this; }
    // The state of an animated part: answer 1 shows it (or is its flag), out[1] its angle.
    // out points at three floats (part 90 also writes the third: the nose-wheel steering).
    void motionRequest(const SimTime& time, int partId, int* answer, void* unused, void* out) override;
    float getParameter(int id, const SimTime& time) override;
    int motionType() const override { return kType; }
    int category() const override { return kCategory; }
    // Distance over true airspeed; never (1e8 s) at rest.
    SimTime timeToPass(const SimTime& time, float distance) override;

    // Aircraft controls.
    void setMotionParams(const std::string& directory, const std::string& tableName) override;
    void setMotionParams(int aircraftType) override;
    float trueAirspeed(intptr_t unused = 0) override;
    void setThrottle(float lever) override;
    void setCommandedVelocity(intptr_t unused, const Vec3& velocity) override;
    void setLogName(std::string name) override { logName = std::move(name); }
    float stickForLoadFactor(float speed, float loadFactor) override;
    void bodyToWorld(const Vec3& body, Vec3& world) override;
    void worldToBody(const Vec3& world, Vec3& body) override;
    float baseWeight() override { return state_->baseWeight; }
    float referenceSpeed(float, float, float) override { return 70.0f; }
    float referenceAltitude(float) override { return 13000.0f; }
    void flightPathPose(Pose& out, intptr_t unused = 0) override;
    float powerSetting(intptr_t unused = 0) override;
    int aircraftType() override { return aircraftType_; }
    void eulerAngles(intptr_t unused, Vec3& out) override;
    void bodyRates(intptr_t unused, Vec3& out) override;
    void setStabilityAugmentation(bool on) override { state_->stabilityAugmentation = on; }
    void setStickSensitivity(float sensitivity) override { stickSensitivity = sensitivity; }
    void updateControlSurfaces(double time) override;
    void setSimplifiedAero(bool on) override { state_->simplifiedAero = on; }
    void setWeightFloor(bool on) override { state_->weightFloor = on; }
    void setGeodeticMode(bool on) override { state_->geodeticMode = on; }
    bool geodeticMode() override { return state_->geodeticMode; }
    void setGeodeticPosition(double latitude, double longitude, float height) override;
    void geodeticPosition(double& latitude, double& longitude, float& height) override;
    void setGearContactHeight(float height) override;
    bool gearTouchdownA() override { return touchdown(0); }
    bool gearTouchdownB() override { return touchdown(1); }
    bool gearTouchdownC() override { return touchdown(2); }
    Vec3 gearContactPositionA() override { return contactPosition(0); }
    Vec3 gearContactPositionB() override { return contactPosition(1); }
    Vec3 gearContactPositionC() override { return contactPosition(2); }
    void setAutopilotControl(bool on) override { state_->autopilotControl = on; }

    // A collapsed leg (0 nose, 1 and 2 mains) stays at 0 and no longer carries.
    void collapseGear(int leg);
    // For an aircraft started in the air: the pitch trim and throttle that hold its height and
    // speed with the controls at rest; position and time stay those of the start. False when
    // on the ground, too slow, or when it did not settle (the best found is kept).
    bool trimLevelFlight(double time) override;
    // Every actuator at its command (after a restart in place).
    void resetActuators(double time) { state_->resetActuators(time); }
    const std::string& logFileName() const { return logFile_; }
    bool logOpen() const { return debugLog.is_open(); }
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
    void computeDerivatives(double time, const float* stateVector, float* derivatives) override;

    // Controls. The fields are those of a motion input record.
    void handleInput(int type, float value, float value2, int32_t stateValue, int32_t index,
                     const void* target);
    void surfaceCommands();
    void stepActuators(double time);
    void reloadTables();

    FlightModelState& state() { return *state_; }
    const FlightModelState& state() const { return *state_; }
    AeroTables* tables() const { return tables_; }
    bool tablesBound() const { return state_->coefficients.tables != nullptr; }

    int aircraftType_ = 0;
    bool debugEnabled = false;
    std::ofstream debugLog;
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
    std::string logName;
    std::string tableDirectory = AeroTables::kDefaultDirectory;
    float aeroTime = 0, aeroStep = kSubStep;
    float ratesTime = 0, ratesStep = kSubStep;
    float positionTime = 0, positionStep = kSubStep;
    float forcesTime = -1.0f;  // state time of the last force update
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
    bool touchdown(int leg);
    Vec3 contactPosition(int leg) const;
    void openLog();
    void logRow(double time);
    void forceCoefficients(float& cl, float& cd, float& cy) const;
    void thrustAlongLine(float magnitude);
    float mass() const;
    void inertia(float& ixx, float& iyy, float& izz, float& ixz) const;
    void nosewheelCommand(float input);
    void loadStores(const StoreStationRecord* stations);
    void damage(int kind);
    bool heavyAircraft() const { return aircraftType_ >= 211 && aircraftType_ <= 213; }
    void stopSinking();
    void airDataFromBodyVelocity();
    bool dropVerticalVelocity(bool descentOnly);
    void holdStanding();
    void keepRotationFromAddingSpeed(float before, float step);

    std::unique_ptr<FlightModelState> state_;
    AeroTables* tables_ = nullptr;
    float lastGoodState_[FlightModelState::kStateSize] = {};
    std::string logFile_;
};
