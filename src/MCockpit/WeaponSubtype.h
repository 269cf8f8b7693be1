#pragma once
// The weapon subtype codes a weapon entity carries as its type code, with the keywords mission
// data names them by, and the weapon classes of the stations.
#include <cstdint>

namespace WeaponSubtype {
enum : int32_t {
    Bomb = 500,
    ClusterBomb = 510,
    Napalm = 520,
    Chaff = 540,
    Flare = 550,
    Rocket = 560,
    GunBullet = 565,
    HeatMissile = 570,
    TailHeatMissile = 580,
    Harm = 590,
    RadarMissile = 600,
    SemiRadarMissile = 610,
    HeatSam = 620,
    SamMissile = 630,
    Mavrick = 635,
    TvMissile = 640,
    LaserBomb = 650,
    Jdam = 655,
    Shell = 660,
    FuelTank = 670,
    EcmPod = 680,
    FlirPod = 690,
    LightFlare = 700,
};

// The code of a keyword ("Naplam" is read as "Napalm"); 0 when unknown. Case is ignored.
int32_t fromKeyword(const char* keyword);
const char* keyword(int32_t code);

// 3 air-to-ground, 2 air-to-air and countermeasures, 4 surface-to-air, 1 or 0 the gun (1 with
// the descriptor flag set), 5 the rest.
int weaponClass(int32_t code, bool descriptorFlag = false);

inline bool isBombKind(int32_t c) { return c == 500 || c == 510 || c == 520 || c == 650 || c == 655; }
inline bool isMissileKind(int32_t c) {
    return c == 570 || c == 580 || c == 590 || c == 600 || c == 610 || c == 635 || c == 640 || c == 650 || c == 660;
}
inline bool isPodKind(int32_t c) { return c == 560 || c == 660 || c == 670 || c == 680 || c == 690 || c == 700; }
inline bool isRippleWeapon(int32_t c) { return c == 500 || c == 510 || c == 520 || c == 560 || c == 650 || c == 655; }
inline bool isAirToAirOrAntiRadarMissile(int32_t c) { return c == 570 || c == 580 || c == 590 || c == 600 || c == 610; }
inline bool isAirToAirMissile(int32_t c) { return c == 570 || c == 580 || c == 600 || c == 610; }
}  // namespace WeaponSubtype
