#pragma once
// The aircraft's attitude as the head-up display and the attitude page read it, made once a
// frame: whole degrees (negative angles stay negative), their sines and cosines, and the
// display range scale of the radar range setting.
struct AttitudeSnapshot {
    int roll = 0, pitch = 0, heading = 0;
    float sinRoll = 0, cosRoll = 1, sinHeading = 0, cosHeading = 1, sinPitch = 0, cosPitch = 1;
    float rangeScale = 5;

    // Angles in radians; range settings 1 to 6 give 5 to 160.
    void update(float rollRad, float pitchRad, float headingRad, int rangeSetting);
};
