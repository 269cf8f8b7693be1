/*
 * Turns numbered flight commands into one active control loop chosen from the autopilot's members.
 * A command passes a pose check and a repeat check, is written to the record, and then goes to the
 * operation of its number. That operation releases the previous loop, checks that there is a
 * flight model to fly, binds the new loop to the motion, starts it and only then makes it the
 * active one. The record and the active loop are separate state: releasing control clears neither,
 * and the formation commands rely on this to see what was flown before. The motion has to be bound
 * first, or no loop starts.
 */
#include "autopilot/Autopilot.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "autopilot/AutopilotGains.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/EntityDescriptor.h"
#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/ini.h"

namespace {

// Held as the start time while the command number is 0.
constexpr double kNoCommand = 1e7;
constexpr float kOrbitHeight = 2000.0f;  // m above the terrain
constexpr int kDefaultOrbitSpeed = 150;  // m/s
// 0.52 rad, a bank of about 30 degrees.
constexpr int kDefaultBankMilliradians = 520;

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Compares exactly, with no tolerance: a pose that differs in the last bit makes a new command and
// starts the loop afresh.
bool samePose(const Pose& a, const Pose& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z &&
           a.angles.pitch.value() == b.angles.pitch.value() && a.angles.roll.value() == b.angles.roll.value() &&
           a.angles.yaw.value() == b.angles.yaw.value();
}

// A NaN does not equal itself, so with one in the record samePose would fail for an identical
// command and each repeat would restart the loop.
bool finitePose(const Pose& p) {
    const float v[6] = {p.position.x, p.position.y, p.position.z, p.angles.pitch.value(), p.angles.roll.value(),
                        p.angles.yaw.value()};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

// A null entity and one without a descriptor both give nullEntityId, so the repeat check cannot
// tell them apart.
EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }

}  // namespace

Autopilot::Autopilot() : _commandStartTime(kNoCommand), _commandPose(zeroPoseCopy()) {
    levelFlightLoop.holdAltitude.altitudeGiven = 0;
    holdPositionLoop.flyToPoint.wantedSpeed = 180.0f;
    autopilotGains().read();
}

Autopilot::~Autopilot() = default;

// Both pointers are tested, so this may run before a motion is bound or a loop has been started.
// The starting operations call it first, which means the old loop has lost control even when the
// new one is then refused.
void Autopilot::releaseControl() {
    if (_activeLoop) _activeLoop->cancelRing();
    if (_motion) {
        if (AircraftControls* a = _motion->aircraftControls()) a->setAutopilotControl(false);
    }
    // A watch that was switched off stays off no longer than the next release.
    setGroundWatch(1);
}

// --- Command record ----------------------------------------------------------------------------

bool Autopilot::isSameCommand(int number, CEntity* target, const Pose& pose) const {
    return number == _currentCommand && samePose(pose, _commandPose) && idOf(target) == _commandTarget;
}

// The start time moves only when the number changes between zero and non-zero. Going from command
// 15 straight to 16 keeps the time at which 15 began; going through 0 sets a new one. The result
// is 0 in each case, and flightCommand passes it on for numbers that only release control.
int Autopilot::recordCommand(int number, CEntity* target, const Pose& pose) {
    if (_currentCommand == 0 && number != 0)
        _commandStartTime = SimTime(simNow());
    else if (_currentCommand != 0 && number == 0)
        _commandStartTime = SimTime(kNoCommand);
    _currentCommand = number;
    // Keeps the id and not the pointer, so the record holds no entity pointer between calls;
    // commandTarget looks the entity up anew each time.
    _commandTarget = idOf(target);
    _commandPose = pose;
    return 0;
}

CEntity* Autopilot::commandTarget() const {
    return _commandTarget == nullEntityId ? nullptr : EntityRegistry::findById(_commandTarget);
}

