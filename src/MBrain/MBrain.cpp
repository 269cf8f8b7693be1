/*
 * Drives an entity by scanning a list of rules: update() runs the actions of rules whose
 * conditions hold, and the brain offers them targets, flight commands, lockouts and waypoint
 * orders to work with. initBrain resets the state, builds the fire control for the types that have
 * one and starts the character, while scheduleUpdate books the scan once rules are set. Targets
 * and attackers are remembered by id and looked up at each use, so no pointer to them is held
 * between scans. In multiplayer only the host starts and schedules brains.
 */
#include "MBrain/MBrain.h"

#include <new>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/ObjectType.h"
#include "MBrain/BrainActionList.h"
#include "MBrain/BrainRuleList.h"
#include "MBrain/BrainWeaponSlots.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrainTimers.h"
#include "MBrain/RuleOperator.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/Path.h"
#include "MStatus/MStatus.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeaponHandler.h"
#include "gamedb/MissionDllCharacter.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/Pose.h"
#include "SimUnit/MultiplayerSession.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "radio/MissionSoundsManager.h"

namespace {
constexpr int kFirstIntervalCode = 450;
constexpr int kLastIntervalCode = 540;
constexpr int kFlightModelMotion = 30;
constexpr int kReleaseControl = 0;
constexpr int kSafe = 1;

// Without an event handler the time is 0, so lockouts with a later end do not run out.
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

bool inMultiplayer() { return isMultiplayer(); }
// Asked only in a session, where it is the manager's host flag.
bool isHost() { return isMultiplayerHost(); }

EntityId idOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id : nullEntityId; }

CEntity* resolve(const EntityId& id) { return id.isNull() ? nullptr : EntityRegistry::findById(id); }

int objectTypeOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id.objectType : 0; }

// The row of the fire-control table for an object type; false when the type has none.
struct FireControlRow {
    int kind, slots, intervalCode;
};
// The interval code is turned into seconds by intervalForCode: 500 gives 6 s and 460 gives 2 s
// before the difficulty factor.
bool fireControlRow(int objectType, FireControlRow& row) {
    switch (objectType) {
    case OT_HELICOPTER:
    case OT_ARMED_VEHICLE:
    case OT_IR_SAM: row = {1, 5, 500}; return true;
    case OT_GUN_DISH:
    case OT_ARMED_BOAT: row = {2, 5, 500}; return true;
    case OT_RADAR_SAM: row = {3, 5, 500}; return true;
    case OT_CONTROLLED_AIRCRAFT: row = {4, 10, 460}; return true;
    default: return false;
    }
}

// A wingman (slot 1..3 of the formation) that takes the leader's waypoint orders.
MBrain* wingmanBrain(const Formation* f, int slot) {
    CEntity* m = f->getMember(slot);
    // An empty slot, or a member without status or brain, takes no orders; neither does one
    // destroyed, killed or uncontrolled.
    if (!m || !m->status() || !m->brain()) return nullptr;
    const MStatus* s = m->status();
    if (s->lifeStatus() == MStatus::DESTROYED || s->lifeStatus() == MStatus::KILLED) return nullptr;
    if (s->controlStatus() == MStatus::UNCONTROLLED) return nullptr;
    return m->brain();
}
}  // namespace

// _owner must be set before the interval is computed, because intervalForCode asks for the owner's
// side.
MBrain::MBrain(CEntity* owner) : _owner(owner) { _updateInterval = intervalForCode(kDefaultIntervalCode); }

MBrain::~MBrain() {
    // Pending timers are cancelled so that none stays booked for a brain that is gone; the handler
    // itself may already have been taken down.
    if (theSimGameEventHandler) {
        if (_updateEventId) theSimGameEventHandler->cancelEvent(_updateEventId);
        if (_clearAttackerEventId) theSimGameEventHandler->cancelEvent(_clearAttackerEventId);
    }
    // The fire control was built on the weapon slots, so it goes first.
    delete _fireControl;
    delete _weaponSlots;
}

// --- Intervals ---------------------------------------------------------------------------------

bool MBrain::isHostileToPlayer() const {
    const EntityDescriptor* d = _owner ? _owner->descriptor() : nullptr;
    if (!d) return false;
    CEntity* player = resolve(playerEntityId);
    if (player && player->descriptor()) return isOtherIdOrSuspended(d->side, player->descriptor()->side);
    return d->side == 2 || d->side == 3;
}

