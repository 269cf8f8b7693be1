// The queries: entity, formation, stores, radar and the mission's reaction-event tables.
#include <cmath>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Radar.h"
#include "MCockpit/RadarMode.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionGeometry.h"
#include "MStatus/MStatus.h"
#include "SimApi/SimApi.h"
#include "SimApi/SimApiSupport.h"
#include "Weapons/MWeapon.h"
#include "autopilot/Autopilot.h"
#include "gamedb/EnumRegistry.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"

using namespace simapi;

namespace {

// Whole-number counterpart of the conditions' kNoRange: it makes nearer-than rules fail when there
// is nothing to measure.
constexpr int32_t kNoDistance = 10000000;

template <class T>
T missing(T value) {
    // The error is set before the value goes back, so callers can return this call directly.
    setLastError(kNotAvailable);
    return value;
}

// A missing entity or motion reads as 0.0, so the speed brake, flaps and gear queries then answer
// false without error 1.
float parameter(CEntity* e, int n) { return e && e->motion() ? e->motion()->getParameter(n, simNow()) : 0.0f; }

// An unset player id matches nobody, even a descriptor with an unset id.
bool isPlayer(const CEntity* e) { return e && e->descriptor() && !playerEntityId.isNull() && e->descriptor()->id == playerEntityId; }

// Member k of the entity's formation: 0 the entity itself, k the slot k - 1.
CEntity* member(CEntity* e, int32_t k) {
    // Answered before the formation is looked up, so index 0 works for an entity flying alone.
    // Index 1 is slot 0 and index 3 is slot 2; a negative index gives null.
    if (k == 0) return e;
    Formation* f = formationOf(e);
    return f && k > 0 ? f->getMember(k - 1) : nullptr;
}

CEntity* leaderOf(CEntity* e) {
    Formation* f = formationOf(e);
    return f ? f->getLeader() : nullptr;
}

// The membership keeps an id and not a pointer, so the entity is looked up again on each call and
// callers must expect null.
CEntity* firstTarget(const CEntity* e) {
    const FormationMembership* m = membershipOf(e);
    return m && !m->firstTarget.isNull() ? EntityRegistry::findById(m->firstTarget) : nullptr;
}

CEntity* secondTarget(const CEntity* e) {
    const FormationMembership* m = membershipOf(e);
    return m && !m->secondTarget.isNull() ? EntityRegistry::findById(m->secondTarget) : nullptr;
}

// The distance, or 10000000 with error 1 when it cannot be measured.
int32_t measured(CEntity* a, CEntity* b) {
    const int d = entityDistance(a, b);
    return d < 0 ? missing(kNoDistance) : d;
}

// True when another member in slots 0 to 2 has the objective as its current target. The entity's
// own slot is skipped, or it would match itself: with reported slot 1, slots 0 and 2 are checked.
bool anyMemberOn(CEntity* e, CEntity* objective) {
    const FormationMembership* m = membershipOf(e);
    Formation* f = formationOf(e);
    if (!objective || !m || !f) return false;
    for (int i = 0; i < 3; ++i) {
        if (i == m->reportedSlot) continue;
        CEntity* w = f->getMember(i);
        if (w && sameEntity(targetOf(w), objective)) return true;
    }
    return false;
}

// Adds up the counts of the given categories, so a category listed twice would be counted twice.
// No cockpit answers 0, the same as empty stores.
int32_t stores(int32_t h, std::initializer_list<int> categories) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->cockpit()) return 0;
    int n = 0;
    for (int c : categories) n += e->cockpit()->getSms()->storesList().countWeapons(c);
    return n;
}

int32_t keyword(const char* name) {
    // The name must not be null, since it is turned into a std::string; the exported functions
    // check that first. Without a dictionary the value is -1.
    EnumRegistry* dictionary = theMissionLoader ? theMissionLoader->keywordDictionary() : nullptr;
    return dictionary ? lookupEnumValue(dictionary, std::string(name)) : -1;
}

