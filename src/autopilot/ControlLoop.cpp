/*
 * Common base of the steering loops. A loop is bound to a motion and a target and may hold a list
 * of phases, themselves loops; a periodic event owned by the outermost one drives the stepping.
 * Each step passes down to the current phase, and a loop that ends calls its parent's nextPhase.
 * Derived loops read pose, rates and speed here, turn them into stick and lever positions with the
 * steering laws, let watchGround override them and send them through the setters. The laws keep
 * trims in the loop between steps, so they depend on the time since the last call.
 */
#include "autopilot/ControlLoop.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/Autopilot.h"
#include "autopilot/AutopilotGains.h"
#include "autopilot/ControlRingEvent.h"
#include "autopilot/LinearMap.h"
#include "autopilot/ListenerCondition.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix3d.h"
#include "kernel/Matrix4.h"
#include "SimUnit/MultiplayerSession.h"

namespace {

constexpr float kPi = kmath::kPi;
constexpr int kDogChaseCommand = 21;
constexpr int kGoHomeCommand = 12;
constexpr int kFlightModelType = 30;
constexpr int kHeavyA = 212, kHeavyB = 213;
constexpr float kLongChase = 1854.0f;   // m: a nautical mile
constexpr float kRollFirst = 1.0471975f;  // rad: pull only once the bank error is below 60 degrees
constexpr float kPitchDampingLimit = 0.5f;  // stick travel the pitch-rate term may take

enum Parameter { kMassData = 11, kMaxLoad = 12, kMinLoad = 13, kSpeedBrakes = 23, kWheelBrakes = 24, kFlaps = 25,
                 kGear = 26, kLowEffectiveness = 30 };
enum Command {
    kCockpitFlaps = GameEvent::Flaps,
    kCockpitGear = GameEvent::LandingGear,
    kCockpitSpeedBrake = GameEvent::SpeedBrakes,
    kCockpitWheelBrakes = GameEvent::WheelBrakes
};

// Time stamp for the inputs; 0 while there is no event handler.
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

float clampTo(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Parameter 11 divides the roll laws: a table value that is not positive counts as 1.
float rollScale(float p) { return std::isfinite(p) && p > 0.0f ? p : 1.0f; }

// Folds an angle into (-pi, pi]: 190 degrees becomes -170.
float wrapped(float v) { return angleDifference(0.0f, v).value(); }

}  // namespace

// NaN fails both comparisons in clampTo and would pass through, so anything not finite becomes a
// centred stick, or a closed throttle below.
float clampStick(float v) { return std::isfinite(v) ? clampTo(v, -1.0f, 1.0f) : 0.0f; }
float clampThrottle(float v) { return std::isfinite(v) ? clampTo(v, 0.0f, 1.0f) : 0.0f; }

ControlLoop::ControlLoop() = default;

// The scheduled event was built with a pointer to this loop and must not outlive it.
ControlLoop::~ControlLoop() { cancelRing(); }

// --- Binding -----------------------------------------------------------------------------------

void ControlLoop::bind(const SimTime&, MMotion* motion, ControlLoop* parent, ListenerCondition* listener) {
    // Common part of both init methods. It starts the loop afresh, so binding again lets a loop be
    // reused.
    _motion = motion;
    _parent = parent;
    _listener = listener;
    _nMin = motion ? motion->getParameter(kMinLoad, SimTime(0.0)) : 0.0f;
    _nMax = motion ? motion->getParameter(kMaxLoad, SimTime(0.0)) : 0.0f;
    _started = 0;
    // Empties the phase list, which is why phases have to be appended after the init call and not
    // before.
    _phaseIndex = _lastPhase = -1;
    _noseOnTarget = 0;
    _throttleTrim = 0.0f;
    // A negative time marks that no law has run yet: the first call only notes the time and leaves
    // the trim at zero.
    _throttleTrimTime = -1.0;
    _pitchTrim = 0.0f;
    _pitchTrimTime = -1.0;
}

void ControlLoop::initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                               ListenerCondition* listener) {
    bind(time, motion, parent, listener);
    _targetPose = pose;
    _targetIsPose = 1;
    // With no target id, targetEntity() gives null and the fixed pose is what the loop steers by.
    _targetId = nullEntityId;
}

