/*
 * Measures the situation of the entity that a rule is evaluated for. A comparison sets the owner,
 * then calls getValue, which returns the number and records in _valid whether it could be
 * measured; yes/no conditions return 1 or 0. The helpers accept a null entity and answer false or
 * null, so lookups such as the target's target can be nested without checks between them. The
 * table at the end maps condition codes to factories, constant kinds and names for the rule
 * builder.
 */
#include "MBrain/RuleConditions.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/ObjectType.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MCockpit/MCockpit.h"
#include "MStatus/MStatus.h"
#include "Weapons/WeaponMotionParams.h"
#include "autopilot/Autopilot.h"
#include "kernel/EntityDescriptor.h"
#include "platform/crt.h"

// What the conditions measure, at the current simulation time. A helper that needs a
// component the entity lacks answers false, and the condition becomes invalid.
namespace {

constexpr float kKnotsPerMetrePerSecond = 1.9427955f;
constexpr float kDegreesPerRadian = 180.0f / 3.14159274f;
constexpr int32_t kGunBullet = MMotion::kGunBulletTypeCode;

SimTime now() { return SimTime(currentSimTime()); }

// Declared early because heightAboveTarget uses it before its definition.
CEntity* targetOf(CEntity* e);

// On failure out is left unset, so callers must test the result before using it.
bool position(CEntity* e, Vec3& out) {
    if (!e || !e->motion()) return false;
    out = e->motion()->getPosition(now());
    return true;
}

bool height(CEntity* e, float& out) {
    Vec3 p;
    if (!position(e, p)) return false;
    out = p.z;
    return true;
}

// The yaw in degrees, folded into (-180, 180].
bool headingDegrees(CEntity* e, float& out) {
    if (!e || !e->motion()) return false;
    // Whole turns come off first: 630 degrees becomes 270, and the fold below makes that -90,
    // while 180 stays 180.
    float d = std::fmod(e->motion()->getLocation(now()).attitude().yaw.value() * kDegreesPerRadian, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    out = d;
    return true;
}

// 100 metres per second reads as about 194.28 knots.
bool speedKnots(CEntity* e, float& out) {
    if (!e || !e->motion()) return false;
    out = e->motion()->speed(now()) * kKnotsPerMetrePerSecond;
    return true;
}

bool parameterZero(CEntity* e, float& out) {
    if (!e || !e->motion()) return false;
    out = e->motion()->getParameter(0, now());
    return true;
}

bool distance(CEntity* a, CEntity* b, float& out) {
    Vec3 pa, pb;
    if (!position(a, pa) || !position(b, pb)) return false;
    out = vec3Distance(pa, pb);
    return true;
}

// Own height minus the target's.
bool heightAboveTarget(CEntity* e, float& out) {
    float own, other;
    if (!height(targetOf(e), other) || !height(e, own)) return false;
    out = own - other;
    return true;
}

// An entity without a status counts as not destroyed, and so does a null one; conditions that must
// tell a missing entity apart check for it first.
bool destroyed(CEntity* e) {
    const MStatus* s = e ? e->status() : nullptr;
    return s && (s->lifeStatus() == MStatus::DESTROYED || s->lifeStatus() == MStatus::KILLED);
}

// Compares descriptor ids, not pointers. Two null entities are not the same, so a missing side
// never counts as a match.
bool sameId(CEntity* a, CEntity* b) {
    return a && b && a->descriptor() && b->descriptor() && a->descriptor()->id == b->descriptor()->id;
}

// The entity's current target through its brain; null without a brain.
CEntity* targetOf(CEntity* e) { return e && e->brain() ? e->brain()->target() : nullptr; }

// The member one place behind the owner in its formation.
CEntity* wingmanOf(CEntity* e) {
    // Position 2 asks the formation for member 3. The result is passed on unchecked, so callers
    // have to cope with null.
    const FormationMembership* m = e && e->descriptor() ? e->descriptor()->formation : nullptr;
    if (!m || !m->formation) return nullptr;
    return m->formation->getMember(m->position + 1);
}

CEntity* primaryOf(CEntity* e) { return e && e->brain() ? e->brain()->primaryTarget() : nullptr; }

// The entity has a cockpit whose tracker holds a target.
bool tracking(CEntity* e) { return e && e->cockpit() && e->cockpit()->targetTracker()->isTracking(); }

// Whether the target is inside the launch zone of the owner's current weapon: the gun's
// maximum range (and, for a controlled aircraft, its attack loop's nose on the target), else
// the stores management's launch zone.
bool inLaunchZone(CEntity* owner, CEntity* target) {
    // The owner's cockpit and the motion of both entities must exist; the caller checks them. One
    // time is used for all readings, so pose, distance and velocity belong to the same moment.
    const SimTime t = now();
    const Pose pose = owner->motion()->getLocation(t);
    const float d = vec3Distance(pose.position, target->motion()->getPosition(t));
    Sms* sms = owner->cockpit()->getSms();
    CEntity* weapon = sms->storesList().getCurrentStation();
    if (weapon && weapon->descriptor() && weapon->descriptor()->getTypeCode() == kGunBullet) {
        if (d > WeaponMotionParams::lookup(kGunBullet, 0).limitDist) return false;
        // For any other owner type, being within gun range is enough.
        if (!owner->descriptor() || owner->descriptor()->id.objectType != OT_CONTROLLED_AIRCRAFT) return true;
        const Autopilot* ap = owner->motion()->autopilot();
        // A controlled aircraft without an autopilot, or whose active loop reports 0, is not in
        // the zone even at close range.
        return ap && ap->activeLoopReport(t) != 0;
    }
    const LaunchZone zone = sms->launchZone(pose, owner->motion()->getVelocity(t), target);
    // A maximum of 0 means there is no zone, and without that test a zone of 0 to 0 would accept a
    // distance of 0. With a zone of 500 to 8000, a target at 300 is too close; both limits
    // themselves count as inside.
    return zone.maxRange != 0.0f && zone.minRange <= d && d <= zone.maxRange;
}

}  // namespace

// Shorthands for the bodies below: the measure fails -> invalid, value 0.
#define VEXA_INVALID_UNLESS(cond) \
    if (!(cond)) {                \
        _valid = false;           \
        return 0.0f;              \
    }
// Sets _valid again at every measurement, since the same condition object is evaluated repeatedly
// and one failure would otherwise stick. Both macros can return from the getValue that uses them,
// so nothing after a failed check runs.
#define VEXA_MEASURE_BEGIN  \
    _valid = true;          \
    VEXA_INVALID_UNLESS(_owner)

// Valid even without an owner, as nothing is measured.
float ConditionAlways::getValue() {
    _valid = true;
    return 1.0f;
}

float ConditionTargetIsAnAirTarget::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    // No target, or one without a descriptor, is invalid and not simply "not an air target".
    VEXA_INVALID_UNLESS(t && t->descriptor())
    const int type = t->descriptor()->id.objectType;
    return type == OT_HELICOPTER || type == OT_AIRCRAFT || type == OT_CONTROLLED_AIRCRAFT ? 1.0f : 0.0f;
}

