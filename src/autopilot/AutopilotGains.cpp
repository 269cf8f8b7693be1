/*
 * Loads the constants of the steering laws from the motion data table into one shared
 * AutopilotGains object. The table's path is rebuilt from the simulator settings on every lookup
 * and kept in a static string, which the log message reads as well. A full pass opens the table
 * once and sends each key through readGainFrom, while a single lookup opens a view of its own.
 * Angles are written in degrees in the table and stored in radians, apart from the yaw limit,
 * which stays in degrees.
 */
#include "autopilot/AutopilotGains.h"

#include <cmath>
#include <string>

#include "kernel/Angle.h"
#include "kernel/SimSettings.h"
#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/ini.h"

namespace {

constexpr unsigned kValueSize = 64;

// Holds the last path built. The pointer that motionDataTablePath() returns points into this
// string, so the next call to that function can invalidate it.
std::string& tablePath() {
    static std::string path;
    return path;
}

// A degree value of the table as radians: wrapped into (-180, 180] first.
float degreesToRadians(float degrees) { return kmath::wrapDegrees(degrees) * kmath::kPi / kmath::kHalfTurnDegrees; }


}  // namespace

float readGainFrom(const plat::ini::View& table, const char* section, const char* key, float def);

// Built on first use with the defaults of the header, which stay in force until read() runs.
AutopilotGains& autopilotGains() {
    static AutopilotGains gains;
    return gains;
}

const char* motionDataTablePath() {
    std::string folder = readSimSettingString("Path", "AircraftDB_Path", "MotionData");
    // A separator is added only where it is lacking: "MotionData" and "MotionData\" both give
    // "MotionData\BD.IBX".
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    tablePath() = folder + "BD.IBX";
    return tablePath().c_str();
}

float readGainFrom(const plat::ini::View& table, const char* section, const char* key, float def) {
    // The default travels as text, so a missing key takes the same parsing route as a present one;
    // "%f" keeps six decimals of it.
    const std::string defText = plat::crt::format("%f", double(def));
    char value[kValueSize];
    table.getString(section, key, defText.c_str(), value, kValueSize);
    const double v = plat::crt::parseDouble(value);
    const float f = float(v);
    // Tested after narrowing to float, so that a number such as 1e39, finite as a double but
    // beyond float range, is also turned down.
    if (!std::isfinite(f)) {
        plat::dbg::debugOut(plat::crt::format("autopilot: gain \"%s\" in %s is not a finite number; its default %f applies\n",
                                              key, plat::fs::resolve(tablePath()).c_str(), double(def)));
        return def;
    }
    return f;
}

float readMotionDataGain(const char* section, const char* key, float def) {
    return readGainFrom(plat::ini::View(motionDataTablePath()), section, key, def);
}

void AutopilotGains::read() {
    const char* s = "Autopilot";
    // One settings and file lookup for the whole pass: the folder cannot change between two
    // keys, and the table is read once for all of them.
    const plat::ini::View table(motionDataTablePath());
    // Hides the free function of the same name, so the reads below use the table already open
    // instead of opening it for each key.
    auto readMotionDataGain = [&table](const char* section, const char* key, float def) {
        return readGainFrom(table, section, key, def);
    };
    auto readDegrees = [&](const char* key, float def) { return degreesToRadians(readMotionDataGain("Autopilot", key, def)); };
    // A cone is compared with absolute angles, so its sign is dropped: -15 and 15 in the table
    // both give 0.2618 rad.
    auto readCone = [&](const char* key, float def) { return std::fabs(readDegrees(key, def)); };
    hAboveGround = readMotionDataGain(s, "hAboveGround", 200.0f);
    rollBeta = readMotionDataGain(s, "RollBeta", 0.02f);
    rollK = readMotionDataGain(s, "RollK", 4.0f);
    pitchK = readMotionDataGain(s, "PitchK", 16.0f);
    pitchBeta = readMotionDataGain(s, "PitchBeta", 0.75f);
    speedBeta = readMotionDataGain(s, "SpeedBeta", 0.5f);
    speedK = readMotionDataGain(s, "SpeedK", 6.0f);
    changeAltBeta = readMotionDataGain(s, "ChangeAltBeta ", 0.005f);
    changeHeadK = readMotionDataGain(s, "ChangeHeadK", 3.0f);
    changeAltK = readMotionDataGain(s, "ChangeAltK", 6.0f);
    keepAttK = readMotionDataGain(s, "KeepAttK", 1.0f);
    changeHeadBeta = readMotionDataGain(s, "ChangeHeadBeta", 1.0f);
    lookAtK = readMotionDataGain(s, "LookAtK", 16.0f);
    lookAtBeta = readMotionDataGain(s, "LookAtBeta", 0.75f);
    watchGroundDeltaTime = readMotionDataGain(s, "WatchGroundDeltaTime", 4.0f);
    changeRollCone = readCone("ChangeRollCone", 15.0f);
    pushJoystickCone = readCone("PushJoystickCone", 15.0f);
    dogChaseRollBeta = readMotionDataGain(s, "DogChasecRollBeta", 0.02f);
    dogChaseRollK = readMotionDataGain(s, "DogChaseRollK", 8.0f);
    distanceBehindTarget = readMotionDataGain(s, "DistanceBehindTarget", 500.0f);
    noChangeRollCone = readCone("NoChangeRollCone ", 0.7f);
    slowConeRollK = readCone("SlowConeRollK", 90.0f);
    noseOnTargetAng = readCone("NoseOnTargetAng", 7.0f);
    // Elements 0 and 1 have no key and keep their zeros.
    allowedErrPt[2] = readMotionDataGain(s, "AllowedErrPt2", 1500.0f);
    allowedErrPt[3] = readMotionDataGain(s, "AllowedErrPt3", 1500.0f);
    allowedErrPt[4] = readMotionDataGain(s, "AllowedErrPt4", 1000.0f);
    allowedErrPt[5] = readMotionDataGain(s, "AllowedErrPt5", 200.0f);
    allowedErrPt[6] = readMotionDataGain(s, "AllowedErrPt6", 10.0f);
    // Not converted: the heading loop compares it with an error in degrees.
    delicateYawLim = readMotionDataGain(s, "DelicateYawLim", 3.0f);
    // These two must stay after the reads of speedBeta and speedK, whose fresh values serve as
    // their defaults.
    speedTaxiBeta = readMotionDataGain(s, "SpeedTaxiBeta", speedBeta);
    speedTaxiK = readMotionDataGain(s, "SpeedTaxiK", speedK);
    fpmPitchReqAtLowVels = readDegrees("FpmPitchReqAtLowVels", -5.0f);
}
