/*
 * Turns mission-data keywords into weapon subtype codes and back through one table that both
 * lookups search from the top, and sorts codes into weapon classes with a separate switch. A code
 * added to the table still falls into class 5 until the switch lists it too.
 */
#include "MCockpit/WeaponSubtype.h"

#include "platform/crt.h"

namespace {

struct Row {
    int32_t code;
    const char* keyword;
};
// Order matters where a code has two rows: 520 is reached from both spellings, but the reverse
// lookup stops at the first row, so it gives "Napalm".
const Row kRows[] = {{500, "Bomb"},         {510, "ClusterBomb"},     {520, "Napalm"},      {520, "Naplam"},
                     {540, "Chaff"},        {550, "Flare"},           {560, "Rocket"},      {565, "GunBullet"},
                     {570, "HeatMissile"},  {580, "TailHeatMissile"}, {590, "HARM"},        {600, "RadarMissile"},
                     {610, "SemiRadarMissile"}, {620, "HeatSAM"},     {630, "SAMMissile"},  {635, "Mavrick"},
                     {640, "TVMissile"},    {650, "LaserBomb"},       {655, "Jdam"},        {660, "Shell"},
                     {670, "FuelTank"},     {680, "EcmPod"},          {690, "FlirPod"},     {700, "LightFlare"}};

}  // namespace

int32_t WeaponSubtype::fromKeyword(const char* keyword) {
    if (!keyword) return 0;
    for (const Row& r : kRows)
        if (plat::crt::stricmp(r.keyword, keyword) == 0) return r.code;
    return 0;
}

const char* WeaponSubtype::keyword(int32_t code) {
    for (const Row& r : kRows)
        if (r.code == code) return r.keyword;
    return "";
}

int WeaponSubtype::weaponClass(int32_t c, bool descriptorFlag) {
    switch (c) {
        case 500: case 510: case 520: case 560: case 590: case 635: case 640: case 650: case 655: return 3;
        case 540: case 550: case 570: case 580: case 600: case 610: return 2;
        case 620: case 630: return 4;
        case 565: return descriptorFlag ? 1 : 0;
        default: return 5;
    }
}
