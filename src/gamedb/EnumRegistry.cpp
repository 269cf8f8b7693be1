/*
 * Translates the keywords of game data and scripts into numbers through one dictionary filled from
 * a fixed table. build() loads the table, after which lookup() or find() answers for a keyword,
 * and the two free functions wrap creation and lookup for callers that hold only a pointer. All
 * groups share a single name space, so a keyword has one value whichever group the caller had in
 * mind. Values do repeat between groups, for instance 0 for both "ALWAYS" and "==", so a number
 * cannot be turned back into a keyword without knowing its group.
 */
#include "gamedb/EnumRegistry.h"

#include <cstddef>

namespace {

// Holds a plain pointer to a string literal, which lets the whole table be a compile-time
// constant; a std::string is made only when build() copies the keyword into the dictionary.
struct Pair {
    const char* keyword;
    int32_t value;
};

// Group by group, in the order that decides which value a repeated keyword keeps: "RUNAWAY"
// is a motion command (13) before it is a brain action, so 160 never takes effect.
constexpr Pair kPairs[] = {
    // Rule condition kinds 0..41
    {"ALWAYS", 0}, {"TARGET_IS_AN_AIR_TARGET", 1}, {"PRIMARY_TARGET", 2}, {"RESPONSE_VALUE", 3}, {"ALTITUDE", 4},
    {"HEADING", 5}, {"VELOCITY", 6}, {"_G", 7}, {"LINE_OF_SIGHT", 8}, {"TARGET_ALTITUDE", 9},
    {"TARGET_ASPECT_ANGLE", 10}, {"TARGET_HEADING", 11}, {"TARGET_VELOCITY", 12}, {"TARGET_RANGE", 13},
    {"TARGET_CLOSING_VELOCITY", 14}, {"RANDOM", 15}, {"TARGET_DELTA_HIGHT", 16}, {"TARGET_G", 17},
    {"LOWER_THAN_TARGET", 18}, {"RWR_WARNING", 19}, {"TARGET_IN_CURRENT_MISSILE_DLZ", 20}, {"WEAPON_COUNT", 21},
    {"WINGMAN_DESTROYED", 22}, {"WINGMAN_ON_GROUND", 23}, {"DISTANCE_TO_PRIMARY_TARGET", 24},
    {"PRIMARY_TARGET_DESTROYED", 25}, {"SOMEBODY_ELSE_LOCKED_ON_TARGET", 26}, {"SOMEBODY_LOCKED_ON_WINGMAN", 27},
    {"TARGET_LOCKED_ON_WINGMAN", 28}, {"LAST_WINGMAN_COMMAND", 29}, {"FLIGHT_STAGE", 30},
    {"TARGET_NOT_IN_COMBAT", 31}, {"TARGET_DESTROYED", 32}, {"CUR_WAYPOINT", 33}, {"TARGET_IS_A_PLAYER", 34},
    {"FUEL_LEFT", 35}, {"DAMAGE_VALUE", 36}, {"TARAGET_IS_THE_WINGMAN_SELECTED_TARGET", 37}, {"TARGET_LOCKED", 38},
    {"TARGET_MISSED", 39}, {"GET_ENTITY_VAR", 40}, {"GETMISSIONVAR", 41},
    // Rule operators 0..11
    {"==", 0}, {">", 1}, {"<", 2}, {">=", 3}, {"<=", 4}, {"!=", 5}, {"=", 6}, {"+=", 7}, {"-=", 8}, {"--", 9},
    {"++", 10}, {"RandomSign", 11},
    // Logical operators
    {"And", 0}, {"Or", 1}, {"Not", 2},
    // Object types
    {"None", 0}, {"OBJ_REZAV", 1}, {"Helicopter", 2}, {"Aircraft", 3}, {"Parachute", 4}, {"ArmedVehicle", 5},
    {"Vehicle", 6}, {"Human", 7}, {"RadarSam", 8}, {"IRSam", 9}, {"AAA", 10}, {"GroundRadar", 11},
    {"Building", 12}, {"TargetBuilding", 13}, {"Tree", 14}, {"Boat", 15}, {"ArmedBoat", 16}, {"Beacon", 17},
    {"FireSensor", 18}, {"OBJ_EXPLOSION", 19}, {"SMOKE", 20}, {"FIRE", 21}, {"BallisticWeapon", 22},
    {"FixedWeapon", 23}, {"HomingWeapon", 24}, {"GuidedWeapon", 25}, {"MineWeapon", 26},
    {"ControlledAircraft", 28}, {"ControlTower", 29}, {"AirController", 30}, {"Crater", 31},
    {"OBJ_RESERVED2", 32}, {"OBJ_RESERVED3", 33}, {"OBJ_RESERVED4", 34}, {"NUM_OBJECT_TYPES", 35},
    // Object subtypes
    {"[None]", 0}, {"F16", 100}, {"F15", 110}, {"F4", 120}, {"Kfir", 130}, {"Lavi", 140}, {"MiG21", 150},
    {"MiG23", 160}, {"MiG25", 170}, {"MiG29", 180}, {"SU27", 219}, {"Mirage", 190}, {"F4_2000", 200},
    {"MiG17", 210}, {"Tupolev22", 211}, {"LargePlane", 212}, {"Awacs", 213}, {"F15E", 214}, {"F117", 215},
    {"F22", 216}, {"F105", 218}, {"A10", 217}, {"SmallPsngr", 230}, {"LargeCargo", 240}, {"Tank", 250},
    {"Truck", 260}, {"ArmoredVehicle", 270}, {"SoftVehicle", 280}, {"SA2", 290}, {"SA3", 300}, {"SA5", 310},
    {"SA6", 320}, {"SA10", 330}, {"SA2Radar", 342}, {"SA3Radar", 343}, {"SA6Radar", 345}, {"SA8Radar", 346},
    {"SA10Radar", 347}, {"HockRadar", 348}, {"RolandRadar", 349}, {"Hock", 340}, {"Roland", 341},
    {"Manual", 350}, {"Radar", 360}, {"GeneralShip", 370}, {"PatrolShip", 380}, {"MissileShip", 390},
    {"SubBuilding", 400}, {"NuclearReactor", 410}, {"Bridge", 420}, {"Road", 430}, {"Airport", 440},
    {"Runway", 450}, {"Bomb", 500}, {"ClusterBomb", 510}, {"Napalm", 520}, {"Naplam", 520}, {"Jdam", 655},
    {"LightFlare", 700}, {"Chaff", 540}, {"Flare", 550}, {"Rocket", 560}, {"GunBullet", 565},
    {"HeatMissile", 570}, {"TailHeatMissile", 580}, {"HARM", 590}, {"RadarMissile", 600},
    {"SemiRadarMissile", 610}, {"HeatSAM", 620}, {"SAMMissile", 630}, {"Mavrick", 635}, {"TVMissile", 640},
    {"LaserBomb", 650}, {"Shell", 660}, {"FuelTank", 670}, {"EcmPod", 680}, {"FlirPod", 690},
    // Trigger-script commands (20 has none)
    {"NullTrigger", 0}, {"LaunchAtLocation", 1}, {"LaunchAtTarget", 2}, {"LOCKONENTITY", 3}, {"BREAKLOCK", 4},
    {"Explode", 5}, {"ReactionEvent", 6}, {"PlayMessage", 7}, {"DisplayText", 8}, {"DAMAGENTITY", 9},
    {"KILLSCENARIO", 10}, {"SHIELDON", 11}, {"SHIELDOFF", 12}, {"VISIBLEON", 13}, {"VISIBLEOFF", 14},
    {"WAIT", 15}, {"SENSORON", 16}, {"SENSOROFF", 17}, {"ENDMISSION", 18}, {"DESTROYENTITY", 19},
    {"ENABLECOMBAT", 21}, {"DISABLECOMBAT", 22}, {"PRIMARYTARGET", 23}, {"MISSIONPASSED", 24},
    {"MISSIONFAILED", 25}, {"DEFAULTWEAPON", 26}, {"IGNOREENTITY", 27}, {"SCORINGSTATUS", 28},
    // Motion-script commands 0..16
    {"NullMotion", 0}, {"DontMove", 1}, {"PULL", 2}, {"SLOPE", 3}, {"TurnToHeading", 4}, {"TURN", 5},
    {"SMANUVE", 6}, {"MAINTHAT", 7}, {"MAINTALT", 8}, {"YAWTOAZ", 9}, {"YAWTOPOINT", 10}, {"YAWTOTARGET", 11},
    {"CHASE", 12}, {"RUNAWAY", 13}, {"STEER", 14}, {"ACCELLERATE", 15}, {"PATH", 16},
    // Flight stages 0..11
    {"Undefined", 0}, {"General", 1}, {"TakeOff", 2}, {"AboveHome", 3}, {"AboveEnemy", 4}, {"Attack", 5},
    {"AfterAttack", 6}, {"Landing", 7}, {"Allert", 8}, {"Safe", 9}, {"RefuelLeg", 10}, {"IP", 11},
    // Weapon categories
    {"Gun", 0}, {"AA", 2}, {"AG", 3}, {"Other", 5},
    // Sides
    {"Blue", 1}, {"Red", 2}, {"Green", 0},
    // Brain actions
    {"STRAIGHT", 100}, {"SHANDEL", 110}, {"HIMELMAN", 120}, {"DOGCHASE", 140}, {"HORIZONTAL", 150},
    {"POPUP", 210}, {"NAVIGATE", 240}, {"GOHOME", 250}, {"FireGUN", 370}, {"_90DEG", 170}, {"SPLIT_S", 130},
    {"RUNAWAY", 160}, {"CLOSEFORMATION", 190}, {"TACTICALFORMATION", 200}, {"LEVELRELEASE", 220},
    {"HOLDPOSITION", 230}, {"WAYPOINT", 260}, {"LANDPATTERN", 270}, {"TAKE-OFF", 280}, {"TailClear", 180},
    {"DIVEBOMB", 290}, {"LAUNCHWEAPON", 300}, {"DROPFLARES", 310}, {"DROPCHAFF", 320}, {"NEXTAAMISSILE", 330},
    {"NEXTAGMISSILE", 340}, {"FireRADARMISSILE", 350}, {"FireHEATMISSILE", 360}, {"DropIRONBOMB", 380},
    {"FireLASERGUIDED", 390}, {"NEXTAIRTARGET", 400}, {"NEXTGROUNDTARGET", 410}, {"FINDBESTTARGET", 420},
    {"RADARACTIVE", 430}, {"RADARPASSIVE", 440}, {"ResponseVal1", 450}, {"ResponseVal2", 460},
    {"ResponseVal3", 470}, {"ResponseVal4", 480}, {"ResponseVal5", 490}, {"ResponseVal6", 500},
    {"ResponseVal7", 510}, {"ResponseVal8", 520}, {"ResponseVal9", 530}, {"ResponseVal_10", 540},
    {"STARTCOMBAT", 550}, {"STOPCOMBAT", 560}, {"SWITCHBRAIN", 1000},
    // Variable actions 0..5
    {"SetEntityVar", 0}, {"SetMissionVar", 1}, {"AddToEntityVar", 2}, {"AddToMissionVar", 3},
    {"SubtractFromEntityVar", 4}, {"SubtractFromMissionVar", 5},
    // Brain action classes 0..9
    {"CHANGEMANEUVERCLASS", 0}, {"LAUNCHWEAPONCLASS", 1}, {"DROPFLARESCLASS", 2}, {"DROPCHAFFCLASS", 3},
    {"CHANGEWEAPONCLASS", 4}, {"CHANGETARGETCLASS", 5}, {"RADARMODECLASS", 6}, {"CHANGERESPONSEVALCLASS", 7},
    {"SCENARIOCLASS", 8}, {"MAXACTIONCLASSES", 9},
    // Aircraft damage kinds
    {"NO_DAMAGE", 0}, {"ECM_MALFUNCTION", 1}, {"LEFT_ENGINE_START_ABLE", 2}, {"RIGHT_ENGINE_START_ABLE", 3},
    {"FLAP_MALFUNCTION", 4}, {"BRAKES_MALFUNCTION", 8}, {"AUTO_PILOT_MALFUNCTION", 11}, {"LANDING_GEAR", 10},
    {"LEFT_AFTERBURNER_DAMAGE", 14}, {"RIGHT_AFTERBURNER_DAMAGE", 15}, {"FULE_LEAK", 17},
    {"INS_MALFUNCTION", 21}, {"HUD_MALFUNCTION", 22}, {"GUN_MALFUNCTION", 26}, {"RWR_MALFUNCTION", 27},
    {"RADAR_MALFUNCTION", 28}, {"LEFT_ENGINE_ON_FIRE", 12}, {"RIGHT_ENGINE_ON_FIRE", 13},
    {"NO_HYD_CONTROL", 31}, {"MAIN_GENERATOR_FAIL", 32}, {"TOTAL_WEAPON_MALFUNCTION", 33},
    {"TOTAL_GENERATOR_FAIL", 34}, {"LEFT_ENGINE_PERMANENT_DAMAGE", 35}, {"RIGHT_ENGINE_PERMANENT_DAMAGE", 36},
    {"TOTAL_NO_FLIGHT_CONTROL", 37},
    // Formation names 1..10
    {"Alpha", 1}, {"BRAVO", 2}, {"CHARLIE", 3}, {"DELTA", 4}, {"ECHO", 5}, {"FOXTROT", 6}, {"ENEMY", 7},
    {"NoneControllable", 8}, {"HOTEL", 9}, {"INDIA", 10},
    // Flight callsigns 1..6
    {"Austin", 1}, {"Buick", 2}, {"Corvette", 3}, {"Dodge", 4}, {"Ford", 5}, {"Olds", 6},
    // Pass and fail terms
    {"Don't Care", 2}, {"Must Destroy", 1}, {"Must Survive", 0},
    // Wingman orders 1..6
    {"PROTECTME", 1}, {"BUGOUT", 2}, {"ENGAGEDESIGNATETARGET", 3}, {"ENGAGEANYTARGETIMNOT", 4},
    {"WingmanTACTICALFORMATION", 5}, {"WingmanCLOSEFORMATION", 6},
    // Message notes
    {"GoodNote", 1}, {"BadNote", 0},
    // Cloud types 0..4
    {"CLEAR", 0}, {"LIGHTCLOUDS", 1}, {"PARTLYCLOUDY", 2}, {"CLOUDY", 3}, {"STORM", 4},
    // Dust levels
    {"Light Dust", 1}, {"Heavy Dust", 2}, {"Chopper Dust", 10},
};

// Folds only the letters a to z, by arithmetic on their codes, so the result does not depend on
// the locale. Digits, signs such as "+=" and bytes outside ASCII pass through unchanged.
char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

// A strict ordering that ignores case. Two keywords count as the same key when neither is less
// than the other, so "Bomb" and "BOMB" are equal here, while "Napalm" and "Naplam" remain two
// keys. Any change must keep it a consistent ordering, because a map searched with a different
// rule from the one that sorted it would miss entries.
bool EnumRegistry::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    // Comparing only up to the shorter length keeps both indexes inside their strings.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed, in which case bytes above 127 would be negative and sort
        // before the letters. The cast puts them after the letters on every platform.
        const unsigned char x = static_cast<unsigned char>(fold(a[i]));
        const unsigned char y = static_cast<unsigned char>(fold(b[i]));
        // The first difference decides. As letters are folded to upper case, an underscore (95)
        // sorts after them (65 to 90): "NO_DAMAGE" comes after "None", because at the third
        // character '_' is greater than 'N'.
        if (x != y) return x < y;
    }
    // Reached when one keyword begins with the other or both are equal. The shorter one goes
    // first, so "AA" precedes "AAA" and "SA2" precedes "SA2Radar"; equal lengths give false, which
    // marks them as the same key.
    return a.size() < b.size();
}