// Gives -1 for a pose that is not finite, and leaves the record and the running loop untouched. A
// 0 says that the command was recorded, not that a loop is flying, since the operation may still
// refuse to start one.
int Autopilot::flightCommand(int number, CEntity* target, const Pose& pose) {
    if (!finitePose(pose)) {
        plat::dbg::debugOut(plat::crt::format("autopilot: flight command %d refused: its pose is not finite\n", number));
        return -1;
    }
    if (isSameCommand(number, target, pose)) return 1;
    // Recorded ahead of the operation, so code that asks for the current command while the loop is
    // being bound or started already sees the new number.
    recordCommand(number, target, pose);
    const SimTime t(simNow());
    switch (number) {
    case 1: closeFormation(t, target); break;
    case 3: openFormation(t, target); break;
    case 4: formEchelon(t, target); break;
    case 5: formTrail(t, target); break;
    case 6: formLine(t, target); break;
    case 7: formWedge(t, target); break;
    case 11: flyWaypointSet(t); break;
    case 12: goHome(t); break;
    case 13: startTakeOffSequence(t); break;
    case 14: holdPosition(t); break;
    case 15: flyStraight(t); break;
    case 16: levelFlight(t); break;
    case 17: shandel(t, target); break;
    case 18: himmelman(t, target); break;
    case 19: splitS(t, target); break;
    case 20: horizontalTurn(t, target); break;
    case 21: dogChase(t, target); break;
    case 22: runAway(t, target); break;
    case 23: break90Degrees(t, target); break;
    case 24: tailClear(t, target); break;
    case 26: levelBomb(t, target); break;
    case 27: diveBomb(t, target); break;
    case 28: popupRelease(t, pose); break;
    case 29: strafe(t, target); break;
    case 30: airRefuel(t, target); break;
    // Here the position carries formation steps instead of a place: x and y go to setSteps and z
    // is not used, though a change in z still makes the command a new one.
    case 31: refuelFormation(t, target, pose.position); break;
    default:
        // A number without an operation, such as 2, is recorded as 0 and not as itself, so sending
        // it again releases control again.
        releaseControl();
        return recordCommand(0, nullptr, zeroPoseCopy());
    }
    return 0;
}

// The active loop pointer outlives a release, so the command number is tested too: after a dog
// chase is ended by command 0, the pointer still names its loop but the answer is false.
bool Autopilot::noseOnTarget() const {
    if (!_activeLoop) return false;
    MMotion* m = _activeLoop->motion();
    Autopilot* ap = m ? m->autopilot() : nullptr;
    return ap && ap->currentCommand() == 21 && _activeLoop->noseOnTarget() != 0;
}

int Autopilot::activeLoopReport(const SimTime&) const { return noseOnTarget() ? 1 : 0; }

// --- Starting loops -----------------------------------------------------------------------------

bool Autopilot::canStart(const char* loop) const {
    // The starting operations use the motion without a null test of their own, so this check has
    // to come before any use of it.
    if (_motion && _motion->aircraftControls()) return true;
    plat::dbg::debugOut(plat::crt::format("autopilot: %s not started: the aircraft flies no flight model\n", loop));
    return false;
}

// The active loop is replaced last. Until start returns, activeLoop() still gives the previous
// loop, and it goes on doing so when canStart refuses.
void Autopilot::startWithPose(const SimTime& t, ControlLoop& loop, const Pose& pose) {
    releaseControl();
    if (!canStart(loop.name())) return;
    loop.initWithPose(t, _motion, pose, nullptr, nullptr);
    loop.start(t);
    _activeLoop = &loop;
}

void Autopilot::startWithTarget(const SimTime& t, ControlLoop& loop, CEntity* target) {
    releaseControl();
    if (!canStart(loop.name())) return;
    // The two nulls are the parent loop and the listener condition: a loop started from here runs
    // at the top level.
    loop.initWithTarget(t, _motion, target, nullptr, nullptr);
    loop.start(t);
    _activeLoop = &loop;
}

// Still answers for the last loop after control was released, which lets commands 4 to 7 change
// the shape of a formation and keep its tactical or close kind.
bool Autopilot::tacticalActive() const {
    return _activeLoop == &tacticalEchelon || _activeLoop == &tacticalTrail || _activeLoop == &tacticalWedge ||
           _activeLoop == &tacticalLine;
}

// Keeps the shape while changing the kind: tactical trail becomes close trail. Any other active
// loop, or none, gives close echelon.
void Autopilot::closeFormation(const SimTime& t, CEntity* leader) {
    ControlLoop* loop = &closeEchelon;
    if (_activeLoop == &tacticalWedge) loop = &closeWedge;
    else if (_activeLoop == &tacticalTrail) loop = &closeTrail;
    else if (_activeLoop == &tacticalLine) loop = &closeLine;
    startWithTarget(t, *loop, leader);
}

