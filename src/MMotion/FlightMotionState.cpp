/*
 * Plans a level turn whose heading rate changes linearly from one radius to another, and answers
 * speed, heading and position at a given time. plan() turns the inputs into four timed stages plus
 * an open-ended fifth, each a circular arc or a straight line starting where the previous one
 * ends. The queries convert time to elapsed seconds, pick the stage with stageAt and evaluate it
 * by the distance flown, so they change nothing and can be asked in any order. Records hold the
 * plan's inputs, and read() plans again from them.
 */
#include "MMotion/FlightMotionState.h"

#include <algorithm>
#include <cmath>

#include "kernel/Angle.h"
#include "kernel/DataStream.h"
#include "platform/dbg.h"

namespace {
const float kPi = Angle::pi().value();
const float kTwoPi = 2.0f * kPi;
constexpr float kRadiusThreshold = 0.01f;
constexpr float kRatioLimit = 5.0f;
constexpr float kRadiusCap = 700.0f;
constexpr float kHeadingThreshold = 0.005f;
constexpr float kMinStageDuration = 0.0001f;
constexpr float kMinStageDistance = 0.1f;
constexpr float kMinDuration = 0.7f;
constexpr float kMaxDuration = 60.0f;
constexpr float kSpeedRateThreshold = 0.001f;
constexpr float kConstantSpeedTime = 1e8f;
// Shares of the duration for each stage; the four timed ones add up to 1 and the last is
// open-ended, hence 0.
constexpr float kSameWay[FlightMotionState::kSlots] = {0.25f, 0.25f, 0.25f, 0.25f, 0.0f};
// The third stage spans 45% to 65% of the time, which contains the halfway point where equal and
// opposite rates cross zero.
constexpr float kReversal[FlightMotionState::kSlots] = {0.1f, 0.35f, 0.2f, 0.35f, 0.0f};

constexpr float kTurnRates[13] = {0.5235978f, 0.4363323f, 0.2094385f, 0.1047198f,  0.0523598f,
                                  0.0174533f, 1e-8f,      -0.0174533f, -0.0523598f, -0.1047198f,
                                  -0.2094385f, -0.4363323f, -0.5235978f};
}  // namespace

// A state that has been reset but not planned answers the origin, at rest, with heading 0.
void FlightMotionState::reset() {
    for (int i = 0; i < kSlots; ++i) {
        stageCentre[i] = Vec3();
        stageRadius[i] = kStraightRadius;
        stageDuration[i] = 1.0f;
        stageStartTime[i] = float(i);
        stageStartHeading[i] = 0.0f;
        stageStartDistance[i] = 0.0f;
        stageStartPoint[i] = Vec3();
        stageStraight[i] = 1;
    }
    planStartTime = 0.0;
    startHeading = speedRate = startSpeed = finalSpeed = speedChangeTime = duration = 0.0f;
    constantSpeed = endStraight = straight = startStraight = 0;
    startPosition = endPosition = Vec3();
    headingAcceleration = startHeadingRate = totalHeadingChange = 0.0f;
}

float FlightMotionState::speedAtElapsed(double e) const {
    if (constantSpeed) return startSpeed;
    if (e >= speedChangeTime) return finalSpeed;
    return static_cast<float>(startSpeed + speedRate * e);
}

float FlightMotionState::distanceAtElapsed(double e) const {
    if (constantSpeed) return static_cast<float>(startSpeed * e);
    // Accelerated part plus steady part: start 100, rate 10 and final 150 give a change time of 5,
    // so at 8 the distance is 500 + 125 + 450 = 1075.
    const double t = speedChangeTime;
    if (e < t) return static_cast<float>(startSpeed * e + speedRate * e * e / 2.0);
    return static_cast<float>(startSpeed * t + speedRate * t * t / 2.0 + (e - t) * finalSpeed);
}

float FlightMotionState::plannedHeading(double x) const {
    if (x > duration) x = duration;
    // Integrates the linear heading rate. fmod keeps the sign, so the result lies between minus
    // and plus one full turn, not in 0 to 2 pi.
    return std::fmod(static_cast<float>(startHeading + x * (x * headingAcceleration / 2.0 + startHeadingRate)), kTwoPi);
}

