/*
 * Builds the three manoeuvre tables and gives bounded access to them. Each accessor owns a static
 * table and passes it through filled(), which runs fill() once and then returns the same object.
 * The five scripts of a table differ only in two columns, the speed change time of entry 8 and the
 * altitude of entry 9; the accessors supply these along with the height reference, the steer mode
 * and the chase time.
 */
#include "MMotion/DogfightScript.h"

#include <algorithm>

namespace {
// The scripts' azimuths are these single-precision values, not quarter turns.
constexpr float kLeft = -1.57f, kRight = 1.57f, kOblique = 0.7f;

// The ten manoeuvres every table shares; continuous is the steer mode of the chase or run-away
// entries, which last chaseTime.
void fill(DogfightScriptTable& t, int reference, int continuous, float chaseTime, const float (&entry8Change)[5],
          const float (&entry9Altitude)[5]) {
    const Pose zero;
    for (int s = 0; s < DogfightScriptTable::kScripts; ++s) {
        DogfightScript& d = t.scripts[s];
        // Entries 0, 1, 4 and 6 are the continuous ones that last chaseTime; the turns between
        // them last 5.
        d.entry(0) = {DVM_CONSTVEL, reference, DAM_REACHTGTALT, continuous, 0, 0, 0, 0, 0, zero, chaseTime};
        d.entry(1) = {DVM_CONSTVEL, reference, DAM_REACHTGTALT, continuous, 0, 0, 0, 0, 0, zero, chaseTime};
        d.entry(2) = {DVM_REACHVEL, reference, DAM_CONSTALT, DSM_CIRCLE, 100, 4, 0, 0, -2, zero, 5};
        d.entry(3) = {DVM_REACHVEL, reference, DAM_CONSTALT, DSM_CIRCLE, 100, 4, 0, 0, 2, zero, 5};
        d.entry(4) = {DVM_CONSTVEL, reference, DAM_REACHTGTALT, continuous, 0, 0, 0, 0, 0, zero, chaseTime};
        d.entry(5) = {DVM_REACHVEL, reference, DAM_CONSTALT, DSM_REACHAZIM, 100, 0, 0, kLeft, 0, zero, 5};
        d.entry(6) = {DVM_CONSTVEL, reference, DAM_REACHTGTALT, continuous, 0, 0, 0, 0, 0, zero, chaseTime};
        d.entry(7) = {DVM_REACHVEL, reference, DAM_CONSTALT, DSM_REACHAZIM, 100, 0, 0, kRight, 0, zero, 5};
        d.entry(8) = {DVM_REACHVEL, reference, DAM_CONSTALT, DSM_REACHAZIM, 100, entry8Change[s], 0, kOblique, 0, zero, 5};
        // Also steered in the continuous mode, but it heads for its own altitude instead of the
        // target's and lasts 5 whatever chaseTime is.
        d.entry(9) = {DVM_CONSTVEL, reference, DAM_REACHALT, continuous, 0, 0, entry9Altitude[s], 0, 0, zero, 5};
        // Filling through entry() leaves the count at 9, the highest index touched, so the real
        // count of ten has to be set afterwards.
        d.setEntryCount(DogfightScript::kEntries);
    }
}

DogfightScriptTable& filled(DogfightScriptTable& t, int reference, int continuous, float chaseTime,
                            const float (&entry8Change)[5], const float (&entry9Altitude)[5]) {
    if (!t.filled) {
        fill(t, reference, continuous, chaseTime, entry8Change, entry9Altitude);
        t.filled = true;
    }
    return t;
}
}  // namespace

DogfightScriptEntry& DogfightScript::entry(int i) {
    i = std::clamp(i, 0, kEntries - 1);
    // The count rises to the index itself, not one past it. Once a table is filled the count is 10
    // and no clamped index can raise it.
    if (i > _count) _count = i;
    return _entries[i];
}

// An index outside the table gives the nearest script: -1 gives script 0 and 7 gives script 4.
DogfightScript& DogfightScriptTable::operator[](int i) { return scripts[std::clamp(i, 0, kScripts - 1)]; }

DogfightScriptTable& chaseScripts() {
    static DogfightScriptTable table;
    static const float change[5] = {4, 4, 0, 0, 0}, altitude[5] = {0, 0, 0, 0, 0};
    return filled(table, DAHM_HATMODE, DSM_DOGCHASE, 10, change, altitude);
}

DogfightScriptTable& attackScripts() {
    static DogfightScriptTable table;
    static const float change[5] = {4, 4, 0, 0, 0}, altitude[5] = {200, 100, 300, 100, 400};
    return filled(table, DAHM_ALTMODE, DSM_DOGCHASE, 10, change, altitude);
}

// Differs from the attack table in steering by DSM_RUNAWAY, in continuous entries of 8 instead of
// 10, and in its altitudes.
DogfightScriptTable& evadeScripts() {
    static DogfightScriptTable table;
    static const float change[5] = {0, 0, 0, 0, 0}, altitude[5] = {100, 400, 100, 200, 400};
    return filled(table, DAHM_ALTMODE, DSM_RUNAWAY, 8, change, altitude);
}
