/*
 * Flies a helicopter-like aircraft from stick, collective and hover inputs. An input first brings
 * the working record to its own time in updateToTime, then re-plans the roll, pitch, height and
 * track channels from that state and raises stateChanged. handleStateChanged turns the flag into
 * one commit. Since location, inMotion and the touchdown test read the committed record, a change
 * to the working one stays invisible to them until then. For the player's aircraft a periodic
 * event runs cyclicUpdate, which tests for touchdown and feeds a stick reaction back through the
 * same input path.
 */
#include "MMotion/RealFlightMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CEntity/CEntity.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/EntityId.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "kernel/DataStream.h"
#include "kernel/EntityDescriptor.h"
#include "platform/dbg.h"

namespace {
// Radians of pitch per stick step: the full five steps give 0.523, about 30 degrees.
constexpr float kPitchPerStep = 0.10466f;
// Compared with x*x + y*y, which spares a square root; the limit is a horizontal speed of about
// 5.14.
constexpr float kStartHoverSpeedSquared = 26.46f;
const char* const kSource = "..\\GlobalSimIncludes\\mmt.RealFlightMotion";

float wrap(float a) { return Angle(a).value(); }

void cyclicStep(MotionModel& m, const SimTime& now) { static_cast<RealFlightMotion&>(m).cyclicUpdate(now); }

void log(const char* text, double time) {
    char line[128];
    std::snprintf(line, sizeof line, "%s%.3f\n", text, time);
    plat::dbg::debugOut(line);
}
}  // namespace

RealFlightState::RealFlightState()
    : course(kmath::kHalfPi),
      altitude(0, 0, 0, 0, 0, 0, 0, 0, 70.0f, 350.0f, -0.1f, 70.0f, 0.5f, 0.15f, 0.01f, 0.00214f),
      pitch(0, 0, 0, 1.5f, 1.5f, 0.5f, 0.785398f, -0.785398f, 0.01f),
      yawOffset(0, 0, 0, 0, 0.348f, 0, 0, 0.0035f) {
    // The roll limits are 60 degrees either way, the default of maxBank, from which bankFor scales
    // its roll targets.
    roll.set(0.0f, 0.0f, SimTime(0.0), 20.0f, 1.0471976f, -1.0471976f, 0.01f);
}

RealFlightMotion::RealFlightMotion(int category, MMotion* owner)
    : HoverFlightMotion(kType, category, owner, cyclicStep, kSource, "CyclicRealUpdateEvent") {}

// Writes the working record only. applyStick divides by the committed maxSpeed and inMotion reads
// the committed deadband, so new values count there after the next commit.
void RealFlightMotion::setMotionParams() {
    RealFlightState& w = working();
    w.speedDeadband = 0.0f;
    w.maxSpeed = 100.00009f;
    w.minTurnRadius = 50.0f;
}

// --- Lifecycle ------------------------------------------------------------------------------

void RealFlightMotion::start(const SimTime& t, const Pose& pose, const Vec3& v, bool fromSplitPose) {
    restartChannels(t, pose, v, fromSplitPose);
    if (movesPlayersAircraft(_owner)) {
        scheduleCyclic(t);
        if (_cyclicUpdateEventId == 0)
            plat::dbg::debugOut("RealFlightMotion::startModelMotion() - ERROR can't create simEvntPtr \n");
        if (auto* player = dynamic_cast<ControlledAircraft*>(playerEntity)) player->reportPose(t.seconds(), working().pose);
    }
    // Cleared so that the motion does not begin as a flight: touchdownVerdict words its messages
    // by this flag.
    wasAirborne = 0;
    // Without the flag handleStateChanged would return at once and the new start would never be
    // committed.
    stateChanged = 1;
    handleStateChanged();
}

void RealFlightMotion::startModelMotion(const SimTime& t, const Vec3& position, const EulerAngles& attitude,
                                        const Vec3& velocity) {
    start(t, Pose(position, attitude), velocity, true);
}

void RealFlightMotion::startModelMotion(const SimTime& t, const Pose& pose, const Vec3& velocity) {
    start(t, pose, velocity, false);
}

// Goes on from the working record: no channel is restarted and no cyclic event is scheduled here.
// The stick value 0 keeps updateToTime from taking its a > 0 way out of hover.
void RealFlightMotion::startModelMotion(const SimTime& t) {
    updateToTime(t, 0);
    wasAirborne = 0;
    stateChanged = 1;
    handleStateChanged();
}

