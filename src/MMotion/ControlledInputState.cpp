/*
 * Keeps a hover as an anchor (heading and position at rebaseTime) plus three ramped channels for
 * turn, lateral and longitudinal motion. Inputs set new ramps in the channels, and the queries add
 * what the channels have covered by the asked time to the anchor without changing it. rebase folds
 * that progress into the anchor, which a caller needs before an input that ends or replaces a
 * ramp. The record carries the anchor, the channels and two of the flags, in one fixed order.
 */
#include "MMotion/ControlledInputState.h"

#include <cmath>
#include <cstdio>

#include "MMotion/FlightMotionState.h"
#include "kernel/DataStream.h"
#include "kernel/Scalar.h"
#include "platform/dbg.h"

namespace {
constexpr float kLateralGain = 2.0f, kLateralLimit = 8.0f;
constexpr float kLongitudinalGain = 4.0f, kBackwardLimit = -25.7f;
// Stick steps in the turn-rate table give rates for a rate limit of 1/20 of the table's.
constexpr float kStepRateScale = 20.0f;
constexpr int kFastTurnStep = 3;

float at(const SimTime& t) { return float(t.seconds()); }
}  // namespace

void ControlledInputState::initAxisRamps(int m) {
    turn = TurnRateChannel();
    lateral = AxisChannel(kLateralGain, -kLateralLimit, kLateralLimit);
    longitudinal = AxisChannel(kLongitudinalGain, kBackwardLimit, 0.0f);
    rebaseTime = 0.0;
    heading = 0.0f;
    position = Vec3();
    turning = backing = hovering = 0;
    mode = m;
}

void ControlledInputState::handleJoystickChange(const SimTime& t, int yStep, int xStep, int xTrim) {
    char line[64];
    std::snprintf(line, sizeof line, "handleJoystickChange() - START. %.3f\n", t.seconds());
    plat::dbg::debugOut(line);
    const float now = at(t);
    // The trim shifts the sideways step for slide and turn alike: step 2 with trim -1 counts as 3
    // and so turns on the fast slope, where 1 and 2 use the slow one.
    const int s = xStep - xTrim;
    lateral.setStep(now, s);
    const float r = turnRateForStep(s) * kStepRateScale;
    if (s >= kFastTurnStep) {
        turn.towardMax(now, -r, kFastTurnSlope);
        turning = 1;
    } else if (s > 0) {
        turn.towardMax(now, -r, kSlowTurnSlope);
        turning = 1;
    } else if (s <= -kFastTurnStep) {
        turn.towardMin(now, r, kFastTurnSlope);
        turning = 1;
    } else if (s < 0) {
        turn.towardMin(now, r, kSlowTurnSlope);
        turning = 1;
    } else {
        turn.toRest(now);
        turning = 0;
    }
    // Only a backward step moves the aircraft fore and aft here; zero and forward steps both bring
    // the longitudinal channel to rest. ControlledMotion leaves the hover on a forward stick.
    if (yStep <= -1) {
        longitudinal.setStep(now, yStep);
        backing = 1;
    } else {
        longitudinal.setStep(now, 0);
        backing = 0;
    }
}

void ControlledInputState::turnRight(const SimTime& t) {
    turn.towardMax(at(t), 10.0f, kFastTurnSlope);
    turning = 1;
}

void ControlledInputState::turnLeft(const SimTime& t) {
    turn.towardMin(at(t), 10.0f, kFastTurnSlope);
    turning = 1;
}

void ControlledInputState::stopTurn(const SimTime& t) {
    // Once turning is 0, headingAt ignores the turn channel, so the angle turned so far must
    // already be in heading. ControlledMotion sees to this through updateToTime, which rebases a
    // hover first.
    turn.toRest(at(t));
    turning = 0;
}

void ControlledInputState::takeOverPose(const SimTime& t, const Pose& pose) {
    rebaseTime = t;
    heading = pose.angles.yaw.value();
    position = pose.position;
    // With turning cleared, the heading is the pose's yaw whatever the turn channel still holds.
    turning = backing = 0;
    hovering = 1;
}

void ControlledInputState::rebase(const SimTime& t) {
    // Both values are taken before anything is assigned, because headingAt and positionAt read the
    // anchor and the channels that the next lines overwrite.
    const float h = headingAt(t);
    const Vec3 p = positionAt(t);
    rebaseTime = t;
    heading = h;
    position = p;
    turn.continueFrom(at(t));
    lateral.rebase(at(t));
    longitudinal.rebase(at(t));
}

