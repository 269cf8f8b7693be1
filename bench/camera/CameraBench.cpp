// The cameras' frame step. Goal: CameraManager::update with four active slots (cockpit, TV,
// padlock, refuelling) within 5 us a frame and 0 allocations after construction.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "camera/CameraManager.h"
#include "camera/CameraMode.h"
#include "camera/CameraSettings.h"
#include "camera/ViewController.h"
#include "platform/ini.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/time.h"

namespace {
// Times the cameras' update step in three benchmarks that share one frame: the virtual clock is
// switched on, a SimSession and two aircraft are built in an inner scope, and theCameraManager
// then gets its views through switchCamera. The first two benchmarks fill four slots, warm up and
// step the whole manager inside the benchmark loop; the third calls each controller directly and
// keeps the slowest. Simulation time t is advanced by hand, 0.02 a step, while the cost is read
// from steady_clock. The globals playerEntity, the clock mode and the settings file must be put
// back before the next benchmark runs.
class Aircraft : public CEntity {
public:
    Aircraft(int seq, const Vec3& at) {
        // The descriptor is set first, so the components that receive this after it find an entity
        // that already has its id; the destructor calls deleteComponents for what is created here
        // with new.
        _descriptor = new EntityDescriptor(this, EntityId(28, seq));
        _descriptor->typeCode = 100;
        _status = new MStatus(this, MStatus::ALIVE);
        _motion = new MMotion(this, 3);
        _cockpit = new MCockpit(this);
        _motion->setPose(Pose(at, EulerAngles(Angle(0.1f), Angle(0.0f), Angle(1.0f))));
    }
    ~Aircraft() override { deleteComponents(); }
};

void BM_FourSlotUpdate(benchmark::State& state) {
    plat::time::useVirtualClock(true);
    {
        SimSession session;
        Aircraft a(1, Vec3(100, 200, 3000)), b(2, Vec3(900, 1200, 3100));
        playerEntity = &a;
        CameraManager& c = *theCameraManager;
        c.switchCamera(6, &a, 1.0, 0, 0, false);
        c.switchCamera(10, CameraTargets(&a, &b), 1.0, 1, 0, false);
        c.switchCamera(2, CameraTargets(&a, &b), 1.0, 2, 0, false);
        c.switchCamera(7, &a, 1.0, 3, 0, false);
        double t = 1.0;
        // Ten untimed updates take t from 1.0 to about 1.2, so allocations made only in a view's
        // first frames fall before the count is read.
        for (int i = 0; i < 10; ++i) c.update(t += 0.02);
        const long before = allocationCount();
        int64_t frames = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            c.update(t += 0.02);
            ++frames;
        }
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        // The divisor falls back to 1 when no frame ran. With a limit of 0, one allocation in 1000
        // frames already misses the goal, since the mean is then 0.001.
        const double allocs = double(allocationCount() - before) / double(frames ? frames : 1);
        BenchGoals(state)
            .atMost("us_per_frame", us / double(frames ? frames : 1), 5.0, "us")
            .atMost("allocs_per_frame", allocs, 0.0, "allocations");
        // The global must let go of the aircraft before the brace below destroys it; b and a are
        // destroyed first, the session after them.
        playerEntity = nullptr;
    }
    plat::time::useVirtualClock(false);
}
BENCHMARK(BM_FourSlotUpdate);

// Goal: CameraManager::update with the chase (yaw queue of 600), weapon, dual and action views
// in the four slots within 5 us a frame, 0 allocations after construction.
void BM_OutsideSlotUpdate(benchmark::State& state) {
    plat::time::useVirtualClock(true);
    const std::string ini = "/tmp/camera_bench_" + std::to_string(::getpid()) + ".ini";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // cache is cleared and the session is built. The process id in the name keeps parallel runs
    // from sharing a file.
    std::ofstream(ini) << "[Chase2Camera]\nyawQueue=600\n";
    plat::ini::clearCache();
    CameraSettings::setFile(ini);
    {
        SimSession session;
        Aircraft a(1, Vec3(100, 200, 3000)), b(2, Vec3(900, 1200, 3100));
        playerEntity = &a;
        CameraManager& c = *theCameraManager;
        c.switchCamera(15, &a, 1.0, 0, 0, false);
        c.switchCamera(17, CameraTargets(&b, &a), 1.0, 1, 0, false);
        c.switchCamera(5, CameraTargets(&a, &b), 1.0, 2, 0, false);
        c.switchCamera(20, &a, 1.0, 3, 0, false);
        double t = 1.0;
        for (int i = 0; i < 10; ++i) c.update(t += 0.02);
        const long before = allocationCount();
        int64_t frames = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            // The direction cycles through 0 to 6, so the views keep being asked to turn; the cost
            // of this call is part of the measured frame.
            c.setLookDirection(int(frames % 7), false);
            c.update(t += 0.02);
            ++frames;
        }
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        const double allocs = double(allocationCount() - before) / double(frames ? frames : 1);
        BenchGoals(state)
            .atMost("us_per_frame", us / double(frames ? frames : 1), 5.0, "us")
            .atMost("allocs_per_frame", allocs, 0.0, "allocations");
        playerEntity = nullptr;
    }
    CameraSettings::setFile(".\\camera.ini");
    std::remove(ini.c_str());
    plat::time::useVirtualClock(false);
}
BENCHMARK(BM_OutsideSlotUpdate);

// Goal: one update of each outside-view controller within 1 us.
void BM_OutsideControllerUpdate(benchmark::State& state) {
    plat::time::useVirtualClock(true);
    {
        SimSession session;
        Aircraft a(1, Vec3(100, 200, 3000)), b(2, Vec3(900, 1200, 3100));
        playerEntity = &a;
        CameraManager& c = *theCameraManager;
        const int types[] = {1, 4, 5, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20};
        double worst = 0.0;
        for (int type : types) {
            // Each type takes over slot 0 in turn, and one that does not report Switched is left
            // out of the maximum.
            if (c.switchCamera(type, CameraTargets(&a, &b), 1.0, 0, 0, false) != CameraManager::Switched) continue;
            ViewController* v = c.controller(type);
            const CameraTargetState* s = c.mode(type)->targetState();
            Placement p;
            double t = 1.0;
            constexpr int kRuns = 2000;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kRuns; ++i) v->update(i % 7, s, p, t += 0.02);
            // The worst mean counts, not the mean of all types: 1000 us for 2000 runs gives 0.5 us
            // for that controller.
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, us / kRuns);
        }
        // The measuring is already done; this loop only satisfies the library, so the time it
        // prints is not the cost of an update. The figure to read is us_per_controller_update.
        for (auto _ : state) benchmark::DoNotOptimize(worst);
        BenchGoals(state).atMost("us_per_controller_update", worst, 1.0, "us");
        playerEntity = nullptr;
    }
    plat::time::useVirtualClock(false);
}
BENCHMARK(BM_OutsideControllerUpdate);

}  // namespace

BENCHMARK_MAIN();
