/*
 * Turns lines of "key values..." into writes on an AtkFile, then judges whether the result can
 * fly. Each line is split into tokens, those after the key are read as numbers, and the key picks
 * a special case (tables, breakpoints, engine points) or a named field from a map of pointers into
 * the caller's AtkFile. Values therefore land directly in that object, and keys the text leaves
 * out keep what it came with. The two check functions only read: one looks at the parsed knots and
 * limits, the other at the grids expanded from them.
 */
#include "tools/atkgen/AtkText.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "flightmodel/AeroTables.h"
#include "platform/crt.h"

namespace {

// Where one key's values go. Just one of the three targets is set: parseAtkText looks for a
// non-null flag or integer first, and otherwise the line must fill floats.
struct Field {
    std::vector<float*> floats;  // filled in order
    uint8_t* flag = nullptr;
    int32_t* integer = nullptr;
};

// The pointers aim into f itself, so the map is good only while f stays alive and in place.
// Tables, breakpoints and engine points are absent because parseAtkText handles them by key.
std::map<std::string, Field> fieldsOf(AtkFile& f) {
    std::map<std::string, Field> m;
    auto one = [&](const char* name, float& v) { m[name].floats = {&v}; };
    auto many = [&](const char* name, float* v, int n) {
        Field& d = m[name];
        for (int i = 0; i < n; ++i) d.floats.push_back(v + i);
    };
    one("wingSpan", f.wingSpan);
    one("meanChord", f.meanChord);
    one("wingArea", f.wingArea);
    one("extraValueA", f.extraValueA);
    one("propDiameter", f.propDiameter);
    one("loadFactorMax", f.loadFactorMax);
    one("loadFactorMin", f.loadFactorMin);
    one("stateConstant", f.stateConstant);
    many("massData", f.massData, 12);
    one("fuelWeight", f.fuelWeight);
    m["engineKind"].integer = &f.engineKind;
    one("fuelFlowFactor", f.fuelFlowFactor);
    one("extraValueB", f.extraValueB);
    one("thrustAngle", f.thrustAngle);
    m["extraFlagA"].flag = &f.extraFlagA;
    one("canardLimit", f.canardLimit);
    one("propValueA", f.propValueA);
    one("enginePower", f.enginePower);
    one("engineRpm", f.engineRpm);
    one("propValueB", f.propValueB);
    one("propTorqueOffset", f.propTorqueOffset);
    one("propValueD", f.propValueD);
    one("propInertia", f.propInertia);
    one("propPower", f.propPower);
    one("propLength", f.propLength);
    one("propRpm", f.propRpm);
    one("propDensity", f.propDensity);
    one("propValueF", f.propValueF);
    one("propValueG", f.propValueG);
    one("elevatorUpLimit", f.elevatorUpLimit);
    one("elevatorDownLimit", f.elevatorDownLimit);
    one("aileronUpLimit", f.aileronUpLimit);
    one("aileronDownLimit", f.aileronDownLimit);
    one("rudderLimit", f.rudderLimit);
    one("channel6Limit", f.channel6Limit);
    one("flapsMax", f.flapsMax);
    one("mainGearDown", f.mainGearDown);
    one("doorOpenA", f.doorOpenA);
    one("noseGearDown", f.noseGearDown);
    one("doorOpenB", f.doorOpenB);
    one("channel15Open", f.channel15Open);
    one("speedBrakeMax", f.speedBrakeMax);
    one("flapLift", f.flapLift);
    one("flapDrag", f.flapDrag);
    one("actuatorTimeConstant", f.actuatorTimeConstant);
    many("sasGains", f.sasGains, 10);
    one("surfaceMixValue", f.surfaceMixValue);
    m["extraFlagB"].flag = &f.extraFlagB;
    m["windAxisForces"].flag = &f.windAxisForces;
    m["singleRudder"].flag = &f.singleRudder;
    m["mixFlaperon"].flag = &f.mixFlaperon;
    m["mixB"].flag = &f.mixB;
    m["mixSplitRudder"].flag = &f.mixSplitRudder;
    // Each gear point is a key of its own; checkFlyable reads its three values as forward
    // position, sideways position and depth below the centre of gravity, with point 0 the nose
    // gear.
    for (int k = 0; k < 3; ++k) many(k == 0 ? "gearPoint.0" : (k == 1 ? "gearPoint.1" : "gearPoint.2"), f.gearPoints[k], 3);
    one("gearDrag", f.gearDrag);
    many("gearFriction", f.gearFriction, 6);
    many("gearSpringRate", f.gearSpringRate, 3);
    many("gearDamping", f.gearDamping, 3);
    one("noseWheelSteering", f.noseWheelSteering);
    m["fixedGear"].flag = &f.fixedGear;
    one("extraValueC", f.extraValueC);
    return m;
}

// Cuts at spaces, tabs, '=' and '/', and stops at '#'. For example "gearPoint.0 = 4 0 / 1.5 #
// nose" gives gearPoint.0, 4, 0, 1.5. Runs of separators give no empty tokens, and a blank or
// comment line gives an empty list.
std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '=') {
            if (!cur.empty()) out.push_back(cur), cur.clear();
        } else if (c == '/') {
            if (!cur.empty()) out.push_back(cur), cur.clear();  // a row separator, for the eye only
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The whole token has to be consumed, so "12m" fails although it starts with a number, and so do
// infinities and NaN. On failure out is left as it was.
bool number(const std::string& s, float& out) {
    size_t used = 0;
    const double v = plat::crt::parseDouble(s.c_str(), &used);
    if (used != s.size() || !std::isfinite(v)) return false;
    out = float(v);
    return true;
}

// A table or breakpoint list of 1, 3 or 9 values spreads over its three rows of three.
bool spread(const std::vector<float>& v, float* out9, bool perRow) {
    if (v.size() == 9) {
        for (int i = 0; i < 9; ++i) out9[i] = v[size_t(i)];
    } else if (v.size() == 3) {
        // Rows are altitudes and columns are Mach numbers. From a, b, c the perRow form makes a a
        // a b b b c c c, one altitude per row; the other repeats a b c in each row, so a table
        // then varies with Mach only.
        for (int i = 0; i < 9; ++i) out9[i] = perRow ? v[size_t(i / 3)] : v[size_t(i % 3)];
    } else if (v.size() == 1 && !perRow) {
        // A lone value makes a constant table. It is refused for perRow, where it would give three
        // equal altitudes.
        for (int i = 0; i < 9; ++i) out9[i] = v[0];
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Lines take effect in order, so a repeated field key keeps its last values. A bad line stops the
// work at once, with the lines before it already applied to file.
bool parseAtkText(const std::string& text, AtkFile& file, std::string& error) {
    auto fields = fieldsOf(file);
    bool enginesGiven = false;
    size_t start = 0;
    int lineNumber = 0;
    // Text ending in a newline yields one last empty line, which is skipped; start then becomes
    // size + 1 and ends the loop. Text without a final newline still has its last line read.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        const std::vector<std::string> t = tokens(line);
        if (t.empty()) continue;
        const std::string& key = t[0];
        std::vector<float> values;
        for (size_t i = 1; i < t.size(); ++i) {
            float v;
            if (!number(t[i], v)) {
                error = plat::crt::format("line %d: \"%s\" is not a number", lineNumber, t[i].c_str());
                return false;
            }
            values.push_back(v);
        }
        auto fail = [&](const char* why) {
            error = plat::crt::format("line %d: %s: %s", lineNumber, key.c_str(), why);
            return false;
        };
        if (key.rfind("table.", 0) == 0) {
            char* endp = nullptr;
            // Both tests on endp are needed: "table." has no digits, and "table.3x" stops before
            // the x. "table.38" gives k = 38.
            const long k = std::strtol(key.c_str() + 6, &endp, 10);
            if (endp == key.c_str() + 6 || *endp != '\0' || k < 0 || k >= AtkFile::kTableCount)
                return fail("no such table");
            if (!spread(values, file.tables[k], false)) return fail("a table takes 1, 3 or 9 values");
        } else if (key == "altitudeBreakpoints") {
            if (!spread(values, file.altitudeBreakpoints, true)) return fail("takes 3 or 9 values");
        } else if (key == "machBreakpoints") {
            if (!spread(values, file.machBreakpoints, false)) return fail("takes 3 or 9 values");
        } else if (key == "enginePoint") {
            if (values.size() != 3) return fail("takes 3 values");
            // The first enginePoint line drops the engines that came with the base; later ones add
            // to the list. A description with one such line thus ends with one engine even if the
            // base had two.
            if (!enginesGiven) file.enginePoints.clear();
            enginesGiven = true;
            if (int(file.enginePoints.size()) >= AtkFile::kMaxEngines) return fail("too many engines");
            file.enginePoints.push_back({values[0], values[1], values[2]});
        } else {
            auto found = fields.find(key);
            if (found == fields.end()) return fail("unknown key");
            Field& f = found->second;
            if (f.flag != nullptr || f.integer != nullptr) {
                // Values arrive as floats, so 2 passes and 2.5 is turned away rather than cut to
                // 2.
                if (values.size() != 1 || values[0] != std::floor(values[0])) return fail("takes one whole number");
                if (f.flag != nullptr) {
                    if (values[0] < 0 || values[0] > 255) return fail("a flag is 0 to 255");
                    *f.flag = uint8_t(values[0]);
                } else {
                    *f.integer = int32_t(values[0]);
                }
            } else {
                // A partial list is refused: massData needs all 12 values even to change one.
                if (values.size() != f.floats.size())
                    return fail(plat::crt::format("takes %zu values", f.floats.size()).c_str());
                for (size_t i = 0; i < values.size(); ++i) *f.floats[i] = values[i];
            }
        }
    }
    return true;
}

bool checkFlyable(const AtkFile& f, std::vector<std::string>& problems) {
    problems.clear();
    auto need = [&](bool ok, const std::string& what) {
        if (!ok) problems.push_back(what);
    };
    const float h[3] = {f.altitudeBreakpoints[0], f.altitudeBreakpoints[3], f.altitudeBreakpoints[6]};
    need(h[0] < h[1] && h[1] < h[2], "altitude breakpoints must increase (equal knots leave grid cells undefined)");
    for (int i = 0; i < 3; ++i)
        need(f.machBreakpoints[3 * i] < f.machBreakpoints[3 * i + 1] &&
                 f.machBreakpoints[3 * i + 1] < f.machBreakpoints[3 * i + 2],
             plat::crt::format("Mach breakpoints of row %d must increase", i));
    const float ixx = f.massData[8], iyy = f.massData[9], izz = f.massData[10], ixz = f.massData[11];
    need(ixx > 0 && iyy > 0 && izz > 0, "inertias Ixx, Iyy, Izz must be positive");
    // This is the determinant of the coupled roll-yaw inertia matrix; at zero that matrix could
    // not be inverted. With Ixx 10, Izz 50 and Ixz 5 it is 500 - 25 = 475, which passes.
    need(ixx * izz - ixz * ixz > 0, "Ixx Izz - Ixz^2 must be positive");
    need(f.massData[3] > 0, "massData[3] (the autopilot's roll-law scale) must be positive");
    need(f.fuelWeight > 0, "fuelWeight must be positive");
    need(f.loadFactorMax > 1, "loadFactorMax must be above 1");
    need(f.loadFactorMin < 1, "loadFactorMin must be below 1");
    need(f.actuatorTimeConstant > 0, "actuatorTimeConstant must be positive");
    need(f.flapsMax > 0 && f.mainGearDown > 0 && f.noseGearDown > 0,
         "flapsMax, mainGearDown and noseGearDown must be positive");
    // The gear down commands must pass the 15-degree contact threshold.
    need(f.mainGearDown > 0.2617801f && f.noseGearDown > 0.2617801f, "gear down commands must exceed 0.2618");
    for (int k = 0; k < 3; ++k)
        need(f.gearPoints[k][2] >= 1.2f, plat::crt::format("gear point %d must be at least 1.2 m below the centre of gravity", k));
    need(f.gearPoints[0][0] > f.gearPoints[1][0] && f.gearPoints[0][0] > f.gearPoints[2][0], "the nose gear must be ahead of the main gears");
    // The product is negative only when the signs differ: 2 and -2 give -4, while a wheel on the
    // centre line gives 0 and fails.
    need(f.gearPoints[1][1] * f.gearPoints[2][1] < 0, "the main gears must be either side of the centre line");
    for (int k = 0; k < 3; ++k) need(f.gearSpringRate[k] > 0, "gear spring rates must be positive");
    need(f.wingArea > 0 && f.wingSpan > 0 && f.meanChord > 0, "wing area, span and chord must be positive");
    const int n = int(f.enginePoints.size());
    need(n >= 1 && n <= 4, "an aircraft has 1 to 4 engines");
    need(f.engineKind == 1 || f.engineKind == 2, "engineKind must be 1 (jet) or 2 (propeller)");
    if (f.engineKind == 1)
        for (int k : {38, 39, 40})
            for (int i = 0; i < 9; ++i) need(f.tables[k][i] > 0, plat::crt::format("thrust table %d must be positive", k));
    if (f.engineKind == 2) {
        need(f.enginePower > 0 && f.engineRpm > 0, "a propeller engine needs power and rpm");
        need(f.propDiameter > 0 && f.propLength > 0 && f.propRpm > 0 && f.propDensity > 0 && f.propPower > 0,
             "a propeller needs diameter, length, rpm, density and power");
        need(f.propInertia > 0, "a propeller needs a rotating inertia");
    }
    for (int i = 0; i < 9; ++i) need(f.tables[6][i] > 0, "the maximum angle of attack (table 6) must be positive");
    for (int i = 0; i < 9; ++i) need(f.tables[37][i] > 0, "the maximum sideslip (table 37) must be positive");
    return problems.empty();
}

bool checkExpandedTables(const AeroTables& t, std::vector<std::string>& problems) {
    problems.clear();
    std::vector<int> positive = {1, 6, 7, 37};
    if (t.engineKind == 1) positive.insert(positive.end(), {38, 39, 40});
    for (int k : positive) {
        bool ok = true;
        // ok ends both loops at the first bad cell, so a table adds at most one line. The test is
        // a negated "greater than" so that NaN fails too.
        for (int r = 0; r < AeroTables::kRows && ok; ++r)
            for (int c = 0; c < AeroTables::kColumns && ok; ++c)
                if (!(t.grid[k][r][c] > 0.0f)) {
                    // Row r stands for (r - 1) * 3000 ft and column c for Mach 0.2 * c, so row 4,
                    // column 3 is reported as 9000 ft, Mach 0.6, and row 0 as -3000 ft.
                    problems.push_back(plat::crt::format("table %d falls to %g at %d ft, Mach %.1f", k,
                                                         double(t.grid[k][r][c]), (r - 1) * 3000, 0.2 * c));
                    ok = false;
                }
    }
    return problems.empty();
}
