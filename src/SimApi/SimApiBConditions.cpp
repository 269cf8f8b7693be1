// The behaviour conditions: the values the brain's rules decide on, for the entity a handle
// names. A missing entity or value answers the neutral result, with error 1 where the rule
// of each function says so (the 3 of an unknown handle is then overwritten).
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "CEntity/ObjectType.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimApi/SimApi.h"
#include "SimApi/SimApiSupport.h"
#include "Weapons/WeaponMotionParams.h"
#include "autopilot/Autopilot.h"
#include "kernel/EntityDescriptor.h"
#include "platform/crt.h"

using namespace simapi;

namespace {

constexpr float kSpeedFactor = 1.9427955f;
// Large enough that a rule asking whether the target is nearer than some range fails when there is
// no target.
constexpr double kNoRange = 10000000.0;

// The entity and its target; error 1 and false when either is missing.
bool withTarget(int32_t h, CEntity*& e, CEntity*& t) {
    // Both out parameters are written even on failure and may then be null, so callers must test
    // the result before using them. On success both have a motion, which at(), headingOf() and
    // speedOf() need.
    e = getEntityByHandle(h);
    t = targetOf(e);
    if (e && t && e->motion() && t->motion()) return true;
    setLastError(kNotAvailable);
    return false;
}

template <class T>
T missing(T value) {
    // Sets error 1 and hands the value back, so a function can report and return its neutral
    // answer in one statement.
    setLastError(kNotAvailable);
    return value;
}

// The caller must have checked that the entity and its motion exist.
Vec3 at(CEntity* e) { return e->motion()->getPosition(simNow()); }

// Turns radians into degrees, taking off whole turns first and then folding the upper half:
// 4.712389 radians is 270, which becomes -90.
double degrees(float radians) {
    static const float kPi = 3.14159274f;
    static const float kHalfTurn = 180.0f;
    // The remainder keeps the sign of the angle, so 450 gives 90 and -450 gives -90.
    double d = std::fmod(double(radians * kHalfTurn / kPi), 360.0);
    if (d > 180.0) d -= 360.0;
    return d;
}

double headingOf(CEntity* e) { return degrees(e->motion()->getLocation(simNow()).attitude().yaw.value()); }
// The factor scales the motion's raw speed: 100 becomes about 194.28. The entity's and the
// target's velocity both come through here, so rules can compare them.
double speedOf(CEntity* e) { return double(e->motion()->speed(simNow()) * kSpeedFactor); }
double distance(CEntity* a, CEntity* b) { return double(vec3Distance(at(a), at(b))); }

// The member one place ahead in the flight; the leader has none.
CEntity* wingmanOf(const CEntity* e) {
    // Position 3 answers member 2. Position 0 must stop here, or the index would become -1.
    const FormationMembership* m = membershipOf(e);
    if (!m || !m->formation || m->position == 0) return nullptr;
    return m->formation->getMember(m->position - 1);
}

// Accepts a null entity, so callers can pass on a failed handle lookup unchecked.
CEntity* primaryOf(const CEntity* e) { return e && e->brain() ? e->brain()->primaryTarget() : nullptr; }

// A null entity or a missing cockpit reads as not tracking, with no error set.
bool tracking(CEntity* e) { return e && e->cockpit() && e->cockpit()->targetTracker()->isTracking(); }

}  // namespace

bool Sim_BConditions_TargetIsAnAirTarget(int32_t h) {
    CEntity* t = targetOf(getEntityByHandle(h));
    if (!t || !t->descriptor()) return missing(false);
    // Decides by object type, whereas Sim_Conditions_IsLeaderLockedOnAirTarget reads the
    // descriptor's groundObject field; a new type has to be right for both.
    const int type = t->descriptor()->id.objectType;
    return type == 2 || type == 3 || type == 28;
}

bool Sim_BConditions_PrimaryTarget(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    CEntity* t = targetOf(e);
    CEntity* p = primaryOf(e);
    if (!t || !p) return missing(false);
    return sameEntity(t, p);
}

