/*
 * Flies a helicopter from stick, collective and pedal input. Each input first brings the working
 * state to its time with updateToTime, then plans new ramps for track, pitch, roll, yaw and height
 * from there; stateChanged marks the result and handleStateChanged commits it. Queries such as
 * location and linVelocity read the committed state, so a change shows only after the commit. With
 * hoverMode 0 the track channel gives the pose, otherwise the hover state does. A cyclic event
 * adds terrain following and the landing check.
 */
#include "MMotion/ControlledMotion.h"

#include <algorithm>
#include <cmath>

#include "CEntity/ControlledAircraft.h"
#include "CEntity/EntityId.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionInput.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/DataStream.h"
#include "platform/dbg.h"

namespace {
// About 1/30, which makes the quadratic stick law reach the full gain at step 5: 5 * 5 + 5 = 30.
constexpr float kStepGain = 0.03333f;
// Compared with the squared horizontal speed, which saves a root; the limit is a speed of about
// 7.7.
constexpr float kStartHoverSpeedSquared = 59.54f;
// On the ground this takes a speed of 50 to zero in 0.05 s.
constexpr float kStopAtOnce = -1000.0f;
constexpr float kSlowWithTurn = 5.0f;
constexpr float kFastestYaw = 200.0f;
// Terrain following: the collective that allows it, the height one second ahead and the
// squared ground speed below which it is on.
constexpr float kFollowHeight = 50.0f;
constexpr float kFollowSpeedSquared = 25.0f;
const char* const kSource = "..\\GlobalSimIncludes\\mmt.ControlledMotion";

float wrap(float a) { return Angle(a).value(); }

void cyclicStep(MotionModel& m, const SimTime& now) { static_cast<ControlledMotion&>(m).cyclicUpdate(now); }

double clockNow(const SimTime& fallback) {
    return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : fallback.seconds();
}
}  // namespace

ControlledFlightState::ControlledFlightState()
    : course(kmath::kHalfPi),
      altitude(0, 0, 0, 0, 0, 0, 0, 0, 70.0f, 350.0f, -0.1f, 70.0f, 0.5f, 0.15f, 0.02f, 0.00418f),
      pitch(0, 0, 0, 1.5f, 1.5f, 0.5f, 0.785398f, -0.785398f, 0.01f),
      yawOffset(0, 0, 0, 0, 0.348f, 0, 0, 0.0035f) {
    roll.set(0.0f, 0.0f, SimTime(0.0), 20.0f, 1.0471976f, -1.0471976f, 0.01f);
}

ControlledMotion::ControlledMotion(int category, MMotion* owner)
    : HoverFlightMotion(kType, category, owner, cyclicStep, kSource, "CyclicUpdateEvent") {}

// Fills the working state only; applyStick takes the scales of its pitch law from the committed
// one, so they count there after the next commit.
void ControlledMotion::setMotionParams() {
    ControlledFlightState& w = working();
    w.speedDeadband = 0.0f;
    w.maxSpeed = 100.00009f;
    w.minTurnRadius = 17.5f;
    w.accelGain = 35.955334f;
    w.decelGain = 35.955334f;
}

// --- Lifecycle ------------------------------------------------------------------------------

void ControlledMotion::start(const SimTime& t, const Pose& pose, const Vec3& v, bool fromSplitPose) {
    restartChannels(t, pose, v, fromSplitPose);
    ControlledFlightState& w = working();
    // A new start puts the aircraft at its pose: a climb offset of an earlier flight would lift it.
    w.terrainFollowing = 0;
    w.climbOffset = w.climbRate = 0.0f;
    if (movesPlayersAircraft(_owner)) {
        scheduleCyclic(t);
        if (fromSplitPose)
            if (auto* player = dynamic_cast<ControlledAircraft*>(playerEntity)) player->reportPose(t.seconds(), w.pose);
    }
    wasAirborne = 0;
    // Raising the flag makes handleStateChanged commit the new start at once, so that queries
    // answer from it.
    stateChanged = 1;
    handleStateChanged();
}

void ControlledMotion::startModelMotion(const SimTime& t, const Vec3& position, const EulerAngles& attitude,
                                        const Vec3& velocity) {
    start(t, Pose(position, attitude), velocity, true);
}

