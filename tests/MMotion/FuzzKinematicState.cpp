// Decodes bytes into clock times, poses, sample times and operations on one kinematic state:
// no crash, and finite inputs give finite answers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "CEntity/KinematicState.h"

namespace {
// Reads consume the input front to back. Once it is used up they return zero, so an operation
// started on the last byte still gets complete arguments.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint32_t u32() {
        // The first byte is the lowest. A short tail leaves the upper bytes zero: with 0x34 0x12
        // left the result is 0x1234.
        uint32_t v = 0;
        for (int i = 0; i < 4 && n; ++i, --n) v |= uint32_t(*p++) << (8 * i);
        return v;
    }
    uint8_t u8() { return n ? (--n, *p++) : 0; }
    // Positions within a world of +-1,000 km, in centimetres.
    float coordinate() { return float(int32_t(u32()) % 100000000) * 0.01f; }
    // The remainder keeps its sign, giving -9.9999 to 9.9999, more than a full turn of radians
    // either way.
    float angle() { return float(int32_t(u32()) % 100000) * 0.0001f; }
    // Milliseconds up to about 50 days.
    double time() { return double(u32()) * 0.001; }
};

// Aborting turns a NaN or infinity into a crash, which is what the fuzzer can detect.
void check(float v) {
    if (!std::isfinite(v)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size};
    KinematicState s(1 + r.u8() % 6);
    double now = 0.0;
    int ops = 0;
    // The cap bounds the time spent on one long input.
    while (r.n && ops++ < 256) {
        switch (r.u8() % 8) {
            case 0: now = r.time(); break;
            case 1: {
                Pose p(Vec3(r.coordinate(), r.coordinate(), r.coordinate()),
                       EulerAngles(Angle(r.angle()), Angle(r.angle()), Angle(r.angle())));
                s.reset(r.time(), p, Vec3(r.coordinate(), r.coordinate(), r.coordinate()));
                break;
            }
            case 2:
            case 3: {
                Pose p(Vec3(r.coordinate(), r.coordinate(), r.coordinate()),
                       EulerAngles(Angle(r.angle()), Angle(r.angle()), Angle(r.angle())));
                // The sample time is drawn apart from the clock, so samples may lie far in its
                // past or future.
                s.addSample(p, r.time(), now);
                break;
            }
            case 4: s.setPositionDriven(r.u8() & 1); break;
            // The signed byte gives -6.4 to 6.35, so zero and negative time constants are tried
            // too.
            case 5: s.setTimeConstant(double(int8_t(r.u8())) * 0.05); break;
            case 6: {
                float raw;
                uint32_t bits = r.u32();
                std::memcpy(&raw, &bits, sizeof raw);
                // Non-finite samples must be refused without a trace in the state.
                s.addSample(Pose(Vec3(raw, 0, 0), EulerAngles()), now, now);
                break;
            }
            default: {
                // Queries fall from 12.8 s before the clock to 12.7 s after it.
                double t = now + double(int8_t(r.u8())) * 0.1;
                Vec3 l = s.location(t), v = s.linVelocity(t);
                EulerAngles a = s.angles(t);
                check(l.x), check(l.y), check(l.z), check(v.x), check(v.y), check(v.z);
                check(a.pitch.value()), check(a.roll.value()), check(a.yaw.value());
                float out = 0.0f;
                // The value is checked only where getParameter returns true; a refused id makes no
                // promise about it.
                for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 16, 17})
                    if (s.getParameter(id, t, out)) check(out);
                float stick[3];
                s.stickFromRates(stick, t);
                check(stick[0]), check(stick[1]), check(stick[2]);
                break;
            }
        }
    }
    return 0;
}