int ControlLoop::initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                                ListenerCondition* listener) {
    bind(time, motion, parent, listener);
    // The target is kept by id, not by pointer, and looked up at each use, so callers must expect
    // a null entity later on.
    _targetId = target && target->descriptor() ? target->descriptor()->id : nullEntityId;
    _targetIsPose = 0;
    _targetPose = zeroPoseCopy();
    return -1;
}

void ControlLoop::onStart(const SimTime&) {}

const char* ControlLoop::name() const { return ""; }

void ControlLoop::setTargetPoint(const SimTime&, const Vec3&) {}

// Stores the pointer without taking ownership; the phase must live as long as this loop. Phases
// beyond kMaxPhases are dropped without notice.
void ControlLoop::appendPhase(ControlLoop* phase) {
    if (_lastPhase + 1 >= kMaxPhases) return;
    ++_lastPhase;
    _phases[_lastPhase] = phase;
}

// --- Running -----------------------------------------------------------------------------------

void ControlLoop::step(const SimTime& time) {
    // onStart is put off to the first step, so a phase takes its starting speed, height and
    // heading when its turn comes, not when the sequence is set up.
    if (!_started) {
        onStart(time);
        _started = 1;
    }
    if (_returnWatch && _motion) {
        const Vec3 p = _motion->getPosition(time);
        if ((p - _returnPoint).length() < 100.0f) {
            _returnWatch = 0;
        } else if (ControlLoop* back = returnPointLoop(); back && back != this) {
            back->step(time);
        }
    }
    // Derived loops call this method first, so the active phase has already sent its inputs when
    // the container's own code runs.
    if (ControlLoop* current = currentPhase()) current->step(time);
}

// Moves to the next phase and calls its nextPhase too, which takes a nested sequence from index -1
// to its first phase. A loop without phases does nothing here. With three phases, the call after
// index 2 finishes this loop and so advances the parent.
void ControlLoop::nextPhase(const SimTime& time) {
    if (_phaseIndex < _lastPhase) {
        ++_phaseIndex;
        if (ControlLoop* p = _phases[_phaseIndex]) p->nextPhase(time);
    } else if (_lastPhase >= 0) {
        finish(time, 1);
    }
}

// Needs the phases in place: the first nextPhase selects phase 0, and only then does stepping
// begin.
void ControlLoop::start(const SimTime& time) {
    nextPhase(time);
    scheduleRing(time, kRingPeriod);
}

void ControlLoop::finish(const SimTime& time, int phaseDone) {
    setJoystick(0.0f, 0.0f);
    // phaseDone is 0 when a loop ends by its own judgement and 1 when its phases have run out. In
    // a multiplayer session the first kind does not advance the sequence of an aircraft that is
    // not local while a command is running.
    if (isMultiplayerSession() && phaseDone == 0) {
        Autopilot* ap = autopilot();
        CEntity* owner = _motion ? _motion->owner() : nullptr;
        const bool local = owner && owner->netControl() && owner->netControl()->isLocal();
        if (ap && ap->currentCommand() != 0 && !local) return;
    }
    if (_parent) _parent->nextPhase(time);
}

bool ControlLoop::notifyListener(const SimTime& time, const Pose& own) {
    // True tells the calling loop to finish. In a multiplayer session the condition is tested only
    // where the aircraft is local, and elsewhere the answer is false.
    if (!_listener) return false;
    if (isMultiplayerSession()) {
        CEntity* owner = _motion ? _motion->owner() : nullptr;
        if (!owner || !owner->netControl() || !owner->netControl()->isLocal()) return false;
    }
    return _listener->test(time, own, targetEntity(), _targetPose);
}