// Codes run from 450 to 540 in steps of 10 and stand for 1 to 10 seconds; 455 or 550 gives 0.
// Outside multiplayer a hostile entity thinks more slowly at the two lowest enemy levels: code 500
// is 6 s, but 12 s at level 0 and 9 s at level 1.
double MBrain::intervalForCode(int code) const {
    if (code < kFirstIntervalCode || code > kLastIntervalCode || (code - kFirstIntervalCode) % 10 != 0) return 0.0;
    double seconds = (code - kFirstIntervalCode) / 10 + 1;
    if (!inMultiplayer() && isHostileToPlayer()) {
        const int level = GameplayOptions::instance().getEnemyLevel();
        if (level == 0) seconds *= 2.0;
        else if (level == 1) seconds *= 1.5;
    }
    return seconds;
}

// Gives 1 s for controlled aircraft, 3 s for the listed ground, sea and helicopter types and 6 s
// for the rest, each before the difficulty factor. It is separate from the update interval set in
// initBrain.
double MBrain::getCharacterCallInterval() const {
    switch (objectTypeOf(_owner)) {
    case OT_CONTROLLED_AIRCRAFT: return intervalForCode(450);
    case OT_HELICOPTER:
    case OT_ARMED_VEHICLE:
    case OT_VEHICLE:
    case OT_RADAR_SAM:
    case OT_IR_SAM:
    case OT_GUN_DISH:
    case OT_ARMED_BOAT: return intervalForCode(470);
    default: return intervalForCode(500);
    }
}

// --- Life --------------------------------------------------------------------------------------

void MBrain::initBrain(bool reloadCharacter) {
    // In multiplayer a brain starts only on the host, and only for an entity controlled there.
    if (inMultiplayer() && (!isHost() || !isLocallyControlled())) return;
    if (theSimGameEventHandler && theSimGameEventHandler->playingBack()) return;
    clearClassesUsed();
    _flareLockoutEnd = _chaffLockoutEnd = 0.0;
    _lastWingmanCommand = 0;
    _flareLockout = _chaffLockout = 0;
    _inCombat = 0;
    _target = _radarTarget = _lastAttacker = nullEntityId;
    _intervalCode = kDefaultIntervalCode;
    _updateInterval = intervalForCode(_intervalCode);
    _running = true;

    const EntityDescriptor* d = _owner ? _owner->descriptor() : nullptr;
    // The primary target is read once from the membership record, so the formation data must be
    // filled in before this call to have an effect.
    _primaryTarget = d && d->formation ? d->formation->firstTarget : nullEntityId;

    FireControlRow row{};
    if (fireControlRow(objectTypeOf(_owner), row)) {
        // Built once and reused on later calls, as the destructor is the place where both are
        // freed.
        if (!_weaponSlots && !_fireControl) {
            _weaponSlots = new BrainWeaponSlots(row.slots);
            _fireControl = new BrainFireControl(_weaponSlots, row.kind, row.slots);
            _fireControl->setOwner(_owner);
        }
        // Replaces the default interval set above; types without a row keep the default.
        _intervalCode = row.intervalCode;
        _updateInterval = intervalForCode(_intervalCode);
    }

    if (!_character || reloadCharacter) {
        std::string prefix;
        if (d && d->name()) prefix = d->name();
        MissionContext* mission = missionContext();
        if (mission && mission->isUserCreatedMission()) {
            // A mission made in the editor names its entities' brains in its own Entity table.
            std::string brain;
            // Without an entry in that table the brain gets no character and no update is booked
            // here.
            if (!mission->entityBrainName(prefix, brain)) return;
            prefix = brain;
        }
        // The character is looked up by name plus suffix, so the name "Lead" asks for
        // "LeadCharacter".
        MissionDllCharacter* c = mission ? mission->characterByName(prefix + "Character") : nullptr;
        if (c) {
            _character = c;
            // The character is told its entity before it starts.
            c->attach(idOf(_owner).packed());
            c->start();
            // Remembered so that setInitialCharacter can return to it after setNewCharacter.
            _mainCharacter = c;
            return;
        }
    }
    // Reached when the character was kept or none was found; a freshly started character returns
    // above.
    scheduleUpdate();
}