// Evaluates the record at t first, so that each channel is then pinned to the value it has at that
// moment.
void RealFlightMotion::stopModelMotion(const SimTime& t) {
    updateToTime(t, 0);
    RealFlightState& w = working();
    w.acceleration = 0.0f;
    w.speed = 0.0f;
    w.altitude.stop(t);
    // Start and target are the same bank, so the roll holds where it is instead of going on to its
    // old target.
    w.roll.setSpeeds(t, w.pose.angles.roll.value(), w.pose.angles.roll.value());
    const float p = w.pose.angles.pitch.value();
    w.pitch.set(t, p, p, p, kNever);
    // A stopped aircraft stays where it is: the track stops with it.
    w.track.planFromPose(t, w.pose, 0.0f, 0.0f, 0.0f, 0.0f, w.targetSpeed, 0.0f, w.timeToTargetSpeed);
    if (_cyclicUpdateEventId != 0)
        cancelCyclic();
    else
        plat::dbg::debugOut("RealFlightMotion::stopModelmotion() - ERROR: no _cyclicUpdateEventId\n");
    // Commits directly, so unlike handleStateChanged this does not call the owner's
    // recordStateQuery.
    commitState();
}

// Lets an input change many channels and still commit once. Methods such as applyStick and
// internalSetCollective only raise the flag; whoever calls them has to end here.
void RealFlightMotion::handleStateChanged() {
    if (!stateChanged) return;
    log("RealFlightMotion::handleStateChanged() - Time: ", working().time);
    commitState();
    if (_owner) _owner->recordStateQuery();
    stateChanged = 0;
}

void RealFlightMotion::cyclicUpdate(const SimTime& t) {
    RealFlightState& w = working();
    // A raised collective skips the test, so a take-off close to the ground is not taken for a
    // touchdown.
    if (w.motionMode == Airborne && w.collectiveLevel <= kNeutralCollective) {
        const int m = calcAircraftMotionMode(t);
        if (m != Airborne) {
            // The mode m was judged on the committed record before this reaction; both reach that
            // record together in the commit below.
            touchdownReaction(t);
            working().motionMode = m;
            stateChanged = 1;
        }
    }
    handleStateChanged();
}

void RealFlightMotion::doNothing(const SimTime&) { plat::dbg::debugOut("Did nothing .....\n"); }

void RealFlightMotion::toggleLenientTouchdownTest(int) { lenientTouchdownTest = !lenientTouchdownTest; }

void RealFlightMotion::setLenientTouchdownTest(int, int value) { lenientTouchdownTest = value; }

void RealFlightMotion::yawTowardAzimut(const SimTime&, float) {
    plat::dbg::debugOut("RealFlightMotion::yawTowardAzimut is empty method \n");
}

// --- Inputs ---------------------------------------------------------------------------------

void RealFlightMotion::handleInput(const MotionInput& in) {
    switch (in.type) {
        case MotionInput::Joystick: handleJoystickChange(in.time, stickPosition(in.value), stickPosition(in.value2)); break;
        case MotionInput::Throttle: setCollective(in.time, in.value); break;
        case MotionInput::ThrottleUp: increaseCollective(in.time); break;
        case MotionInput::ThrottleDown: decreaseCollective(in.time); break;
        case MotionInput::StartHover: startHover(in.time); break;
        default: break;
    }
}

void RealFlightMotion::handleJoystickChange(const SimTime& t, int a, int b) {
    log("handleJoystickChange() - START.", t.seconds());
    applyStick(t, a, b);
    handleStateChanged();
}

// Bank is linear in the stick and opposite in sign, with full bank from five steps on. With
// maxBank at 60 degrees, b = 3 gives -36 degrees, and b = 5 and b = 9 both give -60.
float RealFlightMotion::bankFor(int b) const {
    const float m = workingState().maxBank;
    if (b > 5) return -m;
    if (b < -5) return m;
    return -float(b) * m / 5.0f;
}

// Stick values outside -5..5 repeat the pitch of the last stick, so lastStickA must still hold the
// previous input here. For example, a = 3 gives -0.314 rad, while a = -6 after a last stick of -5
// gives +0.523.
float RealFlightMotion::pitchCommandFor(int a) const {
    if (a < -5 || a > 5) return -float(workingState().lastStickA) * kPitchPerStep;
    return -float(a) * kPitchPerStep;
}

