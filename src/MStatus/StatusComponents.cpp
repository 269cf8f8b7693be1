#include "MStatus/StatusComponents.h"

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/NetMessageRouter.h"

// Components that the entity kinds do not build yet answer as absent: the step is skipped.
namespace status_components {

void stopBrain(CEntity*) {}
void initBrain(CEntity*, int) {}
bool hasBrain(const CEntity* e) { return e && e->brain(); }
bool hasCharacterScript(const CEntity*) { return false; }
void startCharacterScript(CEntity*) {}
void tellBrainAttacker(CEntity*, CEntity*) {}
const char* brainPathName(const CEntity*) { return nullptr; }
void sensorHit(CEntity*) {}
void sensorDestroyed(CEntity*) {}
void sensorKill(CEntity*) {}
void sensorRestart(CEntity*) {}

void setShapeActive(CEntity*, bool) {}
void registerCollision(CEntity*, int) {}
void unregisterCollision(CEntity*) {}

void setModelVariant(CEntity*, int) {}
bool hasDamagedModel(const CEntity*) { return false; }
bool hasDestroyedModel(const CEntity*) { return false; }
void stopEngineSound(CEntity*) {}
void resetEngineSound(CEntity*) {}
void resetArticulation(CEntity*) {}
bool controlledHere(const CEntity*) { return true; }
void sendHitReport(CEntity* e, uint32_t weaponPacked, bool destroyed, float damage) {
    if (!e || !e->descriptor() || !theNetMessageRouter) return;
    auto* m = new NetEntityEventMessage(NetEntityEventMessage::kHit, weaponPacked, e->descriptor()->id.packed());
    m->setHit(destroyed, static_cast<int>(damage * 51.1f));
    theNetMessageRouter->send(m, 0, 0);
}
bool computeDamage(CEntity*, const DamageRecord&, float&, bool&) { return false; }

CEntity* weaponTargetOf(CEntity*) { return nullptr; }
void wingmanCommand(CEntity*, int32_t, int32_t) {}
void toggleLights(CEntity*) {}
void switchControlOption(CEntity*, bool) {}

int currentMotionType(const CEntity* e) { return e && e->motion() ? e->motion()->currentMotionType() : 0; }

void startFallingMotion(CEntity* e, double t) {
    if (e && e->motion()) e->motion()->startDestructionMotion(t);
}

void stopMotion(CEntity* e, double t) {
    if (e && e->motion()) e->motion()->freezeInPlace(t);
}

bool poseAt(CEntity* e, double t, Pose& out) {
    if (!e || !e->motion()) return false;
    out = e->motion()->getLocation(t);
    return true;
}

float speedAt(CEntity* e, double t) { return e && e->motion() ? e->motion()->speed(t) : 0.0f; }

void startFlightModel(CEntity* e, bool, const Pose& pose, double) {
    if (!e || !e->motion()) return;
    Pose zero;
    if (!(pose.position.x == zero.position.x && pose.position.y == zero.position.y && pose.position.z == zero.position.z))
        e->motion()->setPose(pose);
}

void setAutomaticControl(CEntity*) {}
void setPlayerControlModes(CEntity*) {}
void sendPlayerStick(CEntity*, double) {}
void setUpdateRate(CEntity*, int) {}
void autopilotTakeOver(CEntity*) {}
void startPathMotion(CEntity*, const char*, double) {}
void sendCockpitValue(CEntity*, double) {}

}  // namespace status_components