void ControlledInputState::stopInputs(const SimTime& t) {
    // As in rebase, the pose reached is read first; the channels are then sent to rest instead of
    // carrying on.
    const float h = headingAt(t);
    const Vec3 p = positionAt(t);
    rebaseTime = t;
    longitudinal.setStep(at(t), 0);
    lateral.setStep(at(t), 0);
    turn.toRest(at(t));
    heading = h;
    position = p;
    turning = backing = hovering = 0;
}

float ControlledInputState::headingAt(const SimTime& t) const {
    const float h = heading + (turning ? turn.turnAngleAt(at(t)) : 0.0f);
    // fmod keeps the sign, so the result lies between -2 pi and 2 pi: -7 rad becomes about -0.717.
    return std::fmod(h, kmath::kTwoPi);
}

Vec3 ControlledInputState::positionAt(const SimTime& t) const {
    const float psi = headingAt(t), c = std::cos(psi), s = std::sin(psi);
    const float side = lateral.distanceAt(at(t)), along = longitudinal.distanceAt(at(t));
    // The whole distance since the rebase is laid along the axes of the heading at t. At a heading
    // of pi/2 an along of -10 moves x by -10 and leaves y alone.
    return Vec3(position.x + side * c + along * s, position.y - side * s + along * c, position.z);
}

Pose ControlledInputState::poseAt(const SimTime& t, const Pose& pose) const {
    Pose p = pose;
    p.position = positionAt(t);
    p.angles.yaw = Angle(headingAt(t));
    return p;
}

Vec3 ControlledInputState::velocityAt(const SimTime& t) const {
    const float psi = headingAt(t), c = std::cos(psi), s = std::sin(psi);
    const float side = lateral.speedAt(at(t)), along = longitudinal.speedAt(at(t));
    return Vec3(side * c + along * s, -side * s + along * c, 0.0f);
}

float ControlledInputState::speedAt(const SimTime& t) const {
    return std::hypot(longitudinal.speedAt(at(t)), lateral.speedAt(at(t)));
}

Vec3 ControlledInputState::localAcceleration(const SimTime& t) const {
    return Vec3(-longitudinal.accelerationAt(at(t)), lateral.accelerationAt(at(t)), 0.0f);
}

float ControlledInputState::accelerationMagnitudeAt(const SimTime& t) const {
    return std::hypot(longitudinal.accelerationAt(at(t)), lateral.accelerationAt(at(t)));
}

float ControlledInputState::turnSlopeAt(const SimTime& t) const { return turning ? turn.slopeAt(at(t)) : 0.0f; }

namespace {
void writeAxis(DataStream& s, const AxisChannel& a) {
    s.writeFloat(a.acceleration).writeFloat(a.timeToTarget).writeFloat(a.startTime).writeFloat(a.targetSpeed);
    s.writeFloat(a.startSpeed);
}
void readAxis(DataStream& s, AxisChannel& a) {
    a.acceleration = s.readFloat();
    a.timeToTarget = s.readFloat();
    a.startTime = s.readFloat();
    a.targetSpeed = s.readFloat();
    a.startSpeed = s.readFloat();
}
}  // namespace

void ControlledInputState::write(DataStream& s) const {
    s.writeDouble(rebaseTime.seconds()).writeVec3(position).writeFloat(heading).writeInt(turning).writeInt(backing);
    writeAxis(s, lateral);
    writeAxis(s, longitudinal);
    s.writeFloat(turn.slope).writeFloat(turn.target).writeFloat(turn.startRate).writeFloat(turn.duration);
    s.writeFloat(turn.startTime);
}

bool ControlledInputState::read(DataStream& s) {
    // Starting from a copy keeps hovering and mode, which the record does not hold, and leaves the
    // current state whole if a check fails.
    ControlledInputState r = *this;
    r.rebaseTime = s.readDouble();
    r.position = s.readVec3();
    r.heading = s.readFloat();
    r.turning = s.readInt();
    r.backing = s.readInt();
    readAxis(s, r.lateral);
    readAxis(s, r.longitudinal);
    r.turn.slope = s.readFloat();
    r.turn.target = s.readFloat();
    r.turn.startRate = s.readFloat();
    r.turn.duration = s.readFloat();
    r.turn.startTime = s.readFloat();
    if (s.readFailed() || !std::isfinite(r.rebaseTime.seconds()) || r.turn.duration < 0.0f ||
        r.lateral.timeToTarget < 0.0f || r.longitudinal.timeToTarget < 0.0f) {
        plat::dbg::debugOut("ControlledInputState: a recorded hover state was short, mistagged or out of range; kept.\n");
        return false;
    }
    // A recorded flag can be any integer; it is reduced to 0 or 1.
    r.turning = r.turning != 0;
    r.backing = r.backing != 0;
    *this = r;
    return true;
}