// Books the scan only when rules exist and no event is pending, so repeated calls leave a single
// timer.
void MBrain::scheduleUpdate() {
    if (inMultiplayer() && !isHost()) return;
    if (!_currentRules || _updateEventId || !theSimGameEventHandler) return;
    auto* timer = new MBrainUpdateTimer(idOf(_owner));
    _updateEventId = theSimGameEventHandler->scheduleEvent(timer, 0.0, _updateInterval);
    // An id of 0 means the event was not taken, and the timer still belongs to this function.
    if (!_updateEventId) delete timer;
}

void MBrain::stopBrain() {
    _running = false;
    // Without a character only the running flag is dropped.
    if (!_character) return;
    _character->stop();
    // The weapon handler keeps no arm state yet; once it does, a stopped brain leaves it safe.
    if (_owner && _owner->weaponHandler()) _owner->weaponHandler()->setArmState(kSafe);
    // Only an aircraft now moved by the flight model gets the release. It goes straight to the
    // motion, past the checks and the history of MBrain::flightCommand.
    if (objectTypeOf(_owner) == OT_CONTROLLED_AIRCRAFT && _owner->motion() &&
        _owner->motion()->currentMotionType() == kFlightModelMotion)
        _owner->motion()->flightCommand(kReleaseControl, nullptr, nullptr);
}

// A main list replaces both pointers. A sub-brain list replaces only the current one, so passing
// null with asSubBrain returns to the main list. Both sub-brain cases raise _brainSwitched, which
// makes update() restart its scan.
void MBrain::setRules(BrainRuleList* rules, bool asSubBrain) {
    if (!asSubBrain) {
        _currentRules = _mainRules = rules;
    } else if (rules) {
        _currentRules = rules;
        _subBrainActive = 1;
        _brainSwitched = 1;
        _lastWingmanCommand = 0;
    } else {
        _currentRules = _mainRules;
        _subBrainActive = 0;
        _brainSwitched = 1;
    }
}

// Scans from the first rule. A rule whose condition is missing or false is passed over; after one
// that ran, the scan stops unless its continueFlag is set. For example, with rules A (false), B
// (true, flag 1) and C (true, flag 0), the actions of B and C run and anything after C waits for
// the next update.
void MBrain::update() {
    expireFlareLockout();
    expireChaffLockout();
    if (!_currentRules) return;
    int restarts = 0;
    bool guard = false;
    BrainRule* rule = _currentRules->first();
    while (rule) {
        if (!rule->condition || !rule->condition->evaluate(_owner)) {
            rule = rule->next;
            continue;
        }
        if (rule->actions) rule->actions->run(_owner);
        // Checked before the rule is touched again, because its action may have swapped the list;
        // the scan then starts over on the new one with the action classes free again.
        if (_brainSwitched) {
            ++restarts;
            rule = _currentRules ? _currentRules->first() : nullptr;
            _brainSwitched = 0;
            clearClassesUsed();
            // Two lists that keep switching to each other would never end the loop, so the
            // restarts in one update are limited.
            if (restarts == kMaxRestarts) {
                guard = true;
                break;
            }
        } else if (rule->continueFlag == 0) {
            break;
        } else {
            rule = rule->next;
        }
    }
    if (guard) {
        writeLoopLog();
        stopBrain();
    }
    // Action classes are reserved for a single scan only.
    clearClassesUsed();
}

void MBrain::writeLoopLog() const {
    static const char* const kStars = "******************************************** \n";
    // Zeroed, so the name reads as empty when there is no descriptor.
    char name[EntityDescriptor::kMaxNameLength + 1] = {};
    if (_owner && _owner->descriptor()) _owner->descriptor()->copyName(name, sizeof name);
    std::string text;
    for (int i = 0; i < 3; ++i) text += kStars;
    text += "Brain is in loop forever - stop the brain!!! \n";
    text += std::string("Entity name is : ") + name + "!!! \n";
    for (int i = 0; i < 3; ++i) text += kStars;
    plat::fs::writeFileAtomic(kLoopLogName, text);
    plat::log::error("brain of %s: its rules ran in a loop without end; the brain is stopped (see %s)", name,
                     kLoopLogName);
}

// --- Action classes ------------------------------------------------------------------------------

bool MBrain::isClassUsed(int actionClass) const {
    return actionClass >= 0 && actionClass < kActionClassCount && _classUsed[actionClass] == 1;
}

