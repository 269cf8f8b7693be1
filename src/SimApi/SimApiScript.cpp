// The motion and trigger script commands as direct calls on the entity a handle names.
#include <cmath>
#include <cstdlib>

#include "CEntity/CEntity.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/MBrain.h"
#include "MBrain/MotionScriptCommands.h"
#include "MBrain/ScenarioSensor.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "MMotion/Path.h"
#include "MMotion/PathMotion.h"
#include "MMotion/RunAwayMotion.h"
#include "MMotion/SmartChaseEntity.h"
#include "MMotion/StaticMotion.h"
#include "MMotion/SteerMotion.h"
#include "MMotion/TurnMotion.h"
#include "MMotion/TurnToHeadingMotion.h"
#include "MMotion/YawMotion.h"
#include "MStatus/MStatus.h"
#include "SimApi/AAAEffectEvent.h"
#include "SimApi/SubpartYawEvent.h"
#include "SimApi/SimApi.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "CEntity/EntityRegistry.h"
#include "SimApi/SimApiSupport.h"
#include "Weapons/MWeaponHandler.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/StatusMessages.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Pose.h"
#include "mission/MissionLoader.h"
#include "visuals/EntityArticulation.h"

using namespace simapi;

namespace {

// Duration for motions without a time limit, about 115 days.
constexpr double kUnlimitedSeconds = 10000000.0;
constexpr int kAntiAircraftSite = 21;
// Turn rate for the commands whose scripts supply none: yaw to azimuth and steer.
constexpr float kScriptTurnRate = 10.0f;

// The motion of the kind as the entity's pending motion, or null (no entity or motion).
MotionModel* create(int32_t handle, int kind, MMotion** motion) {
    CEntity* e = getEntityByHandle(handle);
    *motion = e ? e->motion() : nullptr;
    // The out parameter is written before this point, so a non-null result also guarantees a
    // non-null MMotion for switchTo. The created motion is still pending; it takes over when the
    // caller switches to it.
    return *motion ? (*motion)->createMotion(kind) : nullptr;
}

// Makes the pending motion current, so its parameters have to be set before this call. Sleep alone
// keeps the previous motion.
void switchTo(MMotion* m, bool keepPrevious = false) { m->switchMotion(simNow(), keepPrevious); }

// These values are handed to setPassFailTerms as plain ints, so the numbers must not be
// rearranged.
enum Scoring { kPassed = 0, kFailed = 1, kIgnored = 2, kScored = 3 };

void setScoring(int32_t handle, int status) {
    CEntity* e = getEntityByHandle(handle);
    if (e && e->status()) e->status()->setPassFailTerms(status);
}

// Owns the message and either posts or deletes it on every path. Handle 0 ends the mission without
// marking an entity. A non-zero handle that names no entity cancels the whole request, while an
// entity without a status still lets the message through.
void endMission(int32_t handle, int status, MissionMessage* message) {
    if (handle != 0) {
        CEntity* e = getEntityByHandle(handle);
        if (!e) {
            delete message;
            return;
        }
        if (e->status()) e->status()->setPassFailTerms(status);
    }
    MissionMessageLog* log = theMissionLoader ? theMissionLoader->messageLog() : nullptr;
    if (log) log->post(message);
    else delete message;
}

}  // namespace

void Sim_Script_Sleep(int32_t h) {
    MMotion* m = nullptr;
    // Uses the same static motion as Mhover, but keeps the previous one so that WakeUp can resume
    // it.
    if (create(h, StaticMotion::kType, &m)) switchTo(m, true);
}

void Sim_Script_WakeUp(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (e && e->motion()) e->motion()->resumePreviousMotion(simNow());
}

void Sim_Script_Mhover(int32_t h) {
    MMotion* m = nullptr;
    // The previous motion is not kept, unlike in Sleep.
    if (create(h, StaticMotion::kType, &m)) switchTo(m);
}

void Sim_Script_Mturn(int32_t h, float turnRate) {
    MMotion* m = nullptr;
    MotionModel* motion = create(h, TurnMotion::kType, &m);
    if (!motion) return;
    // If the motion offers no parameters of this type, the switch below still happens and the
    // motion runs with the values it was created with. The other motion commands follow the same
    // pattern.
    if (auto* p = motion->params<TurnMotionParams>()) p->setMotionParams(turnRate);
    switchTo(m);
}

