#pragma once
// The kind of a simulated object. The printed names belong to the scenario code; the
// groups below are the ones the whole simulation branches on.

enum ObjectType {
    OT_NONE = 0,
    OT_REZAV = 1,
    OT_HELICOPTER = 2,
    OT_AIRCRAFT = 3,
    OT_PARACHUTE = 4,
    OT_ARMED_VEHICLE = 5,
    OT_VEHICLE = 6,
    OT_HUMAN = 7,
    OT_RADAR_SAM = 8,
    OT_IR_SAM = 9,
    OT_GUN_DISH = 10,
    OT_GROUND_RADAR = 11,
    OT_BUILDING = 12,
    OT_TGT_BUILDING = 13,
    OT_TREE = 14,
    OT_BOAT = 15,
    OT_ARMED_BOAT = 16,
    OT_BEACON = 17,
    OT_FIRE_SENSOR = 18,
    OT_EXPLOSION = 19,
    OT_SMOKE = 20,
    OT_FIRE = 21,
    OT_BALLISTIC_WEAPON = 22,
    OT_FIXED_WEAPON = 23,
    OT_HOMING_WEAPON = 24,
    OT_GUIDED_WEAPON = 25,
    OT_MINE_WEAPON = 26,
    OT_NULL = 27,
    OT_CONTROLLED_AIRCRAFT = 28,
    // Given by the mission loader to crater entities.
    OT_CRATER = 31,
};

inline constexpr bool isAircraftType(int t) { return (t >= 1 && t <= 3) || t == OT_CONTROLLED_AIRCRAFT; }
inline constexpr bool isVehicleType(int t) { return t == 5 || t == 6; }
inline constexpr bool isGroundDefenceType(int t) { return t >= 8 && t <= 11; }
inline constexpr bool isBuildingType(int t) { return t == 12 || t == 13; }
inline constexpr bool isBoatType(int t) { return t == 15 || t == 16; }
inline constexpr bool isWeaponType(int t) { return t >= 22 && t <= 26; }
