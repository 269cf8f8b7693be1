/*
 * Supplies the chase base class with its policy, its target and the choice of script entry.
 * selectScriptAndEntry moves the script and entry indices in the shared dogfight state, and
 * currentEntry looks the entry up by those same two indices.
 */
#include "MMotion/SmartChaseEntity.h"

#include <algorithm>

#include "MMotion/MotionStepEvent.h"
#include "kernel/SimHelpers.h"

namespace {
const ChaseBehaviourMotion::Policy kPolicy = {100.0f, 5.0f, 20.0f, "..\\GlobalSimIncludes\\mmt.SmartChaseEntity",
                                              "ChaseEntityUpdateEvent", "ChaseScriptEntryEvent"};
}

SmartChaseEntity::SmartChaseEntity(int category, MMotion* owner) : ChaseBehaviourMotion(category, owner, kPolicy) {
    chaseScripts();
}

void SmartChaseEntity::setMotionParams(CEntity* target, float, float, float) {
    setTarget(target);
    writePerformance();
}

DogfightScriptEntry& SmartChaseEntity::currentEntry() {
    return chaseScripts()[write()._script].entry(write()._entry);
}

void SmartChaseEntity::selectScriptAndEntry(const SimTime&) {
    DogfightState& w = write();
    const int s = w._script, e = w._entry;
    // The count stays 0 unless a dog chase runs in state 1, so after anything else the step below
    // fails and a new script is drawn. In a script of three dog chases, entry 0 steps to 1, while
    // entry 2 ends the script.
    int count = 0;
    if (w._dgftState == 1 && chaseScripts()[s].entry(e)._steerMode == DSM_DOGCHASE) {
        count = chaseScripts()[s].entryCount();
        MotionStepEvent::cancel(updateEventId);
    }
    if (w._dgftState == 1 && e < count - 1) {
        w._entry = e + 1;
        return;
    }
    w._dgftState = 1;
    constexpr int kMax = DogfightScriptTable::kScripts - 1;
    const float r = float(simRandom()) / 32767.0f;
    w._script = std::min(int(float(kMax) * r), kMax);
    w._entry = 0;
}