void Sim_Script_MturnHead(int32_t h, float headingDegrees, float turnRate) {
    MMotion* m = nullptr;
    MotionModel* motion = create(h, TurnToHeadingMotion::kType, &m);
    if (!motion) return;
    // The parameters take the rate first and the heading second, the reverse of the script's
    // order.
    if (auto* p = motion->params<TurnToHeadingMotionParams>()) p->setMotionParams(turnRate, headingDegrees);
    switchTo(m);
}

void Sim_Script_MyawToAzimuth(int32_t h, float azimuthDegrees) {
    MMotion* m = nullptr;
    MotionModel* motion = create(h, 7, &m);
    if (!motion) return;
    // For this kind the motion object itself is the parameter interface, hence the cast instead of
    // params.
    if (auto* p = dynamic_cast<YawToAzimuthParams*>(motion)) p->setTurn(kScriptTurnRate, azimuthDegrees);
    switchTo(m);
}

// Turrets (type codes 250 and 291..339) turn their articulated part, and code 270 lowers its
// own, by the subpart yaw event; every other entity turns as a whole.
void Sim_Script_MyawToTarget(int32_t h, int32_t target) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    CEntity* t = getEntityByHandle(target);
    if (!t || !e->motion()) return;
    // An entity without a descriptor gets code 0 and so turns as a whole.
    const int32_t code = e->descriptor() ? e->descriptor()->getTypeCode() : 0;
    if (code == 250 || (code >= 291 && code <= 339) || code == 270) {
        if (!theSimGameEventHandler) return;
        // Code 270 is given no target, which selects the lowering branch in
        // SubpartYawEvent::execute. The last argument picks the turret angle for code 250 and the
        // launcher angle for 291 to 339.
        auto* turn = new SubpartYawEvent(e, code == 270 ? nullptr : t, code == 250);
        const uint32_t id = theSimGameEventHandler->scheduleEvent(turn, now(), 1.0);
        // Id 0 means the event was not scheduled, so it still belongs to this function and is
        // deleted. Otherwise the event must learn its id, because execute uses it to cancel
        // itself.
        if (!id) delete turn;
        else turn->setEventId(id);
        return;
    }
    MotionModel* motion = e->motion()->createMotion(9);
    if (!motion) return;
    if (auto* p = motion->auxParams<YawToTargetParams>()) p->setTarget(t);
    switchTo(e->motion());
}

void Sim_Script_Mchase(int32_t h, int32_t target) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    CEntity* t = getEntityByHandle(target);
    if (!t || !e->motion()) return;
    MotionModel* motion = e->motion()->createMotion(11);
    if (!motion) return;
    // The chase radius varies with the entity's motion category; the other two distances and rates
    // are the same for every chaser.
    if (auto* p = motion->params<SmartChaseEntityParams>())
        p->setMotionParams(t, 10.0f, MotionScriptCommand::chaseRadius(e->motion()->category()), 500.0f);
    switchTo(e->motion());
}

void Sim_Script_MrunAway(int32_t h, int32_t target) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    CEntity* t = getEntityByHandle(target);
    if (!t || !e->motion()) return;
    MotionModel* motion = e->motion()->createMotion(RunAwayMotion::kType);
    if (!motion) return;
    if (auto* p = motion->params<RunAwayMotionParams>()) p->setMotionParams(t);
    switchTo(e->motion());
}

void Sim_Script_Msteer(int32_t h, float x, float y, float z) {
    MMotion* m = nullptr;
    MotionModel* motion = create(h, SteerMotion::kType, &m);
    if (!motion) return;
    if (auto* p = motion->params<SteerMotionParams>()) p->setMotionParams(kScriptTurnRate, Vec3(x, y, z));
    switchTo(m);
}

void Sim_Script_Maccelerate(int32_t h, float finalSpeed, double duration) {
    MMotion* m = nullptr;
    MotionModel* motion = create(h, AccelerateMotion::kType, &m);
    if (!motion) return;
    // A duration of -1 means no time limit; other values pass unchanged. The parameters take the
    // duration before the speed.
    if (auto* p = motion->params<AccelerateMotionParams>()) p->setMotionParams(duration == -1.0 ? kUnlimitedSeconds : duration, finalSpeed);
    switchTo(m);
}

