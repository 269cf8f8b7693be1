// Arbitrary bytes read as every recorded record of the scripted motions and profiles, as a
// replay or a peer would hand them over: a read either takes a whole record or keeps the state
// it had, and the queries that follow answer without a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "MMotion/AccelerateMotion.h"
#include "MMotion/ControlledInputState.h"
#include "MMotion/ControlledMotion.h"
#include "MMotion/DestructionMotion.h"
#include "MMotion/DogFightMotion.h"
#include "MMotion/FlightMotionState.h"
#include "MMotion/HeightChangeMotion.h"
#include "MMotion/IntermediatePointProfile.h"
#include "MMotion/Path.h"
#include "MMotion/PathMotion.h"
#include "MMotion/RateRamp.h"
#include "MMotion/RealFlightMotion.h"
#include "MMotion/SpeedControl.h"
#include "MMotion/SpeedProfile.h"
#include "MMotion/YawMotion.h"
#include "kernel/DataStream.h"

namespace {
// The bytes a record writes, to tell whether a refused read changed it.
template <class W>
std::basic_string<uint8_t> bytesOf(W write) {
    DataStream s;
    write(s);
    // Cut at the write position, so a comparison of two results covers the length of the record as
    // well as its contents.
    return std::basic_string<uint8_t>(s.data(), s.writePosition());
}

// Asks a motion for its derived values before, at and long after time 0. The results do not
// matter, only that the calls return; the volatile sink keeps the compiler from dropping them.
void query(MotionModel& m) {
    volatile float sink = 0.0f;
    for (double t : {-5.0, 0.0, 0.7, 12.0, 5e3}) {
        const SimTime at(t);
        const Pose p = m.location(at);
        sink = sink + p.position.x + p.angles.yaw.value() + m.linVelocity(at).y + m.absVelocity(at);
        sink = sink + m.angVelocity(at).yaw.value() + m.linAcceleration(at).z + float(m.timeToPass(at, 10.0f).seconds());
    }
}

// A refused read must leave the record byte for byte as it was.
template <class R, class W>
void readOrKeep(DataStream& s, R read, W write) {
    // The snapshot has to be taken before the read. A read that succeeds may change anything, so
    // only a refused one is compared, and abort is what makes the fuzzer report the input.
    const auto before = bytesOf(write);
    if (!read(s) && bytesOf(write) != before) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and shared by all inputs, since no reader here is meant to change it. It is
    // static, so it outlives the path motion that receives its plain pointer. The legs are built
    // after the vertices, from which they are derived.
    static const std::unique_ptr<Path> path = [] {
        auto p = std::make_unique<Path>(4);
        p->setVertex(1, Vec3(0, 100, 0));
        p->setVertex(2, Vec3(100, 100, 10));
        p->setVertex(3, Vec3(100, 300, 0));
        p->buildLegs();
        return p;
    }();
    // An empty input has no byte to pick the reader with, and size - 1 below would wrap around.
    if (size == 0) return 0;
    // The first byte picks the reader the stream starts with; the rest is the stream.
    constexpr int kReaders = 14;
    // A first byte of 200 gives 200 % 14 = 4, so the stream starts with the yaw motion.
    const int first = data[0] % kReaders;
    DataStream s;
    // The first byte is already used, and the rest is cut to what the stream can hold. An input of
    // one byte leaves the stream empty, which tries the readers on a record with nothing in it.
    s.writeBytes(data + 1, size - 1 < DataStream::kCapacity ? size - 1 : DataStream::kCapacity);

    // The objects start from plausible values, so a refused read has a state to keep and the
    // queries at the end have something to work on. They are made anew for each input, which keeps
    // a crash reproducible from its input alone.
    SpeedControl control;
    control.set(0.0f, 10.0f, SimTime(0.0), 20.0f, 50.0f, -50.0f, 0.01f);
    IntermediatePointProfile point(0.0f, 0.5f, 0.2f, 1.5f, 1.5f, 0.5f, 0.785f, -0.785f, 0.01f);
    SpeedProfile height(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 70.0f, 350.0f, -0.1f, 70.0f, 0.5f, 0.15f,
                        0.01f, 0.00214f);
    FlightMotionState plan;
    YawMotion yaw(9, 1, nullptr);
    PathMotion follow(1, nullptr);
    // The path and its parameters must be in place before the motion is started on it.
    follow.setMotionParams(path.get(), 1, 2, 2, Vec3(), 10.0);
    follow.startModelMotion(SimTime(0.0), Pose(), Vec3());
    AccelerateMotion accelerate(2, nullptr);
    HeightChangeMotion climb(2, nullptr);
    DestructionMotion fall(3, nullptr);
    ControlledInputState hover(1);
    RateRamp ramp(0.0f, 0.0f, 0.0f, 0.0f, 0.348f, 0.0f, 0, 0.0035f);
    DogFightMotion fight(2, nullptr);
    RealFlightMotion heli(3, nullptr);
    ControlledMotion controlled(3, nullptr);

    // Each reader runs once on the same stream, starting with the chosen one and wrapping round:
    // 12, 13, 0, 1 and so on up to 11. Any record can thus meet the first bytes of the input. The
    // default branch stands for 13, so a new reader needs both its own case and a larger kReaders.
    for (int k = 0; k < kReaders; ++k) {
        switch ((first + k) % kReaders) {
            case 0: readOrKeep(s, [&](DataStream& d) { return control.read(d); }, [&](DataStream& d) { control.write(d); }); break;
            case 1: readOrKeep(s, [&](DataStream& d) { return point.read(d); }, [&](DataStream& d) { point.write(d); }); break;
            case 2: readOrKeep(s, [&](DataStream& d) { return height.read(d); }, [&](DataStream& d) { height.write(d); }); break;
            case 3: readOrKeep(s, [&](DataStream& d) { return plan.read(d); }, [&](DataStream& d) { plan.write(d); }); break;
            case 4: readOrKeep(s, [&](DataStream& d) { return yaw.readState(d); }, [&](DataStream& d) { yaw.writeState(d); }); break;
            case 5: readOrKeep(s, [&](DataStream& d) { return follow.readState(d); }, [&](DataStream& d) { follow.writeState(d); }); break;
            case 6: readOrKeep(s, [&](DataStream& d) { return accelerate.readState(d); }, [&](DataStream& d) { accelerate.writeState(d); }); break;
            case 7: readOrKeep(s, [&](DataStream& d) { return climb.readState(d); }, [&](DataStream& d) { climb.writeState(d); }); break;
            case 8: readOrKeep(s, [&](DataStream& d) { return fall.readState(d); }, [&](DataStream& d) { fall.writeState(d); }); break;
            case 9: readOrKeep(s, [&](DataStream& d) { return hover.read(d); }, [&](DataStream& d) { hover.write(d); }); break;
            case 10: readOrKeep(s, [&](DataStream& d) { return ramp.read(d); }, [&](DataStream& d) { ramp.write(d); }); break;
            case 11: readOrKeep(s, [&](DataStream& d) { return fight.readState(d); }, [&](DataStream& d) { fight.writeState(d); }); break;
            case 12: readOrKeep(s, [&](DataStream& d) { return heli.readState(d); }, [&](DataStream& d) { heli.writeState(d); }); break;
            default: readOrKeep(s, [&](DataStream& d) { return controlled.readState(d); }, [&](DataStream& d) { controlled.writeState(d); }); break;
        }
    }
    volatile float sink = 0.0f;
    // The queries run whether or not the reads succeeded, with times before the start and far past
    // the end of any plan. The plain records have no common base class, so their accessors are
    // called one by one, while the motions go through query().
    for (double t : {-1.0, 0.0, 3.0, 1e4}) {
        const SimTime at(t);
        sink = sink + control.currentSpeed(at) + control.rateAt(at) + control.distanceCovered(at);
        sink = sink + point.getCurrentPoint(at) + point.rateAt(at) + height.distanceAt(at) + height.speedAt(at);
        sink = sink + plan.positionAt(at).x + plan.headingAt(at) + plan.currentRadius(at) + plan.velocityAt(at).y;
        sink = sink + hover.positionAt(at).x + hover.headingAt(at) + hover.velocityAt(at).y + ramp.valueAt(float(t));
    }
    query(yaw);
    query(follow);
    query(accelerate);
    query(climb);
    query(fall);
    query(fight);
    query(heli);
    query(controlled);
    return 0;
}