void ControlledMotion::startModelMotion(const SimTime& t, const Pose& pose, const Vec3& velocity) {
    start(t, pose, velocity, false);
}

void ControlledMotion::startModelMotion(const SimTime& t) {
    // Goes on from the present working state, with the last stick still held, instead of taking a
    // new pose.
    updateToTime(t, working().lastStickA);
    wasAirborne = 0;
    stateChanged = 1;
    handleStateChanged();
}

void ControlledMotion::stopModelMotion(const SimTime& t) {
    ControlledFlightState& w = working();
    // The pose must be brought to t before speed and acceleration are zeroed, or the distance
    // flown since the last update would be lost. Roll and pitch then get equal start and end
    // values, which holds them at the angles reached.
    updateToTime(t, w.lastStickA);
    w.acceleration = 0.0f;
    w.speed = 0.0f;
    w.roll.setSpeeds(t, w.pose.angles.roll.value(), w.pose.angles.roll.value());
    const float p = w.pose.angles.pitch.value();
    w.pitch.set(t, p, p, p, kNever);
    w.track.planFromPose(t, w.pose, 0.0f, 0.0f, w.speed, 0.0f, w.targetSpeed, 0.0f, w.timeToTargetSpeed);
    cancelCyclic();
    commitState();
}

void ControlledMotion::handleStateChanged() {
    if (!stateChanged) return;
    commitState();
    if (_owner) _owner->recordStateQuery();
    stateChanged = 0;
}

void ControlledMotion::cyclicUpdate(const SimTime& eventTime) {
    // The event's own time serves only when there is no clock to ask.
    const SimTime t(clockNow(eventTime));
    followTerrain(t);
    // Landing is looked for only at or below the neutral collective, so a climb away from the
    // ground is not taken for a touchdown.
    if (working().motionMode == Airborne && working().altitude.command() <= kNeutralCollective) {
        const int m = calcAircraftMotionMode(t);
        if (m != Airborne) {
            if (playerCockpit) playerCockpit->displayTextMessage("Landing", 0, 0, 0);
            touchdownReaction(t);
            working().motionMode = m;
            stateChanged = 1;
        }
    }
    handleStateChanged();
}

// Runs once per cyclic step and has three cases: following ends, begins, or goes on with a new
// climb rate. The ground is sampled here and one second ahead, so the difference in height is also
// the climb rate needed to keep clear of the slope.
void ControlledMotion::followTerrain(const SimTime& t) {
    ControlledFlightState& w = working();
    const Pose ahead = location(SimTime(t.seconds() + 1.0));
    const float groundAhead = terrainHeightUnder(ahead.position);
    const float heightAhead = ahead.position.z - groundAhead;
    const float c = _collective.level();
    const Vec3 v = linVelocity(t);
    const float s2 = v.x * v.x + v.y * v.y;
    const bool wanted = c >= kNeutralCollective && heightAhead <= kFollowHeight && s2 >= kFollowSpeedSquared;
    if (!w.terrainFollowing && !wanted) return;
    const Pose here = location(t);
    const float groundHere = terrainHeightUnder(here.position);
    if (w.terrainFollowing && !wanted) {
        // The height channel goes on from the height the offset had reached.
        w.terrainFollowing = 0;
        w.altitude.set(t, here.position.z, c);
        w.climbOffset = w.climbRate = 0.0f;
    } else if (!w.terrainFollowing) {
        w.terrainFollowing = 1;
        // The rate starts at 0; the climb itself begins with the next step, which finds
        // terrainFollowing set.
        w.climbOffset = w.climbRate = 0.0f;
    } else {
        // The old rate is credited for the time it was in force before it is replaced: 8 per
        // second over 0.5 s adds 4. Reversed, the new rate would be applied to time already flown.
        w.climbOffset += float(t.seconds() - w.climbOffsetTime) * w.climbRate;
        const float rise = groundAhead - groundHere;
        // Ground rising from 12 to 20 asks for a rate of 8, cut to maxClimbRate if that is lower;
        // falling ground is limited by minClimbRate in the same way.
        w.climbRate = rise > 0.0f ? std::min(rise, w.maxClimbRate) : std::max(rise, w.minClimbRate);
    }
    w.climbOffsetTime = float(t.seconds());
    stateChanged = 1;
}

