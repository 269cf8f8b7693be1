#include "autopilot/SpeedBelowCondition.h"

bool SpeedBelowCondition::test(const SimTime&, const Pose&, CEntity*, const Pose&) { return false; }
