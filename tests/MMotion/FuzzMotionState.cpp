// Up to 512 arbitrary bytes read as recorded motion state (poses, floats, doubles, identities),
// then arbitrary floats in a weapon flight record and a chase segment queried through the
// kinematic queries: no crash; a failed stream answers zeros.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CEntity/EntityId.h"
#include "MMotion/CmChaseMotion.h"
#include "MMotion/FixedWeaponMotion.h"
#include "kernel/DataStream.h"

namespace {
// Hands out whole floats of any bit pattern, NaN and infinities included. With fewer than four
// bytes left, next() returns 0 and leaves the tail unread.
struct Floats {
    const uint8_t* p;
    size_t n;
    float next() {
        float v = 0.0f;
        if (n >= 4) {
            std::memcpy(&v, p, 4);
            p += 4;
            n -= 4;
        }
        return v;
    }
    Vec3 vec() {
        // C++ leaves the order of argument evaluation open, so x and y are read first to tie the
        // byte order to the components.
        float x = next(), y = next();
        return Vec3(x, y, next());
    }
};

void queryAll(MotionModel& m, double t) {
    const SimTime at(t);
    // The volatile sink keeps the compiler from dropping the queries. Their results are not
    // judged, since the inputs may be non-finite.
    volatile float sink = 0.0f;
    sink = sink + m.location(at).position.x + m.linVelocity(at).y + m.absVelocity(at) + m.angVelocity(at).yaw.value();
    sink = sink + m.linAcceleration(at).z + m.angAcceleration(at).pitch.value() + (m.inMotion(at) ? 1.0f : 0.0f);
    sink = sink + m.position(at).z + m.attitude(at).roll.value();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The stream gets at most its capacity; the float part below still uses the full input.
    const size_t streamBytes = size < DataStream::kCapacity ? size : DataStream::kCapacity;
    DataStream s;
    s.writeBytes(data, streamBytes);
    for (int i = 0; i < 64 && !s.readFailed(); ++i) {
        switch (i % 4) {
            case 0: {
                Pose p = s.readPose();
                // The read that fails must itself give zeros, not a half-filled pose.
                if (s.readFailed() && (p.position.x != 0.0f || p.angles.yaw.value() != 0.0f)) std::abort();
                break;
            }
            case 1: s.readFloat(); break;
            case 2: s.readDouble(); break;
            default: {
                EntityId id = EntityId::read(s);
                // Whatever the bytes hold, an identity that comes out of read() must fit the
                // packed form.
                if (!id.fitsPacked()) std::abort();
                break;
            }
        }
    }
    // The failure has to stick: later reads of other types give zero as well.
    if (s.readFailed() && (s.readFloat() != 0.0f || s.readDouble() != 0.0 || s.readInt() != 0)) std::abort();

    // Starts again at the first byte, so the same input serves both halves.
    Floats f{data, size};
    FixedWeaponMotion bullet(24, nullptr);
    WeaponFlightState w;
    w.startTime = f.next();
    w.startPosition = f.vec();
    w.velocity0 = f.vec();
    w.accelVector = f.vec();
    w.phaseEndTime = f.next();
    w.phaseEndPosition = f.vec();
    w.endTime = f.next();
    w.phaseEndVelocity = f.vec();
    w.target = f.vec();
    w.spin = f.next();
    bullet.setState(w);
    CmChaseMotion chase(nullptr);
    chase.segmentTime = f.next();
    chase.segmentPosition = f.vec();
    chase.segmentVelocity = f.vec();
    chase.segmentAcceleration = f.vec();
    chase.segmentAttitude = EulerAngles::fromVector(f.vec());
    chase.segmentAngularRate = EulerAngles::fromVector(f.vec());
    chase.values.rollRate = f.next();
    // The last time comes from the input and may be huge, NaN or infinite.
    for (double t : {-1.0, 0.0, 1.5, 1e4, double(f.next())}) {
        queryAll(bullet, t);
        queryAll(chase, t);
    }
    return 0;
}
