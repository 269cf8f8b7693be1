// The combat motions: location + linVelocity of the smart chase, the dogfight and the falling
// entity at spread times (goal: at most 150 ns a call, no allocation), and 200 aircraft in 100
// dogfights flown for 600 s of simulation in 50 ms frames (figures: motion events per simulated
// second and the worst frame step in wall time; goal: the worst frame step at most 1 ms of the
// thread's processor time, which a loaded machine's preemption does not inflate).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CEntity/CEntity.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/DestructionMotion.h"
#include "MMotion/DogFightMotion.h"
#include "MMotion/MMotion.h"
#include "MMotion/SmartChaseEntity.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "platform/time.h"

namespace {

// Real elapsed time. The sessions here run the program's clock virtually, so it cannot time the
// code itself; the steady clock keeps running whatever frame() does.
double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts the calling thread alone, so work done on another thread would not show. Seconds and
// nanoseconds are folded into microseconds: 2 s and 500000 ns give 2000500.
double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// Level ground at height 0 that puts itself in the global terrain pointer for as long as it lives.
// Instances must end in the reverse order of their creation, since each restores the pointer it
// found.
class FlatTerrain : public CLTgenAPI {
public:
    FlatTerrain() {
        _objectsLayerUp = true;
        // Must be read before the next line overwrites it, or the destructor would put back a
        // pointer to this dying object.
        _saved = theCLTgenAPI;
        theCLTgenAPI = this;
    }
    ~FlatTerrain() override { theCLTgenAPI = _saved; }
    float getTerrainHeight(float, float) override { return 0.0f; }

private:
    CLTgenAPI* _saved;
};

class Jet : public CEntity {
public:
    explicit Jet(int sequence) {
        _descriptor = new EntityDescriptor(this, EntityId(3, sequence));
        _motion = new MMotion(this, 2);
    }
    ~Jet() override { deleteComponents(); }
};

// Puts a jet into level flight from a given point at time t. Heading is in radians from the y axis
// towards x: heading 0 gives velocity (0, speed, 0), and heading 1.0 at 180 gives about (151, 97,
// 0).
void flyStraight(Jet& jet, double t, const Vec3& from, float heading, float speed) {
    MMotion& m = *jet.motion();
    m.createMotion(AccelerateMotion::kType);
    // The parameters go to the motion createMotion left pending, so this has to come before the
    // switch.
    m.pendingMotion()->params<AccelerateMotionParams>()->setMotionParams(0.0, speed);
    const Vec3 v(speed * std::sin(heading), speed * std::cos(heading), 0.0f);
    m.switchMotionAt(SimTime(t), Pose(from, EulerAngles(Angle(0), Angle(0), Angle(heading))), v);
}

// Queries at 64 spread times of a motion in the state the set-up left.
void queryLoop(benchmark::State& state, MotionModel& m, double t0) {
    // The times run from t0 to t0 + 23.31 s and are computed before the counters start, so the
    // loop only looks them up.
    double times[64];
    for (int i = 0; i < 64; ++i) times[i] = t0 + 0.37 * i;
    const long before = allocationCount();
    const double start = nowUs();
    int i = 0;
    for (auto _ : state) {
        // The mask wraps the index after 63, which works only because the table's size is a power
        // of two. The session's clock stands still here, so no event changes the motion between
        // queries.
        const SimTime t(times[i++ & 63]);
        benchmark::DoNotOptimize(m.location(t));
        benchmark::DoNotOptimize(m.linVelocity(t));
    }
    // One iteration is a location and a linVelocity together, so the 150 ns limit covers the pair.
    const double ns = (nowUs() - start) * 1000.0 / double(state.iterations());
    BenchGoals(state)
        .atMost("ns_per_call", ns, 150.0, "ns")
        .atMost("allocs_per_call", double(allocationCount() - before) / double(state.iterations()), 0.0, "allocs");
}

// Brings up a simulation that moves only when frame() is called. The virtual clock is switched on
// before SimSession is built, and the handler is read from its global after that.
struct Session {
    Session() {
        plat::time::useVirtualClock(true);
        session = std::make_unique<SimSession>();
        handler = theSimGameEventHandler;
        handler->run();
        frame(1000);
    }
    ~Session() {
        // The session ends explicitly while the clock is still virtual; the terrain, a member,
        // outlives it.
        session.reset();
        plat::time::useVirtualClock(false);
    }
    void frame(uint32_t ms) {
        // The clock moves first so that stepFrame works at the new time.
        plat::time::advanceVirtualMs(ms);
        handler->stepFrame();
    }
    double now() const { return handler->getSimTime(); }
    // Declared before session so that it is built first and destroyed last.
    FlatTerrain ground;
    std::unique_ptr<SimSession> session;
    SimGameEventHandler* handler = nullptr;
};

void BM_ChaseQueries(benchmark::State& state) {
    Session s;
    // Declared after the session, so both jets go before it, and the chaser goes before the target
    // its motion was given.
    Jet target(1), chaser(2);
    flyStraight(target, s.now(), Vec3(0, 6000, 2000), 1.0f, 180.0f);
    const int kind = int(state.range(0));
    MotionModel* m = chaser.motion()->createMotion(kind);
    if (kind == 11) m->params<SmartChaseEntityParams>()->setMotionParams(&target, 10, 200, 500);
    else m->params<DogFightMotionParams>()->setMotionParams(&target);
    chaser.motion()->switchMotionAt(SimTime(s.now()), Pose(Vec3(0, 0, 1500), EulerAngles()), Vec3(0, 200, 0));
    // 130 frames of 50 ms are 6.5 s of simulation.
    for (int i = 0; i < 130; ++i) s.frame(50);  // into a turn
    queryLoop(state, *m, s.now());
}
BENCHMARK(BM_ChaseQueries)->Arg(11)->Arg(18);

void BM_FallQueries(benchmark::State& state) {
    Session s;
    Jet jet(1);
    auto* d = dynamic_cast<DestructionMotion*>(jet.motion()->createMotion(20));
    d->setMotionParams(2.0, 6.0);
    // No frame is stepped after the switch, so the queries start at the very moment the fall
    // begins.
    jet.motion()->switchMotionAt(SimTime(s.now()), Pose(Vec3(0, 0, 3000), EulerAngles()), Vec3(0, 200, 0));
    queryLoop(state, *d, s.now());
}
BENCHMARK(BM_FallQueries);

void BM_TwoHundredDogfights(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        std::vector<std::unique_ptr<Jet>> jets;
        for (int i = 0; i < 200; ++i) jets.push_back(std::make_unique<Jet>(i + 1));
        for (int p = 0; p < 100; ++p) {
            // The pairs stand on a 10 by 10 grid with 20 km spacing: pair 37 starts at (140000,
            // 60000, 2000). The second jet is 8 km ahead and flies almost the opposite way, so the
            // two close at about 420 m/s.
            const Vec3 base(float(p % 10) * 20000.0f, float(p / 10) * 20000.0f, 2000.0f);
            flyStraight(*jets[2 * p], s.now(), base, 0.0f, 220.0f);
            flyStraight(*jets[2 * p + 1], s.now(), base + Vec3(1000, 8000, 300), 3.1f, 200.0f);
        }
        std::vector<DogFightMotion*> fights;
        for (int p = 0; p < 100; ++p) {
            for (int k = 0; k < 2; ++k) {
                Jet& own = *jets[2 * p + k];
                // The index picks the other jet of the pair: for p = 3, k = 0 sets jet 6 on jet 7
                // and k = 1 sets jet 7 on jet 6.
                own.motion()->startCombatMotion(SimTime(s.now()), jets[2 * p + 1 - k].get());
                fights.push_back(dynamic_cast<DogFightMotion*>(own.motion()->currentMotion()));
            }
        }
        std::vector<uint32_t> entry(fights.size(), 0), update(fights.size(), 0);
        long events = 0;
        double worstUs = 0.0, worstCpuUs = 0.0;
        constexpr int kFrames = 600 * 20;
        for (int f = 0; f < kFrames; ++f) {
            // Both clocks enclose the frame step alone; the event bookkeeping below stays out of
            // the figures.
            const double start = nowUs(), startCpu = threadCpuUs();
            s.frame(50);
            worstCpuUs = std::max(worstCpuUs, threadCpuUs() - startCpu);
            worstUs = std::max(worstUs, nowUs() - start);
            for (size_t i = 0; i < fights.size(); ++i) {
                // Events are inferred from ids that differ from the previous frame's, so several
                // changes within one frame count once. An entry id going 5, 0, 9 over three frames
                // counts two events after the 5; an update id doing the same counts one, because a
                // change to 0 is not counted.
                if (fights[i]->entryEventId != entry[i]) ++events, entry[i] = fights[i]->entryEventId;
                if (fights[i]->updateEventId != update[i] && fights[i]->updateEventId != 0) ++events;
                update[i] = fights[i]->updateEventId;
            }
        }
        state.counters["events_per_sim_s"] = double(events) / 600.0;
        state.counters["worst_frame_wall_ms"] = worstUs / 1000.0;
        BenchGoals(state).atMost("worst_frame_ms", worstCpuUs / 1000.0, 1.0, "ms");
    }
}
// One iteration is already the full 12,000 frames, so the library must not choose a count of its
// own.
BENCHMARK(BM_TwoHundredDogfights)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