// --- Inputs ---------------------------------------------------------------------------------

void ControlledMotion::handleInput(const MotionInput& in) {
    switch (in.type) {
        case MotionInput::Joystick:
            applyStick(in.time, stickPosition(in.value), stickPosition(in.value2));
            handleStateChanged();
            break;
        // Throttle 0.7 becomes a level of 70, while the lever's own -1 becomes -100, which
        // setCollective takes as the call to apply the stored level.
        case MotionInput::Throttle: setCollective(in.time, in.value * 100.0f); break;
        case MotionInput::ThrottleUp: increaseCollective(in.time); break;
        case MotionInput::ThrottleDown: decreaseCollective(in.time); break;
        // The sign alone picks the direction. A NaN matches none of the three tests and leaves the
        // yaw as it is.
        case MotionInput::Pedals:
            if (in.value > 0.0f)
                startYawPlus(in.time);
            else if (in.value < 0.0f)
                startYawMinus(in.time);
            else if (in.value == 0.0f)
                stopYaw(in.time);
            break;
        case MotionInput::StartHover: startHover(in.time); break;
        default: break;
    }
}

// The bank grows linearly to maxBank at step 6 and stays there beyond it, with the sign opposite
// to the stick: step 3 gives -maxBank / 2.
float ControlledMotion::bankFor(int b) const {
    const float m = workingState().maxBank;
    if (b > 6) return -m;
    if (b < -6) return m;
    return -float(b) * m / 6.0f;
}

void ControlledMotion::speedLaw(const SimTime& t, int a, int b) {
    // Steps outside -5..5 leave the acceleration and target speed of the previous input in force.
    if (a < -5 || a > 5) return;
    ControlledFlightState& w = working();
    if (w.hoverMode != 0 || a == 0) {
        w.acceleration = 0.0f;
        w.targetSpeed = w.speed;
    } else if (a > 0) {
        // Step 3 gives 12/30, about 0.4 of accelGain; the square makes small steps gentle.
        w.acceleration = float(a * a + a) * kStepGain * w.accelGain;
        w.targetSpeed = w.maxSpeed;
    } else {
        // Off the ground, braking follows the same curve as speeding up: for step -5, 25 + 5 = 30
        // gives the full decelGain.
        w.acceleration = calcAircraftMotionMode(t) != Airborne ? kStopAtOnce : -w.decelGain * float(a * a - a) * kStepGain;
        w.targetSpeed = b != 0 ? kSlowWithTurn : 0.0f;
    }
}

void ControlledMotion::applyStick(const SimTime& t, int a, int b) {
    stateChanged = 1;
    int a1, b1;
    if (!takeStick(a, b, a1, b1)) return;
    ControlledFlightState& w = working();
    if (w.hoverMode == 0) w.course = w.track.headingAt(t);
    // Must come before the planning below, which starts from the pose and speed at t. It can also
    // change hoverMode, a positive a1 ending a hover, so the mode is tested again afterwards.
    updateToTime(t, a1);
    float bank = bankFor(b1);
    const ControlledFlightState& cs = committed();
    if (w.hoverMode == 0) {
        speedLaw(t, a1, b1);
        const float radius = turnRadiusFor(w.altitude.command() * std::sin(bank), b1);
        // Going from 60 to 100 at 20 per second takes 2 s. A centred stick or zero acceleration
        // has no end time, and the test also keeps the division from a zero divisor.
        w.timeToTargetSpeed = (a1 == 0 || w.acceleration == 0.0f) ? kNever : (w.targetSpeed - w.speed) / w.acceleration;
        const float lowest = a1 < 0 ? w.targetSpeed : 0.0f;
        // A turn is planned over 85% of the speed change, 1.7 s of those 2 s; straight flight uses
        // a fixed half second.
        const float manoeuvre = b1 == 0 ? 0.5f : 0.85f * w.timeToTargetSpeed;
        w.track.planFromPose(t, w.pose, w.track.turnRadiusAt(t), -radius, w.speed, lowest, w.maxSpeed, w.acceleration,
                             manoeuvre);
        const float steady = -(kPitchPerSpeed / cs.maxSpeed) * w.targetSpeed;
        // Normally the passing pitch opposes the acceleration, negative when gaining speed and
        // positive when braking. Braking with a sideways step of 3 or more takes it from the
        // present speed instead, which makes it negative.
        const float transient = (b1 > -3 && b1 < 3) || a1 >= 0 ? -(kPitchPerAcceleration / cs.decelGain) * w.acceleration
                                                               : -(kPitchPerSpeed / cs.maxSpeed) * w.speed;
        w.pitch.retarget(t, transient, steady, w.timeToTargetSpeed);
    } else {
        bank /= 2.0f;
        w.hover.handleJoystickChange(t, a1, b1, w.yawDirection);
        if (w.hover.isTurning()) w.hoverMode = 2;
        const float m = w.hover.accelerationMagnitudeAt(t), s = w.hover.speedAt(t);
        // Both magnitudes come from hypot and so are never negative: in a hover the pitch goes to
        // zero or above, whichever way the aircraft slides.
        w.pitch.retarget(t, kPitchPerAcceleration / cs.decelGain * 1.25f * m, kPitchPerSpeed / cs.maxSpeed * 2.5f * s,
                         0.5f);
    }
    // This channel's "speed" is the roll angle in radians; updateToTime reads it back as the
    // pose's roll.
    w.roll.setTargetSpeed(t, bank);
    w.lastStickB = b1;
    w.lastStickA = a1;
}

