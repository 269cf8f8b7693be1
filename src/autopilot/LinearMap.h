#pragma once
// A straight line through two points, as the chase steering maps an azimuth to a bank.
struct LinearMap {
    float slope = 0.0f;
    float intercept = 0.0f;
    float inverseSlope = 0.0f;

    // With equal x values the map stays as it was.
    void fromPoints(float x1, float y1, float x2, float y2) {
        if (x1 == x2) return;
        slope = (y1 - y2) / (x1 - x2);
        if (slope != 0.0f) inverseSlope = 1.0f / slope;
        intercept = y1 - x1 * slope;
    }
    float value(float x) const { return slope * x + intercept; }
};
