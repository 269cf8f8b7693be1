/*
 * Supplies the base condition's answer, which is false for every input.
 */
#include "autopilot/ListenerCondition.h"

bool ListenerCondition::test(const SimTime&, const Pose&, CEntity*, const Pose&) { return false; }