void ControlledMotion::updateToTime(const SimTime& t, int a) {
    ControlledFlightState& w = working();
    const float dt = float(t.seconds() - w.time);
    if (w.hoverMode == 0) {
        // Speed 60 with acceleration 20 and 2 s to go gives 90 after 1.5 s and exactly the target
        // of 100 after 3 s. The remaining time is reduced further down, after this line has used
        // it.
        w.speed = dt <= w.timeToTargetSpeed ? w.speed + dt * w.acceleration : w.targetSpeed;
        w.track.poseAt(t, w.pose);
        const float r = w.yawOffset.valueAt(float(t.seconds()));
        // At standstill the yaw offset becomes part of the heading, and the channel is emptied so
        // that it is not counted twice.
        if (w.speed == 0.0f) {
            w.pose.angles.yaw = Angle(w.pose.angles.yaw.value() + r);
            w.yawOffset.set(float(t.seconds()), 0.0f, 0.0f, 0.0f, 0);
        } else {
            w.yawOffset.retune(float(t.seconds()), w.speed, w.targetSpeed);
        }
        w.course = w.pose.angles.yaw.value();
        w.timeToTargetSpeed = dt > w.timeToTargetSpeed ? 0.0f : w.timeToTargetSpeed - dt;
        hoverWhenSlow(t, a);
    } else {
        w.pose = w.hover.poseAt(t, w.pose);
        w.course = w.hover.headingAt(t);
        w.hover.rebase(t);
        // A forward stick ends the hover. The pose above is already the hover's at t, so
        // applyStick can plan the track from it.
        if (a > 0) {
            w.hoverMode = 0;
            w.hover.rebase(t);
            w.hover.stopInputs(t);
        }
    }
    w.pose.angles.roll = Angle(w.roll.currentSpeed(t));
    w.pose.angles.pitch = Angle(w.pitch.getCurrentPoint(t));
    // Height comes from the altitude channel without the terrain climb offset; location adds that
    // itself, and including it here would count it twice.
    w.pose.position.z = w.altitude.distanceAt(t);
    // Set last, since dt is measured from it.
    w.time = t.seconds();
}

void ControlledMotion::setCollective(const SimTime& t, float v) {
    const SimTime n(clockNow(t));
    // A normal level is only stored, and takes effect when the lever's delayed event comes back
    // with -100. A NaN fails this test too and applies the stored level.
    if (v > -1.0f) {
        _collective.setLevel(n, v);
        return;
    }
    internalSetCollective(n, _collective.level());
    handleStateChanged();
}

void ControlledMotion::internalSetCollective(const SimTime& t, float v) {
    stateChanged = 1;
    ControlledFlightState& w = working();
    w.altitude.setCommand(t, v);
    // Raising the lever past the threshold counts as airborne at once, without a height test;
    // lowering it leaves the mode for cyclicUpdate to settle.
    if (v > kRaisedCollective) w.motionMode = Airborne;
    updateToTime(t, w.lastStickA);
}