// c is 100 times the sine of the pitch command, negative for a forward stick. A full forward stick
// gives about -50, so at height 500 the target is 50 * 1.7 = 85. A stick held back aims at 5 in a
// turn and at 0 otherwise; a centred one keeps the present speed.
float RealFlightMotion::targetSpeedFor(float c, float height, int b) const {
    if (c < 0.0f) return -c * (height * 0.0002f + 1.6f);
    if (c > 0.0f) return b != 0 ? 5.0f : 0.0f;
    return workingState().speed;
}

// x is the sine of the pitch command times the collective level. A forward stick with x = -35
// makes k = -7: the speed rises at 7 toward a higher target, or falls at 3 toward a lower one.
// With x above 0 braking is at least 10, and on the ground 1000, which ends a roll-out almost at
// once.
float RealFlightMotion::speedRateFor(const SimTime& t, float x) {
    const RealFlightState& w = working();
    if (w.hoverMode != 0) return 0.0f;
    const float k = 0.2f * x;
    if (x >= 0.0f) {
        if (w.speed == 0.0f || x == 0.0f) return 0.0f;
        return calcAircraftMotionMode(t) == Airborne ? -(k + 10.0f) : -1000.0f;
    }
    if (w.targetSpeed > w.speed) return -k;
    if (w.targetSpeed < w.speed) return -(k + 10.0f);
    return 0.0f;
}

// The speed law and the track from a pitch command, a roll target and a collective level.
void RealFlightMotion::planForward(const SimTime& t, float p, float rollTarget, float level, int a, int b) {
    RealFlightState& w = working();
    // The order counts: speedRateFor compares the speed with this new target, and the time below
    // needs both results.
    w.targetSpeed = targetSpeedFor(std::sin(p) * 100.0f, w.pose.position.z, b);
    w.acceleration = speedRateFor(t, std::sin(p) * level);
    // With no acceleration the time is kNever, which avoids a division by zero. From 40 to 85 at 7
    // it is 45 / 7, about 6.4 seconds.
    w.timeToTargetSpeed = w.acceleration == 0.0f ? kNever : (w.targetSpeed - w.speed) / w.acceleration;
    const float radius = turnRadiusFor(std::sin(rollTarget) * level, b);
    const float lowest = a < 0 ? w.targetSpeed : 0.0f;
    const float manoeuvre = b == 0 ? 0.5f : 0.85f * w.timeToTargetSpeed;
    // The turn radius in force at t is read from the old track before it is replaced, so the new
    // plan starts from the present curve.
    w.track.planFromPose(t, w.pose, w.track.turnRadiusAt(t), -radius, w.speed, lowest, w.maxSpeed, w.acceleration,
                         manoeuvre);
}

// Re-plans everything the stick governs, but does not commit; handleJoystickChange, startHover and
// cyclicUpdate do that afterwards.
void RealFlightMotion::applyStick(const SimTime& t, int a, int b) {
    // Raised before takeStick can refuse the input, so even a refused stick leads to a commit.
    stateChanged = 1;
    int a1, b1;
    if (!takeStick(a, b, a1, b1)) return;
    RealFlightState& w = working();
    // Must come before the planning: the channels start from the pose at t, and a forward stick
    // may switch hoverMode to 0 here, which decides the branches below.
    updateToTime(t, a1);
    float bank = bankFor(b1);
    // Hover allows half the bank, so 60 degrees become 30.
    if (w.hoverMode > 0) bank /= 2.0f;
    w.roll.setTargetSpeed(t, bank);
    const float rollTarget = w.roll.target();
    const float p = pitchCommandFor(a1);
    // Lift factor from the product of both angles. Full pitch 0.523 and full bank 1.047 give
    // cos(0.548) = 0.854, so a collective of 70 acts like 59.8.
    const float k = std::cos(std::fabs(p) * std::fabs(rollTarget));
    const float g = terrainHeightUnder(w.pose.position);
    const float c = k * w.collectiveLevel;
    // On the ground without enough lift the height is pinned to the terrain first, so the command
    // below starts from there and not from a point under the surface.
    if (w.pose.position.z <= g && c <= kNeutralCollective) w.altitude.set(t, g, kNeutralCollective);
    w.altitude.setCommand(t, c);
    const RealFlightState& cs = committed();
    if (w.hoverMode == 0) {
        planForward(t, p, rollTarget, w.collectiveLevel, a1, b1);
        const float steady = -(kPitchPerSpeed / cs.maxSpeed) * w.targetSpeed;
        // While the speed changes, the nose follows the acceleration. Only a stick held back
        // together with a sideways stick of three steps or more makes it follow the present speed.
        // Once the target speed is reached, the steady value takes over.
        const float transient = (b1 > -3 && b1 < 3) || a1 >= 0 ? -(kPitchPerAcceleration / cs.maxAcceleration) * w.acceleration
                                                               : -(kPitchPerSpeed / cs.maxSpeed) * w.speed;
        w.pitch.retarget(t, transient, steady, w.timeToTargetSpeed);
    } else {
        w.hover.handleJoystickChange(t, a1, b1, w.yawDirection);
        // Mode 2 still counts as hover in the tests here, which only ask whether hoverMode is
        // zero.
        if (w.hover.isTurning()) w.hoverMode = 2;
        const float m = w.hover.accelerationMagnitudeAt(t), s = w.hover.speedAt(t);
        w.pitch.retarget(t, kPitchPerAcceleration / cs.maxAcceleration * 1.25f * m, kPitchPerSpeed / cs.maxSpeed * 2.5f * s,
                         0.5f);
    }
    // Stored last, because pitchCommandFor above still needs the previous stick.
    w.lastStickB = b1;
    w.lastStickA = a1;
}

