/*
 * Flies combat manoeuvring as a chain of timed script entries. When an entry ends,
 * selectScriptAndEntry compares the two poses through decideDogfightState and either steps to the
 * next entry or draws a new script from the attack or evade table. Running from the target is
 * steered here: runAwayMotion schedules runAwayStep, which calls it again until the event is
 * cancelled. The state, script and entry numbers sit in the DogfightState reached through write().
 */
#include "MMotion/DogFightMotion.h"

#include <algorithm>
#include <cmath>

#include "MMotion/MotionGeometry.h"
#include "MMotion/MotionStepEvent.h"
#include "kernel/SimHelpers.h"

namespace {
constexpr float kPi = kmath::kPi;
constexpr float kTwoPi = kmath::kTwoPi;
constexpr float kHalfPi = kmath::kHalfPi;
constexpr float kFireCone = kPi / 4.0f;
constexpr float kAttackRange = 3000.0f;
constexpr float kEvadeHeight = 100.0f;

const ChaseBehaviourMotion::Policy kPolicy = {50.0f, 2.0f, 60.0f, "MMotion\\DogFightMotion", "ChaseUpdateEvent",
                                              "DgftScriptEntryEvent"};

float randomFraction() { return float(simRandom()) / 32767.0f; }

// trunc(r (n - 1)), at most n - 1.
int drawBelow(int n) { return std::min(int(randomFraction() * float(n - 1)), n - 1); }

// Adds or removes one turn at most, so the result lies in (-pi, pi] only for inputs within three
// half turns of zero: 3.5 becomes -2.78.
float fold(float a) {
    if (a > kPi) return a - kTwoPi;
    if (a <= -kPi) return a + kTwoPi;
    return a;
}

void runAwayStep(MotionModel& m, const SimTime& now) {
    auto& d = static_cast<DogFightMotion&>(m);
    // The event named by this id is the one now running, so the id is dropped before runAwayMotion
    // schedules the next step.
    d.updateEventId = 0;
    d.runAwayMotion(now);
}
}  // namespace

DogfightScriptTable& dogfightScripts(int dgftState) {
    return dgftState == DogFightMotion::kAttack ? attackScripts() : evadeScripts();
}

DogFightMotion::DogFightMotion(int category, MMotion* owner) : ChaseBehaviourMotion(category, owner, kPolicy) {
    attackScripts();
    evadeScripts();
    write()._dgftState = kEvade;
    commitState();
}

void DogFightMotion::setMotionParams(CEntity* target) {
    setTarget(target);
    writePerformance();
    MotionStepEvent::cancel(updateEventId);
}

DogfightScriptEntry& DogFightMotion::currentEntry() {
    // Both lookups clamp their index, and the reference points into a table shared by every
    // dogfight motion, so a write through it would change them all.
    return dogfightScripts(write()._dgftState)[write()._script].entry(write()._entry);
}

void DogFightMotion::startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    prepareStart(time, pose, velocity, kEvade);
    commitState();
    DogfightState& w = write();
    w._script = drawBelow(DogfightScriptTable::kScripts);
    w._entry = std::min(int(randomFraction() * 9.0f), 9);
    // The randomly drawn entry is treated as just finished, so the first manoeuvre flown follows
    // from the geometry at the start.
    handleScriptEntryEnd(time);
}

bool DogFightMotion::goodFireConditions(const SimTime& time) {
    const Pose own = location(time);
    const Vec3 p = targetLocation(time).position;
    // Folding matters across the half-turn seam: bearing 3.0 with yaw -3.0 differs by 6.0, which
    // folds to -0.28 and is inside the cone.
    const float off = fold(safeAtan2(p.x - own.position.x, p.y - own.position.y) - own.angles.yaw.value());
    return off > -kFireCone && off < kFireCone;
}

int DogFightMotion::decideDogfightState(const SimTime& time) {
    const Pose own = location(time);
    const Pose them = targetLocation(time);
    // The order of the tests decides: a distant target is attacked even when it is high enough to
    // call for evasion.
    if (horizontalDistance(own.position, them.position) > kAttackRange) return kAttack;
    if (them.position.z - own.position.z > kEvadeHeight) return kEvade;
    const float bearing = safeAtan2(them.position.x - own.position.x, them.position.y - own.position.y);
    float a = fold(bearing - own.angles.yaw.value());
    if (a < 0.0f) a += kTwoPi;
    if (a <= kHalfPi || a >= 1.5f * kPi) return kAttack;
    // The target is behind. Bearing plus pi points from it back to this craft, so d near 0 or a
    // full turn means its nose is on us and the answer is evade.
    float d = bearing + kPi - them.angles.yaw.value();
    while (d < 0.0f) d += kTwoPi;
    while (d >= kTwoPi) d -= kTwoPi;
    return (d < kHalfPi || d > 1.5f * kPi) ? kEvade : kAttack;
}

void DogFightMotion::selectScriptAndEntry(const SimTime& time) {
    DogfightState& w = write();
    const int s = w._dgftState, i = w._script, j = w._entry;
    int count = 0;
    const int continuous = s == kAttack ? DSM_DOGCHASE : DSM_RUNAWAY;
    DogfightScript& script = dogfightScripts(s)[i];
    if (script.entry(j)._steerMode == continuous) {
        count = script.entryCount();
        MotionStepEvent::cancel(updateEventId);
    }
    const int n = decideDogfightState(time);
    // count stays 0 unless the finished entry was a chase or run-away one, so a timed turn is
    // followed by a new script. After entry 0 the test is 0 < 9 and entry 1 follows; after entry 9
    // a script is drawn.
    if (n == s && j < count - 1) {
        w._entry = j + 1;
        return;
    }
    w._dgftState = n;
    w._script = drawBelow(DogfightScriptTable::kScripts);
    w._entry = 0;
}

bool DogFightMotion::steerOwnMode(const SimTime& time, int mode) {
    if (mode != DSM_RUNAWAY) return false;
    runAwayMotion(time);
    return true;
}

void DogFightMotion::runAwayMotion(const SimTime& time) {
    refreshWorkingState(time);
    const Vec3 p = targetLocation(time).position;
    // Read after refreshWorkingState, because the escape bearing is taken from the refreshed start
    // position.
    const Vec3& from = write()._startPose.position;
    turnToAzimuth(safeAtan2(p.x - from.x, p.y - from.y) + kPi, write()._escapeSpeed);
    DogfightState& w = write();
    w._rollControl.setTargetSpeed(time, bankForRadius(w._turnRadius));
    w._altitudeControl.setTargetSpeed(time, p.z);
    scheduleUpdate(time, runAwayStep, "RunawayUpdateEvent");
    publish(time);
}
