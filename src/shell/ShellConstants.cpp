/*
 * Defines the text constants shared by the front end and gathers their addresses into one ordered
 * table. The strings are built during static initialisation, so initialisers of static objects in
 * other source files can't count on them. allNames fills its table on the first call and returns
 * the same one afterwards; it holds pointers to the constants, not copies. A new constant needs
 * its declaration in the header and, to appear in the table, an add call and a larger array size.
 */
#include "shell/ShellConstants.h"

namespace shellnames {

// ScreenTraining::missionSetOf spells out the texts of the first three constants itself, so
// changing one here means changing it there.
const std::string TRAINING_BASIC = "Training - Basic";
const std::string TRAINING_WEAPON_SCHOOL = "Training - Weapon School";
const std::string RED_FLAG = "Red Flag";
const std::string FUTURE = "Future";
const std::string FUTURE_GERMANY = "Future - Germany";
const std::string FUTURE_GRAND_CANYON = "Future - Grand Canyon";
const std::string HISTORY = "History";
const std::string HISTORICAL_VIETNAM = "Historical - Vietnam";
const std::string HISTORICAL_GULF_WAR = "Historical - Gulf War";
const std::string MULTIPLAYER = "Multiplayer";

// The last entry is the common beginning of the other four: a prefix match on it finds them all,
// an exact match none of them.
const std::array<std::string, 5> SINGLE_MISSION_SETS = {
    "Single Missions - Single", "Single Missions - Future - Germany", "Single Missions - Future - Grand Canyon",
    "Single Missions - My Missions", "Single Missions"};

const std::string SINGLE = "Single";
const std::string MULTIPLAYER_SPECIAL = "Multiplayer - Special";
const std::string QME = "QME";
const std::string UME = "UME";
const std::string MULTIPLAYER_ALLOUTWAR = "Multiplayer - AllOutWar";

const std::array<std::string, 4> CALLSIGNS_1 = {"Austin", "Buick", "Corvette", "Dodge"};
const std::array<std::string, 4> CALLSIGNS_2 = {"Ford", "Olds", "T-Bird", "Stingray"};
const std::array<std::string, 6> OBJECT_KINDS = {"aircraft", "vehicle", "sam", "aaa", "runway", "structure"};
const std::array<std::string, 4> STAT_CATEGORIES = {"Pilots", "Aircraft", "AG", "AA"};
const std::array<std::string, 5> SESSION_STATES = {"Waiting for Joiner", "Full", "Open", "Closed", "Specify IP"};
// The position is the rank: index 0 is "2nd Lt", 4 is "Lt. Col." and 9 is "General". The size is
// fixed, so leaving a text out still compiles and puts an empty string at the end.
const std::array<std::string, 10> RANK_NAMES = {"2nd Lt", "Lt",         "Captain",    "Major",   "Lt. Col.",
                                                "Col.",   "Brig. Gen.", "Maj. Gen.", "Lt. Gen", "General"};

// Text and constant name don't always agree: WEAPON_AIM7B is "Aim7B" but WEAPON_AIM7M is "AIM7M",
// and WEAPON_AGM130 has a hyphen in its text. String comparison is case-sensitive, so use the
// constant rather than retyping it.
const std::string WEAPON_AIM7B = "Aim7B", WEAPON_AIM7F = "Aim7F", WEAPON_AIM7M = "AIM7M", WEAPON_AIM120 = "AIM120",
                  WEAPON_AIM9B = "AIM9B", WEAPON_AIM9L = "Aim9L", WEAPON_AIM9P = "AIM9P", WEAPON_AIM9M = "AIM9M",
                  WEAPON_AIM9X = "AIM9X", WEAPON_MK82 = "MK82", WEAPON_MK83 = "MK83", WEAPON_MK84 = "MK84",
                  WEAPON_MK20 = "MK20", WEAPON_CBU52 = "CBU52", WEAPON_CBU58 = "CBU58", WEAPON_CBU87 = "CBU87",
                  WEAPON_CBU89 = "CBU89", WEAPON_CBU93 = "CBU93", WEAPON_GBU10 = "GBU10", WEAPON_GBU12 = "GBU12",
                  WEAPON_GBU12D = "GBU12D", WEAPON_GBU15 = "GBU15", WEAPON_GBU24 = "GBU24", WEAPON_GBU27 = "GBU27",
                  WEAPON_GBU30 = "GBU30", WEAPON_AGM45 = "AGM45", WEAPON_AGM62 = "AGM62", WEAPON_AGM65B = "AGM65B",
                  WEAPON_AGM65D = "AGM65D", WEAPON_AGM88 = "AGM88", WEAPON_AGM130 = "AGM-130",
                  WEAPON_AGM142 = "AGM-142", WEAPON_ROCKETS = "Rockets", WEAPON_NAPLAM = "NAPLAM";

const std::string MY_CALLSIGN = "My Callsign";

const std::string WEAPON_GROUP_AA_GUN = "AA Gun", WEAPON_GROUP_AG_GUN = "AG Gun",
                  WEAPON_GROUP_AA_MISSILE = "AA Missile", WEAPON_GROUP_GP_BOMBS = "GPBombs",
                  WEAPON_GROUP_AG_MISSILES = "AGMissiles", WEAPON_GROUP_GUIDED_BOMB = "GuidedBomb",
                  AIRCRAFT_F22 = "F-22", AIRCRAFT_F117 = "F-117";

const std::string BLUE = "Blue";
// The file name is not the mission name plus an extension; the two differ in case and ending, so
// neither can be derived from the other.
const std::string TEMP_QME_MISSION = "tempQmeMission";
const std::string TEMP_QME_MISSION_FILE = "tempQMEMissionName.pms";
const std::string QME_DEFAULT_MISSION = "resource\\missions\\data\\QmeDefault.pms";
const std::array<std::string, 10> NON_COMBAT_AIRCRAFT = {"B-52",       "B2",    "TU22", "AWACS", "Air Force 1",
                                                         "Boeing 707", "C-130", "C17",  "Il76",  "KC135"};

// Positions follow from the order of the add calls: the ranks take 43 to 52, the weapons 53 to 86,
// "My Callsign" 87, the quick mission's names 96 to 99 and the non-combat aircraft 100 to 109.
// Inserting a name shifts those after it.
const std::array<const std::string*, 110>& allNames() {
    static const std::array<const std::string*, 110> names = [] {
        std::array<const std::string*, 110> n{};
        size_t i = 0;
        // Stores its argument's address, so it must be handed the constants themselves; that is
        // why the loops over arrays take references. It has to run exactly 110 times: one call
        // more writes past the array, one fewer leaves the last pointer null.
        auto add = [&](const std::string& s) { n[i++] = &s; };
        for (const std::string* s : {&TRAINING_BASIC, &TRAINING_WEAPON_SCHOOL, &RED_FLAG, &FUTURE, &FUTURE_GERMANY,
                                     &FUTURE_GRAND_CANYON, &HISTORY, &HISTORICAL_VIETNAM, &HISTORICAL_GULF_WAR,
                                     &MULTIPLAYER})
            add(*s);
        for (const std::string& s : SINGLE_MISSION_SETS) add(s);
        for (const std::string* s : {&SINGLE, &MULTIPLAYER_SPECIAL, &QME, &UME, &MULTIPLAYER_ALLOUTWAR}) add(*s);
        for (const std::string& s : CALLSIGNS_1) add(s);
        for (const std::string& s : CALLSIGNS_2) add(s);
        for (const std::string& s : OBJECT_KINDS) add(s);
        for (const std::string& s : STAT_CATEGORIES) add(s);
        for (const std::string& s : SESSION_STATES) add(s);
        for (const std::string& s : RANK_NAMES) add(s);
        for (const std::string* s :
             {&WEAPON_AIM7B,  &WEAPON_AIM7F,  &WEAPON_AIM7M,  &WEAPON_AIM120, &WEAPON_AIM9B,   &WEAPON_AIM9L,
              &WEAPON_AIM9P,  &WEAPON_AIM9M,  &WEAPON_AIM9X,  &WEAPON_MK82,   &WEAPON_MK83,    &WEAPON_MK84,
              &WEAPON_MK20,   &WEAPON_CBU52,  &WEAPON_CBU58,  &WEAPON_CBU87,  &WEAPON_CBU89,   &WEAPON_CBU93,
              &WEAPON_GBU10,  &WEAPON_GBU12,  &WEAPON_GBU12D, &WEAPON_GBU15,  &WEAPON_GBU24,   &WEAPON_GBU27,
              &WEAPON_GBU30,  &WEAPON_AGM45,  &WEAPON_AGM62,  &WEAPON_AGM65B, &WEAPON_AGM65D,  &WEAPON_AGM88,
              &WEAPON_AGM130, &WEAPON_AGM142, &WEAPON_ROCKETS, &WEAPON_NAPLAM})
            add(*s);
        add(MY_CALLSIGN);
        for (const std::string* s : {&WEAPON_GROUP_AA_GUN, &WEAPON_GROUP_AG_GUN, &WEAPON_GROUP_AA_MISSILE,
                                     &WEAPON_GROUP_GP_BOMBS, &WEAPON_GROUP_AG_MISSILES, &WEAPON_GROUP_GUIDED_BOMB,
                                     &AIRCRAFT_F22, &AIRCRAFT_F117})
            add(*s);
        for (const std::string* s : {&BLUE, &TEMP_QME_MISSION, &TEMP_QME_MISSION_FILE, &QME_DEFAULT_MISSION}) add(*s);
        for (const std::string& s : NON_COMBAT_AIRCRAFT) add(s);
        return n;
    }();
    return names;
}

}  // namespace shellnames
