/*
 * Builds an owner's weapon stations, decides when they may shoot and fires the next weapon of the
 * current one. Arming schedules a timed event that runs combatFire, which takes the brain's
 * target, works out a lead or checks the launch envelope, and passes a request to fireWithTarget.
 * Scenario orders build their own request and end in the same method, which makes the last checks
 * and launches. The stations have to be added before arming, since setArmState refuses while there
 * are none. _currentStation, _combatState and _combatEvent tie these paths together, and the miss
 * rule is shared by all handlers of the process.
 */
#include "Weapons/MWeaponHandler.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "CEntity/EntityComponents.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/ObjectType.h"
#include "MBrain/MBrain.h"
#include "MCockpit/WeaponSubtype.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/SpeechManager.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/DataStream.h"
#include "kernel/DebugLogStream.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimHelpers.h"
#include "visuals/EntityArticulation.h"
#include "MMotion/MotionGeometry.h"
#include "SimUnit/MultiplayerSession.h"

namespace {

// Runs the handler's combat fire; the handler cancels it before it goes.
class CombatFireEvent : public SimEvent {
public:
    explicit CombatFireEvent(MWeaponHandler* handler) : _handler(handler) {}
    int execute() override {
        // combatFire may cancel this very event when the target is lost, so nothing of the event
        // or handler is used after the call.
        _handler->combatFire();
        return 1;
    }
    SimEvent* clone() const override { return new CombatFireEvent(*this); }
    std::string describe() const override {
        return std::string("File: ") + "..\\GlobalSimIncludes\\wph.MWeaponHandler.h" + " Class: CombatFireEvent";
    }

private:
    MWeaponHandler* _handler;
};

// The miss rule's mode (odd: overshoot, even: no lead) and its decision counter.
int g_missMode = -1;
// Common to all handlers, so a miss mode drawn for one shooter also holds for the next one until
// it is drawn again.
int g_missCount = 0;

const char* armSafeName(int type) {
    switch (type) {
        case 3: return "CYC_TGL_STRT_ARMED";
        case 4: return "CYC_TGL_STRT_SAFE";
        case 5: return "SGL_TGL_STRT_ARM";
        case 6: return "SGL_TGL_STRT_SAFE";
        default: return "";
    }
}

// A draw of 0 gives 0 and a draw of 32767 gives 1, both ends included.
float randomUnit() { return float(simRandom()) / 32767.0f; }

int typeCodeOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->typeCode : 0; }

}  // namespace

void MWeaponHandler::resetMissRule() {
    g_missMode = -1;
    g_missCount = 0;
}

// A negative count is taken as zero before it becomes an array size, where it would turn into a
// huge number. The stations stay empty until addStation fills them in order.
MWeaponHandler::MWeaponHandler(CEntity* owner, const EntityId& ownerId, int stationCount)
    : _owner(owner),
      _ownerEntity(ownerId),
      _ownerId(ownerId),
      _stationCount(std::max(stationCount, 0)),
      _stations(new StationLauncherList[size_t(std::max(stationCount, 0))]) {}

MWeaponHandler::~MWeaponHandler() {
    if (_combatEvent && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_combatEvent);
    _combatEvent = 0;
}

EntityNetControl* MWeaponHandler::netControl() const { return _owner ? _owner->netControl() : nullptr; }