// Mirror of closeFormation: close line becomes tactical line, and anything but a close wedge,
// trail or line gives tactical echelon.
void Autopilot::openFormation(const SimTime& t, CEntity* leader) {
    ControlLoop* loop = &tacticalEchelon;
    if (_activeLoop == &closeWedge) loop = &tacticalWedge;
    else if (_activeLoop == &closeTrail) loop = &tacticalTrail;
    else if (_activeLoop == &closeLine) loop = &tacticalLine;
    startWithTarget(t, *loop, leader);
}

void Autopilot::formEchelon(const SimTime& t, CEntity* leader) {
    // The cast names the base class as the result, because a conditional does not look for a
    // common base of two classes by itself.
    startWithTarget(t, tacticalActive() ? static_cast<ControlLoop&>(tacticalEchelon) : closeEchelon, leader);
}
void Autopilot::formTrail(const SimTime& t, CEntity* leader) {
    startWithTarget(t, tacticalActive() ? static_cast<ControlLoop&>(tacticalTrail) : closeTrail, leader);
}
void Autopilot::formLine(const SimTime& t, CEntity* leader) {
    startWithTarget(t, tacticalActive() ? static_cast<ControlLoop&>(tacticalLine) : closeLine, leader);
}
void Autopilot::formWedge(const SimTime& t, CEntity* leader) {
    startWithTarget(t, tacticalActive() ? static_cast<ControlLoop&>(tacticalWedge) : closeWedge, leader);
}

void Autopilot::flyWaypointSet(const SimTime& t) { startWithPose(t, waypointSetLoop, zeroPoseCopy()); }
void Autopilot::goHome(const SimTime& t) { startWithPose(t, goHomeLoop, zeroPoseCopy()); }
void Autopilot::startTakeOffSequence(const SimTime& t) { startWithPose(t, takeOffSequence, zeroPoseCopy()); }
void Autopilot::flyStraight(const SimTime& t) { startWithPose(t, flyStraightLoop, zeroPoseCopy()); }
void Autopilot::levelFlight(const SimTime& t) { startWithPose(t, levelFlightLoop, zeroPoseCopy()); }
void Autopilot::shandel(const SimTime& t, CEntity* target) { startWithTarget(t, shandelLoop, target); }
void Autopilot::himmelman(const SimTime& t, CEntity* target) { startWithTarget(t, himmelmanLoop, target); }
void Autopilot::splitS(const SimTime& t, CEntity* target) { startWithTarget(t, splitSLoop, target); }
void Autopilot::horizontalTurn(const SimTime& t, CEntity* target) { startWithTarget(t, horizontal, target); }
void Autopilot::dogChase(const SimTime& t, CEntity* target) { startWithTarget(t, dogChaseLoop, target); }
void Autopilot::runAway(const SimTime& t, CEntity* target) { startWithTarget(t, runAwayLoop, target); }
void Autopilot::break90Degrees(const SimTime& t, CEntity* target) { startWithTarget(t, break90, target); }
void Autopilot::tailClear(const SimTime& t, CEntity* target) { startWithTarget(t, tailClearLoop, target); }
void Autopilot::levelBomb(const SimTime& t, CEntity* target) { startWithTarget(t, levelBombLoop, target); }
void Autopilot::diveBomb(const SimTime& t, CEntity* target) { startWithTarget(t, diveBombLoop, target); }
void Autopilot::popupRelease(const SimTime& t, const Pose& pose) { startWithPose(t, popupReleaseLoop, pose); }
void Autopilot::strafe(const SimTime& t, CEntity* target) { startWithTarget(t, strafeLoop, target); }
void Autopilot::airRefuel(const SimTime& t, CEntity* tanker) { startWithTarget(t, airRefueling, tanker); }

// Spells out the sequence of startWithTarget so that the steps can be set between binding and
// starting.
void Autopilot::refuelFormation(const SimTime& t, CEntity* leader, const Vec3& steps) {
    releaseControl();
    if (!canStart(refuelFormationLoop.name())) return;
    refuelFormationLoop.initWithTarget(t, _motion, leader, nullptr, nullptr);
    refuelFormationLoop.setSteps(steps.x, steps.y);
    refuelFormationLoop.start(t);
    _activeLoop = &refuelFormationLoop;
}

// Half the radius of a level turn, v²/(g·tan(bank)). At 150 m/s and 0.52 rad the full turn is
// about 4006 m and the result about 2003 m. The bank must lie above 0 and below pi/2, since zero
// would divide by zero.
float Autopilot::orbitRadius(float speed, float bankLimit) {
    return speed * speed / (9.81f * std::tan(bankLimit)) * 0.5f;
}

