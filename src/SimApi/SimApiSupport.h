#pragma once
// Helpers of the exported functions' bodies.
#include <cstdint>

#include "SimApi/ScriptFrame.h"
#include "kernel/SimTime.h"

class CEntity;
class MBrain;
class Formation;
struct FormationMembership;

namespace simapi {

inline SimTime simNow() { return SimTime(now()); }
// The entity's brain after the handle lookup, or null.
MBrain* brainOf(int32_t handle, CEntity** entity = nullptr);
bool isDestroyed(const CEntity* e);
// Life status neither 4 nor 5 and control status not 0.
bool isAlive(const CEntity* e);
bool sameEntity(const CEntity* a, const CEntity* b);
const FormationMembership* membershipOf(const CEntity* e);
Formation* formationOf(const CEntity* e);
CEntity* targetOf(const CEntity* e);
// A formation manoeuvre with command c flown on the entity's formation leader.
void formationManeuver(int32_t handle, int command);
// The stores selection of the weapon actions; on success the brain's fire interval and class 4.
void selectWeapon(int32_t handle, bool byCategory, int selector, int32_t rippleSize, int32_t rippleSpace, float interval);
// Leaves combat; resumeMotion first resumes the motion that combat replaced.
void stopCombat(int32_t handle, bool resumeMotion);

}  // namespace simapi
