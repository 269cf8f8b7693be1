#pragma once
// The brain actions, one class per action keyword of the mission's "Action" rows, and the
// factory that makes them by the row's Type code.
#include <cstdint>
#include <string>

#include "MBrain/BAction.h"
#include "MBrain/BActionCountermeasures.h"
#include "MBrain/BActionManeuvers.h"
#include "MBrain/BActionScenario.h"
#include "MBrain/BActionTargets.h"
#include "MBrain/BActionWeapons.h"

// The action class of an "Action" row's Type code, with the weapon parameters for every class
// but the brain switch (which takes brainName); null for a code that has no class.
BAction* makeBrainAction(int typeCode, const std::string& brainName, int32_t weaponCategory, int32_t rippleSize,
                         int32_t rippleSpace, int32_t fireInterval);
