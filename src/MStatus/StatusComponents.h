#pragma once
// What the status component asks of the entity's other components. Each operation tests the
// component it needs and skips its step when the entity has none.
#include <cstdint>

#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class CEntity;
struct DamageRecord;

namespace status_components {
// Brain and scenario sensing.
void stopBrain(CEntity* e);
void initBrain(CEntity* e, int flag);
bool hasBrain(const CEntity* e);
bool hasCharacterScript(const CEntity* e);
void startCharacterScript(CEntity* e);
// The brain's part of a destruction: its track withdrawn, its wingmen told, its character told.
void brainEntityDestroyed(CEntity* e);
void tellBrainAttacker(CEntity* e, CEntity* shooter);
const char* brainPathName(const CEntity* e);
void sensorHit(CEntity* e);
void sensorDestroyed(CEntity* e);
void sensorKill(CEntity* e);
void sensorRestart(CEntity* e);

// Shape and collision registration.
void setShapeActive(CEntity* e, bool on);
void registerCollision(CEntity* e, int enabled);
void unregisterCollision(CEntity* e);

// Visuals, sound, articulation, network control.
void setModelVariant(CEntity* e, int variant);
bool hasDamagedModel(const CEntity* e);
bool hasDestroyedModel(const CEntity* e);
void stopEngineSound(CEntity* e);
void resetEngineSound(CEntity* e);
void resetArticulation(CEntity* e);
// True when the entity is controlled on this machine (always outside a session).
bool controlledHere(const CEntity* e);
void sendHitReport(CEntity* e, uint32_t weaponPacked, bool destroyed, float damage);
// The damage scaling's new damage and destroyed flag for a hit; false when the hit does nothing
// (below the hit threshold, or no damage scaling).
bool computeDamage(CEntity* e, const DamageRecord& hit, float& damage, bool& destroyed);

// The weapon's target entity, or null.
CEntity* weaponTargetOf(CEntity* weapon);
// The player's command for the wingmen, through the player's brain.
void wingmanCommand(CEntity* e, int32_t command, int32_t addressee);
// The entity's lights: off when they are on, else on.
void toggleLights(CEntity* e);
// The flight model's option switch of the debug commands 121/20 and 121/21.
void switchControlOption(CEntity* e, bool on);

// Motion.
int currentMotionType(const CEntity* e);
void startFallingMotion(CEntity* e, double t);
void stopMotion(CEntity* e, double t);
bool poseAt(CEntity* e, double t, Pose& out);
float speedAt(CEntity* e, double t);
// The flight model (kind 30, created when missing) set up for the brain or the player and
// started at the pose with the velocity (200, 200, 0).
void startFlightModel(CEntity* e, bool forPlayer, const Pose& pose, double t);
// False (nothing done) when the current motion has no aircraft interface.
bool setAutomaticControl(CEntity* e);
// Flight command 0 for the autopilot of a flight model: the brain takes the aircraft over.
void setPlayerControlModes(CEntity* e);
void sendPlayerStick(CEntity* e, double t);
void setUpdateRate(CEntity* e, int index);
void autopilotTakeOver(CEntity* e);
void startPathMotion(CEntity* e, const char* path, double t);
void sendCockpitValue(CEntity* e, double t);
}  // namespace status_components
