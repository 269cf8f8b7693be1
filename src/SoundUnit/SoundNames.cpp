/*
 * Turns the words of a sound definition into packed sound ids by looking them up in fixed tables.
 * A caller walks a cursor along its text: parseCategoryName reads the category, then
 * parseGroupName reads the group and combines both. The category has to be known first, because it
 * selects the table in which the group is looked up. The tables are constant and no state is kept
 * between calls.
 */
#include "SoundUnit/SoundNames.h"

#include <cctype>

#include "SoundUnit/SoundId.h"

namespace {
struct Entry {
    const char* name;
    uint32_t value;
};

// Compares whole names one by one, so "OST_F15" does not match the longer "OST_F15E". The table
// size is deduced, so entries can be added without changing a count.
template <size_t N>
uint32_t find(const Entry (&table)[N], std::string_view name) {
    for (const Entry& e : table)
        if (name == e.name) return e.value;
    return 0;
}

// The switch in soundIdOfCategoryGroup tests these numbers directly, so renumbering an entry means
// changing its case as well. SND_SILENCE has 0, the same answer as an unknown name.
const Entry kCategories[] = {
    {"SND_SILENCE", 0}, {"SND_WARNING", 1}, {"SND_AIRCRAFT_DAMAGED", 2}, {"SND_AIRCRAFT_CRASHING", 3},
    {"SND_ENTITY_CRASHED", 4}, {"SFX_TAKE_OFF", 5}, {"SFX_LANDING", 6}, {"SFX_START_ENGINE", 7},
    {"SFX_HIGH_ENGINE", 8}, {"SFX_AFTERBURNER_TRANSITION", 9}, {"SFX_DRY_THRUST", 10},
    {"SFX_AFTERBURNER_THRUST", 11}, {"SFX_WEAPON_EXPLODED", 12}, {"SFX_WEAPON_HIT_TARGET", 13},
    {"SFX_EXPLOSION", 14}, {"SFX_SPLASH", 15}, {"SFX_OBJECT_SPECIFIC", 16}, {"SFX_AIRCRAFT_FIRED_WEAPON", 17},
    {"SFX_AIRCRAFT_DAMAGED", 18}, {"SFX_AIRCRAFT_EXPLODED", 19}, {"SFX_AIRCRAFT_CRASHED", 20},
    {"SFX_G_EFFECT", 21}, {"SFX_ENTITY_FIRED_WEAPON", 22}, {"SFX_ENTITY_DAMAGED", 23},
    {"SFX_ENTITY_EXPLODED", 24}, {"SFX_ENTITY_CRASHED", 25}, {"SFX_WARNING", 26}, {"SFX_FLAPS", 27},
    {"SFX_WHEELS", 28}, {"SFX_SPEED_BREAKES", 29}, {"SFX_SPEED_BREAKES_LOOP", 30}, {"SFX_RADAR_LOCK", 31},
    {"SFX_LANDING_GEAR", 32}, {"SFX_LANDING_HOOK", 33}, {"SFX_DOOR_OPEN", 34}, {"SFX_DOOR_CLOSE", 35},
    {"SFX_BUTTON", 37}, {"SFX_WIND", 38}, {"SFX_PARACHUTE_OPEN", 39}, {"SFX_RELEASE_CANOPY", 40},
    {"SFX_IR_SEEK", 41}, {"SFX_IR_LOCK", 42}, {"SFX_FIRE_EXTINGUISHER", 43}, {"SFX_TOUCHDOWN", 44},
    {"SFX_SCREECH", 45}, {"SFX_A10_GUN", 46}, {"VOC_NARRATION", 47}, {"VOC_WARNING", 48}, {"VOC_BBETTY", 49},
    {"VOC_AIRCRAFT_DAMAGED", 50}, {"VOC_AIRCRAFT_CRASHING", 51}, {"VOC_SYSTEM_DAMAGED", 52},
    {"VOC_SYSTEM_DESTROYED", 53}, {"VOC_NICE_HIT", 54}, {"VOC_BAD_MISS", 55},
    {"VOC_TARGET_SAY_FRIENDLY_HIT", 56}, {"VOC_WINGMAN_SAY_FRIENDLY_HIT", 57},
    {"VOC_TOWER_SAY_FRIENDLY_HIT", 58}, {"VOC_BACKSEAT", 59}, {"VOC_WINGMAN", 60},
};

// Bare group numbers, to be placed under categories 12, 17 and 22. Many of these names are also in
// kObjects, where they stand for complete ids instead.
const Entry kWeapons[] = {
    {"OST_BOMB", 500}, {"OST_CLUSTERBOMB", 510}, {"OST_NAPALM", 520}, {"OST_CHAFF", 540}, {"OST_FLARE", 550},
    {"OST_ROCKET", 560}, {"OST_GUNBULLET", 565}, {"OST_HEATMISSILE", 570}, {"OST_LIMITEDHEATMISSILE", 580},
    {"OST_HARM", 590}, {"OST_RADARMISSILE", 600}, {"OST_SEMIRADARMISSILE", 610}, {"OST_HEATSAM", 620},
    {"OST_RADARSAM", 630}, {"OST_MAVRICK", 635}, {"OST_TVMISSILE", 640}, {"OST_LASERBOMB", 650},
    {"OST_JDAM", 655}, {"OST_SHELL", 660},
};

// Builds a complete id in category 16 (SFX_OBJECT_SPECIFIC). For example obj(28, 100) is 16 << 24
// | 28 << 12 | 100, which is 0x1001C064.
constexpr uint32_t obj(uint32_t group, uint32_t index = 0) { return SoundId(16, group, index); }

// Values are whole ids, not groups. The entries with an index share group 28 with
// OBJ_CTRLDAIRCRAFT and differ in that index alone, so a change of that group has to reach all of
// them.
const Entry kObjects[] = {
    {"OBJ_REZAV", obj(1)}, {"OBJ_HELICOPTER", obj(2)}, {"OBJ_AIRCRAFT", obj(3)}, {"OBJ_ARMEDVEHICLE", obj(5)},
    {"OBJ_VEHICLE", obj(6)}, {"OBJ_BOAT", obj(15)}, {"OBJ_ARMED_BOAT", obj(16)}, {"OBJ_EXPLOSION", obj(19)},
    {"OBJ_CTRLDAIRCRAFT", obj(28)},
    {"OST_F16", obj(28, 100)}, {"OST_F15", obj(28, 110)}, {"OST_F4", obj(28, 120)}, {"OST_KFIR", obj(28, 130)},
    {"OST_LAVI", obj(28, 140)}, {"OST_MIG21", obj(28, 150)}, {"OST_MIG23", obj(28, 160)},
    {"OST_MIG25", obj(28, 170)}, {"OST_MIG29", obj(28, 180)}, {"OST_MIRAGE", obj(28, 190)},
    {"OST_PHAN2000", obj(28, 200)}, {"OST_F15E", obj(28, 214)}, {"OST_F117", obj(28, 215)},
    {"OST_F22", obj(28, 216)}, {"OST_A10", obj(28, 217)}, {"OST_F105", obj(28, 218)}, {"OST_SU27", obj(28, 219)},
    {"OST_TANK", obj(250)}, {"OST_SA2", obj(290)}, {"OST_SA3", obj(300)}, {"OST_SA5", obj(310)},
    {"OST_SA6", obj(320)}, {"OST_SA10", obj(330)}, {"OST_HOCK", obj(340)}, {"OST_BOMB", obj(500)},
    {"OST_CLUSTERBOMB", obj(510)}, {"OST_NAPALM", obj(520)}, {"OST_ROCKET", obj(560)},
    {"OST_HEATMISSILE", obj(570)}, {"OST_LIMITEDHEATMISSILE", obj(580)}, {"OST_HARM", obj(590)},
    {"OST_RADARMISSILE", obj(600)}, {"OST_SEMIRADARMISSILE", obj(610)}, {"OST_HEATSAM", obj(620)},
    {"OST_RADARSAM", obj(630)}, {"OST_MAVRICK", obj(635)}, {"OST_TVMISSILE", obj(640)},
    {"OST_LASERBOMB", obj(650)}, {"OST_JDAM", obj(655)}, {"OST_SHELL", obj(660)},
};

const Entry kDamage[] = {
    {"DAMAGED_ELECTRICITY", 1}, {"DAMAGED_MISSILE_HIT", 2}, {"DAMAGED_GUN_BULLETS", 3}, {"DAMAGED_INSIDE", 4}};

// Serves two categories, 26 (SFX_WARNING) and 48 (VOC_WARNING), so a new warning gets an id in
// both.
const Entry kWarnings[] = {
    {"WRN_MASTER", 1}, {"WRN_NEW_GUY", 2}, {"WRN_MISSILE_LAUNCH", 3}, {"WRN_FUEL_LOW", 4}, {"WRN_FUEL_LEAK", 5},
    {"WRN_ENGINE_FIRE_ALERT", 6}, {"WRN_AFTERBURNER_MALFUNCTION", 7}, {"WRN_ENGINE_CUT_OUT_STARTABLE", 8},
    {"WRN_ENGINE_CUT_OUT_PERMANENT", 9}, {"WRN_HYDRAULIC_PROBLEM", 10}, {"WRN_BK_STEER_SYS_ON", 11},
    {"WRN_AIR_BREAK_OPEN", 12}, {"WRN_WHEELS_LOCKED", 13}, {"WRN_RADAR_JAMMER_ON", 14},
    {"WRN_LANDING_HOOK_OUT", 15}, {"WRN_FLAPS_OUT", 16}, {"WRN_AOA", 17}, {"WRN_MASTER_CAUTION", 18},
};

const Entry kBetty[] = {{"BTY_ALT", 1},  {"BTY_MISS", 2},    {"BTY_FUEL", 3}, {"BTY_FIRE", 4},
                        {"BTY_ENGINE", 5}, {"BTY_CAUTION", 6}, {"BTY_SPIN", 7}, {"BTY_BINGO", 8},
                        {"BTY_OVER_G", 9}, {"BTY_PULL_UP", 10}};

const Entry kBackseat[] = {
    {"BACKSEAT_HEAVY_BREATH", 1}, {"BACKSEAT_OH_YOU_KILLING_ME", 2}, {"BACKSEAT_WE_GOT_HIT", 3},
    {"BACKSEAT_SWITCH_TO_MISSILE", 4}, {"BACKSEAT_BRAKE_MISSILE_AT_US", 5}, {"BACKSEAT_WERE_HIT", 6},
    {"BACKSEAT_EJECT", 7}, {"BACKSEAT_I_HAVE_CONTROL", 8}, {"BACKSEAT_BURNER_CATCHING", 9},
    {"BACKSEAT_GEAR_UP", 10}, {"BACKSEAT_VERY_LOW", 11}, {"BACKSEAT_WE_BURN", 12}, {"BACKSEAT_GEAR_DOWN", 13},
};

// Numbered from 0, unlike the other group tables: WINGMAN_NEGATIVE gives the same group as a name
// that is not found.
const Entry kWingman[] = {
    {"WINGMAN_NEGATIVE", 0}, {"WINGMAN_PROTECTME", 1}, {"WINGMAN_BUGOUT", 2},
    {"WINGMAN_ENGAGEDESIGNATETARGET", 3}, {"WINGMAN_ENGAGEANYTARGETIMNOT", 4}, {"WINGMAN_TACTICALFORMATION", 5},
    {"WINGMAN_CLOSEFORMATION", 6}, {"WINGMAN_EJECT_EJECT", 7},
};

// isalnum is undefined for negative values, hence the unsigned char. The terminating zero is not a
// name character, which is what ends the scan in readSoundName.
bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

int soundCategoryNumber(std::string_view n) { return int(find(kCategories, n)); }
int weaponSoundGroup(std::string_view n) { return int(find(kWeapons, n)); }
uint32_t objectSoundId(std::string_view n) { return find(kObjects, n); }
int damageSoundGroup(std::string_view n) { return int(find(kDamage, n)); }
int warningSoundGroup(std::string_view n) { return int(find(kWarnings, n)); }
int bettySoundGroup(std::string_view n) { return int(find(kBetty, n)); }
int backseatSoundGroup(std::string_view n) { return int(find(kBackseat, n)); }
int wingmanSoundGroup(std::string_view n) { return int(find(kWingman, n)); }

// Category 12 with "OST_BOMB" (500) gives 12 << 24 | 500 << 12, or 0x0C1F4000. A group name that
// is not found leaves group 0, so the id still carries its category, except in category 16.
uint32_t soundIdOfCategoryGroup(int category, std::string_view g) {
    const uint32_t c = uint32_t(category);
    switch (category) {
        case 12: case 17: case 22: return SoundId(c, uint32_t(weaponSoundGroup(g)), 0);
        // The table already holds the category, so nothing is packed here; an unknown object gives
        // plain 0.
        case 16: return objectSoundId(g);
        case 18: return SoundId(c, uint32_t(damageSoundGroup(g)), 0);
        case 26: case 48: return SoundId(c, uint32_t(warningSoundGroup(g)), 0);
        case 49: return SoundId(c, uint32_t(bettySoundGroup(g)), 0);
        case 59: return SoundId(c, uint32_t(backseatSoundGroup(g)), 0);
        case 60: return SoundId(c, uint32_t(wingmanSoundGroup(g)), 0);
        // These categories have no group table: whatever name is given, the id is the category
        // alone.
        default: return SoundId(c, 0, 0);
    }
}

// The text must end with a zero. The result is a view into that text, not a copy, so it lasts as
// long as the text does. At a character that is neither blank nor part of a name the view is empty
// and the cursor stays there.
std::string_view readSoundName(const char*& cursor) {
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    const char* start = cursor;
    while (nameChar(*cursor)) ++cursor;
    return std::string_view(start, size_t(cursor - start));
}

int parseCategoryName(const char*& cursor) { return soundCategoryNumber(readSoundName(cursor)); }

uint32_t parseGroupName(int category, const char*& cursor) {
    const std::string_view group = readSoundName(cursor);
    // Called to move the cursor past the second name. From " OST_F16 X 3" the group is OST_F16 and
    // the cursor stops just before " 3". The group view stays valid, since it points into the text
    // and not at the cursor.
    readSoundName(cursor);
    return soundIdOfCategoryGroup(category, group);
}
