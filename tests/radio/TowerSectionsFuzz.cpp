// Fuzz target: bytes as a sim.ibx. The fourteen towers are loaded and queried; every point
// must be finite with its heading in (-pi, pi], every count within 0..10.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "kernel/SimSettings.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "radio/TowersManager.h"
#include "tests/support/FuzzFolder.h"

namespace {

// The path override is set once, on the first call, and must be in place before any settings are
// read. The static folder object lives until the process ends.
const std::string& folder() {
    static const std::string dir = [] {
        // One folder per process: runs side by side must not read each other's input.
        static const FuzzFolder f("vexa_fuzz_towers");
        plat::sys::setProgramPathOverride(f.file("vexa"));
        return f.path;
    }();
    return dir;
}

void checkPose(const Pose& p) {
    const float yaw = p.angles.yaw.value();
    if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || p.position.z != 0.0f) std::abort();
    // Written as a negated range so that a NaN, for which both comparisons are false, aborts too.
    // The bound 3.1416 lies just above pi and leaves room for float rounding.
    if (!(yaw > -3.1416f && yaw <= 3.1416f)) std::abort();
}

void checkTower(const AirbaseTower& t) {
    // The counts are checked before they serve as loop limits below.
    for (int n : {t.toTaxiCount(), t.fromTaxiCount(), t.hangarCount()})
        if (n < 0 || n > AirbaseTower::kMaxPoints) std::abort();
    for (int i = 0; i < t.toTaxiCount(); ++i) checkPose(t.toTaxiPoint(i));
    for (int i = 0; i < t.fromTaxiCount(); ++i) checkPose(t.fromTaxiPoint(i));
    for (int i = 0; i < t.hangarCount(); ++i) {
        checkPose(t.hangarPoint(i));
        checkPose(t.toHangarTurnPoint(i));
        checkPose(t.fromHangarTurnPoint(i));
    }
    const Vec3 places[3] = {t.position(), t.lineupLocation(), t.towerCubeLocation()};
    for (const Vec3& v : places)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
    // With no hangar free the answer is 0, so 0 is valid even for a tower without hangars.
    const int free = t.findFreeHangar();
    if (free < 0 || (t.hangarCount() > 0 && free >= t.hangarCount()) || (t.hangarCount() == 0 && free != 0)) std::abort();
    const int near = t.findNearestHangar(t.lineupLocation().x, t.lineupLocation().y);
    // -1 means no hangar near enough, and it is the only answer allowed when the count is 0.
    if (near < -1 || near >= t.hangarCount()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = folder();
    std::ofstream(dir + "/sim.ibx", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Without these two calls the towers could be built from the previous input.
    plat::ini::clearCache();
    SimSettings::destroy();
    TowersManager towers;
    if (towers.towerCount() != TowersManager::kTowerCount) std::abort();
    for (int i = 0; i < towers.towerCount(); ++i) {
        AirbaseTower& t = *towers.tower(i);
        checkTower(t);
        // Runs one step past both ends, which must be ignored. The second check then sees the
        // tower with all its hangars taken.
        for (int h = -1; h <= AirbaseTower::kMaxPoints; ++h) t.occupyHangar(h);
        checkTower(t);
    }
    // A tower must come back even where squaring 1e30 would pass the largest float, about 3.4e38.
    if (!towers.findNearestTower(0, 0, 0, "") || !towers.findNearestTower(1e30f, -1e30f, 0, "LasVegas")) std::abort();
    towers.reset();
    return 0;
}
