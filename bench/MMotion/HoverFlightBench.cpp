// The stick-driven motions, kinds 16 and 17: location at spread times (goal: at most 150 ns a
// call, no allocation), a stick input with its re-plan and commit (goal: at most 2 us, no
// allocation), and 64 hovering aircraft queried each frame (goal: at most 20 us a frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CEntity/CEntity.h"
#include "MMotion/ControlledMotion.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "MMotion/RealFlightMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "platform/time.h"

namespace {

// Measures the benchmark's real cost; the virtual clock moves only when frame() advances it and
// would show nothing.
double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Level ground at height 20, so the starting heights of 200 and 150 used below are 180 and 130
// above it. It takes over the global terrain pointer while it lives and then restores the earlier
// one, so instances must be nested.
class FlatTerrain : public CLTgenAPI {
public:
    FlatTerrain() {
        _objectsLayerUp = true;
        _saved = theCLTgenAPI;
        theCLTgenAPI = this;
    }
    ~FlatTerrain() override { theCLTgenAPI = _saved; }
    float getTerrainHeight(float, float) override { return 20.0f; }

private:
    CLTgenAPI* _saved;
};

class Heli : public CEntity {
public:
    explicit Heli(int sequence) {
        _descriptor = new EntityDescriptor(this, EntityId(28, sequence));
        _motion = new MMotion(this, 3);
    }
    ~Heli() override { deleteComponents(); }
};

// A simulation whose time moves only through frame(). The order matters: the terrain member exists
// before the constructor body runs, the clock turns virtual before SimSession is built, and the
// handler's global is read only afterwards. The destructor ends the session before it gives the
// clock back.
struct Session {
    Session() {
        plat::time::useVirtualClock(true);
        session = std::make_unique<SimSession>();
        handler = theSimGameEventHandler;
        handler->run();
        frame(1000);
    }
    ~Session() {
        session.reset();
        plat::time::useVirtualClock(false);
    }
    void frame(uint32_t ms) {
        // Time advances before the step, so the handler sees the new frame's time.
        plat::time::advanceVirtualMs(ms);
        handler->stepFrame();
    }
    double now() const { return handler->getSimTime(); }
    FlatTerrain ground;
    std::unique_ptr<SimSession> session;
    SimGameEventHandler* handler = nullptr;
};

// Starts one of the two stick-driven kinds and returns its model, which the callers go on using
// after the switch. Any kind other than ControlledMotion's gets RealFlightMotion's parameters, so
// only these two may be passed. The parameters are set before the switch.
MotionModel* startKind(Heli& h, int kind, double t, const Vec3& at, const Vec3& velocity) {
    MotionModel* m = h.motion()->createMotion(kind);
    if (kind == ControlledMotion::kType)
        m->params<ControlledMotionParams>()->setMotionParams();
    else
        m->params<RealFlightMotionParams>()->setMotionParams();
    h.motion()->switchMotionAt(SimTime(t), Pose(at, EulerAngles()), velocity);
    return m;
}

// Stamps the stick position with the caller's time, not the session's, so a caller can feed inputs
// ahead of the simulation clock.
void input(MotionModel& m, double t, float a, float b) {
    MotionInput in = MotionInput::joystick(a, b);
    in.setTime(SimTime(t));
    m.handleInput(in);
}

void BM_HoverFlightLocation(benchmark::State& state) {
    Session s;
    Heli h(1);
    MotionModel* m = startKind(h, int(state.range(0)), s.now(), Vec3(0, 0, 200), Vec3(0, 40, 0));
    input(*m, s.now(), 0.8f, 0.6f);  // speeding up into a turn
    double times[64];
    // Query times reach 23.31 s past the input. No frame is stepped during the loop, so every
    // query meets the state that this one input left.
    for (int i = 0; i < 64; ++i) times[i] = s.now() + 0.37 * i;
    const long before = allocationCount();
    const double start = nowUs();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(m->location(SimTime(times[i++ & 63])));
    const double ns = (nowUs() - start) * 1000.0 / double(state.iterations());
    BenchGoals(state)
        .atMost("ns_per_call", ns, 150.0, "ns")
        .atMost("allocs_per_call", double(allocationCount() - before) / double(state.iterations()), 0.0, "allocs");
}
BENCHMARK(BM_HoverFlightLocation)->Arg(16)->Arg(17);

// Each input moves the stick to another position, 50 ms after the last, so that every one
// re-plans the channels and commits.
void BM_HoverFlightStickInput(benchmark::State& state) {
    Session s;
    Heli h(1);
    MotionModel* m = startKind(h, int(state.range(0)), s.now(), Vec3(0, 0, 200), Vec3(0, 40, 0));
    double t = s.now();
    bool forward = false;
    const long before = allocationCount();
    const double start = nowUs();
    for (auto _ : state) {
        // Only the input's own time advances: after 1000 inputs it is 50 s ahead of the session,
        // whose events are not run in between.
        t += 0.05;
        forward = !forward;
        // Both axes swing between 0.6 and -0.6, a step of 1.2, so no input repeats the one before
        // it.
        input(*m, t, forward ? 0.6f : -0.6f, forward ? 0.6f : -0.6f);
    }
    const double us = (nowUs() - start) / double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_input", us, 2.0, "us")
        .atMost("allocs_per_input", double(allocationCount() - before) / double(state.iterations()), 0.0, "allocs");
}
BENCHMARK(BM_HoverFlightStickInput)->Arg(16)->Arg(17);

// 64 controlled aircraft in hover, each turning on the pedals or sliding on the stick; a
// frame asks each its location and velocity, as the views and sensors do.
void BM_SixtyFourHovering(benchmark::State& state) {
    Session s;
    // The helicopters are declared after the session and so are destroyed before it; motions holds
    // plain pointers that are used only while they live.
    std::vector<std::unique_ptr<Heli>> helis;
    std::vector<MotionModel*> motions;
    for (int i = 0; i < 64; ++i) {
        helis.push_back(std::make_unique<Heli>(i + 1));
        // An 8 by 8 grid with 500 m spacing, all starting at rest: number 13 stands at (2500, 500,
        // 150).
        MotionModel* m = startKind(*helis.back(), ControlledMotion::kType, s.now(),
                                   Vec3(float(i % 8) * 500.0f, float(i / 8) * 500.0f, 150.0f), Vec3());
        // Odd numbers get 0.5 and even ones -0.5, so neighbours in a row have opposite pedals.
        MotionInput pedal = MotionInput::pedals(i % 2 ? 0.5f : -0.5f);
        pedal.setTime(SimTime(s.now()));
        m->handleInput(pedal);
        // Every fourth one, 16 in all, gets a stick input at the same time as its pedals.
        if (i % 4 == 0) input(*m, s.now(), -0.4f, 0.8f);
        motions.push_back(m);
    }
    double t = s.now();
    double worstUs = 0.0, totalUs = 0.0;
    long frames = 0;
    for (auto _ : state) {
        // The query time moves on by 16 ms a frame, but the handler is not stepped, so the figure
        // holds the queries alone and no event work.
        t += 0.016;
        const SimTime at(t);
        const double start = nowUs();
        // 128 queries a frame, so the 20 us goal leaves about 156 ns for each.
        for (MotionModel* m : motions) {
            benchmark::DoNotOptimize(m->location(at));
            benchmark::DoNotOptimize(m->linVelocity(at));
        }
        const double us = nowUs() - start;
        worstUs = std::max(worstUs, us);
        totalUs += us;
        ++frames;
    }
    // The worst frame is only reported; the goal is set on the mean, which a single interrupted
    // frame barely moves.
    state.counters["worst_frame_us"] = worstUs;
    BenchGoals(state).atMost("us_per_frame", totalUs / double(frames), 20.0, "us");
}
BENCHMARK(BM_SixtyFourHovering);

}  // namespace

BENCHMARK_MAIN();
