#include "MBrain/RuleConditions.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/ObjectType.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/Formation.h"
#include "MBrain/MBrain.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MStatus/MStatus.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/crt.h"

// What the conditions measure, at the current simulation time. A helper that needs a
// component the entity lacks answers false, and the condition becomes invalid.
namespace {

constexpr float kKnotsPerMetrePerSecond = 1.9427955f;
constexpr float kDegreesPerRadian = 180.0f / 3.14159274f;

SimTime now() { return SimTime(currentSimTime()); }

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
    float d = std::fmod(e->motion()->getLocation(now()).attitude().yaw.value() * kDegreesPerRadian, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    out = d;
    return true;
}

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

bool destroyed(CEntity* e) {
    const MStatus* s = e ? e->status() : nullptr;
    return s && (s->lifeStatus() == MStatus::DESTROYED || s->lifeStatus() == MStatus::KILLED);
}

bool sameId(CEntity* a, CEntity* b) {
    return a && b && a->descriptor() && b->descriptor() && a->descriptor()->id == b->descriptor()->id;
}

// The entity's current target through its brain; null without a brain.
CEntity* targetOf(CEntity* e) { return e && e->brain() ? e->brain()->target() : nullptr; }

// The member one place behind the owner in its formation.
CEntity* wingmanOf(CEntity* e) {
    const FormationMembership* m = e && e->descriptor() ? e->descriptor()->formation : nullptr;
    if (!m || !m->formation) return nullptr;
    return m->formation->getMember(m->position + 1);
}

}  // namespace

// Shorthands for the bodies below: the measure fails -> invalid, value 0.
#define VEXA_INVALID_UNLESS(cond) \
    if (!(cond)) {                \
        _valid = false;           \
        return 0.0f;              \
    }
#define VEXA_MEASURE_BEGIN  \
    _valid = true;          \
    VEXA_INVALID_UNLESS(_owner)

float ConditionAlways::getValue() {
    _valid = true;
    return 1.0f;
}

float ConditionTargetIsAnAirTarget::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* t = targetOf(_owner);
    VEXA_INVALID_UNLESS(t && t->descriptor())
    const int type = t->descriptor()->id.objectType;
    return type == OT_HELICOPTER || type == OT_AIRCRAFT || type == OT_CONTROLLED_AIRCRAFT ? 1.0f : 0.0f;
}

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
    VEXA_INVALID_UNLESS(t && !destroyed(t))
    float d;
    VEXA_INVALID_UNLESS(distance(_owner, t, d))
    return d;
}

float ConditionRandom::getValue() {
    _valid = true;
    plat::crt::seedSimRandom();
    const int r = plat::crt::rand();
    return float(r <= 100 ? r : r * 100 / plat::crt::kRandMax);
}

float ConditionTargetDeltaHight::getValue() {
    VEXA_MEASURE_BEGIN
    float own, other;
    VEXA_INVALID_UNLESS(height(targetOf(_owner), other) && height(_owner, own))
    return own - other;
}

float ConditionTargetG::getValue() {
    VEXA_MEASURE_BEGIN
    float g;
    VEXA_INVALID_UNLESS(parameterZero(targetOf(_owner), g))
    return g;
}

float ConditionLowerThanTarget::getValue() {
    VEXA_MEASURE_BEGIN
    float own, other;
    VEXA_INVALID_UNLESS(height(targetOf(_owner), other) && height(_owner, own))
    return own - other < 0.0f ? 1.0f : 0.0f;
}

float ConditionWingmanDistroyed::getValue() {
    VEXA_MEASURE_BEGIN
    CEntity* w = wingmanOf(_owner);
    VEXA_INVALID_UNLESS(w)
    return destroyed(w) ? 1.0f : 0.0f;
}

float ConditionWingmanOnGround::getValue() {
    VEXA_MEASURE_BEGIN
    Vec3 p;
    VEXA_INVALID_UNLESS(position(wingmanOf(_owner), p))
    const float g = _owner->visualSettings() ? _owner->visualSettings()->graphicObjectScalar() : 0.0f;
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
    VEXA_INVALID_UNLESS(t)
    return sameId(t, playerEntity) ? 1.0f : 0.0f;
}

float ConditionDamageValue::getValue() {
    VEXA_MEASURE_BEGIN
    VEXA_INVALID_UNLESS(_owner->status())
    return _owner->status()->damage() * 100.0f;
}

// Until the brain and cockpit state they read exists, these measure nothing: invalid, so no
// comparison on them holds.
#define VEXA_UNMEASURED(Name)  \
    float Name::getValue() {   \
        _valid = false;        \
        return 0.0f;           \
    }
VEXA_UNMEASURED(ConditionPrimaryTarget)
VEXA_UNMEASURED(ConditionResponseValue)
VEXA_UNMEASURED(ConditionLineOfSight)
VEXA_UNMEASURED(ConditionTargetAspectAngle)
VEXA_UNMEASURED(ConditionTargetClosingVelocity)
VEXA_UNMEASURED(ConditionRwrWarning)
VEXA_UNMEASURED(ConditionTargetInCurrentMissileDLZ)
VEXA_UNMEASURED(ConditionWeaponCount)
VEXA_UNMEASURED(ConditionDistanceToPrimaryTarget)
VEXA_UNMEASURED(ConditionPrimaryTargetDestroyed)
VEXA_UNMEASURED(ConditionSomeoneLockedOnTarget)
VEXA_UNMEASURED(ConditionSomeoneLockedOnWingman)
VEXA_UNMEASURED(ConditionTargetLockedOnWingman)
VEXA_UNMEASURED(ConditionLastWingmanCommand)
VEXA_UNMEASURED(ConditionFlightStageCondition)
VEXA_UNMEASURED(ConditionTargetNotInCombat)
VEXA_UNMEASURED(ConditionCurrentWayPoint)
VEXA_UNMEASURED(ConditionFuelLeft)
VEXA_UNMEASURED(ConditionTargetIsWingmanSelectedTarget)
VEXA_UNMEASURED(ConditionTargetLocked)
VEXA_UNMEASURED(ConditionTargetMissed)
#undef VEXA_UNMEASURED
#undef VEXA_MEASURE_BEGIN
#undef VEXA_INVALID_UNLESS

RuleValue* makeRuleCondition(int code) {
    switch (code) {
#define VEXA_MAKE_CONDITION(code_, Name, Family, Kind) \
    case code_:                                        \
        return new Name;
        VEXA_RULE_CONDITIONS(VEXA_MAKE_CONDITION)
#undef VEXA_MAKE_CONDITION
    default:
        return nullptr;
    }
}

RuleConstantKind ruleConstantKind(int code) {
    switch (code) {
#define VEXA_CONDITION_KIND(code_, Name, Family, Kind) \
    case code_:                                        \
        return RuleConstantKind::Kind;
        VEXA_RULE_CONDITIONS(VEXA_CONDITION_KIND)
#undef VEXA_CONDITION_KIND
    default:
        return RuleConstantKind::Int;
    }
}

const char* ruleConditionName(int code) {
    switch (code) {
#define VEXA_CONDITION_NAME(code_, Name, Family, Kind) \
    case code_:                                        \
        return #Name;
        VEXA_RULE_CONDITIONS(VEXA_CONDITION_NAME)
#undef VEXA_CONDITION_NAME
    default:
        return "";
    }
}