// Moves the working record from its own time to t. The argument a is the stick about to be
// applied, and a forward one ends the hover.
void RealFlightMotion::updateToTime(const SimTime& t, int a) {
    RealFlightState& w = working();
    const float dt = float(t.seconds() - w.time);
    w.pose.angles.roll = Angle(w.roll.currentSpeed(t));
    w.pose.angles.pitch = Angle(w.pitch.getCurrentPoint(t));
    if (w.hoverMode == 0) {
        // After timeToTargetSpeed the target is taken as it is, so the speed cannot overshoot.
        // From 40 at 7 toward 85 it is 54 after 2 seconds and 85 after 7.
        w.speed = dt <= w.timeToTargetSpeed ? w.speed + dt * w.acceleration : w.targetSpeed;
        w.track.poseAt(t, w.pose);
        const float r = w.yawOffset.valueAt(float(t.seconds()));
        if (w.speed == 0.0f) {
            // Standing still, the pedals' offset is folded into the yaw and then cleared, so that
            // the next update does not add it again.
            w.pose.angles.yaw = Angle(w.pose.angles.yaw.value() + r);
            w.course -= r;
            w.yawOffset.set(float(t.seconds()), 0.0f, 0.0f, 0.0f, 0);
        } else {
            w.yawOffset.retune(float(t.seconds()), w.speed, w.targetSpeed);
        }
        w.course = w.track.headingAt(t);
        hoverWhenSlow(t, a);
    } else {
        w.pose = w.hover.poseAt(t, w.pose);
        w.course = w.hover.headingAt(t);
        // Pose and heading are read before the rebase moves the hover channel's reference to t.
        w.hover.rebase(t);
        if (a > 0) {
            w.hoverMode = 0;
            plat::dbg::debugOut(" handlejoystick:change mode motion to NO HOVER\n");
            w.hover.rebase(t);
            w.hover.stopInputs(t);
        }
    }
    // Written after the track or hover pose, so that the altitude channel has the last word on the
    // height.
    w.pose.position.z = w.altitude.distanceAt(t);
    w.time = t.seconds();
}

// A level above -1 goes to the collective control and nothing is re-planned on this path. Values
// of -1 and below ask for the level the control already holds to be applied to the flight.
void RealFlightMotion::setCollective(const SimTime& t, float v) {
    if (v > -1.0f) {
        _collective.setLevel(t, v);
        return;
    }
    internalSetCollective(t, _collective.level());
    plat::dbg::debugOut("setCollective() - Collective handled.\n");
    handleStateChanged();
}

// The counterpart of applyStick for the collective: the last stick stays in force and only the
// level changes. Callers commit.
void RealFlightMotion::internalSetCollective(const SimTime& t, float v) {
    stateChanged = 1;
    RealFlightState& w = working();
    updateToTime(t, w.lastStickA);
    // Lift and track are planned with the attitude the channels are heading for, not the one
    // passed through at t.
    const float pf = w.pitch.finalPoint(), rt = w.roll.target();
    const float k = std::cos(std::fabs(pf) * std::fabs(rt));
    w.collectiveLevel = v;
    const float g = terrainHeightUnder(w.pose.position);
    if (w.pose.position.z > g || v > kNeutralCollective) {
        w.altitude.setCommand(t, k * v);
        plat::dbg::debugOut("internalSetCollective() Collective handled.\n");
    } else {
        w.altitude.set(t, g, kNeutralCollective);
        plat::dbg::debugOut("internalSetCollective() rezav is under the ground, and low collective.\n");
    }
    if (w.hoverMode == 0) planForward(t, pf, rt, v, w.lastStickA, w.lastStickB);
    // Only raises the mode. cyclicUpdate lowers it after a touchdown, and enterHover judges it
    // anew.
    if (v > kRaisedCollective) w.motionMode = Airborne;
}