void ControlLoop::scheduleRing(const SimTime& time, double period) {
    // An unchanged period returns here, which lets a loop ask on every step without restarting the
    // event.
    if (_ringPeriod == period) return;
    // Only the outermost loop holds the event, so a phase that asks for another rate changes it
    // for the whole sequence.
    if (_parent) {
        _parent->scheduleRing(time, period);
        return;
    }
    // Must come before the new event is scheduled, or its id would be overwritten and the old one
    // could no longer be cancelled.
    cancelRing();
    if (!theSimGameEventHandler) return;
    auto* event = new ControlRingEvent(this);
    const uint32_t id = theSimGameEventHandler->scheduleEvent(event, time + period, period);
    // An id of 0 means the event was not taken, so it is deleted here. The period is still 0 then,
    // and a later call tries again.
    if (id == 0) {
        delete event;
        return;
    }
    _ringEventId = id;
    _ringPeriod = period;
}

void ControlLoop::cancelRing() {
    if (_ringEventId == 0) return;
    if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_ringEventId);
    _ringEventId = 0;
    // Clearing the period as well keeps scheduleRing from taking the cancelled event for a running
    // one.
    _ringPeriod = 0.0;
}

bool ControlLoop::canFly() const {
    return _motion && _motion->currentMotionType() == kFlightModelType && _motion->aircraftControls();
}

// --- Relations and state ------------------------------------------------------------------------

Autopilot* ControlLoop::autopilot() const { return _motion ? _motion->autopilot() : nullptr; }

ControlLoop* ControlLoop::returnPointLoop() const {
    Autopilot* ap = autopilot();
    return ap ? &ap->returnToPointLoop() : nullptr;
}

int ControlLoop::noseOnTargetInDogChase() const {
    Autopilot* ap = autopilot();
    // The flag is set by chaseSteering and can be left over from earlier steps, so it counts only
    // while the chase command is running.
    return ap && ap->currentCommand() == kDogChaseCommand ? _noseOnTarget : 0;
}

AircraftControls* ControlLoop::aircraft() const { return _motion ? _motion->aircraftControls() : nullptr; }

CEntity* ControlLoop::targetEntity() const {
    return _targetId == nullEntityId ? nullptr : EntityRegistry::findById(_targetId);
}

// Without aircraft controls this is a default pose, not the motion's position.
Pose ControlLoop::ownPose() const {
    Pose p;
    if (AircraftControls* a = aircraft()) a->flightPathPose(p);
    return p;
}

LoopRates ControlLoop::ratesAt(const SimTime& time) const {
    if (AircraftControls* a = aircraft()) {
        Vec3 body;  // roll rate, pitch rate, yaw rate
        a->bodyRates(0, body);
        // The body vector is ordered roll, pitch, yaw, whereas LoopRates takes pitch first.
        return LoopRates{body.y, body.x, body.z};
    }
    if (!_motion) return LoopRates{};
    const EulerAngles w = _motion->currentMotion()->angVelocity(time);
    return LoopRates{w.pitch.value(), w.roll.value(), w.yaw.value()};
}

Vec3 ControlLoop::velocityAt(const SimTime& time) const { return _motion ? _motion->getVelocity(time) : Vec3(); }

float ControlLoop::speedAt(const SimTime& time) const { return _motion ? _motion->speed(time) : 0.0f; }

float ControlLoop::parameter(int id, const SimTime& time) const { return _motion ? _motion->getParameter(id, time) : 0.0f; }

int ControlLoop::aircraftType() const {
    AircraftControls* a = aircraft();
    return a ? a->aircraftType() : 0;
}

bool ControlLoop::isRemote() const {
    if (!isMultiplayerSession()) return false;
    CEntity* owner = _motion ? _motion->owner() : nullptr;
    // In a multiplayer session an aircraft without an owner or net control counts as remote.
    return !(owner && owner->netControl() && owner->netControl()->isLocal());
}

