// Arbitrary bytes read as the recorded state of a guided weapon and of a TV-guided missile, as
// a replay would hand them over: each read restores a whole finite record or keeps the state
// byte for byte, and the queries that follow answer without a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MMotion/CmGuidedMotion.h"
#include "MMotion/TvMissileMotion.h"
#include "kernel/DataStream.h"

namespace {
template <class M>
std::basic_string<uint8_t> bytesOf(const M& m) {
    DataStream s;
    m.writeState(s);
    return std::basic_string<uint8_t>(s.data(), s.writePosition());
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

template <class M>
void readOrKeep(M& m, const uint8_t* data, size_t size) {
    DataStream s;
    s.writeBytes(data, size);
    const auto before = bytesOf(m);
    if (!m.readState(s)) {
        if (bytesOf(m) != before) std::abort();
        return;
    }
    volatile float sink = 0.0f;
    for (double t : {-5.0, 0.0, 0.7, 12.0, 5e3}) {
        const SimTime at(t);
        const Pose p = m.location(at);
        sink = sink + p.position.x + p.angles.yaw.value() + m.linVelocity(at).y + m.absVelocity(at);
        sink = sink + float(m.timeLeftToUse(at).seconds()) + float(m.timeToPass(at, 10.0f).seconds());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CmGuidedMotion guided(nullptr);
    readOrKeep(guided, data, size);
    if (!finite(guided.state.aimPoint) || !finite(guided.segmentPosition) || !std::isfinite(guided.segmentTime.seconds()))
        std::abort();
    TvMissileMotion tv(5, nullptr);
    readOrKeep(tv, data, size);
    if (!finite(tv.state.position) || !finite(tv.state.direction) || !std::isfinite(tv.state.endTime.seconds()))
        std::abort();
    return 0;
}
