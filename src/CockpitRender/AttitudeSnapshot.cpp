/*
 * Turns the three angles and the radar range setting into ready display values.
 */
#include "CockpitRender/AttitudeSnapshot.h"

#include <cmath>

namespace {
// Truncates towards zero and keeps the sign: -0.1 rad gives -5, and 7 rad (401.07 degrees) gives
// 41.
int degrees(float rad) { return int(std::trunc(double(rad) * 57.29577995691645)) % 360; }
}  // namespace

void AttitudeSnapshot::update(float rollRad, float pitchRad, float headingRad, int rangeSetting) {
    roll = degrees(rollRad), pitch = degrees(pitchRad), heading = degrees(headingRad);
    sinRoll = std::sin(rollRad), cosRoll = std::cos(rollRad);
    sinHeading = std::sin(headingRad), cosHeading = std::cos(headingRad);
    sinPitch = std::sin(pitchRad), cosPitch = std::cos(pitchRad);
    static constexpr float kScales[6] = {5, 10, 20, 40, 80, 160};
    // Setting 3 gives 20; a setting outside 1 to 6 falls back to 5.
    rangeScale = rangeSetting >= 1 && rangeSetting <= 6 ? kScales[rangeSetting - 1] : 5;
}
