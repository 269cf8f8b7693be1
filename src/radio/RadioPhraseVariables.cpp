/*
 * Turns the state of the simulation into the radio words that replace a variable keyword.
 * registerVariables wraps the word functions in Var objects and hands them to the registry by
 * keyword; evaluate later runs the function for the speaking entity. Some functions read the
 * speaker's descriptor, formation, brain or cockpit, while others ignore the speaker and ask the
 * mission sounds manager, the tally manager or the player's entity. When no word fits, the answer
 * is the veto, kNothing or an empty string, and which of these applies differs between keywords.
 */
#include "radio/RadioPhraseVariables.h"

#include <cmath>
#include <cstdlib>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "MBrain/TankerRegistry.h"
#include "Weapons/MWeaponHandler.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimHelpers.h"
#include "SimUnit/MissionContext.h"
#include "radio/FlightController.h"
#include "radio/MissionSoundsManager.h"
#include "radio/PhraseKeywordRegistry.h"
#include "radio/RadioKeywords.h"
#include "radio/RadioPhraseBuilders.h"
#include "radio/TallyManager.h"
#include "radio/TowersManager.h"

namespace radiophrase {

const std::string& numberWord(int n) {
    // Static because the function returns a reference into the table, which has to outlive the
    // call. 12 gives "TWELVE", while 13 and -1 give kNothing.
    static const std::string kWords[13] = {"ZERO", "ONE", "TWO",   "THREE", "FOUR",   "FIVE",  "SIX",
                                           "SEVEN", "EIGHT", "NINE", "TEN", "ELEVEN", "TWELVE"};
    return n >= 0 && n <= 12 ? kWords[n] : radiokw::kNothing;
}

namespace {
// Answers 0 without an entity or descriptor, so a switch over the code lands in its default branch
// instead of reading through null.
int typeCode(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->getTypeCode() : 0; }
int objectType(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id.objectType : 0; }
// The descriptor points to a membership record, and that record points to the formation. A
// non-null result therefore proves that the entity, its descriptor and the membership exist, which
// formationWithPosition and planeFormationPos rely on when they read the slot.
const Formation* formationOf(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->formation ? e->descriptor()->formation->formation : nullptr;
}
std::string nameOf(const CEntity* e) {
    if (!e || !e->descriptor()) return radiokw::kVeto;
    char name[20] = {};
    e->descriptor()->copyName(name, sizeof name);
    return name;
}
// Differs from nameOf in one case: no entity gives an empty string instead of the veto. An entity
// without a descriptor still gives the veto.
std::string nameOrEmpty(const CEntity* e) { return e ? nameOf(e) : std::string(); }
}  // namespace

// The object type picks the family and the type code the word inside it. Type 3 with code 170
// gives kFoxbat, and the same type with an unlisted code gives kBandit. An unlisted object type
// ends in the veto.
std::string subtypeWord(const CEntity* e) {
    if (!e || !e->descriptor()) return radiokw::kVeto;
    const int code = typeCode(e);
    switch (objectType(e)) {
    case 1:
    case 2: return radiokw::kHelicopter;
    case 3:
    case 28:
        switch (code) {
        case 150: return radiokw::kFishbed;
        case 160: return radiokw::kFlogger;
        case 170: return radiokw::kFoxbat;
        case 180: return radiokw::kFulcrum;
        case 211: return radiokw::kBomber;
        case 212:
        case 240: return radiokw::kCargoAircraft;
        // The one code whose word depends on the side: a cargo aircraft when there is a player and
        // the entity is on the player's side, otherwise a bandit.
        case 213: return playerEntity && isFriendOfPlayer(e) ? radiokw::kCargoAircraft : radiokw::kBandit;
        case 219: return radiokw::kFlanker;
        case 230: return radiokw::kCruiseMissile;
        default: return radiokw::kBandit;
        }
    case 5:
    case 6: return code == 250 ? radiokw::kTank : code == 270 ? radiokw::kApc : radiokw::kVehicle;
    case 8:
    case 9:
    case 11: return radiokw::kSam;
    case 10: return code == 350 ? radiokw::kAaa : radiokw::kGundish;
    case 12:
    case 13:
        if (code == 420) return radiokw::kBridge;
        if (code == 430 || code == 440 || code == 450) return radiokw::kRunway;
        return radiokw::kBuilding;
    case 15:
    case 16: return radiokw::kVessel;
    default: return radiokw::kVeto;
    }
}

namespace {
// Adapts a plain function or a lambda to the registry's interface. The word is written into the
// caller's string, and that same string is returned, so the reference stays good after the call.
template <typename F>
class Var : public PhraseVariable {
public:
    explicit Var(F f) : _f(f) {}
    std::string& evaluate(std::string& result, CEntity* speaker) override {
        result = _f(speaker);
        return result;
    }

private:
    F _f;
};
// Deduces F, since a lambda's type can't be written out in the table of registerVariables.
template <typename F>
Var<F>* make(F f) {
    return new Var<F>(f);
}

CEntity* brainTarget(const CEntity* e) { return e && e->brain() ? e->brain()->target() : nullptr; }

// The player's aircraft answers with the target locked in its cockpit, and other entities with
// their brain's target. When the cockpit's lookup finds nothing, the player gets the veto; the
// brain is not asked as a second choice.
std::string lockedOn(CEntity* e) {
    CEntity* t = nullptr;
    if (e && e == playerEntity && e->cockpit()) t = EntityRegistry::findById(e->cockpit()->getLockedTarget());
    else t = brainTarget(e);
    return t ? nameOf(t) : radiokw::kVeto;
}

CEntity* nearestTanker(CEntity* e) {
    return e && theFormationsManager ? findNearestInList(theFormationsManager->getTankers(), e) : nullptr;
}

std::string formationWithPosition(CEntity* e) {
    const Formation* f = formationOf(e);
    if (!f) return radiokw::kVeto;
    // Slots count from 0 and are spoken from 1, so slot 0 gives the callsign followed by the digit
    // 1. planeFormationPos says the same position as a word, "ONE".
    return std::string(f->getCallsignName()) + std::to_string(e->descriptor()->formation->originalSlot + 1);
}

std::string planeFormationPos(CEntity* e) {
    if (!formationOf(e)) return radiokw::kVeto;
    return numberWord(e->descriptor()->formation->originalSlot + 1);
}

std::string waypoint(CEntity*) {
    // Without a flight controller the number is 0, which falls outside 1..15 and so becomes the
    // veto.
    const int w = theFlightController ? theFlightController->currentWaypoint() : 0;
    return w >= 1 && w <= 15 ? std::to_string(w) : radiokw::kVeto;
}

// The empty terrain name makes the towers manager use the terrain of the current mission. It falls
// back to its first tower when none matches, so null here means no manager, no pose or no towers
// at all.
const AirbaseTower* nearestTower(CEntity* e) {
    Pose p;
    if (!theTowersManager || !currentPose(e, p)) return nullptr;
    return theTowersManager->findNearestTower(p.position.x, p.position.y, p.position.z, "");
}

std::string towerName(CEntity* e) {
    const AirbaseTower* t = nearestTower(e);
    return t ? t->getName() : std::string();
}

std::string controllerName(CEntity*) {
    return missionContext() && missionContext()->missionName() == "Vietnam" ? "RED_CROWN" : "BUCKEYE";
}

std::string splashed(CEntity*) {
    CEntity* v = MissionSoundsManager::instance().getLastVictim();
    // Without a victim the player's own side is tested instead. If that test lets the call
    // through, subtypeWord answers the veto for null, so a missing victim ends in the veto either
    // way.
    if (v ? isFriendOfPlayer(v) : playerSideFriendly()) return radiokw::kVeto;
    return subtypeWord(v);
}

std::string splashing(CEntity*) {
    CEntity* s = MissionSoundsManager::instance().getLastShooter();
    // The same rule as in splashed, applied to the last shooter.
    if (s ? isFriendOfPlayer(s) : playerSideFriendly()) return radiokw::kVeto;
    return subtypeWord(s);
}

// Names the target of the speaker's brain from a shorter list than subtypeWord: an aircraft with
// code 160 is kFlogger there but kNothing here. The veto is kept for a missing target or
// descriptor. The named missile sites answer to two codes each, such as 290 and 342 for kSa2.
std::string engagedType(CEntity* e) {
    CEntity* t = brainTarget(e);
    if (!t || !t->descriptor()) return radiokw::kVeto;
    const int code = typeCode(t);
    switch (objectType(t)) {
    case 3:
    case 28:
        if (code == 150) return radiokw::kFishbed;
        if (code == 180) return radiokw::kFulcrum;
        if (code == 219) return radiokw::kFlanker;
        return radiokw::kNothing;
    case 8:
    case 9:
    case 11:
        if (code == 290 || code == 342) return radiokw::kSa2;
        if (code == 300 || code == 343) return radiokw::kSa3;
        if (code == 310 || code == 344) return radiokw::kSa5;
        if (code == 320 || code == 345) return radiokw::kSa6;
        if (code == 325 || code == 346) return radiokw::kSa8;
        if (code == 330 || code == 347) return radiokw::kSa10;
        if (code == 341 || code == 349) return radiokw::kRoland;
        return radiokw::kNothing;
    case 10: return code == 350 ? radiokw::kAaa : radiokw::kNothing;
    default: return radiokw::kNothing;
    }
}

CEntity* selectedWeapon(CEntity* e) {
    return e && e->cockpit() ? e->cockpit()->getSms()->storesList().getSelectedStation() : nullptr;
}

std::string fireType(CEntity* e) {
    CEntity* w = selectedWeapon(e);
    // The last fired weapon stands in when nothing is selected or the entity has no cockpit.
    if (!w && e && e->weaponHandler()) w = e->weaponHandler()->lastFiredWeapon();
    if (!w) return radiokw::kVeto;
    switch (typeCode(w)) {
    case 565: return radiokw::kJinkGuns;
    case 560: case 570: case 580: case 590: case 600: case 610: case 635: case 640: return radiokw::kBreakMissile;
    case 620: case 630: return radiokw::kBreakSam;
    default: return radiokw::kVeto;
    }
}

std::string foxFireType(CEntity* e) {
    if (!e || !e->cockpit()) return radiokw::kNothing;
    // With nothing selected the type code is 0 and the default branch gives the veto. Unlike
    // fireType, this does not look at the last fired weapon.
    switch (typeCode(selectedWeapon(e))) {
    case 610: return "FOX1";
    case 570: case 580: return "FOX2";
    case 600: return "FOX3";
    case 635: case 640: return "RIFLE";
    case 590: return "MAGNUM";
    default: return radiokw::kVeto;
    }
}

// Adds the counts of two weapon codes, where b = 0 means there is no second one. Two of code 610
// and one of code 600 give "THREE_RADAR".
std::string missileCount(CEntity* e, int a, int b, const char* suffix) {
    if (!e || !e->cockpit()) return radiokw::kNothing;
    const StoresList& stores = e->cockpit()->getSms()->storesList();
    int n = stores.countWeapons(a);
    if (b) n += stores.countWeapons(b);
    return numberWord(n) + suffix;
}

std::string fuelLoad(CEntity* e) {
    if (!e || !e->cockpit()) return radiokw::kNothing;
    const EngineComponent& engine = e->cockpit()->engine();
    // Exactly half a tank still counts as full: with a capacity of 1000, a level of 500 gives
    // "FULL_TANK" and 499 gives "HALF_TANK".
    return engine.getCachedLevel() >= engine.capacity() / 2.0f ? "FULL_TANK" : "HALF_TANK";
}

// Picks one of four numbered phrases. Surface types draw between 1 and 2, aircraft among 1 to 3,
// and four aircraft codes get 4 without a draw.
std::string friendlyFireType(CEntity* e) {
    if (!e || !e->descriptor()) return radiokw::kVeto;
    int n;
    switch (objectType(e)) {
    case 5: case 6: case 15: case 16: n = simRandom() % 2 + 1; break;
    case 2: case 3: case 28: {
        const int c = typeCode(e);
        n = c == 212 || c == 213 || c == 230 || c == 240 ? 4 : simRandom() % 3 + 1;
        break;
    }
    default: return radiokw::kVeto;
    }
    // Phrase 3 is kept for an entity that is alive and controlled; otherwise it is drawn again
    // between 1 and 2. An entity without a status object keeps its first draw.
    if (n == 3 && e->status() && !e->status()->isAliveAndControlled()) n = simRandom() % 2 + 1;
    return "SHOOTING_FRIENDLY_" + std::to_string(n);
}

std::string wind(CEntity* e) {
    static const char* const kSpeeds[7] = {"NO_WIND",        "WIND_SPEED_5",  "WIND_SPEED_10", "WIND_SPEED_15",
                                           "WIND_SPEED_20", "WIND_SPEED_25", "WIND_SPEED_30"};
    static const char* const kDirections[13] = {"WIND_DIR_360", "WIND_DIR_030", "WIND_DIR_060", "WIND_DIR_090",
                                                "WIND_DIR_120", "WIND_DIR_150", "WIND_DIR_180", "WIND_DIR_210",
                                                "WIND_DIR_240", "WIND_DIR_270", "WIND_DIR_300", "WIND_DIR_330",
                                                "WIND_DIR_360"};
    const AirbaseTower* t = nearestTower(e);
    if (!t) return radiokw::kVeto;
    // Works in tens of degrees and moves to a neighbouring multiple of three, because the words
    // come in steps of 30. 100 gives 10, then 9, and index 3 is "WIND_DIR_090"; 110 gives 11, then
    // 12, and index 4 is "WIND_DIR_120". 360 reaches index 12, which is why the table repeats its
    // first word at the end.
    int k = t->windDirection() / 10;
    if (k < 0 || k > 36) return radiokw::kVeto;
    if (k % 3 == 1) --k;
    else if (k % 3 == 2) ++k;
    const char* direction = kDirections[k / 3];
    // Speeds are cut down to steps of five: 17 gives index 3, "WIND_SPEED_15". Below 5 the
    // direction is dropped and "NO_WIND" stands alone; from 35 up the direction is given without a
    // speed.
    const int m = t->windSpeed() / 5;
    if (m < 0 || m > 6) return direction;
    if (m == 0) return kSpeeds[0];
    return std::string(direction) + " " + kSpeeds[m];
}

// Tells the speaker which way to move behind the tanker, along one axis per call. The offset is
// converted from metres to feet first, and less than 10 feet on all three axes counts as steady.
std::string boomer(CEntity* e) {
    if (!nearestTanker(e)) return radiokw::kVeto;
    const Vec3& v = MissionSoundsManager::instance().boomerOffset();
    const double x = v.x * 3.281, y = v.y * 3.281, z = v.z * 3.281;
    const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax < 10 && ay < 10 && az < 10) return "STABALIZE";
    char axis = ax > az ? 'X' : 'Z';
    // The Y axis wins only when it is the largest and lies within 10 to 210 feet. With y at 300
    // and x at 20 feet, the call stays on X.
    if (ay > (axis == 'X' ? ax : az) && ay >= 10 && ay <= 210) axis = 'Y';
    // Distances are spoken in tens of feet, rounded down: an x offset of 6 metres is 19.7 feet and
    // gives " DIRECTION_LEFT FEET1". On X and Z a distance above 210 feet leaves just the
    // direction.
    const auto feet = [](double a) { return " FEET" + std::to_string(int(a / 10)); };
    std::string out;
    if (axis == 'X') {
        out = x > 0 ? " DIRECTION_LEFT" : " DIRECTION_RIGHT";
        if (ax >= 10 && ax <= 210) out += feet(ax);
    } else if (axis == 'Y') {
        out = (y < 0 ? " DIRECTION_FORWARD" : " DIRECTION_BACK") + feet(ay);
    } else if (z != 0) {
        out = z < 0 ? " DIRECTION_UP" : " DIRECTION_DOWN";
        if (az >= 10 && az <= 210) out += feet(az);
    }
    // Nothing was built when x and z are both zero and y is beyond 210 feet, so the phrase is
    // vetoed.
    return out.empty() ? radiokw::kVeto : out;
}
}  // namespace