double MWeaponHandler::now() const { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// A null entity or one without motion yields the default pose, so distances to it are measured to
// that pose.
Pose MWeaponHandler::locationOf(CEntity* e, double t) const {
    return e && e->motion() ? e->motion()->getLocation(SimTime(t)) : Pose();
}

Vec3 MWeaponHandler::placeOf(CEntity* e, double t) const { return locationOf(e, t).position; }

void MWeaponHandler::addStation(int32_t objectType, int32_t subtype, const std::string& name,
                                const WeaponLaunchRecord& record) {
    // Stations beyond the count given to the constructor are dropped without a message.
    if (_stationsBuilt >= _stationCount) return;
    _stations[size_t(_stationsBuilt)].buildAndLaunch(_ownerId, objectType, subtype, name, &_weaponCounter, 0, record,
                                                     this);
    ++_stationsBuilt;
}

// Works the state out from the time since _armSafeStart without storing anything. With 10 s armed
// and 5 s not, starting armed, 32 s leaves 32 mod 15 = 2 and is Armed, while 27 s leaves 12 and is
// Safe.
int MWeaponHandler::currentState(double t) const {
    double elapsed = t - double(_armSafeStart);
    // Times before the start count as 0, and the negated test catches a NaN as well.
    if (!(elapsed > 0.0)) elapsed = 0.0;
    const double cycle = double(_safeTime) + double(_armTime);
    int state = Armed;
    double residual = elapsed;
    switch (_armSafeType) {
        case AlwaysArmed: return Armed;
        case AlwaysSafe: return Safe;
        case CyclicStartArmed:
            // A cycle of zero length would make fmod return NaN, so the residual is then set to 0.
            residual = cycle > 0.0 ? std::fmod(elapsed, cycle) : 0.0;
            state = residual < _armTime ? Armed : Safe;
            break;
        case CyclicStartSafe:
            residual = cycle > 0.0 ? std::fmod(elapsed, cycle) : 0.0;
            state = residual < _safeTime ? Safe : Armed;
            break;
        // The toggle types change once, after their first period, and then keep the new state.
        case ToggleStartArmed: state = elapsed < _armTime ? Armed : Safe; break;
        case ToggleStartSafe: state = elapsed < _safeTime ? Safe : Armed; break;
        case NotInitialised:
            debugLog() << "ERROR - currentState() - _armSafeType not initialized !!!" << debugEndl;
            return Armed;
        default:
            debugLog() << "ERROR - currentState() - _armSafeType not defined !!!" << debugEndl;
            return Armed;
    }
    debugLog() << "currentState(): " << armSafeName(_armSafeType) << " elapsedTime=" << elapsed
               << " totalCycleTime=" << cycle << " residualTime=" << residual << " armTime =" << _armTime
               << " safeTime =" << _safeTime << (state == Armed ? " Object is - ARMED." : " Object is - SAFE.")
               << debugEndl;
    return state;
}

int MWeaponHandler::currentStateNow() const { return currentState(now()); }

// Answers 1 when the change is made and 0 when it is refused: an AlwaysSafe handler, a state that
// already holds, or no stations yet.
int MWeaponHandler::setArmState(int state) {
    if (_armSafeType == AlwaysSafe || state == _combatState || _stationsBuilt == 0) return 0;
    _combatState = state;
    // The other players learn of it from the controller's messages; none are sent from here.
    if (state == Armed) {
        startCombatFire();
        return 1;
    }
    stopCombatFire();
    return 1;
}

bool MWeaponHandler::enemy() const { return isPlayersEnemy(_owner); }

void MWeaponHandler::startCombatFire() {
    if (_combatEvent) {
        stopCombatFire();
        return;
    }
    // Combat fire works from station 0; stopCombatFire puts the earlier choice back.
    _savedStation = _currentStation;
    _currentStation = 0;
    _shotCount = 0;
    // The reaction time and release interval come from the next weapon of station 0; without one
    // both are 0.
    CEntity* first = _stations[0].next();
    MWeapon* w = first ? first->asWeapon() : nullptr;
    const double delay = w ? w->reactionTime() : 0.0;
    double interval = w ? w->fireReleaseInterval() : 0.0;
    // Outside a session an enemy fires more slowly at the two lowest levels: an interval of 4 s
    // becomes 6 s at level 0 and 5 s at level 1.
    if (!isMultiplayerSession() && enemy()) {
        const int level = GameplayOptions::instance().getEnemyLevel();
        if (level == 0) interval *= 1.5;
        else if (level == 1) interval *= 1.25;
    }
    if (theSimGameEventHandler)
        _combatEvent = theSimGameEventHandler->scheduleEvent(new CombatFireEvent(this), now() + delay, interval);
}

void MWeaponHandler::stopCombatFire() {
    _currentStation = _savedStation;
    if (_combatEvent && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_combatEvent);
    _combatEvent = 0;
}

// Tries one shot per run. A run that returns early for range, envelope or fire conditions leaves
// the event in place, so the next run tries again; a lost target ends the fire.
void MWeaponHandler::combatFire() {
    if (_armSafeType == AlwaysSafe || !_owner) return;
    CEntity* target = _owner->brain() ? _owner->brain()->target() : nullptr;
    const int life = target && target->status() ? target->status()->lifeStatus() : 0;
    if (!target || life == MStatus::DESTROYED || life == MStatus::KILLED) {
        // Out of combat, so a new target starts it again.
        stopCombatFire();
        // Set here because stopCombatFire does not touch it, and setArmState would turn down a
        // later Armed as no change.
        _combatState = Safe;
        return;
    }
    debugLog() << "Combat fire" << debugEndl;
    const double t = now();
    FireRequest request;
    const Vec3 own = placeOf(_owner, t);
    StationLauncherList& station = _stations[size_t(std::clamp(_currentStation, 0, std::max(_stationsBuilt - 1, 0)))];
    CEntity* next = station.next();
    MWeapon* weapon = next ? next->asWeapon() : nullptr;
    if (!weapon) return;
    const int type = weapon->weaponId().objectType;
    if (type == OT_FIXED_WEAPON) {
        const WeaponMotionParams::Record& r = WeaponMotionParams::lookup(weapon->subtype(), 0);
        float range = r.limitDist;
        if (weapon->subtype() == WeaponSubtype::GunBullet) range *= kGunRangeFactor;
        // No muzzle speed: no lead can be computed, so no shot.
        if (!(r.limitVel > 0.0f)) return;
        const Vec3 at = placeOf(target, t);
        const float d = (at - own).length();
        if (d > range) return;
        // A target 900 m away and a speed of 300 m/s give 3 s of flight; the shooter's own speed
        // is not counted.
        double tof = d / r.limitVel;
        if (!isMultiplayerSession() && enemy()) {
            const int level = GameplayOptions::instance().getEnemyLevel();
            if (level <= 2) {
                // A mode is drawn on the first decision and kept for eleven more. The count has
                // then reached 11, and the next decision draws again.
                if (g_missMode < 0 || g_missCount > 10) {
                    g_missMode = simRandom();
                    g_missCount = 0;
                } else {
                    ++g_missCount;
                }
                const float threshold = level == 0 ? 0.3f : (level == 1 ? 0.5f : 0.7f);
                // A draw above the threshold spoils the shot, so with even draws about 70, 50 and
                // 30 percent are spoiled at levels 0, 1 and 2. A flight time of 3 s then becomes 9
                // s or 0.
                if (randomUnit() > threshold) tof = (g_missMode % 2) ? 3.0 * tof : 0.0;
            }
        }
        const Vec3 v = target->motion()->getVelocity(SimTime(t));
        const Vec3 a = target->motion()->currentMotion() ? target->motion()->currentMotion()->linAcceleration(SimTime(t))
                                                         : Vec3();
        const float f = float(tof);
        // Place after the flight time under constant acceleration. With 100 m/s, 10 m/s² along the
        // same line and 2 s, the lead is (100 + 10) * 2 = 220 m.
        request.aim = Pose(at + (v + a * (f / 2.0f)) * f, EulerAngles());
        request.target = EntityRef(target);
    } else if (type == OT_HOMING_WEAPON) {
        // A homing weapon gets the target and no lead point; the envelope and range tests decide
        // whether it may go.
        request.target = EntityRef(target);
        CEntity* l = weapon->launcher();
        if (!l || !l->motion()) return;
        const Pose lp = locationOf(l, t);
        // The envelope is asked for with the launcher's place and velocity, because the weapon
        // itself is not moving yet.
        const MotionLimits lim = weapon->motion() && weapon->motion()->currentMotion()
                                     ? weapon->motion()->currentMotion()->launchEnvelope(lp, l->motion()->getVelocity(SimTime(t)), target)
                                     : MotionLimits();
        const float d = (placeOf(target, t) - lp.position).length();
        if (!(lim.minimum <= d && d <= lim.maximum && d <= kHomingRangeLimit)) return;
        const int level = GameplayOptions::instance().getEnemyLevel();
        const float base = level <= 2 ? 0.9f : 0.5f;
        // Up to level 2 the quality lies between 0.9 and 1. Above it a draw of 0.3 gives 0.8, and
        // draws from 0.5 up are capped at 1.
        request.quality = std::clamp(randomUnit() + base, 0.1f, 1.0f);
    }
    if (_owner->motion() && _owner->motion()->goodFireConditions(SimTime(t))) {
        fireWithTarget(request, MWeapon::Normal);
        _lastFireTime = t;
    }
}

// Makes the final checks for combat and scenario fire alike and launches the next weapon of the
// current station. It returns nothing, so a caller cannot tell a refused shot from a fired one.
void MWeaponHandler::fireWithTarget(const FireRequest& request, int explodeMode) {
    if (_armSafeType == AlwaysSafe || !_owner || _stationsBuilt == 0) return;
    const double t = now();
    const Pose own = locationOf(_owner, t);
    if (_combatState == Armed) debugLog() << "type " << typeCodeOf(_owner) << " Fire with target." << debugEndl;
    Vec3 aim = request.aim.position;
    CEntity* target = request.target.get();
    // A request for a point keeps its own aim. With a target, an armed handler turns to the
    // brain's target instead, and otherwise the request's target must still be found or there is
    // no shot.
    if (!request.target.isNull()) {
        if (_combatState == Armed) {
            CEntity* brainTarget = _owner->brain() ? _owner->brain()->target() : nullptr;
            if (!brainTarget) return;
            aim = placeOf(brainTarget, t);
        } else if (target) {
            aim = placeOf(target, t);
        } else {
            return;
        }
    }
    EulerAngles attitude = own.angles;
    const int code = typeCodeOf(_owner);
    if (_owner->descriptor() && _owner->descriptor()->id.objectType != OT_CONTROLLED_AIRCRAFT) {
        auto* art = dynamic_cast<EntityArticulation*>(_owner->articulation());
        if (art) art->missilePresent = 0;
        // A launcher unit shoots where its turret points, raised towards the aim.
        if (code >= 290 && code <= 340) {
            // The height part of the unit vector gives the pitch: a rise of 50 m over a distance
            // of 100 m is 0.5, so 30 degrees. The clamp keeps rounding from pushing asin outside
            // its range.
            const Vec3 d = (aim - own.position).normalized();
            attitude.pitch = Angle(std::asin(std::clamp(d.z, -1.0f, 1.0f)));
            const float turret = art ? kmath::wrapDegrees(art->turretAngle) : 0.0f;
            // The turret angle is in degrees and the yaw in radians, so 90 degrees adds about 1.57
            // to the owner's yaw.
            attitude.yaw = Angle(own.angles.yaw.value() + turret * kmath::kPi / kmath::kHalfTurnDegrees);
        }
    }
    StationLauncherList& station = _stations[size_t(std::clamp(_currentStation, 0, _stationsBuilt - 1))];
    CEntity* next = station.next();
    MWeapon* weapon = next ? next->asWeapon() : nullptr;
    if (!weapon) return;
    // The weapon whose turn it is may still be flying or laying napalm, and firing it again would
    // cut that flight short.
    if (weapon->state() == MWeapon::InAir) {
        debugLog() << "Weapon state is IN_AIR" << debugEndl;
        return;
    }
    if (theCLTgenAPI) {
        float hx = 0, hy = 0, hz = 0;
        // Both ends of the line are raised by kSightHeight, so the ground right under shooter and
        // target does not count as an obstacle. A zero answer refuses the shot.
        if (!theCLTgenAPI->intersectTerrain(own.position.x, own.position.y, own.position.z + kSightHeight, aim.x, aim.y,
                                            aim.z + kSightHeight, &hx, &hy, &hz))
            return;
    }
    const Pose launch(Vec3(own.position.x, own.position.y, own.position.z + kLaunchHeight), attitude);
    if (code == 360 && theSimEffectManager) theSimEffectManager->placeEffect(0, _owner, launch);
    // The weapon flies at the request's aim (a lead point); the point above only aims the launch.
    weapon->setFireRequest(request);
    _lastFiredWeapon = EntityRef(weapon);
    const Vec3 velocity = _owner->motion() ? _owner->motion()->getVelocity(SimTime(t)) : Vec3();
    // The request had to be stored first, because fire reads its aim and target for the listeners
    // and the radio call. The weapon starts with the owner's velocity.
    weapon->fire(t, launch, velocity, 0, explodeMode);
    ++_shotCount;
    if (currentSubtype() == WeaponSubtype::GunBullet || currentSubtype() == WeaponSubtype::Shell)
        if (theSpeechManager) theSpeechManager->playVoiceCategory(22);
}

// Leaves the target of the request null, so fireWithTarget takes the given pose as the aim. It
// does not need the handler to be armed.
void MWeaponHandler::scenarioFireAt(const Pose& pose) {
    if (_armSafeType == AlwaysSafe) return;
    FireRequest request;
    request.aim = pose;
    if (_combatState == Safe)
        debugLog() << "type " << typeCodeOf(_owner) << " Fired a weapon by the Scenario." << " At location: " << pose.position.x
                   << " " << pose.position.y << " " << pose.position.z << debugEndl;
    fireWithTarget(request, MWeapon::Normal);
}

void MWeaponHandler::scenarioFireAtTarget(const EntityId& targetId, bool kill) {
    if (_armSafeType == AlwaysSafe || _stationsBuilt == 0) return;
    CEntity* target = EntityRegistry::findById(targetId);
    CEntity* next = _stations[size_t(std::clamp(_currentStation, 0, _stationsBuilt - 1))].next();
    MWeapon* weapon = next ? next->asWeapon() : nullptr;
    if (!weapon) return;
    FireRequest request;
    // Other weapons aim at the target's present place with no lead for its motion, unlike combat
    // fire. A homing weapon is given the target alone.
    if (weapon->weaponId().objectType != OT_HOMING_WEAPON) request.aim = locationOf(target, now());
    request.target = EntityRef(target);
    if (_combatState == Safe)
        debugLog() << "type " << typeCodeOf(_owner) << " Fired a weapon by the Scenario." << " At object: " << typeCodeOf(target)
                   << debugEndl;
    // Scenario shots set the last fire time when they are meant for the player; combat fire sets
    // it whatever the target.
    if (target && target == playerEntity) _lastFireTime = now();
    fireWithTarget(request, kill ? MWeapon::Kill : MWeapon::NoEffect);
}

// Reads the type code of the weapon that comes up next, and gives 0 without stations or without a
// weapon.
int MWeaponHandler::currentSubtype() {
    if (_stationsBuilt == 0) return 0;
    CEntity* e = _stations[size_t(std::clamp(_currentStation, 0, _stationsBuilt - 1))].next();
    return typeCodeOf(e);
}

// Just logs; the weapon has already put itself to rest by the time it tells its listener.
void MWeaponHandler::handleWpnExplosion(const EntityId& weapon, double time, const Pose&) {
    debugLog() << "MWeaponHandler::handleWpnExplosion" << debugEndl;
    debugLog() << "----------------------------------" << debugEndl;
    debugLog() << "By weapon: " << weapon.objectType << " " << weapon.sequence << " At time: " << time << debugEndl;
}

// Writes the mode, a fixed byte 7 and the pool index of station 0 with the low byte first: index
// 300 goes out as 44, 1, 0, 0. The other stations are not written.
void MWeaponHandler::insertState(DataStream& stream) {
    const int index = _stationsBuilt > 0 ? int(_stations[0].index()) : 0;
    debugLog() << "insertState: mode = " << _mode << "pool index = " << index << debugEndl;
    stream.writeInt(_mode);
    stream.writeByte(7);
    const uint8_t b[4] = {uint8_t(index), uint8_t(index >> 8), uint8_t(index >> 16), uint8_t(index >> 24)};
    stream.writeBytes(b, 4);
}

// Reads in the order in which insertState writes, so the two must change together. The fixed byte
// is skipped without a test.
void MWeaponHandler::extractState(DataStream& stream) {
    const int mode = stream.readInt();
    stream.readBytes(1);
    const int index = stream.readBytes(4);
    debugLog() << "extractState: mode = " << mode << "pool index = " << index << debugEndl;
    // Leaves the handler as it was when the stream ran short, since the values read cannot be
    // relied on.
    if (stream.readFailed()) return;
    _mode = mode;
    // Mode 0 leaves the pool index alone, as does a handler without stations.
    if (mode != 0 && _stationsBuilt > 0) _stations[0].setIndex(unsigned(index));
}

namespace {
// The armed kinds build the weapon handler, and every entity deletes it, through this row.
[[maybe_unused]] const bool weaponHandlerRowFilled =
    (entityComponents.weaponHandler = {
         [](CEntity* owner, const EntityId& ownerId, int stations) -> MWeaponHandler* {
             // Gives null when memory runs out, so the caller has to test for it. The matching
             // delete stands in the same row.
             return new (std::nothrow) MWeaponHandler(owner, ownerId, stations);
         },
         [](MWeaponHandler* handler) { delete handler; }},
     true);
}  // namespace
