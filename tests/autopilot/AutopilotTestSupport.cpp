/*
 * Writes an attitude given as roll, pitch and heading into a flight model's state as a quaternion,
 * then updates the state's attitude from it.
 */
#include "tests/autopilot/AutopilotTestSupport.h"

namespace aptest {

void setAttitude(AircraftFlightModel& fm, float roll, float pitch, float heading) {
    using S = FlightModelState;
    S& s = fm.state();
    // With roll and pitch zero only Q0 = cos(heading / 2) and Q3 = sin(heading / 2) remain.
    const float cr = std::cos(0.5f * roll), sr = std::sin(0.5f * roll);
    const float cp = std::cos(0.5f * pitch), sp = std::sin(0.5f * pitch);
    const float cy = std::cos(0.5f * heading), sy = std::sin(0.5f * heading);
    s.x[S::kQ0] = cr * cp * cy + sr * sp * sy;
    s.x[S::kQ1] = sr * cp * cy - cr * sp * sy;
    s.x[S::kQ2] = cr * sp * cy + sr * cp * sy;
    s.x[S::kQ3] = cr * cp * sy - sr * sp * cy;
    s.updateAttitude();
}

}  // namespace aptest
