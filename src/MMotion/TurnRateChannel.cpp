/*
 * Evaluates a rate that ramps and then holds, and the angle it has turned, from the time since
 * startTime. The angle counts from the latest re-target, which moves startTime, so a caller that
 * needs the total has to add up the earlier parts.
 */
#include "MMotion/TurnRateChannel.h"

#include <algorithm>
#include <cmath>

// Times before the start count as zero, and beyond an hour the angle stops growing.
float TurnRateChannel::elapsed(float t) const { return std::clamp(t - startTime, 0.0f, 3600.0f); }

float TurnRateChannel::rateAt(float t) const {
    const float e = elapsed(t);
    return e > duration ? target : startRate + slope * e;
}

float TurnRateChannel::turnAngleAt(float t) const {
    const float e = elapsed(t);
    // Ramp plus hold: from 0 to 0.4 in 2 s, then 3 s held, gives 0.4 + 1.2 = 1.6.
    if (e > duration) return duration * (startRate + target) / 2.0f + target * (e - duration);
    return startRate * e + slope * e * e / 2.0f;
}

float TurnRateChannel::slopeAt(float t) const { return elapsed(t) <= duration ? slope : 0.0f; }

float TurnRateChannel::remainingAt(float t) const { return std::max(duration - elapsed(t), 0.0f); }

void TurnRateChannel::retarget(float t, float newSlope, float newTarget) {
    // Read first, because rateAt still needs the old ramp.
    startRate = rateAt(t);
    slope = newSlope;
    target = newTarget;
    duration = slope == 0.0f ? 0.0f : std::fabs(target - startRate) / std::fabs(slope);
    startTime = t;
}

void TurnRateChannel::towardMax(float t, float fraction, float speed) {
    const float from = rateAt(t), to = fraction * maxRate;
    upSlope = speed;
    retarget(t, from > to ? -speed : speed, to);
}

void TurnRateChannel::towardMin(float t, float fraction, float speed) {
    const float from = rateAt(t), to = fraction * minRate;
    upSlope = speed;
    retarget(t, to > from ? speed : -speed, to);
}

void TurnRateChannel::toRest(float t) {
    const float from = rateAt(t);
    retarget(t, from > 0.0f ? -downSlope : (from < 0.0f ? downSlope : 0.0f), 0.0f);
}

void TurnRateChannel::continueFrom(float t) {
    const float s = slope, to = target;
    retarget(t, s, to);
}