void ControlledMotion::enterHover(const SimTime& t) {
    ControlledFlightState& w = working();
    if (w.hoverMode == 0) {
        const Vec3 v = linVelocity(t);
        // Too fast for a hover: the request is dropped and neither stick nor collective changes.
        if (v.x * v.x + v.y * v.y > kStartHoverSpeedSquared) return;
        if (t.seconds() > kEarlyStartHover)
            applyStick(t, -5, w.lastStickB);
        else
            applyStick(t, 0, 0);
    } else if (w.lastStickA != 0 || w.lastStickB != 0) {
        applyStick(t, 0, 0);
    }
    // Follows applyStick, which has just set a bank from the sideways step; the other order would
    // leave the aircraft banked.
    working().roll.setTargetSpeed(t, 0.0f);
    internalSetCollective(t, kNeutralCollective);
    // The lever must hold the same level, or its next delivery would bring the old one back.
    _collective.setLevel(t, kNeutralCollective);
    working().motionMode = calcAircraftMotionMode(t);
    stateChanged = 1;
}

void ControlledMotion::startHover(const SimTime& t) {
    // The commit is kept out of enterHover so that startYaw can use it and commit once, at its own
    // end.
    enterHover(t);
    handleStateChanged();
}

void ControlledMotion::startYaw(const SimTime& t, int direction) {
    ControlledFlightState& w = working();
    if (w.motionMode != Airborne) return;
    if (w.hoverMode == 0) {
        const Vec3 v = linVelocity(t);
        if (v.x * v.x + v.y * v.y < kStartHoverSpeedSquared) enterHover(t);
    } else {
        updateToTime(t, w.lastStickA);
    }
    // Tested again because enterHover may have changed the mode.
    if (w.hoverMode == 0) {
        // A pedal held in the same direction does not restart the yaw offset.
        if (w.speed < kFastestYaw && w.yawDirection != direction) {
            w.yawDirection = direction;
            w.yawOffset.start(float(t.seconds()), w.speed, w.targetSpeed, direction);
            applyStick(t, w.lastStickA, w.lastStickB);
        }
    } else {
        if (direction > 0)
            w.hover.turnRight(t);
        else
            w.hover.turnLeft(t);
        w.hoverMode = 2;
    }
    stateChanged = 1;
    handleStateChanged();
}

void ControlledMotion::stopYaw(const SimTime& t) {
    ControlledFlightState& w = working();
    // Folds the angle turned so far into the heading before stopTurn drops it. Both the hover turn
    // and the yaw offset are then ended without a look at the mode, which may have changed since
    // the pedal was pressed.
    updateToTime(t, w.lastStickA);
    w.hover.stopTurn(t);
    w.yawOffset.start(float(t.seconds()), w.speed, w.targetSpeed, 0);
    w.yawDirection = 0;
    stateChanged = 1;
    handleStateChanged();
}

void ControlledMotion::touchdownReaction(const SimTime& t) {
    stateChanged = 1;
    ControlledFlightState& w = working();
    w.roll.setTargetSpeed(t, 0.0f);
    // In flight the stick is pulled back to brake, with a value that always differs from the last
    // one: -5, or -6 if it already stood at -5.
    if (w.hoverMode != 0)
        applyStick(t, 0, 0);
    else
        applyStick(t, w.lastStickA == -5 ? -6 : -5, w.lastStickB);
}

// --- Queries --------------------------------------------------------------------------------

Pose ControlledMotion::location(const SimTime& t) {
    const ControlledFlightState& c = committed();
    return channelPose(t, c.altitude.distanceAt(t) + c.climbOffsetAt(t));
}

Vec3 ControlledMotion::linVelocity(const SimTime& t) {
    const ControlledFlightState& c = committed();
    Vec3 v = channelVelocity(t);
    v.z += c.terrainFollowing ? c.climbRate : 0.0f;
    return v;
}

bool ControlledMotion::inMotion(const SimTime& t) {
    const ControlledFlightState& c = committed();
    if (c.freezeTime != 0.0) return false;
    // A start from rest has zero velocity at first; the unfinished speed change still makes it
    // count as motion.
    const bool speedSettled = c.acceleration == 0.0f || t.seconds() - c.time > c.timeToTargetSpeed;
    return !(absVelocity(t) == 0.0f && c.roll.isSettled(t) && speedSettled);
}