// The z coordinate as it stands, not the height above the terrain.
float ConditionEntityAltitude::getValue() {
    VEXA_MEASURE_BEGIN
    float h;
    VEXA_INVALID_UNLESS(height(_owner, h))
    return h;
}

float ConditionHeading::getValue() {
    VEXA_MEASURE_BEGIN
    float d;
    VEXA_INVALID_UNLESS(headingDegrees(_owner, d))
    return d;
}

float ConditionVelocity::getValue() {
    VEXA_MEASURE_BEGIN
    float v;
    VEXA_INVALID_UNLESS(speedKnots(_owner, v))
    return v;
}

// Parameter 0 of the owner's motion, unscaled; ConditionTargetG reads the same parameter of the
// target.
float ConditionG::getValue() {
    VEXA_MEASURE_BEGIN
    float g;
    VEXA_INVALID_UNLESS(parameterZero(_owner, g))
    return g;
}

float ConditionTargetAltitude::getValue() {
    VEXA_MEASURE_BEGIN
    float h;
    VEXA_INVALID_UNLESS(height(targetOf(_owner), h))
    return h;
}

float ConditionTargetHeading::getValue() {
    VEXA_MEASURE_BEGIN
    float d;
    VEXA_INVALID_UNLESS(headingDegrees(targetOf(_owner), d))
    return d;
}