void FlightMotionState::plan(const SimTime& time, const Vec3& position, float heading, float r1, float r2,
                             float speed0, float lowSpeed, float highSpeed, float rate, float seconds) {
    reset();
    planStartTime = time.seconds();
    startHeading = heading;
    // Anything above 60 becomes 0.7 instead of 60, and NaN fails the comparison and does the same.
    // The next line catches minus infinity.
    duration = seconds <= kMaxDuration ? seconds : kMinDuration;
    if (!std::isfinite(duration)) duration = kMinDuration;
    startSpeed = speed0;
    speedRate = rate;
    // The sign of the rate picks the limit to head for: from 100 to 150 at rate 10 the change
    // takes 5 seconds.
    if (rate > kSpeedRateThreshold) {
        finalSpeed = highSpeed;
        speedChangeTime = (highSpeed - speed0) / rate;
    } else if (rate < -kSpeedRateThreshold) {
        finalSpeed = lowSpeed;
        speedChangeTime = (lowSpeed - speed0) / rate;
    } else {
        finalSpeed = speed0;
        speedChangeTime = kConstantSpeedTime;
        constantSpeed = 1;
    }
    // A start speed already past the limit gives a negative time; with 0 the final speed applies
    // from the start.
    if (speedChangeTime < 0.0f) speedChangeTime = 0.0f;
    startPosition = position;

    // Classify the radii: a (nearly) zero radius means straight flight.
    const float* fractions = kSameWay;
    if (std::fabs(r1) < kRadiusThreshold) {
        if (r2 > kRadiusThreshold) {
            r1 = kStraightRadius;
        } else if (r2 < -kRadiusThreshold) {
            r1 = -kStraightRadius;
        } else {
            r1 = r2 = kStraightRadius;
            startStraight = endStraight = straight = 1;
        }
    } else if (std::fabs(r2) < kRadiusThreshold) {
        if (r1 > kRadiusThreshold) {
            r2 = kStraightRadius;
        } else if (r1 < -kRadiusThreshold) {
            r2 = -kStraightRadius;
        } else {
            r1 = r2 = kStraightRadius;
            startStraight = straight = 1;
        }
        endStraight = 1;
    }
    // A NaN radius falls to the other branch and is flown as a straight line.
    if (!straight && !std::isnan(r1) && !std::isnan(r2)) {
        if (r1 * r2 > 0.0f) {
            // Limits very unequal radii: 100 followed by 1000 has a ratio of 10, so the second is
            // cut to 700.
            const float ratio = std::fabs(r2 / r1);
            if (ratio > kRatioLimit && r2 > kRadiusCap)
                r2 = kRadiusCap;
            else if (ratio < 1.0f / kRatioLimit && r1 > kRadiusCap)
                r1 = kRadiusCap;
        } else {
            fractions = kReversal;
        }
        if (!(duration >= kMinDuration)) duration = kMinDuration;
    } else {
        straight = 1;
        // With no duration, stageAt puts every moment in the last slot, which runs on without end.
        duration = 0.0f;
    }

    float begin = 0.0f;
    for (int i = 0; i < kSlots - 1; ++i) {
        stageDuration[i] = straight ? 0.0f : fractions[i] * duration;
        stageStartTime[i] = begin;
        begin += stageDuration[i];
    }
    stageDuration[4] = 0.0f;
    // Set from the duration itself, so rounding in the running sum cannot leave a gap before the
    // last stage.
    stageStartTime[4] = duration;

    if (straight) {
        for (int i = 0; i < kSlots; ++i) {
            stageStartHeading[i] = heading;
            stageStartDistance[i] = 0.0f;
            stageStraight[i] = 1;
            stageRadius[i] = kStraightRadius;
            stageStartPoint[i] = Vec3(position.x, position.y, 0.0f);
            stageCentre[i] = Vec3();
        }
        endPosition = position;
        return;
    }

    // Heading rate is speed over signed radius: 100 over 500 is 0.2 rad/s. Going from 0.2 to 0.4
    // in 10 seconds gives an acceleration of 0.02 and a total change of 3 radians.
    const float w0 = startStraight ? 0.0f : speed0 / r1;
    const float w1 = endStraight ? 0.0f : speedAtElapsed(duration) / r2;
    startHeadingRate = w0;
    headingAcceleration = (w1 - w0) / duration;
    totalHeadingChange = (w0 + w1) * duration / 2.0f;

    stageStartHeading[0] = heading;
    stageStartDistance[0] = 0.0f;
    float gain[kSlots] = {}, change[kSlots] = {};
    // Each pass writes the start distance and heading that the next one reads, so the stages must
    // be handled in order.
    for (int i = 0; i < kSlots; ++i) {
        const double end = stageStartTime[i] + stageDuration[i];
        const float endDistance = distanceAtElapsed(end);
        const float endHeading = plannedHeading(end);
        gain[i] = endDistance - stageStartDistance[i];
        change[i] = angleDifference(stageStartHeading[i], endHeading).value();
        if (i < kSlots - 1) {
            stageStartDistance[i + 1] = endDistance;
            stageStartHeading[i + 1] = endHeading;
        }
        if (i == kSlots - 1)
            stageStraight[i] = endStraight;
        else
            stageStraight[i] = std::fabs(change[i]) < kHeadingThreshold ? 1 : 0;
        // A stage that lasts but covers almost no distance has no usable arc, so it is made
        // straight.
        if (stageDuration[i] > kMinStageDuration && !(gain[i] > kMinStageDistance)) stageStraight[i] = 1;
    }
    // The first and last stages keep the requested radii; those between get the arc that fits
    // their length and heading change, so 200 over 0.4 radians gives 500.
    stageRadius[0] = r1;
    stageRadius[4] = r2;
    for (int i = 1; i < kSlots - 1; ++i) {
        stageRadius[i] = stageStraight[i] ? kStraightRadius : gain[i] / change[i];
        if (!(stageRadius[i] > kMinStageDistance) && stageDuration[i] > kMinStageDuration && !stageStraight[i]) {
            // A stage whose signed radius is negative is a left arc, not a degenerate one.
            if (std::fabs(stageRadius[i]) <= kMinStageDistance) {
                stageStraight[i] = 1;
                stageRadius[i] = kStraightRadius;
            }
        }
    }

    Vec3 point(position.x, position.y, 0.0f);
    for (int i = 0; i < kSlots; ++i) {
        stageStartPoint[i] = point;
        const float psi = stageStartHeading[i];
        // The last stage has no planned end, so it adds no length and its start is the plan's end
        // point.
        const float length = i == kSlots - 1 ? 0.0f : gain[i];
        if (stageStraight[i]) {
            stageCentre[i] = Vec3();
            point = point + Vec3(std::sin(psi), std::cos(psi), 0.0f) * length;
        } else {
            const float r = stageRadius[i];
            // The centre lies to the right of the heading for a positive radius and to the left
            // for a negative one. From the origin with heading 0 and radius 500 it is (500, 0),
            // and a quarter turn ends at (500, 500).
            stageCentre[i] = point + Vec3(std::cos(psi), -std::sin(psi), 0.0f) * r;
            const float end = psi + length / r;
            point = Vec3(stageCentre[i].x - r * std::cos(end), stageCentre[i].y + r * std::sin(end), 0.0f);
        }
    }
    // The stages are laid out at height 0; the start height is put back here.
    endPosition = Vec3(point.x, point.y, position.z);
}

