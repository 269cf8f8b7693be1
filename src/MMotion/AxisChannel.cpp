/*
 * Evaluates a speed and the distance run along one axis from the last stick change, without
 * stepping. setStep starts a new ramp from the speed reached so far, and rebase moves the start
 * time while keeping the ramp.
 */
#include "MMotion/AxisChannel.h"

#include <algorithm>

// Times before the start count as 0. The cap of 3600 s also keeps the elapsed time below
// kNoTarget, so a channel without a target never counts as having reached one.
float AxisChannel::elapsed(float t) const { return std::clamp(t - startTime, 0.0f, 3600.0f); }

float AxisChannel::speedAt(float t) const {
    const float e = elapsed(t);
    if (e > timeToTarget) return targetSpeed;
    return timeToTarget == kNoTarget ? startSpeed : startSpeed + acceleration * e;
}

float AxisChannel::distanceAt(float t) const {
    const float e = elapsed(t);
    if (e > timeToTarget) {
        if (targetSpeed != 0.0f) return timeToTarget * (startSpeed + targetSpeed) / 2.0f + targetSpeed * (e - timeToTarget);
        return timeToTarget * startSpeed / 2.0f;
    }
    return startSpeed * e + acceleration * e * e / 2.0f;
}

float AxisChannel::accelerationAt(float t) const { return elapsed(t) <= timeToTarget ? acceleration : 0.0f; }

float AxisChannel::remainingAt(float t) const { return std::max(timeToTarget - elapsed(t), 0.0f); }

void AxisChannel::setStep(float t, int step) {
    step = std::clamp(step, -5, 5);
    // Must be read before the fields below are overwritten, since speedAt still needs the old
    // ramp.
    startSpeed = speedAt(t);
    acceleration = float(step) * gainPerStep;
    targetSpeed = acceleration > 0.0f ? maxSpeed : (acceleration < 0.0f ? minSpeed : 0.0f);
    if (acceleration != 0.0f) {
        // From speed 2 to a limit of 10 at acceleration 4 this takes 2 s.
        timeToTarget = (targetSpeed - startSpeed) / acceleration;
    } else if (startSpeed != 0.0f) {
        acceleration = -startSpeed / kRunDownTime;
        timeToTarget = kRunDownTime;
    } else {
        timeToTarget = kNoTarget;
    }
    // Started beyond the limit it drives toward: reach the limit within a second.
    if (timeToTarget < 0.0f) timeToTarget = 1.0f;
    startTime = t;
}

void AxisChannel::rebase(float t) {
    const float e = elapsed(t);
    startSpeed = speedAt(t);
    if (timeToTarget != kNoTarget) timeToTarget = e >= timeToTarget ? 0.0f : timeToTarget - e;
    startTime = t;
}