void registerVariables(PhraseKeywordRegistry& registry) {
    // Static, so the handlers are created once, on the first call. A second call registers the
    // same objects again, and they are not deleted here.
    static const struct {
        const char* name;
        PhraseVariable* handler;
    } kVariables[] = {
        {"FORMATION_WITH_POSITION", make(formationWithPosition)},
        {"FORMATION", make([](CEntity* e) -> std::string {
             const Formation* f = formationOf(e);
             return f ? f->getCallsignName() : radiokw::kVeto;
         })},
        {"SPLASHED", make(splashed)},
        {"SPLASHING", make(splashing)},
        {"SUBTYPE", make([](CEntity* e) { return subtypeWord(e); })},
        {"SHOOTING_ENTITY", make([](CEntity*) { return nameOf(MissionSoundsManager::instance().getLastShooter()); })},
        {"LOCKED_ON_ENTITY", make(lockedOn)},
        {"THIS", make([](CEntity* e) { return nameOf(e); })},
        {"CONTROLLED_AIRCRAFT", make([](CEntity*) { return nameOf(playerEntity); })},
        {"FIRE_TYPE", make(fireType)},
        {"FOX_FIRE_TYPE", make(foxFireType)},
        {"TALLY_ENTITY", make([](CEntity*) { return nameOrEmpty(TallyManager::getTallyEntity()); })},
        {"RADAR_MISSILE_COUNT", make([](CEntity* e) { return missileCount(e, 610, 600, "_RADAR"); })},
        {"HEAT_MISSILE_COUNT", make([](CEntity* e) { return missileCount(e, 570, 0, "_HEAT"); })},
        {"FUEL_LOAD", make(fuelLoad)},
        {"TOWER_NAME", make(towerName)},
        {"FLIGHT_CONTROLLER_NAME", make(controllerName)},
        {"PLANE_FORMATION_POS", make(planeFormationPos)},
        {"WIND", make(wind)},
        {"TANKER_ENTITY", make([](CEntity* e) { return nameOrEmpty(nearestTanker(e)); })},
        {"UP_DOWN_BOOMER", make(boomer)},
        {"WAYPOINT", make(waypoint)},
        {"ENGAGED_TYPE", make(engagedType)},
        {"FRIENDLY_FIRE_TYPE", make(friendlyFireType)},
    };
    for (const auto& v : kVariables) registry.registerVariable(v.name, v.handler);
}

}  // namespace radiophrase