int FlightMotionState::stageAt(double e, double& into) const {
    // Past the plan, the surplus time counts from the start of the last stage.
    if (straight || e >= duration) {
        into = e - duration;
        return kSlots - 1;
    }
    // Times before the start give a negative offset into stage 0, which carries its track
    // backwards.
    if (e <= 0.0) {
        into = e;
        return 0;
    }
    for (int i = 0; i < kSlots - 1; ++i) {
        if (e <= stageStartTime[i + 1]) {
            into = e - stageStartTime[i];
            return i;
        }
    }
    // Reached only when e is NaN, since the last boundary equals the duration.
    into = e - duration;
    return kSlots - 1;
}

float FlightMotionState::stageHeading(int i, double into) const {
    if (stageStraight[i]) return stageStartHeading[i];
    // Turns by arc length over radius, so a speed change within the stage is taken into account.
    const float l = distanceAtElapsed(stageStartTime[i] + into) - stageStartDistance[i];
    return std::fmod(l / stageRadius[i] + stageStartHeading[i], kTwoPi);
}

float FlightMotionState::speedAt(const SimTime& time) const { return speedAtElapsed(time.seconds() - planStartTime); }

float FlightMotionState::headingAt(const SimTime& time) const {
    const double e = time.seconds() - planStartTime;
    if (straight) return std::fmod(startHeading, kTwoPi);
    // Inside the plan the heading follows the smooth quadratic law, not the stage arcs, so it can
    // differ from headingOnLegs at the same moment.
    if (e < duration) return plannedHeading(e);
    double into;
    const int i = stageAt(e, into);
    return std::fmod(stageHeading(i, into), kTwoPi);
}

float FlightMotionState::headingRateAt(const SimTime& time) const {
    if (straight) return 0.0f;
    const double e = time.seconds() - planStartTime;
    if (e < duration) return static_cast<float>(e * headingAcceleration + startHeadingRate);
    // After the plan the rate is that of a steady circle at the final radius, or zero on a
    // straight leg.
    if (stageStraight[4] || stageRadius[4] == 0.0f) return 0.0f;
    return speedAtElapsed(e) / stageRadius[4];
}

