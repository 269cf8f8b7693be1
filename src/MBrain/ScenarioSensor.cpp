/*
 * Turns what happens to an entity into mission scenario events, and starts, pauses and ends its
 * two scripts. init stores the event ids and the watched target but starts nothing; start begins
 * both scripts and submits a repeating distance check. That timer calls evReached until the target
 * is near, which raises the reach event and may put a second timer in its place that calls evLeft.
 * _pendingCheck holds the id of the active check, while _killed and _enabled decide which events
 * still get through.
 */
#include "MBrain/ScenarioSensor.h"

#include <new>

#include "CEntity/CEntity.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/DebugLogStream.h"
#include "kernel/EntityDescriptor.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/MultiplayerSession.h"

namespace {
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

void raiseScenario(int id) {
    // An id of 0 is dropped here, as is any id while there is no mission context.
    if (id != 0 && missionContext()) missionContext()->raiseScenarioEvent(id, false);
}

// Both values mean no event: 0 is the member default, -1 is what the mission load passes.
bool none(int eventId) { return eventId == 0 || eventId == -1; }

// The timers keep an id instead of a pointer and look the sensor up at each firing, so a timer
// that outlives its entity finds null and does nothing.
ScenarioSensor* sensorOf(const EntityId& id) {
    CEntity* e = id.isNull() ? nullptr : EntityRegistry::findById(id);
    return e ? e->scenarioSensor() : nullptr;
}

const EntityId& idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }
}  // namespace

std::string printEntityType(const EntityId& id) {
    static const char* const kNames[] = {
        "NONE, ",         "Rezav, ",          "Helicopter, ",     "Aircraft, ",      "Parachute, ",
        "ArmedVehicle, ", "Vehicle, ",        "Human, ",          "RadarSam, ",      "IrSam, ",
        "GunDish, ",      "GroundRadar, ",    "Building, ",       "TgtBuilding, ",   "Tree, ",
        "Boat, ",         "ArmedBoat, ",      "Beacon, ",         "FireSensor, ",    "Explosion, ",
        "Smoke, ",        "Fire, ",           "Balistic weapon, ", "Fixed weapon, ", "Homing weapon, ",
        "Guided weapon, ", "Mine weapon, ",   "Null, "};
    const int type = id.objectType;
    // The bound 27 must match the last index of the table, which has 28 names. Types 28 to 30
    // share one name, and negative or larger types are undefined. Type 2 with sequence 7 prints "
    // Obj:Helicopter, Seq:7, ".
    const char* name = type >= 0 && type <= 27 ? kNames[type]
                       : type >= 28 && type <= 30 ? "Controlled Aircraft, "
                                                  : "UnDefined !!!, ";
    return std::string(" Obj:") + name + "Seq:" + std::to_string(id.sequence) + ", ";
}

ScenarioSensor::~ScenarioSensor() { cancelCheck(); }

void ScenarioSensor::cancelCheck() {
    if (_pendingCheck && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_pendingCheck);
    // Zero means no check is pending, so cancelling twice does nothing the second time.
    _pendingCheck = 0;
}

std::string ScenarioSensor::ownerText() const { return printEntityType(idOf(_owner)); }

void ScenarioSensor::setReactions(int hitEvent, int destroyEvent, int combatEvent) {
    _hitEvent = hitEvent;
    _destroyEvent = destroyEvent;
    _combatEvent = combatEvent;
}

void ScenarioSensor::evHit() {
    if (_killed) return;
    if (_enabled) {
        debugLog() << "evHit() : entity " << ownerText() << " sends scenario event id " << _hitEvent << debugEndl;
        raiseScenario(_hitEvent);
    } else {
        debugLog() << "evHit() : entity " << ownerText() << "will not react to hit due to sensor off! " << debugEndl;
    }
}