void EnumRegistry::build() {
    // Starting empty makes a second build() give the same result as the first, and it also drops
    // the keywords that lookup() added in between.
    _values.clear();
    // emplace() does nothing when the key is already there, so the first entry of a repeated
    // keyword wins. Assigning through operator[] would let the last one win and change the value
    // of such keywords. New pairs must therefore be checked, without regard to case, against all
    // groups above them.
    for (const Pair& p : kPairs) _values.emplace(p.keyword, p.value);
}

// An unknown keyword is added with the value 0 and 0 is returned, so this call can change the
// dictionary and cannot be const. The result alone does not tell an unknown keyword from one whose
// value really is 0, such as "NullTrigger"; find() can, provided lookup() has not added the
// keyword before.
int32_t EnumRegistry::lookup(const std::string& keyword) { return _values.emplace(keyword, 0).first->second; }

// Adds nothing, and on failure leaves value as the caller set it, so a default placed there
// beforehand survives.
bool EnumRegistry::find(const std::string& keyword, int32_t& value) const {
    auto it = _values.find(keyword);
    if (it == _values.end()) return false;
    value = it->second;
    return true;
}

// Returns a filled dictionary made with new; the caller owns it and has to delete it.
EnumRegistry* buildEnumRegistry() {
    auto* r = new EnumRegistry;
    r->build();
    return r;
}

int32_t lookupEnumValue(EnumRegistry* dictionary, const std::string& keyword) {
    // A null dictionary gives 0, the same answer as an unknown keyword, so callers need no test of
    // their own before asking.
    return dictionary ? dictionary->lookup(keyword) : 0;
}