// Target changes and radar mode changes are never reserved this way, so several rules in one scan
// may make them; setClassUsed has no such exception.
void MBrain::markClassUsed(int actionClass) {
    if (actionClass < 0 || actionClass >= kActionClassCount) return;
    if (actionClass == kChangeTargetClass || actionClass == kRadarModeClass) return;
    _classUsed[actionClass] = 1;
}

void MBrain::setClassUsed(int actionClass) {
    if (actionClass >= 0 && actionClass < kActionClassCount) _classUsed[actionClass] = 1;
}

void MBrain::clearClassesUsed() {
    for (int& used : _classUsed) used = 0;
}

// --- Fire and lockouts ---------------------------------------------------------------------------

void MBrain::fireWhenDue() {
    if (!isFireDue(now())) return;
    CEntity* t = target();
    if (t && _owner && _owner->cockpit() && isLocallyControlled()) _owner->cockpit()->getSms()->fireSelectedWeapon(t);
}

// The end is an absolute simulation time, not a duration; update() lifts the lockout at its first
// scan at or after that time.
void MBrain::setFlareLockout(double endTime) {
    _flareLockout = 1;
    _flareLockoutEnd = endTime;
}

void MBrain::setChaffLockout(double endTime) {
    _chaffLockout = 1;
    _chaffLockoutEnd = endTime;
}

void MBrain::expireFlareLockout() {
    if (_flareLockout && now() >= _flareLockoutEnd) {
        _flareLockoutEnd = 0.0;
        _flareLockout = 0;
    }
}

void MBrain::expireChaffLockout() {
    if (_chaffLockout && now() >= _chaffLockoutEnd) {
        _chaffLockoutEnd = 0.0;
        _chaffLockout = 0;
    }
}

// --- Targets -------------------------------------------------------------------------------------

void MBrain::setTarget(CEntity* target) {
    const EntityId id = idOf(target);
    // Setting the same target again must not repeat the radio phrase.
    if (id == _target) return;
    _target = id;
    MissionSoundsManager::instance().playPhraseTemplate(_owner, target);
}

CEntity* MBrain::target() const { return resolve(_target); }
CEntity* MBrain::primaryTarget() const { return resolve(_primaryTarget); }
void MBrain::setRadarTarget(CEntity* target) { _radarTarget = idOf(target); }
CEntity* MBrain::radarTarget() const { return resolve(_radarTarget); }
CEntity* MBrain::lastAttackerEntity() const { return resolve(_lastAttacker); }

void MBrain::setLastAttacker(CEntity* attacker) {
    const EntityId id = idOf(attacker);
    // A repeated hit by the same attacker does not extend the memory: hits at 10 s and 13 s are
    // still cleared at 15 s, while another attacker at 13 s moves the clearing to 18 s.
    if (id == _lastAttacker) return;
    _lastAttacker = id;
    if (id.isNull() || !theSimGameEventHandler) return;
    // One pending clearing at a time: a new attacker restarts the 5 s.
    if (_clearAttackerEventId) theSimGameEventHandler->cancelEvent(_clearAttackerEventId);
    auto* timer = new ClearFireEntityTimer(idOf(_owner));
    _clearAttackerEventId = theSimGameEventHandler->scheduleEvent(timer, now() + kAttackerMemorySeconds, 0.0);
    if (!_clearAttackerEventId) delete timer;
}

// Zeroing the event id stops setLastAttacker and the destructor from cancelling an event that is
// already spent.
void MBrain::attackerCleared() {
    _clearAttackerEventId = 0;
    _lastAttacker = nullEntityId;
}

CEntity* MBrain::chosenTarget() const { return _chosenTarget.isNull() ? nullptr : EntityRegistry::findById(_chosenTarget); }

void MBrain::setChosenTarget(CEntity* target) {
    _chosenTarget = target && target->descriptor() ? target->descriptor()->id : nullEntityId;
}

void MBrain::withdrawTargetTrack() {
    if (_fireControl) _fireControl->withdrawTrack(target());
}

// --- Combat --------------------------------------------------------------------------------------

void MBrain::disableCombat() {
    _combatDisabled = 1;
    _inCombat = 0;
    if (isLocallyControlled() && _owner && _owner->weaponHandler()) _owner->weaponHandler()->setArmState(kSafe);
    if (_fireControl) _fireControl->withdrawTrack(target());
    stopBrain();
}