void Sim_Script_MtrackPath(int32_t h, const char* pathName, int32_t direction, float x, float y, float z, double duration) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    Path* path = nullptr;
    // A given name is looked up in the mission, and a failed lookup does not fall back on the
    // brain. Without a name the path comes from the entity's brain.
    if (pathName) path = theMissionLoader ? theMissionLoader->findPath(pathName) : nullptr;
    else if (e->brain()) path = e->brain()->takePath();
    if (!path || !e->motion()) {
        setLastError(kNotAvailable);
        return;
    }
    double d = duration;
    // With -1 the duration is the time needed to cover the whole path: a length of 6000 at speed
    // 150 gives 40 seconds. Speed 0 would divide by zero, so it gets the unlimited duration
    // instead. A path with fewer than two vertices has length 0.
    if (duration == -1.0) {
        const int n = path->vertexCount();
        const double length = n > 1 ? path->lengthBetween(0, n - 1) : 0.0;
        d = path->speed() != 0.0f ? length / path->speed() : kUnlimitedSeconds;
    }
    MotionModel* motion = e->motion()->createMotion(PathMotion::kType);
    if (!motion) return;
    // All-zero coordinates mean that no point was given, so the exact origin cannot be chosen as
    // one.
    const bool toEnd = x == 0.0f && y == 0.0f && z == 0.0f;
    // A direction of -1 becomes 2 and every other value becomes 1.
    if (auto* p = motion->params<PathMotionParams>())
        p->setMotionParams(path, direction == -1 ? 2 : 1, 2, toEnd ? 2 : 1, Vec3(x, y, z), d);
    switchTo(e->motion());
}

void Sim_Script_TlaunchAtLocation(int32_t h, float x, float y, float z) {
    CEntity* e = getEntityByHandle(h);
    if (e && e->weaponHandler()) e->weaponHandler()->scenarioFireAt(Pose(Vec3(x, y, z), {}));
}

void Sim_Script_TlaunchAtTarget(int32_t h, int32_t target, int32_t flag) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    CEntity* t = getEntityByHandle(target);
    // The low byte of the flag alone decides: 1 gives true, 256 gives false. The target is passed
    // by id, so it needs a descriptor.
    if (t && t->descriptor() && e->weaponHandler()) e->weaponHandler()->scenarioFireAtTarget(t->descriptor()->id, (flag & 0xFF) != 0);
}

void Sim_Script_Texplode(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    // The shield is honoured for the player's entity only; any other entity explodes even with its
    // shield on.
    const bool shielded = e == playerEntity && e->damageScaling() && e->damageScaling()->shield();
    if (!shielded && e->status()) e->status()->applyDamage(0.0f, 5, nullEntityId);
}

void Sim_Script_TscenarioEvent(int32_t event) {
    if (theMissionLoader) theMissionLoader->raiseScenarioEvent(event, false);
}

void Sim_Script_TplayMessage(int32_t messageId) {
    // Message id 0 means there is nothing to play.
    if (messageId != 0 && theMissionLoader) theMissionLoader->playMissionMessage(messageId, 1);
}

void Sim_Script_TdisplayText(int32_t, const char* text) {
    if (!text) {
        setLastError(kOutOfRange);
        return;
    }
    // The entity handle is ignored, since the text goes to the player's cockpit. Without a cockpit
    // nothing is shown and no error is set.
    if (playerCockpit) playerCockpit->displayTextMessage(text, 3, 1, 300);
}

// The cockpit ignores the codes it has no damage kind for.
void Sim_Script_TdamageEntity(int32_t, int32_t damageType) {
    // Codes 0 to 39 are accepted; -1 and 40 set the error.
    if (damageType < 0 || damageType > 39) {
        setLastError(kOutOfRange);
        return;
    }
    if (playerCockpit) playerCockpit->applyDamage(int(damageType));
}

void Sim_Script_TkillScenario(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (e && e->scenarioSensor()) e->scenarioSensor()->killScenario();
}

void Sim_Script_TshieldOn(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    // Texplode checks this shield before it destroys the player's entity.
    if (e && e->damageScaling()) e->damageScaling()->setShield(1);
}

void Sim_Script_TshieldOff(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (e && e->damageScaling()) e->damageScaling()->setShield(0);
}

void Sim_Script_TvisibleOn(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (e && e->visualSettings()) e->visualSettings()->show();
}

void Sim_Script_TvisibleOff(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (e && e->visualSettings()) e->visualSettings()->hide();
}

// The effects have no sensor-on effect yet: an anti-aircraft site (object type 21) switches
// its sensor on as every other entity does.
void Sim_Script_TsensorOn(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (e && e->scenarioSensor()) e->scenarioSensor()->setEnabled(true);
}

