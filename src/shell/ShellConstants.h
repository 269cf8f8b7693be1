#pragma once
// The front end's shared names: mission sets, callsigns, object kinds, statistics categories,
// session states, ranks, weapon names and groups, the quick mission's names and the aircraft
// that fly no combat task. Defined once (ShellConstants.cpp) and never changed after start.
#include <array>
#include <string>

namespace shellnames {

// Mission sets.
extern const std::string TRAINING_BASIC, TRAINING_WEAPON_SCHOOL, RED_FLAG, FUTURE, FUTURE_GERMANY,
    FUTURE_GRAND_CANYON, HISTORY, HISTORICAL_VIETNAM, HISTORICAL_GULF_WAR, MULTIPLAYER;
// 0 to 3 the four single-mission sets; 4 all of them together.
extern const std::array<std::string, 5> SINGLE_MISSION_SETS;
extern const std::string SINGLE, MULTIPLAYER_SPECIAL, QME, UME, MULTIPLAYER_ALLOUTWAR;

extern const std::array<std::string, 4> CALLSIGNS_1, CALLSIGNS_2;
extern const std::array<std::string, 6> OBJECT_KINDS;
extern const std::array<std::string, 4> STAT_CATEGORIES;
extern const std::array<std::string, 5> SESSION_STATES;
// Lowest rank first.
extern const std::array<std::string, 10> RANK_NAMES;

// Weapon names as the game data writes them, case included.
extern const std::string WEAPON_AIM7B, WEAPON_AIM7F, WEAPON_AIM7M, WEAPON_AIM120, WEAPON_AIM9B, WEAPON_AIM9L,
    WEAPON_AIM9P, WEAPON_AIM9M, WEAPON_AIM9X, WEAPON_MK82, WEAPON_MK83, WEAPON_MK84, WEAPON_MK20, WEAPON_CBU52,
    WEAPON_CBU58, WEAPON_CBU87, WEAPON_CBU89, WEAPON_CBU93, WEAPON_GBU10, WEAPON_GBU12, WEAPON_GBU12D, WEAPON_GBU15,
    WEAPON_GBU24, WEAPON_GBU27, WEAPON_GBU30, WEAPON_AGM45, WEAPON_AGM62, WEAPON_AGM65B, WEAPON_AGM65D, WEAPON_AGM88,
    WEAPON_AGM130, WEAPON_AGM142, WEAPON_ROCKETS, WEAPON_NAPLAM;

extern const std::string MY_CALLSIGN;

extern const std::string WEAPON_GROUP_AA_GUN, WEAPON_GROUP_AG_GUN, WEAPON_GROUP_AA_MISSILE, WEAPON_GROUP_GP_BOMBS,
    WEAPON_GROUP_AG_MISSILES, WEAPON_GROUP_GUIDED_BOMB, AIRCRAFT_F22, AIRCRAFT_F117;

// The quick mission editor's names and the aircraft that fly no combat task.
extern const std::string BLUE, TEMP_QME_MISSION, TEMP_QME_MISSION_FILE, QME_DEFAULT_MISSION;
extern const std::array<std::string, 10> NON_COMBAT_AIRCRAFT;

// Every text above in its order (the 96 of the header, then the quick mission's and the
// non-combat aircraft).
const std::array<const std::string*, 110>& allNames();

}  // namespace shellnames
