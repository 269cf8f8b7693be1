#pragma once
// An accurate turn onto a heading that holds speed and height: it can converge on a line
// through the target point, finishes the last degrees with the rudder and the wings level,
// and ends after two steps settled within the tolerance.
#include "autopilot/ControlLoop.h"

class ChangeHeading2PtAcu : public ControlLoop {
public:
    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "ChangeHeading2PtAcu"; }
    // The turn converges on the line from this point through the target point.
    void setLinePoint(const Vec3& position, const EulerAngles& attitude) {
        linePoint = Pose(position, attitude);
        lineMode = true;
    }

    Angle targetHeading;
    Angle headingTolerance = Angle(kmath::kPi / 1800.0f);  // 0.1 degree
    Angle bankLimit = Angle(0.4444f * kmath::kPi);         // 80 degrees
    Angle bankLimitLarge = Angle(0.2222f * kmath::kPi);    // 40 degrees, for type 212
    float holdSpeed = 0.0f;   // m/s
    float holdHeight = 0.0f;  // m
    bool speedGiven = false;
    bool settled = false;
    bool firstTurn = false;
    bool headingFromStart = false;
    Pose linePoint;  // second point of the line to intercept
    bool lineMode = false;
    bool speedBrakeOut = false;

private:
    // The bank that puts the turn circle tangent to the line; may clear firstTurn.
    float refineBank(const Pose& own, float bank, float limit, float speed);
    void done(const SimTime& time, const Pose& own, const LoopRates& rates);
};