void ScenarioSensor::evDestroy() {
    if (_enabled) {
        debugLog() << "evDestroy() : entity " << ownerText() << " sends scenario event " << _destroyEvent << debugEndl;
        raiseScenario(_destroyEvent);
    } else {
        debugLog() << "evDestroy() : entity " << ownerText() << "will not send scenario event due to sensor off! "
                   << debugEndl;
    }
}

void ScenarioSensor::evCombat() {
    if (_killed) return;
    debugLog() << "evCombat() : entity " << ownerText() << " sends scenario event " << _combatEvent << debugEndl;
    raiseScenario(_combatEvent);
}

void ScenarioSensor::setOwner(CEntity* owner) {
    _owner = owner;
    _motionScript.setOwner(owner);
    // The scripts keep their own owner pointers, which must change together with the sensor's, or
    // their commands would go on acting for the old entity.
    _triggerScript.setOwner(owner);
}

void ScenarioSensor::killScenario() {
    if (_killed) return;
    _motionScript.stop();
    _triggerScript.stop();
    // Set before the control status changes, so that a hit, combat or distance event arising from
    // that switch would already be ignored. It also makes a second kill return at once.
    _killed = 1;
    cancelCheck();
    if (_owner && _owner->status()) _owner->status()->switchControlStatus(MStatus::UNCONTROLLED);
    debugLog() << "killScenario(): Scenario of " << ownerText() << " is dead ! " << debugEndl;
}

void ScenarioSensor::start() {
    if (_owner && _owner->brain() && _owner->brain()->getCharacter()) return;
    if (isMultiplayerSession() && !isMultiplayerHost()) return;
    // Cleared before the check is submitted, which a killed sensor refuses.
    _killed = 0;
    // A missing first entry makes startEntry return 0 without effect, so an entity without scripts
    // still gets its distance check.
    _motionScript.startEntry(_firstMotionEntry);
    _triggerScript.startEntry(_firstTriggerEntry);
    // In a multiplayer session the check runs where the entity is controlled, which need not be
    // the host.
    if (!isMultiplayerSession() || !_owner || !_owner->netControl() || _owner->netControl()->isLocal())
        submitReachCheck();
}

void ScenarioSensor::submitReachCheck() {
    // A leave event alone is enough to need this check, because evReached is what submits the
    // leave check.
    if (_killed || (none(_reachEvent) && none(_leftEvent))) return;
    // A second start must not leave the first check running beside the new one.
    cancelCheck();
    CEntity* target = _reachTarget.isNull() ? nullptr : EntityRegistry::findById(_reachTarget);
    if (!target || !theSimGameEventHandler || !_owner || !_owner->descriptor()) return;
    debugLog() << "Entity " << ownerText() << " submitting evReached check for entity " << printEntityType(_reachTarget)
               << debugEndl;
    // Due at once and then every kCheckPeriod seconds, so a target already within reach is noticed
    // without waiting a full period.
    _pendingCheck =
        theSimGameEventHandler->scheduleEvent(new MScenarioEntityReachedTimer(_owner->descriptor()->id), now(), kCheckPeriod);
}

bool ScenarioSensor::withinReach(CEntity* target) {
    const SimTime t(now());
    Vec3 own = _owner && _owner->motion() ? _owner->motion()->getPosition(t) : Vec3();
    _ownPosition[0] = own.x;
    _ownPosition[1] = own.y;
    _ownPosition[2] = own.z;
    Vec3 other = target && target->motion() ? target->motion()->getPosition(t) : Vec3();
    const double dx = double(other.x) - own.x, dy = double(other.y) - own.y, dz = double(other.z) - own.z;
    // Comparing squares avoids a square root. With a reach of 100 and an offset of (60, 80, 0),
    // 10000 > 10000 is false, so a target exactly at the limit counts as outside.
    return double(_reachDistance) * _reachDistance > dx * dx + dy * dy + dz * dz;
}

