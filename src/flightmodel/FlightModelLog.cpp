// The comma-separated tuning log: one row per integration sub-step while [FlightModel]
// "Debug" is set.
#include <cstdio>
#include <locale>

#include "flightmodel/AircraftFlightModel.h"
#include "kernel/FileHelpers.h"
#include "kernel/SimSettings.h"
#include "platform/dbg.h"

namespace {

using S = FlightModelState;
constexpr float kDegrees = 57.295776f;

// logRow writes its values in exactly this order, and the assert below counts only the names, so a
// column must be added or moved in both places.
constexpr const char* kColumns[] = {
    "Time", "North [m]", "East[m]", "Height [m]", "Roll [deg]", "Pitch [deg]", "Yaw [deg]",
    "Roll Rate [deg/s]", "Pitch Rate [deg/s]", "Yaw Rate [deg/s]", "Joy X", "Joy Y", "Joy Rot Z", "Joy Z",
    "VxBody [m/s]", "VyBody [m/s]", "VzBody [m/s]", "Tas [m/s]", "AOA [deg]", "SideSlip [deg]",
    "AxBody [m/s^2]", "AyBody [m/s^2]", "AzBody [m/s^2]", "Lift [N]", "Drag [N]", "SideForce [N]",
    "Thrust X [LBF]", "Thrust Y [LBF]", "Thrust Z [LBF]", "G", "POWER", "Terrain Height [m]", "In Stall",
    "In Spin [m]",
};
static_assert(sizeof kColumns / sizeof *kColumns == 34);

}  // namespace

// Can be called again: the setting is read anew, an open log is closed, its error flags are
// cleared and the new file starts empty. With the setting at 0 the log stays closed and logRow
// returns at once.
void AircraftFlightModel::openLog() {
    debugEnabled = readSimSettingInt("FlightModel", "Debug", 0) != 0;
    if (debugLog.is_open()) debugLog.close();
    debugLog.clear();
    if (!debugEnabled) return;
    // The name comes from mission data: it may only name a file in the working folder.
    std::string part = safeComponent(logName);
    // Without a usable name the address of the state object serves, so that two live aircraft do
    // not write into one file.
    if (part.empty()) {
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(state_.get()));
        part = address;
    }
    logFile_ = "motion_" + part + ".csv";
    debugLog.open(logFile_, std::ios::out | std::ios::trunc);
    // Numbers need a decimal point and no digit grouping whatever the global locale is; a decimal
    // comma would split a value over two columns.
    debugLog.imbue(std::locale::classic());
    if (!debugLog.is_open()) {
        plat::dbg::debugOut("flight model: cannot open the debug log " + logFile_ + "\n");
        return;
    }
    for (size_t i = 0; i < sizeof kColumns / sizeof *kColumns; ++i) debugLog << (i ? "," : "") << kColumns[i];
    debugLog << "\n";
}

void AircraftFlightModel::logRow(double time) {
    if (!debugLog.is_open()) return;
    const S& s = *state_;
    float yaw = s.euler[2] * kDegrees;
    // The yaw from updateAttitude lies between -180 and 180 degrees and is logged above 0 and up
    // to 360: -90 becomes 270, and due north reads 360, not 0.
    if (!(s.euler[2] > 0.0f)) yaw += 360.0f;
    std::ostream& o = debugLog;
    o << time << ',' << s.x[S::kNorth] << ',' << s.x[S::kEast] << ',' << s.x[S::kHeight] << ','
      << s.euler[0] * kDegrees << ',' << s.euler[1] * kDegrees << ',' << yaw << ',' << s.x[S::kP] * kDegrees << ','
      << s.x[S::kQ] * kDegrees << ',' << s.x[S::kR] * kDegrees << ',' << rollStick << ',' << pitchStick << ','
      << pedals << ',' << throttle << ',' << s.x[S::kU] << ',' << s.x[S::kV] << ',' << s.x[S::kW] << ','
      << s.x[S::kAirspeed] << ',' << s.x[S::kAlpha] * kDegrees << ',' << s.x[S::kBeta] * kDegrees << ','
      << s.dx0[S::kU] << ',' << s.dx0[S::kV] << ',' << s.dx0[S::kW] << ',' << lift << ',' << drag << ','
      << sideForce << ',' << thrust.x << ',' << thrust.y << ',' << thrust.z << ',' << getParameter(0, SimTime(time))
      << ',' << s.x[S::kPower] << ',' << s.terrainHeight << ',' << int(s.inStall) << ',' << int(s.inSpin) << '\n';
    // Flushed on each row so that the last sub-steps reach the file even if the program stops
    // abruptly.
    o.flush();
}