// In forward flight above the limit speed the request is dropped before anything changes.
// Otherwise the stick is set, the collective goes to neutral, the roll is levelled and the mode
// judged again.
void RealFlightMotion::enterHover(const SimTime& t) {
    RealFlightState& w = working();
    if (w.hoverMode == 0) {
        const Vec3 v = linVelocity(t);
        if (v.x * v.x + v.y * v.y > kStartHoverSpeedSquared) return;
        // Past kEarlyStartHover the stick is pulled fully back and the sideways stick kept; up to
        // that time both are centred.
        if (t.seconds() > kEarlyStartHover)
            applyStick(t, -5, w.lastStickB);
        else
            applyStick(t, 0, 0);
    } else if (w.lastStickA != 0 || w.lastStickB != 0) {
        applyStick(t, 0, 0);
    }
    internalSetCollective(t, kNeutralCollective);
    // Keeps the control in step with the level just applied; otherwise a later setCollective of -1
    // would bring the old level back.
    _collective.setLevel(t, kNeutralCollective);
    working().roll.setTargetSpeed(t, 0.0f);
    working().motionMode = calcAircraftMotionMode(t);
    stateChanged = 1;
}

void RealFlightMotion::startHover(const SimTime& t) {
    enterHover(t);
    handleStateChanged();
}

void RealFlightMotion::touchdownReaction(const SimTime& t) {
    const RealFlightState& w = working();
    // Forward flight is slowed by a full back stick, while a hover is just centred. After a last
    // stick of -5 it sends -6, for which pitchCommandFor repeats the last pitch.
    const int a = w.hoverMode != 0 ? 0 : (w.lastStickA == -5 ? -6 : -5);
    applyStick(t, a, 0);
    stateChanged = 1;
    // Levels the bank even when takeStick refused the stick and applyStick returned early.
    working().roll.setTargetSpeed(t, 0.0f);
}

// --- Queries --------------------------------------------------------------------------------

Pose RealFlightMotion::location(const SimTime& t) { return channelPose(t, committed().altitude.distanceAt(t)); }

Vec3 RealFlightMotion::linVelocity(const SimTime& t) { return channelVelocity(t); }

// Works on the committed record without advancing it. A freeze time other than 0 means frozen,
// hence not moving.
bool RealFlightMotion::inMotion(const SimTime& t) {
    const RealFlightState& c = committed();
    if (c.freezeTime != 0.0) return false;
    const double dt = t.seconds() - c.time;
    float v;
    // The same speed law as in updateToTime, except that a committed speed inside the deadband
    // counts as standing until the target time has passed.
    if (dt > c.timeToTargetSpeed)
        v = c.targetSpeed;
    else if (c.speed >= -c.speedDeadband && c.speed <= c.speedDeadband)
        v = 0.0f;
    else
        v = c.speed + float(dt) * c.acceleration;
    return v != 0.0f && c.roll.isSettled(t);
}

int RealFlightMotion::calcAircraftMotionMode(const SimTime& t) {
    const RealFlightState& c = committed();
    const float roll = wrap(-c.roll.currentSpeed(t));
    // The ground under the player's aircraft: the only aircraft this test runs for.
    CEntity* player = playerEntity;
    // Falls back to this model's own location when there is no player or the player has no motion.
    const Vec3 at = player && player->motion() ? player->motion()->getLocation(t).position : location(t).position;
    const float g = terrainHeightUnder(at);
    // The height comes from this model's altitude channel; the player's place only selects the
    // terrain below.
    const float hat = c.altitude.distanceAt(t) - g;
    return touchdownVerdict(t.seconds(), hat, g, linVelocity(t), roll, at);
}

