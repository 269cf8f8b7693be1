/*
 * Free functions that carry out status changes on an entity by reaching through it to its brain,
 * scenario sensor, shape, collision, sound, visual settings and motion. A missing entity or
 * component generally turns a command into nothing and a query into null, false or zero, so
 * callers need not test first; controlledHere answers true instead. No state is kept here: what
 * changes lives in the components. Motion changes follow one order: create the new motion, set its
 * parameters while it is pending, then switch to it.
 */
#include "MStatus/StatusComponents.h"

#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/ControlledAircraft.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/ObjectType.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/MBrain.h"
#include "MBrain/ScenarioSensor.h"
#include "MMotion/MMotion.h"
#include "MMotion/Path.h"
#include "MMotion/PathMotion.h"
#include "MShape/MShape.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/NetFieldCodes.h"
#include "SimUnit/NetMessage.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SimUnit/PlayerInputDevice.h"
#include "Weapons/DamageRecord.h"
#include "Weapons/MWeapon.h"
#include "visuals/EntityArticulation.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "SimUnit/MultiplayerSession.h"
#include "multiplayer/StatusMessages.h"
#include "gamedb/MissionDllCharacter.h"
#include "platform/dbg.h"

// Steps whose component operation the entity kinds do not offer yet are skipped.
namespace status_components {

void stopBrain(CEntity* e) {
    if (e && e->brain()) e->brain()->stopBrain();
}
void initBrain(CEntity* e, int flag) {
    if (e && e->brain()) e->brain()->initBrain(flag != 0);
}
bool hasBrain(const CEntity* e) { return e && e->brain(); }
bool hasCharacterScript(const CEntity* e) { return e && e->brain() && e->brain()->getCharacter(); }
void startCharacterScript(CEntity* e) {
    if (e && e->brain() && e->brain()->getCharacter()) e->brain()->getCharacter()->restart();
}
void brainEntityDestroyed(CEntity* e) {
    if (e && e->brain()) e->brain()->onEntityDestroyed();
}
void tellBrainAttacker(CEntity* e, CEntity* shooter) {
    if (e && e->brain()) e->brain()->setLastAttacker(shooter);
}
// Null when there is no brain to ask; startPathMotion accepts a null name and then leaves the
// motion as it is.
const char* brainPathName(const CEntity* e) { return e && e->brain() ? e->brain()->getPathName() : nullptr; }
void sensorHit(CEntity* e) {
    if (e && e->scenarioSensor()) e->scenarioSensor()->evHit();
}
void sensorDestroyed(CEntity* e) {
    if (e && e->scenarioSensor()) e->scenarioSensor()->evDestroy();
}
void sensorKill(CEntity* e) {
    if (e && e->scenarioSensor()) e->scenarioSensor()->killScenario();
}
void sensorRestart(CEntity* e) {
    if (e && e->scenarioSensor()) e->scenarioSensor()->start();
}

void setShapeActive(CEntity* e, bool on) {
    if (!e || !e->shape()) return;
    if (on)
        e->shape()->activate();
    else
        e->shape()->deactivate();
}
void registerCollision(CEntity* e, int enabled) {
    if (e && e->collision()) e->collision()->registerEntity(enabled);
}
void unregisterCollision(CEntity* e) {
    if (e && e->collision()) e->collision()->unregisterEntity();
}

void setModelVariant(CEntity* e, int variant) {
    if (e && e->visualSettings()) e->visualSettings()->setModelVariant(variant);
}
// False covers both an entity without visual settings and one whose settings hold no such model.
bool hasDamagedModel(const CEntity* e) {
    return e && e->visualSettings() && e->visualSettings()->model(EntityVisualSettings::DAMAGED);
}
bool hasDestroyedModel(const CEntity* e) {
    return e && e->visualSettings() && e->visualSettings()->model(EntityVisualSettings::DESTROYED);
}
void stopEngineSound(CEntity* e) {
    if (e && e->engineSound()) e->engineSound()->stopAll();
}
void resetEngineSound(CEntity* e) {
    if (e && e->engineSound()) e->engineSound()->play(0);
}
void resetArticulation(CEntity* e) {
    if (e && e->articulation()) e->articulation()->reset();
}

// Outside a multiplayer session everything is driven by this machine. Within one, a null entity or
// one without net control also counts as local, so only a net control that denies it gives false.
bool controlledHere(const CEntity* e) {
    if (!isMultiplayerSession()) return true;
    return !e || !e->netControl() || e->netControl()->isLocal();
}

// Needs a descriptor, since the message names the entity by its packed id, and a ready router;
// otherwise the report is dropped. An entity without net control is reported to the host. The
// damage travels in encoded form, not as the raw float.
void sendHitReport(CEntity* e, uint32_t weaponPacked, bool destroyed, float damage) {
    if (!e || !e->descriptor() || !netMessageRouterReady()) return;
    // To the machine that drives the entity.
    const int owner = e->netControl() ? e->netControl()->controller() : kMultiplayerHostPlayer;
    sendNetMessage(new HitMessage(e->descriptor()->id.packed(), weaponPacked, destroyed,
                                  NetFieldCodes::encodeFraction(damage), owner));
}

// Damage and destroyed are written only when the result is true, so a caller must not read them
// after false.
bool computeDamage(CEntity* e, const DamageRecord& hit, float& damage, bool& destroyed) {
    if (!e || !e->damageScaling()) return false;
    DamageScaling& scaling = *e->damageScaling();
    // A hit equal to the threshold still counts: with a threshold of 10, a value of 10 is computed
    // and 9.5 is ignored.
    if (scaling.hitThreshold() > hit.hitValue) return false;
    // The computation leaves its result in the record it is given, so it works on a copy and the
    // caller's hit stays unchanged.
    DamageRecord work = hit;
    destroyed = scaling.computeDamage(work) != 0;
    damage = work.result;
    return true;
}

// Null means either that the entity is not a weapon or that the weapon has no target; callers
// cannot tell the two apart.
CEntity* weaponTargetOf(CEntity* weapon) {
    MWeapon* w = weapon ? weapon->asWeapon() : nullptr;
    return w ? w->targetEntity() : nullptr;
}
void wingmanCommand(CEntity* e, int32_t command, int32_t addressee) {
    if (e && e->brain()) e->brain()->issueWingmanCommand(command, addressee);
}

void toggleLights(CEntity* e) {
    if (!e || !e->visualSettings()) return;
    EntityVisualSettings& v = *e->visualSettings();
    // One flag decides for all the lights: they are set together to its opposite rather than
    // flipped one by one.
    v.setAllLights(!v.lightsOnFlag());
}

namespace {
// Null without a motion, and also when the motion offers no aircraft controls, so each caller
// tests the result.
AircraftControls* controlsOf(CEntity* e) { return e && e->motion() ? e->motion()->aircraftControls() : nullptr; }
// The flight model's two control modes: simplified aerodynamics and the weight floor.
void setControlModes(AircraftControls& c, bool simplified, bool weightFloor) {
    c.setSimplifiedAero(simplified);
    c.setWeightFloor(weightFloor);
}
// The player's modes come from the gameplay options as they stand at the call; a later change of
// the options needs another call to take effect here.
void setPlayerModes(AircraftControls& c) {
    const GameplayOptions& o = GameplayOptions::instance();
    setControlModes(c, o.basicFlightModel(), o.unlimitedFuel());
}
constexpr size_t kLogNameLength = 19;
}  // namespace

void switchControlOption(CEntity* e, bool on) {
    if (AircraftControls* c = controlsOf(e)) c->setStabilityAugmentation(on);
}

int currentMotionType(const CEntity* e) { return e && e->motion() ? e->motion()->currentMotionType() : 0; }

void startFallingMotion(CEntity* e, double t) {
    if (e && e->motion()) e->motion()->startDestructionMotion(t);
}

void stopMotion(CEntity* e, double t) {
    if (e && e->motion()) e->motion()->freezeInPlace(t);
}

// On false, out keeps whatever the caller had in it.
bool poseAt(CEntity* e, double t, Pose& out) {
    if (!e || !e->motion()) return false;
    out = e->motion()->getLocation(t);
    return true;
}

float speedAt(CEntity* e, double t) { return e && e->motion() ? e->motion()->speed(t) : 0.0f; }

// Puts an aircraft under the flight model, either by creating one and switching to it or by
// restarting the one that already flies. forPlayer selects the option-driven modes and the level
// trim; other aircraft get simplified aerodynamics without the weight floor.
void startFlightModel(CEntity* e, bool forPlayer, const Pose& pose, double t) {
    if (!e || !e->motion()) return;
    // A ground site or ship keeps its own motion: a flight model would drop it onto the terrain,
    // and its ground contact would destroy it as a crash.
    if (!e->descriptor() || !isAircraftType(e->descriptor()->id.objectType)) return;
    MMotion& m = *e->motion();
    // A pose of exact zeros means that none was given. One non-zero component is enough to make it
    // count: position 0, 0, 0 with a yaw of 90 is used as passed.
    const bool zero = pose.position.x == 0.0f && pose.position.y == 0.0f && pose.position.z == 0.0f &&
                      pose.angles.pitch.value() == 0.0f && pose.angles.roll.value() == 0.0f && pose.angles.yaw.value() == 0.0f;
    // The entity's own pose: a controlled aircraft keeps the pose it was placed at (or the one its
    // motion reported) for a moment, where its first motion's height channel has a ceiling.
    auto* aircraft = dynamic_cast<ControlledAircraft*>(e);
    // Read before the switch below, while the old motion can still tell where the entity is.
    Pose at = !zero ? pose : aircraft ? aircraft->getPose(t) : m.getLocation(t);
    // A flight model already flying is started again in place of a new one.
    MotionModel* created = m.currentMotionType() == MMotion::kFlightModelType ? nullptr : m.createMotion(MMotion::kFlightModelType);
    // A created model is still pending, so its controls are taken from the model itself; the
    // motion's own accessor serves the case where nothing was created.
    AircraftControls* c = created ? created->aircraftInterface() : m.aircraftControls();
    // Without flight controls the entity is only placed at the pose, and no switch or restart
    // takes place.
    if (!c) {
        m.setPose(at);
        return;
    }
    if (e->descriptor()) {
        c->setMotionParams(e->descriptor()->getTypeCode());
        const char* name = e->descriptor()->name();
        // A null name becomes an empty string, as std::string must not be built from null. Longer
        // names are cut: one of 25 characters loses its last six.
        c->setLogName(std::string(name ? name : "").substr(0, kLogNameLength));
    }
    if (forPlayer)
        setPlayerModes(*c);
    else
        setControlModes(*c, true, false);
    // Used for the switch and the restart alike; its length is about 283, the square root of
    // 80000.
    const Vec3 velocity(200.0f, 200.0f, 0.0f);
    if (created)
        m.switchMotionAt(SimTime(t), at, velocity);
    else
        m.restartCurrentMotion(SimTime(t), at, velocity);
    // Nobody holds the player's stick yet: in the air the jet starts trimmed for level flight
    // at its start speed, and flies on straight until the pilot acts.
    if (forPlayer)
        if (AircraftControls* flying = m.aircraftControls()) flying->trimLevelFlight(t);
}

// Sets the modes startFlightModel gives to aircraft not flown by the player, whatever the gameplay
// options say. False tells the caller that there were no controls to set.
bool setAutomaticControl(CEntity* e) {
    AircraftControls* c = controlsOf(e);
    if (c) setControlModes(*c, true, false);
    return c != nullptr;
}
void setPlayerControlModes(CEntity* e) {
    if (AircraftControls* c = controlsOf(e)) setPlayerModes(*c);
}
void sendPlayerStick(CEntity* e, double) {
    if (!e || !e->motion() || !playerInputDevice()) return;
    MMotion& m = *e->motion();
    // A throttle axis not in use answers -1: the motion keeps its throttle.
    const int throttle = playerInputDevice()->getThrottleAxis();
    // Zero is a real position, the closed throttle, and must be passed on; only negative answers
    // are left out.
    if (throttle >= 0) {
        MotionInput in = MotionInput::throttle(static_cast<float>(throttle) * 0.01f);
        m.handleMotionInput(in);
    }
    // The axes are scaled by a hundredth, and the aileron also changes sign: readings of 50 and 50
    // are sent as 0.5 and -0.5.
    MotionInput stick = MotionInput::joystick(static_cast<float>(playerInputDevice()->getElevatorAxis()) * 0.01f,
                                              static_cast<float>(playerInputDevice()->getAileronAxis()) * -0.01f);
    m.handleMotionInput(stick);
}
void setUpdateRate(CEntity* e, int index) {
    if (e && e->motion()) e->motion()->setUpdateRateIndex(index);
}
void autopilotTakeOver(CEntity* e) {
    // The command is meant for the flight model, so an entity on any other motion type is left
    // alone.
    if (!e || !e->motion() || e->motion()->currentMotionType() != MMotion::kFlightModelType) return;
    e->motion()->flightCommand(0, nullptr, &zeroPoseCopy());
}
// Looks the name up among the mission's paths and sends the entity along the one found. A null
// name or a missing mission context ends the call silently, while an unknown name is logged; in
// each case the current motion goes on.
void startPathMotion(CEntity* e, const char* name, double t) {
    if (!e || !e->motion() || !name || !missionContext()) return;
    Path* path = missionContext()->findPath(name);
    if (!path) {
        plat::dbg::debugOut(std::string("status: the brain's path \"") + name + "\" is not a path of the mission; no path motion.\n");
        return;
    }
    MMotion& m = *e->motion();
    // The "PATH" script form without duration or end point: forward at the entity's own speed
    // to the path's end.
    auto* params = m.createMotion(PathMotion::kType) ? m.pendingMotion()->params<PathMotionParams>() : nullptr;
    // Null when the motion could not be created or its parameters are of another type. Returning
    // before the switch keeps the entity on its current motion.
    if (!params) return;
    params->setMotionParams(path, 1, 1, 2, Vec3(), 1e7);
    m.switchMotion(SimTime(t));
}
void sendCockpitValue(CEntity*, double) {}

}  // namespace status_components