float ConditionTargetVelocity::getValue() {
    VEXA_MEASURE_BEGIN
    float v;
    VEXA_INVALID_UNLESS(speedKnots(targetOf(_owner), v))
    return v;
}

float ConditionTargetRange::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    // A destroyed target has no valid range, so an ordered test such as "<" or ">" fails for it in
    // either direction. Altitude, heading and velocity of the target have no such check.
    VEXA_INVALID_UNLESS(t && !destroyed(t))
    float d;
    VEXA_INVALID_UNLESS(distance(_owner, t, d))
    return d;
}

float ConditionRandom::getValue() {
    _valid = true;
    // The generator is seeded before each draw. Draws up to 100 are used directly; larger ones are
    // scaled by integer division, so a draw equal to kRandMax gives 100.
    plat::crt::seedSimRandom();
    const int r = plat::crt::rand();
    return float(r <= 100 ? r : r * 100 / plat::crt::kRandMax);
}

float ConditionTargetDeltaHight::getValue() {
    VEXA_MEASURE_BEGIN
    float dh;
    VEXA_INVALID_UNLESS(heightAboveTarget(_owner, dh))
    return dh;
}

float ConditionTargetG::getValue() {
    VEXA_MEASURE_BEGIN
    float g;
    VEXA_INVALID_UNLESS(parameterZero(targetOf(_owner), g))
    return g;
}

float ConditionLowerThanTarget::getValue() {
    VEXA_MEASURE_BEGIN
    float dh;
    // Equal heights give 0, as the test is strict.
    VEXA_INVALID_UNLESS(heightAboveTarget(_owner, dh))
    return dh < 0.0f ? 1.0f : 0.0f;
}

float ConditionWingmanDistroyed::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* w = wingmanOf(_owner);
    // Without a wingman the answer is invalid, not "still alive".
    VEXA_INVALID_UNLESS(w)
    return destroyed(w) ? 1.0f : 0.0f;
}

float ConditionWingmanOnGround::getValue() {
    VEXA_MEASURE_BEGIN
    Vec3 p;
    VEXA_INVALID_UNLESS(position(wingmanOf(_owner), p))
    const float g = _owner->visualSettings() ? _owner->visualSettings()->graphicObjectScalar() : 0.0f;
    // With terrain at 200, a scalar of 2 and the wingman at 204.5, the remainder is 2.5 and counts
    // as on the ground. There is no lower bound, so a position below the terrain counts too.
    return p.z - terrainHeightUnder(p) - std::fabs(g) < 3.0f ? 1.0f : 0.0f;
}

float ConditionTargetDestroyed::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    VEXA_INVALID_UNLESS(t)
    return destroyed(t) ? 1.0f : 0.0f;
}

float ConditionTargetIsHuman::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    // Gives 0 when there is no player entity, because sameId rejects null.
    VEXA_INVALID_UNLESS(t)
    return sameId(t, playerEntity) ? 1.0f : 0.0f;
}

// Scaled by 100: a damage of 0.25 is compared as 25.
float ConditionDamageValue::getValue() {
    VEXA_MEASURE_BEGIN
    VEXA_INVALID_UNLESS(_owner->status())
    return _owner->status()->damage() * 100.0f;
}

float ConditionPrimaryTarget::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    CEntity* p = primaryOf(_owner);
    VEXA_INVALID_UNLESS(t && p)
    return sameId(t, p) ? 1.0f : 0.0f;
}

