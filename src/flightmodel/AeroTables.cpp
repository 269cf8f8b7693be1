/*
 * Loads an aircraft's .atk file, converts engine and propeller data to metric units, and spreads
 * its coarse coefficient tables over a regular Mach and altitude grid. Loading runs from load
 * through loadBytes and the decoder to assign, which calls expandTable once the breakpoints are in
 * place. In flight, locate turns a state into a grid position that lookup can use for any of the
 * tables. bind keeps one shared instance per name and falls back to the default tables when a name
 * cannot be loaded.
 */
#include "flightmodel/AeroTables.h"

#include <cmath>
#include <cstring>

#include "platform/dbg.h"
#include "platform/fs.h"

const char* const AeroTables::kDefaultDirectory = ".\\Resource\\MD\\";
const char* const AeroTables::kDefaultName = "default";

namespace {

constexpr float kFeetToMetres = 0.3048f;
// One horsepower is 550 foot-pounds per second, which comes to about 745.7 W.
constexpr float kHorsepowerToWatts = 4.44822f * 550.0f * 0.3048f;
constexpr float kRpmToRadPerSecond = 0.10471976f;
// Sea-level air of 0.002377 slug per cubic foot becomes about 1.225 kg per cubic metre.
constexpr float kSlugPerCubicFootToKgPerCubicMetre = 14.5939f / (0.3048f * 0.3048f * 0.3048f);
constexpr float kPi = 3.14159274f;

// Zero maps to zero, so callers can multiply by the result without testing it.
float reciprocal(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

bool strictlyIncreasing(const float* x, int n) {
    // The test is negated so that a NaN knot also counts as not increasing.
    for (int i = 1; i < n; ++i)
        if (!(x[i] > x[i - 1])) return false;
    return true;
}

// Knots that do not increase cannot carry a spline. The value is then taken piecewise-linearly
// over the knots that do increase, held constant outside them, so every grid cell is defined.
float degenerateValue(const float* x, const float* y, int n, float at) {
    float kx[3] = {}, ky[3] = {};
    int m = 0;
    // Of knots with equal positions the first one wins. With x 0.5, 0.5, 0.9 and y 1, 2, 3 the
    // points (0.5, 1) and (0.9, 3) remain, so 0.7 gives 2.
    for (int i = 0; i < n && m < 3; ++i)
        if (m == 0 || x[i] > kx[m - 1]) {
            kx[m] = x[i];
            ky[m] = y[i];
            ++m;
        }
    if (at <= kx[0] || m == 1) return ky[0];
    for (int i = 1; i < m; ++i)
        if (at <= kx[i]) return ky[i - 1] + (ky[i] - ky[i - 1]) * (at - kx[i - 1]) / (kx[i] - kx[i - 1]);
    return ky[m - 1];
}

void logFailure(const std::string& origin, const std::string& reason, const char* kept) {
    plat::dbg::debugOut("flight model: table file \"" + origin + "\" not used (" + reason + "); " +
                        kept + "\n");
}

}  // namespace

// Computes the second derivatives of a cubic spline at its knots: a forward sweep leaves the
// decomposition in y2 and u, then the last loop substitutes backwards. A slope above 0.99e30 asks
// for a natural end with zero curvature; other values fix the slope there. The knots must strictly
// increase, as their differences are divisors. For x 0, 1, 2, y 0, 1, 0 and zero end slopes, y2
// becomes 6, -6, 6.
void splineCoefficients(const float* x, const float* y, int n, float slope1, float slopeN, float* y2) {
    float u[8];
    // The scratch array holds eight knots; outside 2 to 8 y2 is left untouched.
    if (n < 2 || n > 8) return;
    if (slope1 > 0.99e30f) {
        y2[0] = u[0] = 0.0f;
    } else {
        y2[0] = -0.5f;
        u[0] = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - slope1);
    }
    for (int i = 1; i < n - 1; ++i) {
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0f * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    float qn, un;
    if (slopeN > 0.99e30f) {
        qn = un = 0.0f;
    } else {
        qn = 0.5f;
        un = (3.0f / (x[n - 1] - x[n - 2])) * (slopeN - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
    for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

// Evaluates the spline from splineCoefficients, finding the interval by bisection. Outside the
// knots it extends the end interval's cubic, so a caller wanting constant ends must clamp first.
// False means the two chosen knots coincide, and y is not written.
bool splineValue(const float* xa, const float* ya, const float* y2a, int n, float x, float* y) {
    int lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const int k = (hi + lo) >> 1;
        if (xa[k] > x)
            hi = k;
        else
            lo = k;
    }
    const float h = xa[hi] - xa[lo];
    if (h == 0.0f) return false;
    const float a = (xa[hi] - x) / h;
    const float b = (x - xa[lo]) / h;
    *y = a * ya[lo] + b * ya[hi] + ((a * a * a - a) * y2a[lo] + (b * b * b - b) * y2a[hi]) * (h * h) / 6.0f;
    return true;
}

AeroTables::AeroTables(const std::string& tableName) : AeroTables(tableName, kDefaultDirectory) {}

// The result of load is not passed on; a failure shows only in the log and in the state of the
// object.
AeroTables::AeroTables(const std::string& tableName, const std::string& directory) : name(tableName) {
    load(directory + tableName + ".atk");
}

bool AeroTables::load(const std::string& path) {
    const int64_t length = plat::fs::fileLength(path);
    if (length < 0) {
        logFailure(path, "cannot be opened", hasData_ ? "tables kept" : "no tables");
        return false;
    }
    // The length is checked before reading, so a file larger than the format allows with the most
    // engines is never brought into memory.
    if (uint64_t(length) > AtkFile::fileSize(AtkFile::kMaxEngines)) {
        logFailure(path, "too long", hasData_ ? "tables kept" : "no tables");
        return false;
    }
    std::string bytes;
    if (!plat::fs::readFile(path, bytes)) {
        logFailure(path, "cannot be read", hasData_ ? "tables kept" : "no tables");
        return false;
    }
    return loadBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path);
}

bool AeroTables::loadBytes(const unsigned char* data, size_t size, const std::string& origin) {
    // Decoding goes into a local record, so a rejected file leaves the present tables unchanged.
    AtkFile file;
    std::string error;
    if (!decodeAtk(data, size, file, error)) {
        logFailure(origin, error, hasData_ ? "tables kept" : "no tables");
        return false;
    }
    assign(file);
    return true;
}

// Takes over a decoded file and derives what the model needs from it. Copying comes first, because
// the propeller terms use the converted members and expandTable reads the breakpoints and
// tableSource.
void AeroTables::assign(const AtkFile& f) {
    wingSpan = f.wingSpan;
    meanChord = f.meanChord;
    wingArea = f.wingArea;
    extraValueA = f.extraValueA;
    // The file gives a diameter in feet: 10 ft becomes a radius of 1.524 m.
    propRadius = f.propDiameter * kFeetToMetres * 0.5f;
    propDiskArea = kPi * propRadius * propRadius;
    loadFactorMax = f.loadFactorMax;
    loadFactorMin = f.loadFactorMin;
    stateConstant = f.stateConstant;
    std::memcpy(massData, f.massData, sizeof massData);
    fuelWeight = f.fuelWeight;
    engineKind = f.engineKind;
    engineCount = int(f.enginePoints.size());
    // Cleared first, so a reload with fewer engines leaves no points of the previous set behind.
    std::memset(enginePoints, 0, sizeof enginePoints);
    for (int i = 0; i < engineCount; ++i)
        for (int c = 0; c < 3; ++c) enginePoints[i][c] = f.enginePoints[size_t(i)][size_t(c)];
    fuelFlowFactor = f.fuelFlowFactor;
    extraValueB = f.extraValueB;
    thrustAngle = f.thrustAngle;
    extraFlagA = f.extraFlagA != 0;
    canardLimit = f.canardLimit;
    propValueA = f.propValueA;
    enginePower = f.enginePower * kHorsepowerToWatts;
    // From here engineRpm is in radians per second despite its name; 2400 rpm becomes about 251.3.
    engineRpm = f.engineRpm * kRpmToRadPerSecond;
    propValueB = f.propValueB;
    propTorqueOffset = f.propTorqueOffset;
    propValueD = f.propValueD;
    propInertia = f.propInertia;
    propPower = f.propPower * kHorsepowerToWatts;
    propLength = f.propLength * kFeetToMetres;
    propRpm = f.propRpm * kRpmToRadPerSecond;
    propDensity = f.propDensity * kSlugPerCubicFootToKgPerCubicMetre;
    propValueF = f.propValueF;
    propValueG = f.propValueG;
    elevatorUpLimit = f.elevatorUpLimit;
    elevatorDownLimit = f.elevatorDownLimit;
    aileronUpLimit = f.aileronUpLimit;
    aileronDownLimit = f.aileronDownLimit;
    rudderLimit = f.rudderLimit;
    channel6Limit = f.channel6Limit;
    // A zero command would make these reciprocals infinite; 0 keeps the terms they scale out.
    flapsMax = f.flapsMax;
    flapsMaxInverse = reciprocal(f.flapsMax);
    mainGearDown = f.mainGearDown;
    mainGearDownInverse = reciprocal(f.mainGearDown);
    doorOpenA = f.doorOpenA;
    noseGearDown = f.noseGearDown;
    noseGearDownInverse = reciprocal(f.noseGearDown);
    doorOpenB = f.doorOpenB;
    channel15Open = f.channel15Open;
    speedBrakeMax = f.speedBrakeMax;
    flapLift = f.flapLift;
    flapDrag = f.flapDrag;
    actuatorTimeConstant = f.actuatorTimeConstant;
    std::memcpy(sasGains, f.sasGains, sizeof sasGains);
    surfaceMixValue = f.surfaceMixValue;
    extraFlagB = f.extraFlagB != 0;
    windAxisForces = f.windAxisForces != 0;
    singleRudder = f.singleRudder != 0;
    mixFlaperon = f.mixFlaperon != 0 ? 1.0f : 0.0f;
    mixB = f.mixB != 0 ? 1.0f : 0.0f;
    mixSplitRudder = f.mixSplitRudder != 0 ? 1.0f : 0.0f;
    std::memcpy(gearPoints, f.gearPoints, sizeof gearPoints);
    gearDrag = f.gearDrag;
    std::memcpy(gearFriction, f.gearFriction, sizeof gearFriction);
    std::memcpy(gearSpringRate, f.gearSpringRate, sizeof gearSpringRate);
    std::memcpy(gearDamping, f.gearDamping, sizeof gearDamping);
    noseWheelSteering = f.noseWheelSteering;
    fixedGear = f.fixedGear != 0;
    std::memcpy(altitudeBreakpoints, f.altitudeBreakpoints, sizeof altitudeBreakpoints);
    std::memcpy(machBreakpoints, f.machBreakpoints, sizeof machBreakpoints);
    extraValueC = f.extraValueC;
    std::memcpy(tableSource, f.tables, sizeof tableSource);

    // Both stay 0 when a divisor is zero or the quotient is not finite, so no infinity reaches
    // later calculations.
    propCoefficient = 0.0f;
    propRatio = 0.0f;
    if (propLength != 0.0f && propRpm != 0.0f && engineRpm != 0.0f && propDensity != 0.0f &&
        propDiskArea != 0.0f) {
        const float c = propPower / (propLength * engineRpm * propDiskArea * propDensity * propRpm * 0.58f);
        if (std::isfinite(c)) propCoefficient = c;
    }
    if (propLength != 0.0f) {
        const float r = propRpm / propLength;
        if (std::isfinite(r)) propRatio = r;
    }

    for (int k = 0; k < kTableCount; ++k) expandTable(k);
    // Set last; later load failures then report that the tables were kept.
    hasData_ = true;
}

// Expands one table of three altitudes by three Mach knots in two passes: first along Mach at each
// source altitude, then along altitude for each Mach column. Splines get zero end slopes, so
// curves flatten at their outer knots.
void AeroTables::expandTable(int k) {
    const float* src = tableSource[k];
    float byMach[3][kColumns];
    for (int i = 0; i < 3; ++i) {
        // Each source altitude has its own three Mach knots, so the same column can fall in
        // different intervals from one altitude to the next.
        const float* x = &machBreakpoints[3 * i];
        const float* y = &src[3 * i];
        const bool spline = strictlyIncreasing(x, 3);
        float y2[3] = {};
        if (spline) splineCoefficients(x, y, 3, 0.0f, 0.0f, y2);
        for (int c = 0; c < kColumns; ++c) {
            // Columns lie 0.2 Mach apart, so column 4 is Mach 0.8. Beyond the outer knots the end
            // value is held, which joins smoothly with the zero end slopes.
            const float m = 0.2f * float(c);
            float v;
            if (m < x[0])
                v = y[0];
            else if (m > x[2])
                v = y[2];
            else if (!spline || !splineValue(x, y, y2, 3, m, &v))
                v = degenerateValue(x, y, 3, m);
            byMach[i][c] = v;
        }
    }
    // Altitude breakpoints also come in groups of three; the first of each group stands for the
    // whole row.
    const float h[3] = {altitudeBreakpoints[0], altitudeBreakpoints[3], altitudeBreakpoints[6]};
    const bool spline = strictlyIncreasing(h, 3);
    for (int c = 0; c < kColumns; ++c) {
        const float v[3] = {byMach[0][c], byMach[1][c], byMach[2][c]};
        float y2[3] = {};
        if (spline) splineCoefficients(h, v, 3, 0.0f, 0.0f, y2);
        for (int r = 0; r < kRows; ++r) {
            // Row 0 lies at -3000 ft and row 1 at sea level, an offset that lookup has to add
            // back.
            const float altitude = float(r - 1) * 3000.0f;
            float out;
            // Unlike the Mach pass there is no clamping here: the spline runs on past the outer
            // altitudes, while degenerateValue holds its end values.
            if (!spline || !splineValue(h, v, y2, 3, altitude, &out)) out = degenerateValue(h, v, 3, altitude);
            // Finite knots can still give a spline that overflows; such a cell is unusable.
            grid[k][r][c] = std::isfinite(out) ? out : 0.0f;
        }
    }
}

AeroTables::GridPoint AeroTables::locate(float mach, float altitudeFt) {
    // The grid has no cells beyond Mach 2.8 or 60000 ft.
    if (!(mach >= 0.0f)) mach = 0.0f;
    if (mach > kMaxMach) mach = kMaxMach;
    // Written as a negated comparison so that NaN also lands on the minimum.
    if (!(altitudeFt >= kMinAltitudeFt)) altitudeFt = kMinAltitudeFt;
    if (altitudeFt > kMaxAltitudeFt) altitudeFt = kMaxAltitudeFt;
    GridPoint p;
    int i = int(mach * 5.0f);
    // Held one below the last column because lookup also reads the next one; the top Mach then
    // gets its value through the fraction. Mach 0.9 gives column 4 and fraction 0.5.
    if (i > kColumns - 2) i = kColumns - 2;
    p.machColumn = i;
    p.machFraction = (mach - 0.2f * float(i)) / (0.2f * float(i + 1) - 0.2f * float(i));
    int j = int(altitudeFt / 3000.0f);
    // The limit is one lower than for columns, since lookup reads up to altitudeRow + 2. At 4500
    // ft the row is 1 and the fraction 0.5.
    if (j > kRows - 3) j = kRows - 3;
    p.altitudeRow = j;
    p.altitudeFraction = (altitudeFt - 3000.0f * float(j)) / (3000.0f * float(j + 1) - 3000.0f * float(j));
    return p;
}

// Blends four neighbouring cells, along Mach first and then along altitude. The position must come
// from locate, as only the table number is checked here.
float AeroTables::lookup(int k, const GridPoint& at) const {
    if (k < 0 || k >= kTableCount) return 0.0f;
    const float(*g)[kColumns] = grid[k];
    const int r0 = at.altitudeRow + 1, r1 = at.altitudeRow + 2;
    const int c0 = at.machColumn, c1 = at.machColumn + 1;
    const float fm = at.machFraction, fa = at.altitudeFraction;
    return ((1.0f - fm) * g[r0][c0] + fm * g[r0][c1]) * (1.0f - fa) + fa * ((1.0f - fm) * g[r1][c0] + fm * g[r1][c1]);
}

std::map<std::string, AeroTables>& AeroTables::registry() {
    static std::map<std::string, AeroTables> tables;
    return tables;
}

// Accepts 1 to 64 characters without separators, drive colon or NUL, so the name cannot lead the
// joined path into another directory.
bool AeroTables::isBareName(const std::string& tableName) {
    if (tableName.empty() || tableName.size() > 64 || tableName == "." || tableName == "..") return false;
    for (char c : tableName)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

// Returns the shared tables of a name, loading them on first use. The name alone is the key, so a
// later call with another directory gets the entry already stored. Failed names are stored too,
// with the default's data, and are not tried again.
AeroTables& AeroTables::bind(const std::string& tableName, const std::string& directory) {
    auto& tables = registry();
    auto found = tables.find(tableName);
    if (found != tables.end()) return found->second;
    // The reference survives the nested bind below, because inserting into a std::map does not
    // move its elements.
    AeroTables& entry = tables[tableName];
    entry.name = tableName;
    bool ok;
    if (isBareName(tableName)) {
        ok = entry.load(directory + tableName + ".atk");
    } else {
        logFailure(tableName, "not a plain table name", "");
        ok = false;
    }
    // Excluding the default name ends the recursion when the default file itself cannot be loaded.
    if (!ok && tableName != kDefaultName) {
        const AeroTables& fallback = bind(kDefaultName, kDefaultDirectory);
        entry = fallback;
        // The copy brought the default's name along, so the requested one is put back.
        entry.name = tableName;
        plat::dbg::debugOut("flight model: \"" + tableName + "\" flies the \"default\" tables\n");
    }
    return entry;
}