// The string list into the caller's buffer; a null buffer or name, or a size below 1, writes
// nothing.
template <class Fill>
int32_t writeList(const char* name, char* buffer, int32_t size, Fill fill) {
    // The arguments are checked before the tables are read, and each kind of failure sets its own
    // error.
    if (!buffer || !name) {
        setLastError(kOutOfRange);
        return 0;
    }
    if (size < 1) {
        setLastError(kCountBelowOne);
        return 0;
    }
    std::vector<std::string> list;
    // The names are gathered in a local list first, so the caller's buffer is touched only by
    // packStringList, which is told its size.
    fill(std::string(name), list);
    int32_t total = 0;
    packStringList(list, buffer, size, total);
    return total;
}

}  // namespace

bool Sim_Conditions_IsEntityAlive(int32_t h) { return isAlive(getEntityByHandle(h)); }
int32_t Sim_Conditions_GetLastBehaviorApiError() { return lastError(); }
bool Sim_Conditions_IsControlledByPlayer(int32_t h) { return isPlayer(getEntityByHandle(h)); }

// The lights keep no on flag of their own yet: lights that are lit are the lights on.
bool Sim_Conditions_IsLightsOn(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return e && e->visualSettings() && !e->visualSettings()->litLights().empty();
}

int32_t Sim_Conditions_GetAGL(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->motion()) return 0;
    const Vec3 p = e->motion()->getPosition(simNow());
    // The cast cuts the fraction off: 120.9 answers 120.
    return int32_t(p.z - terrainHeightUnder(p));
}

// Roll and pitch are handed on as the motion reports them, with no conversion here.
double Sim_Conditions_GetRoll(int32_t h) { return double(parameter(getEntityByHandle(h), 3)); }
double Sim_Conditions_GetPitch(int32_t h) { return double(parameter(getEntityByHandle(h), 1)); }
// Turns a fraction into a whole percentage and cuts off the rest: 0.5 gives 50 and 0.756 gives 75.
int32_t Sim_Conditions_GetThrust(int32_t h) { return int32_t(parameter(getEntityByHandle(h), 10) * 100.0f); }
// For the brake, flaps and gear, a nonzero value is enough, so a partial setting already counts as
// on.
bool Sim_Conditions_IsSpeedBrakeOn(int32_t h) { return parameter(getEntityByHandle(h), 23) != 0.0f; }
bool Sim_Conditions_AreFlapsExtended(int32_t h) { return parameter(getEntityByHandle(h), 25) != 0.0f; }
bool Sim_Conditions_IsGearDown(int32_t h) { return parameter(getEntityByHandle(h), 26) != 0.0f; }

double Sim_Conditions_GetCharacterCallInterval(int32_t h) {
    // Handle 0 is the global character, as in Sim_Behavior_ScheduleInterval, and has a fixed
    // interval. A missing entity or brain gets a huge one instead of an error.
    if (h == 0) return 3.0;
    CEntity* e = getEntityByHandle(h);
    if (!e) return 1000000.0;
    return e->brain() ? e->brain()->getCharacterCallInterval() : 1000000.0;
}

int32_t Sim_Conditions_GetMyFormationPosition(int32_t h) {
    const FormationMembership* m = membershipOf(getEntityByHandle(h));
    // Scripts count from 1: position 0 answers 1, and -1 means no membership.
    return m ? m->position + 1 : -1;
}

int32_t Sim_Conditions_GetTargetFormationPosition(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return -1;
    const FormationMembership* m = membershipOf(targetOf(e));
    if (!m) return missing(-1);
    // Built from reportedSlot, while Sim_Conditions_GetMyFormationPosition uses position; these
    // are separate fields, so the two answers need not follow the same numbering.
    return m->reportedSlot + 1;
}

int32_t Sim_Conditions_GetFormationSize(int32_t h) {
    Formation* f = formationOf(getEntityByHandle(h));
    // Counts only living members, so the size shrinks as losses occur.
    return f ? f->countAlive() : 0;
}

bool Sim_Conditions_IsFormationMemberAirborne(int32_t h, int32_t k) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return false;
    CEntity* m = member(e, k);
    // A dead or absent member sets error 1, which separates it from a living member that is on the
    // ground.
    if (!isAlive(m)) return missing(false);
    return parameter(m, 27) == 0.0f;
}