int32_t Sim_BConditions_ResponseValue(int32_t h) {
    MBrain* b = brainOf(h);
    return b ? b->intervalCode() : 0;
}

// The entity's own altitude, heading, velocity and G answer 0.0 without setting error 1
// themselves, while the matching target queries do set it through withTarget.
double Sim_BConditions_EntityAltitude(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return e && e->motion() ? double(at(e).z) : 0.0;
}

double Sim_BConditions_Heading(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return e && e->motion() ? headingOf(e) : 0.0;
}

double Sim_BConditions_Velocity(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return e && e->motion() ? speedOf(e) : 0.0;
}

double Sim_BConditions_G(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return e && e->motion() ? double(e->motion()->getParameter(0, simNow())) : 0.0;
}

bool Sim_BConditions_LineOfSight(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->motion()) return false;
    CEntity* t = targetOf(e);
    if (!t || !t->motion()) return missing(false);
    // With no terrain service the answer is false and error 1 is not set, so it looks the same as
    // an ordinary false.
    if (!theCLTgenAPI) return false;
    const Vec3 a = at(e), b = at(t);
    return theCLTgenAPI->intersectTerrain(a.x, a.y, a.z, b.x, b.y, b.z, nullptr, nullptr, nullptr);
}

double Sim_BConditions_TargetAltitude(int32_t h) {
    CEntity *e, *t;
    if (!withTarget(h, e, t)) return 0.0;
    const Vec3 p = at(t);
    // Above 3300 the plain z is returned, otherwise the height over the terrain. Over ground at
    // 500, a target at 3400 answers 3400 but one at 3200 answers 2700, so the value jumps at the
    // limit.
    if (p.z > 3300.0f) return double(p.z);
    return double(p.z - terrainHeightUnder(p));
}

double Sim_BConditions_TargetAspectAngle(int32_t h) {
    CEntity *e, *t;
    // withTarget has already set the error when it fails; the call to missing() is there for the
    // lacking cockpit.
    if (!withTarget(h, e, t) || !e->cockpit()) return missing(0.0);
    // The factor is 180 divided by pi, so 0.5 radians becomes about 28.6 degrees.
    return double(e->cockpit()->relativeGeometryTo(t) * 57.295776f);
}

double Sim_BConditions_TargetHeading(int32_t h) {
    CEntity *e, *t;
    return withTarget(h, e, t) ? headingOf(t) : 0.0;
}

double Sim_BConditions_TargetVelocity(int32_t h) {
    CEntity *e, *t;
    return withTarget(h, e, t) ? speedOf(t) : 0.0;
}

// Two neutral answers differ here: no target gives the huge kNoRange, while a destroyed target
// gives 0.0. Both set error 1, so a caller that sees 0.0 must read the error to tell a wreck from
// a real zero range.
double Sim_BConditions_TargetRange(int32_t h) {
    CEntity *e, *t;
    if (!withTarget(h, e, t)) return kNoRange;
    if (isDestroyed(t)) return missing(0.0);
    return distance(e, t);
}

double Sim_BConditions_TargetClosingVelocity(int32_t h) {
    CEntity *e, *t;
    if (!withTarget(h, e, t) || !e->cockpit()) return missing(0.0);
    return double(e->cockpit()->closingVelocity(t));
}

// Seeded again on every call, so calls within one second answer alike (missions rely on it).
double Sim_BConditions_Random(int32_t) {
    plat::crt::seedSimRandom();
    // The remainder gives whole numbers from 0 to 99, so 100 does not occur. The handle plays no
    // part.
    return double(plat::crt::rand() % 100);
}

double Sim_BConditions_TargetDeltaHight(int32_t h) {
    CEntity *e, *t;
    // Positive when the entity is above its target: 3000 against 2500 gives 500.
    return withTarget(h, e, t) ? double(at(e).z - at(t).z) : 0.0;
}