float FlightMotionState::currentRadius(const SimTime& time) const {
    double into;
    const int i = stageAt(time.seconds() - planStartTime, into);
    const float rate = headingRateAt(time);
    // 0 stands for straight flight here; the threshold also avoids dividing by a rate close to
    // zero.
    if (stageStraight[i] || std::fabs(rate) <= kHeadingThreshold) return 0.0f;
    return speedAt(time) / rate;
}

Vec3 FlightMotionState::positionAt(const SimTime& time) const {
    double into;
    const int i = stageAt(time.seconds() - planStartTime, into);
    if (stageStraight[i]) {
        const float l = distanceAtElapsed(stageStartTime[i] + into) - stageStartDistance[i];
        const float psi = stageStartHeading[i];
        // The height is that of the plan's start at every time; climbing is not part of this
        // state.
        return Vec3(stageStartPoint[i].x + l * std::sin(psi), stageStartPoint[i].y + l * std::cos(psi), startPosition.z);
    }
    const float psi = stageHeading(i, into), r = stageRadius[i];
    return Vec3(stageCentre[i].x - r * std::cos(psi), stageCentre[i].y + r * std::sin(psi), startPosition.z);
}

Vec3 FlightMotionState::velocityAt(const SimTime& time) const {
    double into;
    const int i = stageAt(time.seconds() - planStartTime, into);
    // Uses the stage heading so that the velocity is tangent to the arc or line that positionAt
    // follows.
    const float psi = stageHeading(i, into);
    return Vec3(std::sin(psi), std::cos(psi), 0.0f) * speedAt(time);
}

float FlightMotionState::headingOnLegs(const SimTime& time) const {
    double into;
    const int i = stageAt(time.seconds() - planStartTime, into);
    return stageHeading(i, into);
}

void FlightMotionState::poseAt(const SimTime& time, Pose& pose) const {
    pose.position = positionAt(time);
    // Pitch and roll of the caller's pose are left as they were, whereas the overload below
    // returns them as zero.
    pose.angles.yaw = Angle(headingAt(time));
}

Pose FlightMotionState::poseAt(const SimTime& time) const {
    return Pose(positionAt(time), EulerAngles(Angle(0.0f), Angle(0.0f), Angle(headingAt(time))));
}

void FlightMotionState::write(DataStream& s) const {
    s.writeDouble(planStartTime).writeVec3(startPosition).writeFloat(startHeading);
    // Straight ends are stored as radius 0, which plan() classifies as straight again on reading.
    s.writeFloat(straight ? 0.0f : stageRadius[0]).writeFloat(endStraight ? 0.0f : stageRadius[4]);
    s.writeFloat(startSpeed).writeFloat(finalSpeed).writeFloat(speedRate).writeFloat(duration);
}

bool FlightMotionState::read(DataStream& s) {
    const double t = s.readDouble();
    const Vec3 p = s.readVec3();
    const float heading = s.readFloat(), r1 = s.readFloat(), r2 = s.readFloat();
    const float v0 = s.readFloat(), v1 = s.readFloat(), rate = s.readFloat(), seconds = s.readFloat();
    // All values are read before plan() resets anything, so a failed read leaves the present plan
    // in force.
    if (s.readFailed()) {
        plat::dbg::debugOut("FlightMotionState: a recorded plan was short, mistagged or not finite; kept.\n");
        return false;
    }
    // The recorded final speed serves as both low and high limit, since the sign of the rate
    // selects just one of them.
    plan(SimTime(t), p, heading, r1, r2, v0, v1, v1, rate, seconds);
    return true;
}

float turnRateForStep(int step) {
    if (step == 0) return 0.0f;
    // Steps run from -6 to 6 and are clamped beyond that: step -6 gives 0.5235978, while steps 6
    // and 9 both give -0.5235978.
    return kTurnRates[std::clamp(step + 6, 0, 12)];
}

float turnRadiusForStep(int step, float speed) {
    // The negated test also catches a NaN speed. The 0 returned is what plan() takes as straight
    // flight; otherwise step -6 at speed 100 gives a radius of about 191.
    if (step == 0 || !(speed > 0.0f)) return 0.0f;
    return speed / turnRateForStep(step);
}

void turnRateAndRadiusForStep(int step, float speed, float& rate, float& radius) {
    // Returning early for step 0 keeps the division below away from a zero rate.
    if (step == 0 || !(speed > 0.0f)) {
        rate = radius = 0.0f;
        return;
    }
    rate = turnRateForStep(step);
    radius = speed / rate;
}
