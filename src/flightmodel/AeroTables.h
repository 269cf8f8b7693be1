#pragma once
// The aerodynamic, engine, control and gear data of one aircraft, read from its ".atk" file and
// expanded into grids over altitude and Mach. One set per table name, shared by every aircraft
// of that name for the life of the program.
#include <cstddef>
#include <map>
#include <string>

#include "flightmodel/AtkFile.h"

class AeroTables {
public:
    static constexpr int kTableCount = AtkFile::kTableCount;
    static constexpr int kRows = 22;     // altitude (r - 1) x 3000 ft: -3000 .. 60000
    static constexpr int kColumns = 15;  // Mach 0.2 c: 0 .. 2.8
    static constexpr float kMaxMach = 2.8f;
    static constexpr float kMinAltitudeFt = -3000.0f;
    static constexpr float kMaxAltitudeFt = 60000.0f;
    static const char* const kDefaultDirectory;  // ".\Resource\MD\"
    static const char* const kDefaultName;       // "default"

    AeroTables() = default;  // no data: every value 0
    explicit AeroTables(const std::string& tableName);
    AeroTables(const std::string& tableName, const std::string& directory);

    // Reads a table file. On any failure (missing, wrong length, bad engine count, a value that
    // is not finite) one line is logged and every value loaded before stays as it was.
    bool load(const std::string& path);
    bool loadBytes(const unsigned char* data, size_t size, const std::string& origin);
    // Converts the file's units and expands the 42 tables.
    void assign(const AtkFile& file);
    bool hasData() const { return hasData_; }

    // Where a Mach number and an altitude fall in the grid: found once, then read for any table.
    // The tables are shared by every aircraft of a type, so the caller keeps its point.
    struct GridPoint {
        int machColumn = 0, altitudeRow = 0;  // lower cell; the upper is one further
        float machFraction = 0, altitudeFraction = 0;
    };
    // Mach and altitude are held inside the grid; NaN counts as the low edge.
    static GridPoint locate(float mach, float altitudeFt);
    // Bilinear value of grid k at a point.
    float lookup(int k, const GridPoint& at) const;
    float lookup(int k, float mach, float altitudeFt) const { return lookup(k, locate(mach, altitudeFt)); }

    // Name -> tables, never shrinking. Entries live until the program ends.
    static std::map<std::string, AeroTables>& registry();
    // The registry's tables for a name, loaded from directory + name + ".atk" when the name is
    // new. A name whose file cannot be used gets a copy of the "default" tables (logged).
    static AeroTables& bind(const std::string& tableName, const std::string& directory);
    // A table name must be one plain file-name component.
    static bool isBareName(const std::string& tableName);

    std::string name;

    // Header values, converted where noted.
    float wingSpan = 0, meanChord = 0, wingArea = 0;  // ft, ft, ft^2
    float extraValueA = 0;
    float propRadius = 0, propDiskArea = 0;  // m, m^2
    float loadFactorMax = 0, loadFactorMin = 0, stateConstant = 0;
    float massData[12] = {};  // [8..11]: Ixx, Iyy, Izz, Ixz, slug ft^2
    float fuelWeight = 0;     // lb
    int engineKind = 0;       // 0 none, 1 jet, 2 propeller, 3 propeller start values only
    int engineCount = 0;
    float enginePoints[AtkFile::kMaxEngines][3] = {};  // body axes
    float fuelFlowFactor = 0, extraValueB = 0, thrustAngle = 0;
    bool extraFlagA = false;
    float canardLimit = 0;
    float propValueA = 0;
    float enginePower = 0;  // W
    float engineRpm = 0;    // rad/s
    float propValueB = 0, propTorqueOffset = 0, propValueD = 0;
    float propInertia = 0;  // slug ft^2
    float propPower = 0;    // W
    float propLength = 0;   // m
    float propRpm = 0;      // rad/s
    float propDensity = 0;  // kg/m^3
    float propValueF = 0, propValueG = 0;
    float propCoefficient = 0, propRatio = 0;
    float elevatorUpLimit = 0, elevatorDownLimit = 0, aileronUpLimit = 0, aileronDownLimit = 0;
    float rudderLimit = 0, channel6Limit = 0;
    float flapsMax = 0, flapsMaxInverse = 0;
    float mainGearDown = 0, mainGearDownInverse = 0;
    float doorOpenA = 0;
    float noseGearDown = 0, noseGearDownInverse = 0;
    float doorOpenB = 0, channel15Open = 0, speedBrakeMax = 0;
    float flapLift = 0, flapDrag = 0, actuatorTimeConstant = 0;
    float sasGains[10] = {};
    float surfaceMixValue = 0;
    bool extraFlagB = false, windAxisForces = false, singleRudder = false;
    float mixFlaperon = 0, mixB = 0, mixSplitRudder = 0;
    float gearPoints[3][3] = {};
    float gearDrag = 0;
    float gearFriction[6] = {};  // rolling, braking, side slope, side base, low and high speed
    float gearSpringRate[3] = {}, gearDamping[3] = {};
    float noseWheelSteering = 0;
    bool fixedGear = false;
    float altitudeBreakpoints[9] = {}, machBreakpoints[9] = {};
    float extraValueC = 0;

    float tableSource[kTableCount][9] = {};
    float grid[kTableCount][kRows][kColumns] = {};

private:
    void expandTable(int k);
    bool hasData_ = false;
};

// Cubic-spline set-up with end slopes (a slope above 0.99e30 gives a natural end) and its
// evaluation. splineValue leaves *y untouched and answers false on an interval of zero width.
void splineCoefficients(const float* x, const float* y, int n, float slope1, float slopeN, float* y2);
bool splineValue(const float* xa, const float* ya, const float* y2a, int n, float x, float* y);