// The interval code is compared with a keyword constant, so Param1 holds a dictionary word and not
// a number.
float ConditionResponseValue::getValue() {
    VEXA_MEASURE_BEGIN
    VEXA_INVALID_UNLESS(_owner->brain())
    return float(_owner->brain()->intervalCode());
}

// The value comes from the stores: 1 when the fuel tank station is empty. No sight line is
// computed, and an owner without a cockpit gives a valid 0.
float ConditionLineOfSight::getValue() {
    VEXA_MEASURE_BEGIN
    MCockpit* c = _owner->cockpit();
    return c && c->getSms()->fuelTankStation().isEmpty() ? 1.0f : 0.0f;
}

float ConditionTargetAspectAngle::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    VEXA_INVALID_UNLESS(t && _owner->cockpit())
    return _owner->cockpit()->relativeGeometryTo(t) * kDegreesPerRadian;
}

// Returned in the cockpit's own unit; the knots factor of ConditionVelocity is not applied.
float ConditionTargetClosingVelocity::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    VEXA_INVALID_UNLESS(t && _owner->cockpit())
    return _owner->cockpit()->closingVelocity(t);
}

// Reads the owner's own target tracker. The cockpit is checked first so that lacking one is
// invalid and not 0.
float ConditionRwrWarning::getValue() {
    VEXA_MEASURE_BEGIN
    VEXA_INVALID_UNLESS(_owner->cockpit())
    return tracking(_owner) ? 1.0f : 0.0f;
}

float ConditionTargetInCurrentMissileDLZ::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    // These checks are what inLaunchZone relies on, since it dereferences all of them.
    VEXA_INVALID_UNLESS(t && _owner->cockpit() && _owner->motion() && t->motion())
    return inLaunchZone(_owner, t) ? 1.0f : 0.0f;
}

float ConditionWeaponCount::getValue() {
    VEXA_MEASURE_BEGIN
    VEXA_INVALID_UNLESS(_owner->cockpit())
    return float(_owner->cockpit()->getSms()->storesList().countWeaponsOfSelected());
}

float ConditionDistanceToPrimaryTarget::getValue() {
    VEXA_MEASURE_BEGIN
    float d;
    // A missing primary target fails inside distance. Unlike ConditionTargetRange, a destroyed one
    // is still measured.
    VEXA_INVALID_UNLESS(distance(_owner, primaryOf(_owner), d))
    return d;
}

float ConditionPrimaryTargetDestroyed::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* p = primaryOf(_owner);
    VEXA_INVALID_UNLESS(p)
    return destroyed(p) ? 1.0f : 0.0f;
}

float ConditionSomeoneLockedOnTarget::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    // Only the target itself is examined: 1 when its brain has a radar target or its cockpit
    // tracker holds one. No other entity is searched.
    VEXA_INVALID_UNLESS(t)
    return (t->brain() && t->brain()->radarTarget()) || tracking(t) ? 1.0f : 0.0f;
}

// Without a wingman this is a valid 0, while ConditionWingmanDistroyed is invalid in that case.
float ConditionSomeoneLockedOnWingman::getValue() {
    VEXA_MEASURE_BEGIN
    return tracking(wingmanOf(_owner)) ? 1.0f : 0.0f;
}

float ConditionTargetLockedOnWingman::getValue() {
    // Invalid when the owner has no target, or when that target has none itself.
    VEXA_MEASURE_BEGIN
    CEntity* theirs = targetOf(targetOf(_owner));
    CEntity* w = wingmanOf(_owner);
    VEXA_INVALID_UNLESS(theirs && w)
    return sameId(theirs, w) ? 1.0f : 0.0f;
}

float ConditionLastWingmanCommand::getValue() {
    VEXA_MEASURE_BEGIN
    VEXA_INVALID_UNLESS(_owner->brain())
    return float(_owner->brain()->lastWingmanCommand());
}

