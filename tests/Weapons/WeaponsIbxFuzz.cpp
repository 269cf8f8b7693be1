// Arbitrary bytes read as Weapons.ibx: every record read must hold finite values and a ring
// length within its bounds, and every lookup answers, whatever the sections say.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "Weapons/WeaponMotionParams.h"
#include "platform/ini.h"
#include "tests/support/FuzzFolder.h"

namespace {
const FuzzFolder& folder() {
    static FuzzFolder f("weapons_ibx_fuzz");
    return f;
}

void checkFinite(float v) {
    if (!std::isfinite(v)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = folder().file("Weapons.ibx");
    static const bool oddEntries = [&] {
        // Weapons.ibx as a folder, a pipe or a link to nothing: the default parameters.
        readEachOddEntry(path, [&] {
            plat::ini::clearCache();
            WeaponMotionParams::loadFile(path);
            for (int i = -1; i <= WeaponMotionParams::kValueCount; ++i) checkFinite(WeaponMotionParams::value(i));
        });
        return true;
    }();
    (void)oddEntries;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    plat::ini::clearCache();
    if (!WeaponMotionParams::loadFile(path)) std::abort();
    for (int i = -1; i <= WeaponMotionParams::kValueCount; ++i) checkFinite(WeaponMotionParams::value(i));
    for (int subtype : {0, 500, 540, 550, 560, 565, 600, 650, 800, -1, 2147483647})
        for (int variant : {0, 1, 9, -2147483647}) {
            const WeaponMotionParams::Record& r = WeaponMotionParams::lookup(subtype, variant);
            if (r.maxNumInAir < 1 || r.maxNumInAir > WeaponMotionParams::kMaxNumInAirLimit) std::abort();
            for (float v : {r.absAcceleration, r.limitVel, r.limitDist, r.timeAcceleration, r.rollRate,
                            r.fireEndVec[0], r.fireEndVec[1], r.fireEndVec[2], r.reactionTime})
                checkFinite(v);
        }
    return 0;
}