void Autopilot::holdPosition(const SimTime& t) {
    releaseControl();
    if (!canStart(orbitLoop.name())) return;
    const char* file = kHoldPositionFile;
    const int speed = int32_t(plat::ini::getInt("Aircraft", "speedVal", kDefaultOrbitSpeed, file));
    // In milliradians. Values from 1 to 1570 are accepted; 1571 is already past pi/2 (1570.8),
    // where the tangent turns negative and so would the radius.
    int maxRoll = int32_t(plat::ini::getInt("Aircraft", "maxRollVal", kDefaultBankMilliradians, file));
    int deltaRoll = int32_t(plat::ini::getInt("Aircraft", "deltaMaxRoll", kDefaultBankMilliradians, file));
    // A bank limit that gives no turn (or no finite one) takes the default.
    if (maxRoll <= 0 || maxRoll >= 1571) {
        plat::dbg::debugOut(plat::crt::format("autopilot: %s bank limit %d outside the turn range; 520 applies\n", file, maxRoll));
        maxRoll = kDefaultBankMilliradians;
    }
    // Replaced without a log line, unlike the bank limit.
    if (deltaRoll <= 0) deltaRoll = kDefaultBankMilliradians;
    const float bank = float(maxRoll) * 0.001f;
    const float radius = orbitRadius(float(speed), bank);
    const Pose here = _motion->getLocation(t);
    const Vec3 position = _motion->getPosition(t);
    // The orbit point lies abeam to the right of the heading.
    const float heading = here.angles.yaw.value();
    // At heading 0 the point lies towards +x, at heading pi/2 towards -y. The height stays 0 until
    // x and y are known, because the terrain is read under the orbit point and not under the
    // aircraft.
    Vec3 point(position.x + radius * std::cos(heading), position.y - radius * std::sin(heading), 0.0f);
    point.z = (theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(point.x, point.y) : 0.0f) + kOrbitHeight;
    orbitLoop.targetSpeed = float(speed);
    orbitLoop.fixedThrottle = 0.0f;
    orbitLoop.fullBankError = float(deltaRoll) * 0.001f;
    orbitLoop.maxBank = bank;
    // A deliberate departure from flying at the point until within 500 m of it: the point lies
    // at half the level turn's radius, inside the turn circle. Flown that way (measured with the
    // sample F16 at 150 m/s and the default 0.52 rad), the aircraft passed 16 m from the point,
    // swung out to 8.3 km at full bank and came back over it about every three minutes. The
    // loop circles the point instead, a quarter wider than the level turn at the speed and bank
    // limit, so that the circle leaves bank in hand.
    orbitLoop.orbitRadius = 2.5f * radius;
    orbitLoop.orbitSide = 1;
    // With the default settings the aircraft starts about 2003 m from the point while the circle
    // is about 5007 m in radius, so it begins inside the circle and has to work outwards.
    orbitLoop.initWithPose(t, _motion, Pose(point, EulerAngles()), nullptr, nullptr);
    orbitLoop.start(t);
    _activeLoop = &orbitLoop;
}

// Leaves the command record alone, so currentCommand() still gives the last flight command while
// this loop flies.
void Autopilot::flyToWaypoint(const SimTime& t, int n) {
    releaseControl();
    if (!canStart(flyToWaypointLoop.name())) return;
    CEntity* owner = _motion->owner();
    Formation* formation = theFormationsManager && owner ? theFormationsManager->getFormationOf(owner) : nullptr;
    // Waypoints count from 0: with three of them, 0 to 2 are valid. Control has already been
    // released by now, so a bad index still ends the previous loop's hold on the aircraft.
    if (!formation || n < 0 || n >= formation->getWaypointCount()) {
        plat::dbg::debugOut(plat::crt::format("autopilot: no waypoint %d to fly to\n", n));
        return;
    }
    const FormationWaypoint w = formation->getWaypoint(n);
    flyToWaypointLoop.initWithPose(t, _motion, Pose(Vec3(w.x, w.y, w.z), EulerAngles()), nullptr, nullptr);
    // Set before start, so that the loop has the waypoint's time from its first step.
    flyToWaypointLoop.arrivalTime = w.time;
    flyToWaypointLoop.start(t);
    _activeLoop = &flyToWaypointLoop;
}