bool Sim_Conditions_IsMemberAlive(int32_t h, int32_t k) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return false;
    // Needs a membership even for index 0, unlike the airborne and refueling queries, where index
    // 0 works without one.
    CEntity* m = membershipOf(e) ? member(e, k) : nullptr;
    if (!m) return missing(false);
    return isAlive(m);
}

bool Sim_Conditions_IsMemberRefueling(int32_t h, int32_t k) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return false;
    CEntity* m = member(e, k);
    if (!m) return missing(false);
    return m->cockpit() && m->cockpit()->refueling() && m->cockpit()->refuelingActive();
}

bool Sim_Conditions_IsLeaderControlledByPlayer(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    // Having no formation is a plain false; a formation without a leader also sets error 1.
    if (!formationOf(e)) return false;
    CEntity* l = leaderOf(e);
    if (!l) return missing(false);
    return isPlayer(l);
}

bool Sim_Conditions_IsLeaderLockedOnAirTarget(int32_t h) {
    CEntity* t = targetOf(leaderOf(getEntityByHandle(h)));
    // Without a target both this and the ground version answer false, so neither can stand for the
    // negation of the other.
    return t && t->descriptor() && t->descriptor()->groundObject == 0;
}

bool Sim_Conditions_IsLeaderLockedOnGroundTarget(int32_t h) {
    CEntity* t = targetOf(leaderOf(getEntityByHandle(h)));
    return t && t->descriptor() && t->descriptor()->groundObject != 0;
}

bool Sim_Conditions_IsAnyMemberOnMyPrimary(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    // The three queries differ only in the objective they pass, and a null objective answers false
    // inside anyMemberOn.
    return anyMemberOn(e, firstTarget(e));
}

bool Sim_Conditions_IsAnyMemberOnMySecondary(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return anyMemberOn(e, secondTarget(e));
}

bool Sim_Conditions_IsAnyMemberOnMyTarget(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return anyMemberOn(e, targetOf(e));
}

bool Sim_Conditions_AreElementsSeparated(int32_t h) {
    // Member 3 is slot 2 of the formation, and its autopilot alone decides the answer.
    CEntity* m = member(getEntityByHandle(h), 3);
    if (!isAlive(m) || !m->motion() || !m->motion()->autopilot()) return false;
    const int mode = m->motion()->autopilot()->modeWord();
    // Both ends count: modes 1 and 9 are separated, 0 and 10 are not.
    return mode >= 1 && mode <= 9;
}

bool Sim_Conditions_IsTargetLockedOnMyFormation(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    CEntity* t = targetOf(e);
    if (!t) return false;
    CEntity* tt = targetOf(t);
    if (!tt) return missing(false);
    Formation* mine = formationOf(e);
    // The test for a null formation comes first because two entities without one would otherwise
    // compare equal.
    return mine && formationOf(tt) == mine;
}

int32_t Sim_Conditions_GetNearestTankerDistance(int32_t h, int32_t fromLeader) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return kNoDistance;
    // The tanker is the one nearest to the entity, even when the distance is then measured from
    // the leader, so it need not be the one nearest to the leader.
    CEntity* tanker = theFormationsManager ? findNearestInList(theFormationsManager->getTankers(), e) : nullptr;
    if (!tanker) return missing(kNoDistance);
    // Only the low byte counts as the flag: 1 measures from the leader, while 256 acts like 0.
    if ((fromLeader & 0xFF) == 0) return measured(e, tanker);
    CEntity* l = leaderOf(e);
    if (!l) return missing(kNoDistance);
    return measured(l, tanker);
}

int32_t Sim_Conditions_GetLeaderPrimaryTargetDistance(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return kNoDistance;
    // The leader only has to exist; the distance runs from the entity itself to the first target
    // in its own membership.
    if (!leaderOf(e)) return missing(kNoDistance);
    return measured(e, firstTarget(e));
}

int32_t Sim_Conditions_GetSecondaryTargetDistance(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    CEntity* s = secondTarget(e);
    if (!s) return missing(kNoDistance);
    return measured(e, s);
}

bool Sim_Conditions_IsSecondaryTargetAlive(int32_t h) {
    CEntity* s = secondTarget(getEntityByHandle(h));
    if (!s) return missing(false);
    return isAlive(s);
}