// An anti-aircraft site fires its barrage instead.
void Sim_Script_TsensorOff(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return;
    // The site is recognised by the object type inside its id, not by the type code that
    // MyawToTarget uses.
    if (e->descriptor() && e->descriptor()->id.objectType == kAntiAircraftSite) {
        if (!theSimGameEventHandler) return;
        auto* barrage = new AAAEffectEvent(e);
        const uint32_t id = theSimGameEventHandler->scheduleEvent(barrage, now(), 3.0);
        // Same ownership rule as for the yaw event: delete it if it was not scheduled, otherwise
        // give it the id it needs to cancel itself.
        if (!id) delete barrage;
        else barrage->setEventId(id);
        return;
    }
    if (e->scenarioSensor()) e->scenarioSensor()->setEnabled(false);
}

// Moves the part one step per run and cancels its own event once the part has arrived or something
// it needs is gone. Entities are looked up by id on each run because they may have disappeared
// since the event was scheduled.
int SubpartYawEvent::execute() {
    CEntity* e = _entity.isNull() ? nullptr : EntityRegistry::findById(_entity);
    auto* art = e ? dynamic_cast<EntityArticulation*>(e->articulation()) : nullptr;
    auto cancel = [&] {
        if (theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_eventId);
    };
    if (!art) {
        cancel();
        return 0;
    }
    if (!_hasTarget) {
        // Lowers the part by 1.5 degrees a run. Starting from 0 it reaches -90 after 60 runs, and
        // the next run cancels the event.
        if (art->carrierAngle > -90.0f) art->carrierAngle -= 1.5f;
        else cancel();
        return 0;
    }
    CEntity* t = _target.isNull() ? nullptr : EntityRegistry::findById(_target);
    if (!t || !e->motion() || !t->motion()) {
        cancel();
        return 0;
    }
    // The turret's part is the first angle, a launcher's the third.
    float& angle = _useFirstAngle ? art->turretAngle : art->launcherAngle;
    const Vec3 own = e->motion()->getPosition(simNow()), at = t->motion()->getPosition(simNow());
    const float dx = at.x - own.x, dy = at.y - own.y;
    // With x as the first argument the bearing is 0 along +y and grows towards +x, in radians.
    // Coinciding positions give 0.
    const float bearing = dx != 0.0f || dy != 0.0f ? std::atan2(dx, dy) : 0.0f;
    const int whole = int(angle);
    // The tolerance is 10.5 degrees in radians, slightly more than the 10-degree step. For a
    // target at bearing 90 degrees and a part at 0, the angle steps up to 80, where the remaining
    // 10 degrees are within tolerance and the event is cancelled.
    if (std::fabs(bearing - float(whole % 180) * 0.017453292f) > 0.18325957f)
        angle = float(std::abs((whole + 10) % 360));
    else
        cancel();
    return 0;
}

// Creates one barrage effect per run and counts the runs. Counting goes on even if the entity has
// gone, so the event still comes to its end.
int AAAEffectEvent::execute() {
    CEntity* e = _entity.isNull() ? nullptr : EntityRegistry::findById(_entity);
    if (e && theSimEffectManager) theSimEffectManager->createAAAEffect(e, kBarrageSize);
    const int old = _count;
    _count = old + 1;
    // Compares the count from before this run: counting from 0 with a limit of 5, the seventh run
    // cancels the event, after creating its own effect.
    if (old > _limit && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_eventId);
    return 0;
}

void Sim_Script_TenableCombat(int32_t h) {
    if (MBrain* b = brainOf(h)) b->enableCombat();
}

void Sim_Script_TdisableCombat(int32_t h) {
    if (MBrain* b = brainOf(h)) b->disableCombat();
}

// The message is allocated before the handle is looked up, which is why endMission has to dispose
// of it when it gives up.
void Sim_Script_TmissionPassed(int32_t h) { endMission(h, kPassed, new MissionPassedMessage); }
void Sim_Script_TmissionFailed(int32_t h) { endMission(h, kFailed, new MissionFailedMessage); }
// Changes the entity's pass and fail terms without posting a mission message.
void Sim_Script_TignoreEntity(int32_t h) { setScoring(h, kIgnored); }
void Sim_Script_TscoringStatus(int32_t h) { setScoring(h, kScored); }