int ControlledMotion::calcAircraftMotionMode(const SimTime& t) {
    const ControlledFlightState& c = committed();
    const float roll = wrap(-c.roll.currentSpeed(t));
    // Ground and height are judged from the committed state, climb offset included, so inputs not
    // yet committed have no say in the landing test.
    const float g = terrainHeightUnder(location(t).position);
    const float hat = c.altitude.distanceAt(t) + c.climbOffsetAt(t) - g;
    return classifyTouchdown(hat, g, linVelocity(t), roll);
}

// --- Records --------------------------------------------------------------------------------

void ControlledFlightState::write(DataStream& s) const {
    // The order and widths must match read field by field. Small signed values go out as one byte:
    // a stick of -5 is stored as 251, and the int8_t cast in read gives -5 again.
    s.writeDouble(time).writeDouble(freezeTime).writePose(pose);
    s.writeFloat(course).writeFloat(flightPathAngle).writeFloat(speed).writeFloat(acceleration);
    track.write(s);
    hover.write(s);
    s.writeChar(uint8_t(lastStickA));
    altitude.write(s);
    roll.write(s);
    pitch.write(s);
    s.writeChar(uint8_t(hoverMode)).writeFloat(targetSpeed);
    yawOffset.write(s);
    s.writeChar(uint8_t(motionMode)).writeChar(uint8_t(yawDirection));
    s.writeFloat(timeToTargetSpeed).writeFloat(maxSpeed).writeFloat(minTurnRadius).writeFloat(maxBank);
    s.writeChar(uint8_t(lastStickB));
    s.writeFloat(accelGain).writeFloat(decelGain).writeFloat(speedDeadband);
    s.writeChar(uint8_t(terrainFollowing));
    s.writeFloat(climbOffset).writeFloat(climbRate).writeFloat(climbOffsetTime);
}

bool ControlledFlightState::read(DataStream& s) {
    // Everything is read into a fresh state and assigned only after the checks, so a refused
    // record leaves the current state whole.
    ControlledFlightState r;
    r.time = s.readDouble();
    r.freezeTime = s.readDouble();
    r.pose = s.readPose();
    r.course = s.readFloat();
    r.flightPathAngle = s.readFloat();
    r.speed = s.readFloat();
    r.acceleration = s.readFloat();
    bool channels = r.track.read(s) && r.hover.read(s);
    r.lastStickA = int8_t(s.readChar());
    // After one failed channel the && skips the others, and later fields are read out of step;
    // that does not matter, because the record is then refused.
    channels = channels && r.altitude.read(s) && r.roll.read(s) && r.pitch.read(s);
    r.hoverMode = int8_t(s.readChar());
    r.targetSpeed = s.readFloat();
    channels = channels && r.yawOffset.read(s);
    r.motionMode = int8_t(s.readChar());
    r.yawDirection = int8_t(s.readChar());
    r.timeToTargetSpeed = s.readFloat();
    r.maxSpeed = s.readFloat();
    r.minTurnRadius = s.readFloat();
    r.maxBank = s.readFloat();
    r.lastStickB = int8_t(s.readChar());
    r.accelGain = s.readFloat();
    r.decelGain = s.readFloat();
    r.speedDeadband = s.readFloat();
    r.terrainFollowing = int8_t(s.readChar());
    r.climbOffset = s.readFloat();
    r.climbRate = s.readFloat();
    r.climbOffsetTime = s.readFloat();
    // The pitch law divides by the speed scale and the gain: a zero would give infinities.
    const bool inRange = r.hoverMode >= 0 && r.hoverMode <= 2 && r.motionMode >= 1 && r.motionMode <= 4 &&
                         r.maxSpeed > 0.0f && r.decelGain > 0.0f;
    // A NaN scale or gain also fails the comparisons with zero and is refused here.
    if (s.readFailed() || !channels || !inRange) {
        plat::dbg::debugOut("ControlledFlightState: a recorded flight state was short, mistagged or out of range; kept.\n");
        return false;
    }
    *this = r;
    return true;
}