int32_t Sim_Conditions_GetDistanceToClosestAirThreat(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    CEntity* c = e && e->cockpit() ? e->cockpit()->targetTracker()->lockOn(TargetTracker::Air) : nullptr;
    if (!c) return missing(kNoDistance);
    return measured(e, c);
}

int32_t Sim_Conditions_GetDistanceToPrimaryAirThreat(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e) return kNoDistance;
    CEntity* p = firstTarget(e);
    // The contact comes from the first target's own tracker, but the distance is measured from the
    // asking entity.
    CEntity* c = p && p->cockpit() ? p->cockpit()->targetTracker()->lockOn(TargetTracker::Air) : nullptr;
    if (!c) return missing(kNoDistance);
    return measured(e, c);
}

int32_t Sim_Conditions_GetDistanceToClosingMissile(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    const TargetTracker::ClosingMissile* m = e && e->cockpit() ? e->cockpit()->targetTracker()->getClosingMissile() : nullptr;
    // Written as a negated comparison so that NaN is refused too; a plain test for zero or less
    // would let it through to the integer cast.
    if (!m || !(m->distance > 0.0f)) return missing(kNoDistance);
    return int32_t(m->distance);
}

bool Sim_Conditions_IsSAMLaunched(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    // Zero counts as a launch here and only a negative value does not, whereas
    // Sim_Conditions_IsAAMissileLaunched needs a value above zero.
    return e && e->cockpit() && int(e->cockpit()->targetTracker()->samLaunchValue()) >= 0;
}

bool Sim_Conditions_IsAAMissileLaunched(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return e && e->cockpit() && int(e->cockpit()->targetTracker()->aaLaunchValue()) > 0;
}

bool Sim_Conditions_IsTargetDesignated(int32_t h) {
    CEntity* t = targetOf(getEntityByHandle(h));
    if (!t || !t->descriptor()) return missing(false);
    return t->descriptor()->getFlag() != 0;
}

bool Sim_Conditions_IsTargetVehicle(int32_t h) {
    CEntity* t = targetOf(getEntityByHandle(h));
    if (!t || !t->descriptor()) return missing(false);
    const int type = t->descriptor()->id.objectType;
    return type == 5 || type == 6 || type == 15 || type == 16;
}

bool Sim_Conditions_IsTargetType(int32_t h, const char* name) {
    // The comma sets the error first and then yields false, so a null name does not reach
    // keyword().
    if (!name) return setLastError(kOutOfRange), false;
    CEntity* t = targetOf(getEntityByHandle(h));
    return t && t->descriptor() && t->descriptor()->id.objectType == keyword(name);
}

bool Sim_Conditions_IsTargetSubtype(int32_t h, const char* name) {
    if (!name) return setLastError(kOutOfRange), false;
    CEntity* t = targetOf(getEntityByHandle(h));
    // Compares the descriptor's type code, while Sim_Conditions_IsTargetType compares the object
    // type; both look the name up in the same dictionary.
    return t && t->descriptor() && t->descriptor()->getTypeCode() == keyword(name);
}

int32_t Sim_Conditions_GetNumberOfBullets(int32_t h) { return stores(h, {565}); }
// Two categories are added together: 2 stores of 580 and 4 of 570 answer 6.
int32_t Sim_Conditions_GetNumberOfHeatMissiles(int32_t h) { return stores(h, {580, 570}); }
int32_t Sim_Conditions_GetNumberOfRadarMissiles(int32_t h) { return stores(h, {610, 600}); }
int32_t Sim_Conditions_GetNumberOfGPBombs(int32_t h) { return stores(h, {520, 510, 500}); }
int32_t Sim_Conditions_GetNumberOfTVMissiles(int32_t h) { return stores(h, {640}); }
int32_t Sim_Conditions_GetNumberOfMavrikMissiles(int32_t h) { return stores(h, {635}); }
int32_t Sim_Conditions_GetNumberOfHARMMissiles(int32_t h) { return stores(h, {590}); }
int32_t Sim_Conditions_GetNumberOfLGBBombs(int32_t h) { return stores(h, {650}); }