double Sim_BConditions_TargetG(int32_t h) {
    CEntity *e, *t;
    return withTarget(h, e, t) ? double(t->motion()->getParameter(0, simNow())) : 0.0;
}

bool Sim_BConditions_LowerThanTarget(int32_t h) {
    CEntity *e, *t;
    // Equal heights answer false. The order of the tests matters, since at() needs the motions
    // that withTarget has checked.
    return withTarget(h, e, t) && at(e).z < at(t).z;
}

bool Sim_BConditions_WingmanDistroyed(int32_t h) {
    CEntity* w = wingmanOf(getEntityByHandle(h));
    // A leader has no member ahead of it, so it always ends here with false and error 1.
    if (!w) return missing(false);
    return isDestroyed(w);
}

double Sim_BConditions_DistanceToPrimaryTarget(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    // entityDistance answers in whole units and uses a negative value for a distance it cannot
    // measure, so 0 is still a valid result.
    const int d = entityDistance(e, primaryOf(e));
    if (d < 0) return missing(0.0);
    return double(d);
}

bool Sim_BConditions_PrimaryTargetDestroyed(int32_t h) {
    CEntity* p = primaryOf(getEntityByHandle(h));
    if (!p) return missing(false);
    return isDestroyed(p);
}

int32_t Sim_BConditions_LastWingmanCommand(int32_t h) {
    MBrain* b = brainOf(h);
    if (!b) return missing(0);
    return b->lastWingmanCommand();
}

int32_t Sim_BConditions_FlightStageCondition(int32_t h) {
    CEntity* e = nullptr;
    MBrain* b = brainOf(h, &e);
    Formation* f = formationOf(e);
    if (!b || !f) return missing(0);
    // The stage belongs to the formation's waypoint, but the index comes from this entity's brain,
    // so members of one flight can be at different stages.
    return f->getWaypoint(b->currentWaypoint()).stage;
}

// True while the target is in combat, as the name does not say (missions rely on it).
bool Sim_BConditions_TargetNotInCombat(int32_t h) {
    CEntity* t = targetOf(getEntityByHandle(h));
    if (!t || !t->brain()) return missing(false);
    return t->brain()->inCombat();
}

bool Sim_BConditions_TargetDestroyed(int32_t h) {
    CEntity* t = targetOf(getEntityByHandle(h));
    if (!t) return missing(false);
    return isDestroyed(t);
}

int32_t Sim_BConditions_CurrentWayPoint(int32_t h) {
    MBrain* b = brainOf(h);
    if (!b) return missing(0);
    return b->currentWaypoint();
}

bool Sim_BConditions_TargetIsHuman(int32_t h) {
    CEntity* t = targetOf(getEntityByHandle(h));
    if (!t || !t->descriptor()) return missing(false);
    // The null test comes first so that an unset player id cannot match a descriptor whose id is
    // also unset.
    return !playerEntityId.isNull() && t->descriptor()->id == playerEntityId;
}

double Sim_BConditions_DamageValue(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->status()) return missing(0.0);
    // Scales the status value by 100, so 0.25 reads as 25.
    return double(e->status()->damage()) * 100.0;
}

bool Sim_BConditions_TargetLocked(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->brain()) return missing(false);
    // Picks the contact as Sim_BActions_RadarActive does: from the tracker with a cockpit, from
    // the brain without one.
    CEntity* contact = e->cockpit() ? e->cockpit()->targetTracker()->lockOn(TargetTracker::Any) : e->brain()->radarTarget();
    return sameEntity(contact, e->brain()->target());
}

bool Sim_BConditions_TargetMissed(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return missing(false);
    // Only an unknown entity sets error 1; one without a cockpit is a plain false.
    return e->cockpit() && e->cockpit()->targetTracker()->anyMissed();
}

bool Sim_BConditions_RwrWarning(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->cockpit()) return missing(false);
    return tracking(e);
}