float ConditionFlightStageCondition::getValue() {
    VEXA_MEASURE_BEGIN
    const FormationMembership* m = _owner->descriptor() ? _owner->descriptor()->formation : nullptr;
    // The stage belongs to the formation's waypoint, but the index of the current one comes from
    // the owner's brain, so both are needed.
    VEXA_INVALID_UNLESS(m && m->formation && _owner->brain())
    return float(m->formation->getWaypoint(_owner->brain()->currentWaypoint()).stage);
}

// Holds while the target IS in combat, as missions have it.
float ConditionTargetNotInCombat::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    VEXA_INVALID_UNLESS(t)
    return t->brain() && t->brain()->inCombat() ? 1.0f : 0.0f;
}

float ConditionCurrentWayPoint::getValue() {
    VEXA_MEASURE_BEGIN
    VEXA_INVALID_UNLESS(_owner->brain())
    return float(_owner->brain()->currentWaypoint());
}

float ConditionFuelLeft::getValue() {
    VEXA_MEASURE_BEGIN
    VEXA_INVALID_UNLESS(_owner->cockpit())
    return _owner->cockpit()->fuelLeft();
}

float ConditionTargetIsWingmanSelectedTarget::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* w = wingmanOf(_owner);
    CEntity* t = targetOf(_owner);
    VEXA_INVALID_UNLESS(w && t)
    CEntity* theirs = targetOf(w);
    // The one place where an invalid result carries 1 and not 0. Operators 1 to 5 check validity
    // and fail whatever the number is.
    if (!theirs) {
        _valid = false;
        return 1.0f;
    }
    return sameId(t, theirs) ? 1.0f : 0.0f;
}

float ConditionTargetLocked::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    // With a cockpit, only its tracker decides, even when it has no lock; the brain's radar target
    // serves entities without one. A missing target or lock is a valid 0.
    CEntity* lock = _owner->cockpit() ? _owner->cockpit()->targetTracker()->lockOn(TargetTracker::Any)
                                      : (_owner->brain() ? _owner->brain()->radarTarget() : nullptr);
    return t && lock && sameId(t, lock) ? 1.0f : 0.0f;
}

float ConditionTargetMissed::getValue() {
    VEXA_MEASURE_BEGIN
    return _owner->cockpit() && _owner->cockpit()->targetTracker()->anyMissed() ? 1.0f : 0.0f;
}

#undef VEXA_MEASURE_BEGIN
#undef VEXA_INVALID_UNLESS

namespace {
// Everything the builder needs of a condition code, one row per code.
struct ConditionInfo {
    int code;
    RuleValue* (*make)();
    RuleConstantKind kind;
    const char* name;
};
// Expanded from the list in the header, which must agree with kRuleConditionCount. Too many rows
// do not compile; a missing last row is zero-filled, so its code 0 fails the order check below.
constexpr ConditionInfo kConditions[kRuleConditionCount] = {
#define VEXA_CONDITION_INFO(code_, Name, Family, Kind) \
    {code_, []() -> RuleValue* { return new Name; }, RuleConstantKind::Kind, #Name},
    VEXA_RULE_CONDITIONS(VEXA_CONDITION_INFO)
#undef VEXA_CONDITION_INFO
};
constexpr bool rowsInCodeOrder() {
    for (int i = 0; i < kRuleConditionCount; ++i)
        if (kConditions[i].code != i) return false;
    return true;
}
static_assert(rowsInCodeOrder(), "the condition table is indexed by code");
// The single bounds check behind the three public lookups, which each supply their own default for
// null.
const ConditionInfo* conditionInfo(int code) {
    return code >= 0 && code < kRuleConditionCount ? &kConditions[code] : nullptr;
}
}  // namespace

// Each call creates a new object, which the caller must hand on or release.
RuleValue* makeRuleCondition(int code) {
    const ConditionInfo* c = conditionInfo(code);
    return c ? c->make() : nullptr;
}

RuleConstantKind ruleConstantKind(int code) {
    const ConditionInfo* c = conditionInfo(code);
    return c ? c->kind : RuleConstantKind::Int;
}

const char* ruleConditionName(int code) {
    const ConditionInfo* c = conditionInfo(code);
    return c ? c->name : "";
}
