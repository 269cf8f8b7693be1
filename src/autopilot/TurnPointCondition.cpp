/*
 * Compares each pitch error with the one before: 0.3, 0.1, 0.2 rad give false, false, true.
 */
#include "autopilot/TurnPointCondition.h"

#include <cmath>

bool TurnPointCondition::test(const SimTime&, const Pose& own, CEntity*, const Pose&) {
    const float b = std::fabs(own.angles.pitch.value() - referenceAngle);
    // The negative start value keeps the first test false.
    const bool growing = previousDifference >= 0.0f && previousDifference < b;
    previousDifference = b;
    return growing;
}