void ScenarioSensor::evReached() {
    if (_killed) return;
    CEntity* target = _reachTarget.isNull() ? nullptr : EntityRegistry::findById(_reachTarget);
    // The watched entity is gone: nothing can come within reach any more.
    if (!target) {
        cancelCheck();
        return;
    }
    if (!withinReach(target)) return;
    debugLog() << "evReached() : Entity " << printEntityType(_reachTarget) << "within reach of entity " << ownerText()
               << " Evoking scenario event " << _reachEvent << debugEndl;
    // The check must be cancelled before the event is raised: a reaction may call start, and
    // cancelling afterwards would remove the check it has just submitted. This comes before the
    // sensor test too, so reaching the target with the sensor off uses up the check, and no leave
    // check follows.
    cancelCheck();
    if (!_enabled) {
        debugLog() << "evReached() : entity " << ownerText() << "will not send scenario event due to sensor off! "
                   << debugEndl;
        return;
    }
    raiseScenario(_reachEvent);
    // The reaction may have killed the scenario, or started a check of its own.
    if (_killed || none(_leftEvent) || _pendingCheck || !theSimGameEventHandler || !_owner || !_owner->descriptor()) return;
    debugLog() << "evReached(): Submitting evLeft check for entity " << ownerText() << debugEndl;
    _pendingCheck =
        theSimGameEventHandler->scheduleEvent(new MScenarioEntityLeftTimer(_owner->descriptor()->id), now(), kCheckPeriod);
}

void ScenarioSensor::evLeft() {
    if (_killed) return;
    CEntity* target = _reachTarget.isNull() ? nullptr : EntityRegistry::findById(_reachTarget);
    // A target that no longer exists counts as having left, unlike in evReached, where it ends the
    // check without an event.
    if (target && withinReach(target)) return;
    debugLog() << "evLeft() : Entity " << printEntityType(_reachTarget) << " left the distance of entity " << ownerText()
               << debugEndl;
    // Cancelled before raising, so that a check started by the reaction survives. Nothing here
    // submits a new reach check; the cycle begins again with start or submitReachCheck.
    cancelCheck();
    if (_enabled)
        raiseScenario(_leftEvent);
    else
        debugLog() << "evLeft() : entity " << ownerText() << "will not send scenario event due to sensor off! "
                   << debugEndl;
}

void ScenarioSensor::pauseScripts() {
    _motionScript.pause();
    _triggerScript.pause();
}

void ScenarioSensor::resumeScripts() {
    _motionScript.resume();
    _triggerScript.resume();
}

int ScenarioSensor::skipMotionScript(int entryId) { return _enabled ? _motionScript.startEntry(entryId) : 0; }

int ScenarioSensor::skipTriggerScript(int entryId) { return _enabled ? _triggerScript.startEntry(entryId) : 0; }

void ScenarioSensor::init(int hitEvent, int destroyEvent, int reachEvent, int leftEvent, int combatEvent,
                          const EntityId& reachTo, float reachDistance) {
    setReactions(hitEvent, destroyEvent, combatEvent);
    _reachEvent = reachEvent;
    _leftEvent = leftEvent;
    _reachTarget = reachTo;
    _reachDistance = reachDistance;
    // Only records where the scripts begin; their entries must be in the tables by the time start
    // is called.
    _firstMotionEntry = _firstTriggerEntry = 1;
}

int MScenarioEntityReachedTimer::execute() {
    if (ScenarioSensor* s = sensorOf(_owner)) s->evReached();
    return 0;
}

int MScenarioEntityLeftTimer::execute() {
    if (ScenarioSensor* s = sensorOf(_owner)) s->evLeft();
    return 0;
}

namespace {
// The entity kinds build the scenario sensor, and every entity deletes it, through this row.
[[maybe_unused]] const bool scenarioSensorRowFilled =
    (entityComponents.scenarioSensor = {
         [](CEntity* owner) -> ScenarioSensor* { return new (std::nothrow) ScenarioSensor(owner); },
         [](ScenarioSensor* sensor) { delete sensor; }},
     true);
}  // namespace