// The wingmen receive the current waypoint before the character is ended, so they can carry on
// along the path.
void MBrain::onEntityDestroyed() {
    withdrawTargetTrack();
    propagateWaypointToWingmen();
    notifyCharacter();
}

// --- Acting --------------------------------------------------------------------------------------

bool MBrain::isLocallyControlled() const { return !_owner || !_owner->netControl() || _owner->netControl()->isLocal(); }

// Returns -1 for a refused command and leaves it out of the history; otherwise the motion's own
// result is recorded and returned.
int MBrain::flightCommand(int number, CEntity* target, const Pose* pose) {
    if (!_owner || !_owner->motion() || !isLocallyControlled()) return -1;
    // The player's own aircraft is the pilot's to fly: its brain still scans its rules (wingman
    // orders, messages) but steers nothing; otherwise the autopilot takes the jet away at start.
    if (_owner->status() && _owner->status()->controlStatus() == MStatus::PLAYER_CONTROLLED) return -1;
    const int result = _owner->motion()->flightCommand(number, target, pose);
    // The history is a ring: once full, each new command overwrites the oldest.
    _commands[_commandCount % kCommandHistory] = FlightCommandRecord{now(), number, result};
    ++_commandCount;
    return result;
}

// Index 0 is the oldest command still held. With room for N commands and N + 2 given, entries 0
// and 1 have been overwritten, so reading starts at entry 2.
const MBrain::FlightCommandRecord& MBrain::command(int i) const {
    const int first = _commandCount < kCommandHistory ? 0 : _commandCount % kCommandHistory;
    return _commands[(first + i) % kCommandHistory];
}

// --- Waypoints -----------------------------------------------------------------------------------

void MBrain::setCurrentWaypoint(int index) {
    _currentWaypoint = index;
    if (_owner && _owner->cockpit()) _owner->cockpit()->setNavigationWaypoint(index);
}

void MBrain::propagateWaypointToWingmen() {
    const Formation* f = theFormationsManager ? theFormationsManager->getFormationOf(_owner) : nullptr;
    if (!f) return;
    for (int slot = 1; slot <= 3; ++slot)
        if (MBrain* b = wingmanBrain(f, slot)) b->setCurrentWaypoint(_currentWaypoint);
}

// Uses the formation's own path: with six waypoints the wingmen are sent to index 5.
void MBrain::sendWingmenToLastWaypoint() {
    const Formation* f = theFormationsManager ? theFormationsManager->getFormationOf(_owner) : nullptr;
    if (!f) return;
    for (int slot = 1; slot <= 3; ++slot)
        if (MBrain* b = wingmanBrain(f, slot)) b->setCurrentWaypoint(f->getWaypointCount() - 1);
}

// --- Character -----------------------------------------------------------------------------------

void MBrain::notifyCharacter() {
    if (_character) _character->end();
}

bool MBrain::setNewCharacter(const std::string& name) {
    // Looked up before anything is stopped, so an unknown name leaves the present character
    // running.
    MissionDllCharacter* c = missionContext() ? missionContext()->characterByName(name + "Character") : nullptr;
    if (!c) return false;
    if (_character) _character->stop();
    // _mainCharacter is left alone, which is what lets setInitialCharacter go back.
    _character = c;
    c->attach(idOf(_owner).packed());
    c->start();
    return true;
}

bool MBrain::setInitialCharacter() {
    // False when there is no character or the main one is already active, so it is not restarted
    // needlessly.
    if (!_character || _character == _mainCharacter) return false;
    _character = _mainCharacter;
    if (_character) _character->restart();
    return true;
}

// --- Path ----------------------------------------------------------------------------------------

void MBrain::setPath(Path* path) {
    _path = path;
    _pathName = path ? path->name() : std::string();
}

// Hands the pointer to the caller and forgets both path and name, so a second call returns null.
Path* MBrain::takePath() {
    Path* p = _path;
    _path = nullptr;
    _pathName.clear();
    return p;
}

namespace {
// The entity kinds build the brain, and every entity deletes it, through this row.
[[maybe_unused]] const bool brainRowFilled =
    (entityComponents.brain = {[](CEntity* owner) -> MBrain* { return new (std::nothrow) MBrain(owner); },
                               [](MBrain* brain) { delete brain; }},
     true);
}  // namespace