int32_t Sim_Conditions_GetNumberOfAGWeapons(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return e && e->cockpit() ? e->cockpit()->getSms()->storesList().countByClass(3) : 0;
}

// Flares and chaff share the air-to-air class; they are no missiles.
int32_t Sim_Conditions_GetNumberOfAAMissiles(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->cockpit()) return 0;
    StoresList& list = e->cockpit()->getSms()->storesList();
    // With 66 stores in the class, 30 of them flares and 30 chaff, the answer is 6. A new store
    // code in this class that is not a missile would have to be subtracted as well.
    return list.countByClass(2) - list.countWeapons(550) - list.countWeapons(540);
}

bool Sim_Conditions_AreFuelTanksCarried(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return e && e->cockpit() && !e->cockpit()->getSms()->fuelTankStation().isEmpty();
}

bool Sim_Conditions_IsCurrentWeaponType(int32_t h, const char* name) {
    if (!name) return setLastError(kOutOfRange), false;
    CEntity* e = getEntityByHandle(h);
    if (!e || !e->cockpit()) return false;
    CEntity* w = e->cockpit()->getSms()->storesList().getCurrentStation();
    // With no weapon selected the type is 0, while a missing dictionary gives -1, so those two
    // cases do not match each other.
    const int32_t type = w && w->descriptor() ? w->descriptor()->getTypeCode() : 0;
    return type == keyword(name);
}

bool Sim_Conditions_IsLaserPodAvailable(int32_t) { return false; }

bool Sim_Conditions_IsTwoSeater(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    return e && e->cockpit() && e->cockpit()->twoSeat() != 0;
}

bool Sim_Conditions_IsLRSCurrentRadarMode(int32_t h) { return isCurrentRadarMode(h, 4); }
bool Sim_Conditions_IsTWSCurrentRadarMode(int32_t h) { return isCurrentRadarMode(h, 5); }
bool Sim_Conditions_IsACMCurrentRadarMode(int32_t h) { return isCurrentRadarMode(h, 6); }
bool Sim_Conditions_IsGMTCurrentRadarMode(int32_t h) { return isCurrentRadarMode(h, 8); }
bool Sim_Conditions_IsMAPCurrentRadarMode(int32_t h) { return isCurrentRadarMode(h, 9); }

bool Sim_Conditions_IsAnyTargetInPlayerRadar(int32_t h) {
    CEntity* e = getEntityByHandle(h);
    RadarMode* mode = e && e->cockpit() ? e->cockpit()->radar().current() : nullptr;
    // getContacts wants somewhere to put the list, but only the count it returns is used.
    const RadarContact* contacts = nullptr;
    return mode && mode->getContacts(&contacts) > 0;
}

bool Sim_Conditions_IsPlayerRadarLocked() { return playerCockpit && !playerCockpit->getLockedTarget().isNull(); }

int32_t Sim_Conditions_GetEventMaxExecutions(const char* name) {
    if (!name) return setLastError(kOutOfRange), -1;
    return getEventMaxExecutions(name);
}

int32_t Sim_Conditions_GetEventNames(int32_t, char* buffer, int32_t size) {
    // writeList refuses a null name, so one is passed although the function that fills the list
    // ignores it. The handle is not used.
    return writeList("", buffer, size, [](const std::string&, std::vector<std::string>& out) { getEventNames(out); });
}

int32_t Sim_Conditions_GetEventInvokers(const char* name, char* buffer, int32_t size) {
    // The small function adapts the table lookup to writeList, which does the argument checks and
    // the packing for all four list queries.
    return writeList(name, buffer, size, [](const std::string& n, std::vector<std::string>& out) { getEventInvokers(n, out); });
}

int32_t Sim_Conditions_GetEventConditions(const char* name, char* buffer, int32_t size) {
    return writeList(name, buffer, size, [](const std::string& n, std::vector<std::string>& out) { getEventConditions(n, out); });
}

int32_t Sim_Conditions_GetEventActions(const char* name, char* buffer, int32_t size) {
    return writeList(name, buffer, size, [](const std::string& n, std::vector<std::string>& out) { getEventActions(n, out); });
}
