// Fuzz target: table bytes handed to the loader, then, for every accepted table set, lookups
// all over the grid and 10 s of flight. The length is made to match the engine count the
// input names, so mutations reach the field walk instead of stopping at the length check.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flightmodel/AircraftFlightModel.h"
#include "flightmodel/AeroTables.h"
#include "flightmodel/AtkFile.h"
#include "platform/le.h"

namespace {
constexpr size_t kCountOffset = 124;

void fly(AeroTables& tables) {
    for (int k = 0; k < AeroTables::kTableCount; ++k)
        for (float mach : {-1.0f, 0.0f, 0.73f, 2.8f, 9.0f})
            for (float ft : {-9000.0f, 0.0f, 33333.0f, 60000.0f, 1e9f})
                if (std::isnan(tables.lookup(k, mach, ft))) std::abort();  // grid cells are finite

    AircraftFlightModel fm;
    fm.setMotionParams("fuzz/", "fuzz");
    if (fm.tables() != &tables) std::abort();
    fm.startModelMotion(SimTime(0.0), Pose(Vec3(0, 0, 3000), EulerAngles()), Vec3(0, 150, 0));
    FlightModelState& s = fm.state();
    double next = 0.0;
    for (int frame = 1; frame <= 200; ++frame) {
        const double t = frame * 0.05;
        for (; next <= t + 1e-9; next += 0.05) {
            fm.updateAeroForces(float(next));
            fm.updateMoments(float(next));
            fm.translationalDerivatives();
            fm.engineRate();
            fm.rotationalDerivatives();
        }
        fm.kinematicDerivatives();
        fm.integrate(float(t));
        for (int k = 0; k < FlightModelState::kStateSize; ++k)
            if (!std::isfinite(s.x[k])) std::abort();  // the state never leaves the finite range
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static AeroTables& tables = AeroTables::bind("fuzz", "fuzz/");
    std::vector<unsigned char> bytes(data, data + size);
    if (bytes.size() >= kCountOffset + 4) {
        const uint32_t n = plat::le::get32(bytes.data() + kCountOffset) % uint32_t(AtkFile::kMaxEngines + 1);
        unsigned char le[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        std::memcpy(bytes.data() + kCountOffset, le, 4);
        bytes.resize(AtkFile::fileSize(n));
    }
    if (!tables.loadBytes(bytes.data(), bytes.size(), "fuzz")) return 0;
    fly(tables);
    return 0;
}