// The result is classifyTouchdown's mode in every branch. The lenient flag, the stricter landing
// limits and wasUp decide only what goes into the debug log.
int RealFlightMotion::touchdownVerdict(double t, float hat, float g, const Vec3& v, float roll, const Vec3& at) {
    const float hs = std::sqrt(v.x * v.x + v.y * v.y);
    const float sink = working().vzCrashTest;
    // Read before classifyTouchdown runs, so the messages go by the flag as it stood on entry.
    const bool wasUp = wasAirborne != 0;
    const int m = classifyTouchdown(hat, g, v, roll);
    if (m == Airborne) return m;
    // The touchdown's figures and verdict, for whoever tunes the landing.
    char line[256];
    const auto say = [](const char* text) { plat::dbg::debugOut(text); };
    const auto verdict = [&] {
        say(m == Landed ? "The Rezav has successfuly landed.\n"
                        : m == Drowned ? "The Rezav has drounded.\n" : "The Rezav has crashed.\n");
    };
    if (lenientTouchdownTest) {
        if (!wasUp) return m;
        if (m != Drowned) {
            std::snprintf(line, sizeof line, "Time: %g currentHat: %g verticalVelocity: %g vzCrashTest: %g horizontalVelocity: %g\n",
                          t, hat, v.z, sink, hs);
            say(line);
        }
        verdict();
        return m;
    }
    std::snprintf(line, sizeof line,
                  "Time: %g currentHat: %g verticalVelocity: %g vzCrashTest: %g currentRoll: %g horizontalVelocity: %g\n",
                  t, hat, v.z, sink, roll, hs);
    say(line);
    const bool landing = sink >= kStrictSink && roll >= -kLandingBank && roll <= kLandingBank && hs <= kStrictLandingSpeed;
    if (!landing) {
        std::snprintf(line, sizeof line, "Location is: X: %g Y: %g groundAltitude: %g\n", at.x, at.y, g);
        say(line);
        // An aircraft that was not up still logs its figures, but gets no verdict line.
        if (!wasUp) return m;
    }
    verdict();
    return m;
}

// --- Records --------------------------------------------------------------------------------

void RealFlightState::write(DataStream& s) const {
    // Field order and widths must match read() exactly. Small integers go out as one byte and come
    // back through int8_t, so a stick of -5 travels as 251 and returns as -5.
    s.writeDouble(time).writeDouble(freezeTime).writePose(pose).writeChar(uint8_t(yawDirection));
    s.writeFloat(course).writeFloat(flightPathAngle).writeFloat(speed).writeChar(uint8_t(hoverMode));
    s.writeFloat(acceleration);
    track.write(s);
    hover.write(s);
    s.writeFloat(targetSpeed);
    altitude.write(s);
    roll.write(s);
    pitch.write(s);
    s.writeFloat(collectiveLevel).writeFloat(spare);
    yawOffset.write(s);
    s.writeChar(uint8_t(motionMode)).writeFloat(timeToTargetSpeed);
    s.writeChar(uint8_t(lastStickA)).writeChar(uint8_t(lastStickB));
}

// Reads into a local record and assigns it only after all the checks, so a failure leaves this one
// untouched. Fields that write() leaves out take the constructor's values.
bool RealFlightState::read(DataStream& s) {
    RealFlightState r;
    r.time = s.readDouble();
    r.freezeTime = s.readDouble();
    r.pose = s.readPose();
    r.yawDirection = int8_t(s.readChar());
    r.course = s.readFloat();
    r.flightPathAngle = s.readFloat();
    r.speed = s.readFloat();
    r.hoverMode = int8_t(s.readChar());
    r.acceleration = s.readFloat();
    bool channels = r.track.read(s) && r.hover.read(s);
    r.targetSpeed = s.readFloat();
    // After a channel fails, the later ones are skipped and the stream is out of step; the values
    // read from there on do not matter, as the whole record is refused.
    channels = channels && r.altitude.read(s) && r.roll.read(s) && r.pitch.read(s);
    r.collectiveLevel = s.readFloat();
    r.spare = s.readFloat();
    channels = channels && r.yawOffset.read(s);
    r.motionMode = int8_t(s.readChar());
    r.timeToTargetSpeed = s.readFloat();
    r.lastStickA = int8_t(s.readChar());
    r.lastStickB = int8_t(s.readChar());
    const bool inRange = std::isfinite(r.time) && std::isfinite(r.freezeTime) && r.hoverMode >= 0 &&
                         r.hoverMode <= 2 && r.motionMode >= 1 && r.motionMode <= 4;
    if (s.readFailed() || !channels || !inRange) {
        plat::dbg::debugOut("RealFlightState: a recorded flight state was short, mistagged or out of range; kept.\n");
        return false;
    }
    *this = r;
    return true;
}