// Without the terrain interface the ground counts as height 0.
float ControlLoop::terrainHeight(float x, float y) const { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

// --- Outputs -----------------------------------------------------------------------------------

void ControlLoop::setJoystick(float longitudinal, float lateral) {
    if (!_motion) return;
    MotionInput in = MotionInput::joystick(clampStick(longitudinal), clampStick(lateral));
    in.setTime(simNow());
    _motion->handleMotionInput(in);
}

void ControlLoop::setThrottle(float value) {
    if (!_motion) return;
    MotionInput in = MotionInput::throttle(clampThrottle(value));
    in.setTime(simNow());
    _motion->handleMotionInput(in);
}

void ControlLoop::setPedals(float value) {
    if (!_motion) return;
    MotionInput in = MotionInput::pedals(clampStick(value));
    in.setTime(simNow());
    _motion->handleMotionInput(in);
}

bool ControlLoop::isSpeedBrakeOn(const SimTime& time) { return parameter(kSpeedBrakes, time) != 0.0f; }
bool ControlLoop::areWheelBrakesOn(const SimTime& time) { return parameter(kWheelBrakes, time) != 0.0f; }
bool ControlLoop::areFlapsExtended(const SimTime& time) { return parameter(kFlaps, time) != 0.0f; }
bool ControlLoop::isGearDown(const SimTime& time) { return parameter(kGear, time) != 0.0f; }

// Goes through the owner's cockpit, so an owner without one ignores the command.
void ControlLoop::sendCommand(int command, bool on) {
    CEntity* owner = _motion ? _motion->owner() : nullptr;
    if (!owner || !owner->cockpit()) return;
    GameEventPayload state;
    state.word0 = on ? 1 : 0;
    owner->cockpit()->handleCommand(command, &state, 1);
}

void ControlLoop::setSpeedBrake(const SimTime& time, bool on) {
    // Sends a command only when the state differs, so loops may repeat their request on every
    // step.
    if (on != isSpeedBrakeOn(time)) sendCommand(kCockpitSpeedBrake, on);
}
void ControlLoop::setWheelBrakes(const SimTime& time, bool on) {
    if (on != areWheelBrakesOn(time)) sendCommand(kCockpitWheelBrakes, on);
}
void ControlLoop::setFlaps(const SimTime& time, bool on) {
    if (on != areFlapsExtended(time)) sendCommand(kCockpitFlaps, on);
}
void ControlLoop::setGear(const SimTime& time, bool down) {
    if (down != isGearDown(time)) sendCommand(kCockpitGear, down);
}

// --- Steering laws -----------------------------------------------------------------------------

float ControlLoop::rollStick(const SimTime& time, float wantedRoll, const Pose& own, const LoopRates& rates) {
    const AutopilotGains& g = autopilotGains();
    const float p = rollScale(parameter(kMassData, time));
    const float e = angleDifference(own.angles.roll.value(), wantedRoll).value();
    // With gain 4 and a scale of 1, a bank error of 22.5 degrees gives half stick and 45 degrees
    // full stick, before damping.
    const float u = e / kPi * g.rollK / p;
    const float rate = rates.roll;
    float d = g.rollBeta * p * rate;
    // Damping is halved at rates beyond 180 degrees per second, either way.
    if (rate < -kPi || rate > kPi) d *= 0.5f;
    return clampStick(u - d);
}

float ControlLoop::pitchStick(const SimTime& time, float wantedPitch, const Pose& own, const LoopRates& rates) {
    const AutopilotGains& g = autopilotGains();
    if (speedAt(time) > 150.0f) {
        Autopilot* ap = autopilot();
        const int command = ap ? ap->currentCommand() : 0;
        // Has a side effect: above 150 m/s, asking for pitch also raises gear and flaps, except
        // with no command running or under the go-home command.
        if (command != 0 && command != kGoHomeCommand) {
            setGear(time, false);
            setFlaps(time, false);
        }
    }
    // At exactly 90 degrees of bank the stick cannot change pitch, so it stays centred and the
    // trim is left alone.
    if (std::fabs(std::fabs(own.angles.roll.value()) - kmath::kHalfPi) < 0.00001f) return 0.0f;
    const float e = angleDifference(own.angles.pitch.value(), wantedPitch).value();
    // The stick reaches the surfaces through its cubic shaping, whose gain at full travel is
    // five times that near the centre: a rate term allowed past half travel overshoots the
    // pitch rate it damps, held for a ring step, and the stick beats from stop to stop.
    const float damping = clampTo(2.0f * g.pitchBeta * rates.pitch, -kPitchDampingLimit, kPitchDampingLimit);
    // With gain 16, an error of 5 degrees gives 0.44. A pitch rate of 0.2 rad/s takes off 0.3, and
    // from 0.33 rad/s the damping stays at its limit of 0.5.
    const float law = e / kPi * g.pitchK - damping;
    // Holding a pitch takes a stick that differs by aircraft, speed and height, which a law
    // about the centre holds only with as much error: the error held builds a trim, a tenth
    // of the law's own stick every second, stopping where the stick is already at its stop.
    const double dt = time.seconds() - _pitchTrimTime;
    // A second call at the same time has dt 0 and adds nothing. A gap of more than a second adds
    // nothing either, but the trim built so far is kept.
    if (_pitchTrimTime >= 0.0 && dt > 0.0 && dt <= 1.0 && std::isfinite(e)) {
        const float stick = law + _pitchTrim;
        if ((e > 0.0f && stick < 1.0f) || (e < 0.0f && stick > -1.0f))
            _pitchTrim = clampTo(_pitchTrim + e / kPi * g.pitchK * 0.1f * float(dt), -1.0f, 1.0f);
    }
    _pitchTrimTime = time.seconds();
    // The sign turns here: a demand for more pitch is a negative stick.
    return -clampStick(law + _pitchTrim);
}

float ControlLoop::pitchStickAtBank(const SimTime& time, float wantedPitch, const Pose& own, const LoopRates& rates) {
    return pitchStick(time, wantedPitch, own, rates);
}

float ControlLoop::loadFactorStick(float loadFactor, float speed) {
    AircraftControls* a = aircraft();
    return a ? clampStick(a->stickForLoadFactor(speed, loadFactor)) : 0.0f;
}

float ControlLoop::forwardAcceleration(const SimTime& time, const EulerAngles& attitude) const {
    const Vec3 world = _motion ? _motion->currentMotion()->linAcceleration(time) : Vec3();
    Vec3 body;
    if (AircraftControls* a = aircraft())
        a->worldToBody(world, body);
    else
        body = Matrix3d::fromEuler(attitude.pitch.value(), attitude.roll.value(), attitude.yaw.value()).rotateVector(world);
    // The body's y axis points forward, as in chaseSteering.
    return body.y;
}

float ControlLoop::speedThrottle(const SimTime& time, float wantedSpeed, float speed, const EulerAngles& attitude) {
    const AutopilotGains& g = autopilotGains();
    const float a = forwardAcceleration(time, attitude);
    const float error = wantedSpeed - speed;
    // The lever rests at 0.7. With the default gains, 5 m/s too slow while accelerating at 2 m/s²
    // gives 0.7 + 0.15 - 0.02 = 0.83.
    const float law = 0.7f + error * g.speedK * 0.005f - a * g.speedBeta * 0.02f;
    // The trim moves by a tenth of the law's own lever per m/s of error every second, so a
    // standing error goes in about ten seconds; it stops where the lever is already at a stop
    // in that direction, and a gap in the steps (a pause, a new phase) restarts it cleanly.
    const double dt = time.seconds() - _throttleTrimTime;
    if (_throttleTrimTime >= 0.0 && dt > 0.0 && dt <= 1.0 && std::isfinite(error)) {
        const float lever = law + _throttleTrim;
        if ((error > 0.0f && lever < 1.0f) || (error < 0.0f && lever > 0.0f))
            _throttleTrim = clampTo(_throttleTrim + error * g.speedK * 0.0005f * float(dt), -1.0f, 1.0f);
    }
    _throttleTrimTime = time.seconds();
    return clampThrottle(law + _throttleTrim);
}

float ControlLoop::landingThrottle(const SimTime& time, float wantedSpeed, float speed, const EulerAngles& attitude) {
    const AutopilotGains& g = autopilotGains();
    const float a = forwardAcceleration(time, attitude);
    // Same law about a lower resting lever and without a trim: 5 m/s too slow gives 0.55. The cap
    // keeps it from full power.
    const float t = (wantedSpeed - speed) * g.speedK * 0.005f + 0.4f - a * g.speedBeta * 0.02f;
    return std::isfinite(t) ? clampTo(t, 0.0f, 0.75f) : 0.0f;
}

float ControlLoop::taxiThrottle(const SimTime& time, float wantedSpeed, float speed, const EulerAngles& attitude) {
    const AutopilotGains& g = autopilotGains();
    // Released, then applied again when too fast: one command with the outcome.
    setWheelBrakes(time, speed > wantedSpeed + 1.0f);
    const float a = forwardAcceleration(time, attitude);
    // Rests at 0.1; with a taxi gain of 6, 2 m/s too slow gives 0.16.
    return clampThrottle((wantedSpeed - speed) * g.speedTaxiK * 0.005f + 0.1f - g.speedTaxiBeta * a * 0.02f);
}

bool ControlLoop::watchGround(const SimTime& time, float& roll, float& pitch, float& throttle, const Pose& own,
                              const LoopRates& rates, float speed) {
    Autopilot* ap = autopilot();
    // The three controls are passed in and out, so callers run their own laws first and send the
    // result afterwards. Returning here leaves them untouched.
    if (!ap || !ap->groundWatchEnabled() || !_motion) return false;
    const AutopilotGains& g = autopilotGains();
    const Vec3 v = velocityAt(time);
    const bool lowEffectiveness = parameter(kLowEffectiveness, time) != 0.0f;
    double since = time - _lowEffectivenessTime;
    bool result = false;
    if (lowEffectiveness || since <= 10.0) {
        throttle = 1.0f;
        if (lowEffectiveness) {
            _lowEffectivenessTime = time;
            since = 0.0;
        }
        // Half strength right after the flag, full strength 10 s later.
        const float s = float(since);
        // Four seconds after the flag the factor is (4 + 6 * 0.5) * 0.1 = 0.7 of the wanted stick.
        pitch = (s * pitch + (10.0f - s) * pitch * 0.5f) * 0.1f;
        result = true;
    }
    // Looks further ahead the faster the aircraft sinks: at 60 m/s down, 4 s become 8 s.
    const float lookAhead = g.watchGroundDeltaTime + std::fmax(0.0f, -v.z / 15.0f);
    const Vec3 here = _motion->getPosition(time);
    const Vec3 predicted = here + v * lookAhead;
    // Clearance is checked at the predicted point only. Over flat ground at height 0, sinking at
    // 60 m/s from 1000 m predicts 520 m and passes; from 600 m it predicts 120 m and starts the
    // recovery.
    if (predicted.z > terrainHeight(predicted.x, predicted.y) + g.hAboveGround) return result;

    roll = rollStick(time, 0.0f, own, rates);
    const float climb = aircraftType() == kHeavyA || aircraftType() == kHeavyB ? 100.0f : 300.0f;
    // The climb is spread over the predicted ground distance: over 800 m, 300 m asks for about
    // 20.6 degrees and 100 m for about 7.
    const float wanted = clampTo(safeAtan2(climb, horizontalDistance(here, predicted)), 0.0f, kmath::kHalfPi);
    // The loop has usually called this law already in the same step. The time has not moved on, so
    // the trim is used again but does not grow twice.
    pitch = pitchStickAtBank(time, wanted, own, rates);
    // The recovery can raise the lever but never lower it.
    throttle = std::fmax(throttle, speedThrottle(time, 250.0f, speed, own.angles));
    return true;
}

namespace {

Vec3 upAxis(const EulerAngles& a) {
    Matrix4 m;
    m.setIdentity();
    m.rotateEuler(EulerAngles(a.pitch, a.roll, Angle(-a.yaw.value())));
    return Vec3(m(2, 0), m(2, 1), m(2, 2));
}

}  // namespace

void ControlLoop::chaseSteering(const SimTime&, const Pose& own, const LoopRates& rates, const Vec3& targetPoint,
                                const EulerAngles& targetAttitude, int mode, float& pitch, float& roll) {
    const AutopilotGains& g = autopilotGains();
    const Vec3 d = targetPoint - own.position;
    const float distance = d.length();
    // At zero distance there is no direction to steer by, and pitch and roll keep the caller's
    // values.
    if (!(distance > 0.0f) || !std::isfinite(distance)) return;
    const Vec3 u = d * (1.0f / distance);
    // Direction to the target in body axes: x to the right, y forward, z up.
    const Vec3 l = Matrix3d::fromEuler(own.angles.pitch.value(), own.angles.roll.value(), own.angles.yaw.value()).rotateVector(u);
    float pull = safeAtan2(l.z, std::sqrt(l.x * l.x + l.y * l.y));
    // Behind the aircraft the angle is measured over the top: a target behind and 30 degrees up
    // needs 150 degrees of pull.
    if (l.y < 0.0f) pull = kPi - pull;
    const float offNose = std::acos(clampTo(l.y, -1.0f, 1.0f));
    const float ownRoll = own.angles.roll.value();
    float bank = 0.0f;
    if (offNose >= g.changeRollCone) {
        // Outside the cone the aircraft rolls until the target lies in its own vertical plane. A
        // target straight to the right gives a 90 degree error, so the pull waits.
        bank = safeAtan2(l.x, l.z);
        if (std::fabs(bank) > kRollFirst) pull = 0.0f;
    } else {
        // Inside the cone, r is the target's sideways angle off the nose and e the difference to
        // the target's own bank.
        const float r = safeAtan2(l.x, l.y);
        const float e = angleDifference(ownRoll, targetAttitude.roll.value()).value();
        switch (mode) {
        case 1:
            if (distance >= kLongChase) {
                bank = -ownRoll;
            } else if (r >= g.noChangeRollCone) {
                LinearMap m;
                // Blends from matching the target's bank at the inner cone to a full roll toward
                // it at the outer one, so the demand does not jump at the inner edge. The branch
                // for the left side mirrors this.
                m.fromPoints(g.noChangeRollCone, e, g.changeRollCone, g.slowConeRollK);
                bank = std::fmin(m.value(r), kmath::kHalfPi);
            } else if (r > -g.noChangeRollCone) {
                bank = e;
                if (l.y > 0.0f && std::fabs(e) < 0.2618f) {
                    const Vec3 a = upAxis(own.angles), b = upAxis(targetAttitude);
                    // Nearly in step with the target's bank, a fifth of the angle between the two
                    // up axes is added to the pull: 10 degrees add 2.
                    pull += 0.2f * std::acos(clampTo(a.x * b.x + a.y * b.y + a.z * b.z, -1.0f, 1.0f));
                }
            } else {
                LinearMap m;
                m.fromPoints(-g.noChangeRollCone, e, -g.changeRollCone, -g.slowConeRollK);
                bank = std::fmax(m.value(r), -kmath::kHalfPi);
            }
            break;
        case 2:
            if (std::fabs(r) >= g.noChangeRollCone) {
                LinearMap m;
                m.fromPoints(g.noChangeRollCone, 0.0f, g.changeRollCone, g.slowConeRollK);
                bank = std::copysign(std::fmin(m.value(std::fabs(r)), kmath::kHalfPi), r);
            } else if (distance > kLongChase) {
                bank = -ownRoll;
            } else if (distance >= 1000.0f) {
                bank = 0.0f;
            } else {
                bank = e;
            }
            break;
        case 3: bank = -ownRoll; break;
        case 4: bank = clampTo(e + r, -kPi / 4.0f, kPi / 4.0f); break;
        default: bank = 0.0f; break;
        }
    }
    _noseOnTarget = offNose <= g.noseOnTargetAng ? 1 : 0;
    // The over-the-top angle can pass 180 degrees: behind and 30 degrees down gives 210, which
    // wraps to -150 and so a push.
    chaseStickLaw(own, rates, wrapped(bank), wrapped(pull), pitch, roll);
}

void ControlLoop::chaseStickLaw(const Pose&, const LoopRates& rates, float bankError, float pullError, float& pitch,
                                float& roll) {
    const AutopilotGains& g = autopilotGains();
    const float p = rollScale(parameter(kMassData, SimTime(0.0)));
    pitch = roll = 0.0f;
    // With the default gains and a scale of 1, an error of 0.1 rad gives 0.8 of stick. The gains
    // are steeper than in rollStick because errors are taken in radians, not as a share of pi.
    roll = clampStick(g.dogChaseRollK * bankError / p - g.dogChaseRollBeta * rates.roll);
    pitch = clampStick(-(g.lookAtK * pullError - g.lookAtBeta * rates.pitch));
}

// --- Intercept geometry --------------------------------------------------------------------------

void ControlLoop::interceptCourse(const SimTime& time, const Vec3& own, MMotion* target, float ownSpeed,
                                  float& heading, float& wantedSpeed, float& distance) const {
    const Vec3 t = target ? target->getPosition(time) : own;
    const Vec3 vt = target ? target->getVelocity(time) : Vec3();
    const float st = vt.length();
    const Vec3 l(t.x - own.x, t.y - own.y, 0.0f);
    distance = l.length();
    if (!(distance > 0.0f) || !std::isfinite(distance)) {
        // Right above or below the target there is no line of sight to lead.
        heading = ownPose().angles.yaw.value();
        wantedSpeed = ownSpeed;
        distance = std::isfinite(distance) ? distance : 0.0f;
        return;
    }
    // Points from the target back to the aircraft, so i is the target's speed toward it and j what
    // is left across the line.
    const Vec3 u = l * (-1.0f / distance);
    const float i = vt.dot(u);
    // Rounding can take I^2 past St^2 for a target flying straight along the line.
    const float j = std::sqrt(std::fmax(0.0f, st * st - i * i));
    // The aircraft has to match j to stay on a collision course; the root of k is the speed that
    // remains along the line.
    const float k = ownSpeed * ownSpeed - j * j;
    Vec3 course;
    // An intercept exists if the target approaches, or draws away no faster than that remaining
    // speed.
    if (k > 0.0f && (i > 0.0f || std::fabs(i) <= std::sqrt(k))) {
        float b = std::acos(clampTo(l.x / distance, -1.0f, 1.0f));
        if (l.y < 0.0f) b = -b;
        // Lead angle: 250 m/s against a target crossing at 150 m/s leaves 200 along the line, so
        // the lead is acos(0.8), about 37 degrees.
        const float a = std::acos(clampTo(std::sqrt(k) / std::sqrt(k + j * j), -1.0f, 1.0f));
        // Puts the lead on the side toward which the target is crossing.
        const float side = vt.x * u.y - vt.y * u.x >= 0.0f ? 1.0f : -1.0f;
        const float c = b + side * a;
        course = Vec3(ownSpeed * std::cos(c), ownSpeed * std::sin(c), 0.0f);
        wantedSpeed = ownSpeed;
    } else {
        // No intercept at this speed, so twice the speed is asked for.
        wantedSpeed = 2.0f * ownSpeed;
        course = (t + vt * (ownSpeed / distance)) - own;
    }
    // The angles above run from +x; this turns the course into a heading measured from +y toward
    // +x.
    heading = wrapped(safeAtan2(course.x, course.y));
}

float ControlLoop::noseAngleToPoint(const Pose& pose, const Vec3& point) {
    // The nose keeps its pitch while the direction to the point is flattened, so a nose 10 degrees
    // up and right on the bearing still gives 10 degrees.
    const Vec3 nose = forwardVector(pose.angles);
    const Vec3 d = Vec3(point.x - pose.position.x, point.y - pose.position.y, 0.0f).normalized();
    return std::acos(clampTo(nose.dot(d), -1.0f, 1.0f));
}