bool Sim_BConditions_SomeoneLockedOnTarget(int32_t h) {
    CEntity* t = targetOf(getEntityByHandle(h));
    if (!t) return missing(false);
    // Looks at the target's own brain and tracker: a radar target held there or an active track is
    // enough. Other entities are not searched.
    return (t->brain() && t->brain()->radarTarget()) || tracking(t);
}

bool Sim_BConditions_SomeoneLockedOnWingman(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return missing(false);
    // Without a member ahead the answer is a plain false, because tracking() accepts null.
    return tracking(wingmanOf(e));
}

bool Sim_BConditions_TargetLockedOnWingman(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    CEntity* t = targetOf(e);
    CEntity* tt = targetOf(t);
    if (!tt) return missing(false);
    // Clears an error left from earlier, so a false below reads as a real answer and not as a
    // missing target.
    setLastError(kNoError);
    return sameEntity(tt, wingmanOf(e));
}

bool Sim_BConditions_TargetIsWingmanSelectedTarget(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    CEntity* t = targetOf(e);
    CEntity* w = wingmanOf(e);
    if (!t || !w) return missing(false);
    CEntity* wt = targetOf(w);
    // The neutral answer is true here, unlike in the other conditions: a wingman with no target
    // counts as agreeing, and only error 1 tells this apart from a real match.
    if (!wt) return missing(true);
    return sameEntity(wt, t);
}

bool Sim_BConditions_TargetInCurrentMissileDLZ(int32_t h) {
    CEntity *e, *t;
    if (!withTarget(h, e, t)) return false;
    if (!e->cockpit()) return missing(false);
    // One time serves the pose, the velocity and the autopilot report, so they describe the same
    // instant.
    const SimTime now = simNow();
    const Pose pose = e->motion()->getLocation(now);
    const float d = vec3Distance(pose.position, at(t));
    Sms* sms = e->cockpit()->getSms();
    CEntity* weapon = sms->storesList().getCurrentStation();
    // Bullets have no launch zone to ask for; their reach comes from the weapon motion table
    // instead.
    if (weapon && weapon->descriptor() && weapon->descriptor()->getTypeCode() == MMotion::kGunBulletTypeCode) {
        if (d > WeaponMotionParams::lookup(MMotion::kGunBulletTypeCode, 0).limitDist) return false;
        // For other object types, or with no descriptor, being within reach is enough. A
        // controlled aircraft must also have an autopilot whose active loop reports a nonzero
        // value.
        if (!e->descriptor() || e->descriptor()->id.objectType != OT_CONTROLLED_AIRCRAFT) return true;
        const Autopilot* ap = e->motion()->autopilot();
        return ap && ap->activeLoopReport(now) != 0;
    }
    const LaunchZone zone = sms->launchZone(pose, e->motion()->getVelocity(now), t);
    // A maximum of 0 means no zone, and testing it first keeps a distance of 0 from passing with
    // both limits at 0. Both ends count: with 500 to 8000, a distance of 500 or 8000 is inside and
    // 8001 is not.
    return zone.maxRange != 0.0f && zone.minRange <= d && d <= zone.maxRange;
}

int32_t Sim_BConditions_WeaponCount(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->cockpit()) return missing(0);
    return e->cockpit()->getSms()->storesList().countWeaponsOfSelected();
}

double Sim_BConditions_FuelLeft(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->cockpit()) return missing(0.0);
    return double(e->cockpit()->fuelLeft());
}

bool Sim_BConditions_WingmanOnGround(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    CEntity* w = wingmanOf(e);
    if (!w || !w->motion()) return missing(false);
    const Vec3 p = at(w);
    const float g = e->visualSettings() ? e->visualSettings()->graphicObjectScalar() : 0.0f;
    // The scalar is taken off the height without its sign, and what is left must be under 3. With
    // a scalar of 2, a height of 4.5 leaves 2.5 and counts as on the ground, while 5 leaves 3 and
    // does not.
    return p.z - terrainHeightUnder(p) - std::fabs(g) < 3.0f;
}
