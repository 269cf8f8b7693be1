// The cockpit on the virtual clock with scripted flight models. Goals: the player's update
// within 20 us a frame with 0 allocations; 16 started cockpits over 10,000 frames keep the
// number of scheduled events flat (growth 0); a throttle command within 1 us; an AI search
// radar's scan with 1,000 aircraft in the object index within 50 us with 0 allocations; the
// cockpit radar's "LRS" scan at range step 6 within 50 us with 1,000 entities and 500 us with
// 10,000, 0 allocations; the display feed within 20 us; 300 AI radars on their 5 s timers
// within 0.1 ms a frame. The player's update in "STT" with the air-to-air gun page within 30 us
// a frame with 0 allocations; the laser designation's full refresh over 1,000 entities within
// 100 us and its per-frame re-projection of 40 entries within 20 us, 0 allocations a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "radio/MissionSoundsManager.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/LaserDesignation.h"
#include "SimUnit/GameEvent.h"
#include "MCockpit/Radar.h"
#include "kernel/SimObjectIndex.h"
#include "tests/MCockpit/CockpitTestSupport.h"

namespace {

// The wall clock: the cockpit session runs the program's clock virtually.
double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_PlayerUpdate(benchmark::State& state) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    CockpitSession::command(a, 126);
    a->cp().warningLights().turnOn(3);
    const long before = allocationCount();
    const double t0 = nowUs();
    for (auto _ : state) {
        a->cp().warningLights().turnOn(5);  // a change to publish every frame
        benchmark::DoNotOptimize(a->cp().update());
    }
    const double n = double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_frame", (nowUs() - t0) / n, 20, "us")
        .atMost("allocs_per_frame", double(allocationCount() - before) / n, 0, "allocations");
}
BENCHMARK(BM_PlayerUpdate);

void BM_SixteenCockpitsTenThousandFrames(benchmark::State& state) {
    for (auto _ : state) {
        CockpitSession s;
        // At 3,000 m: on the ground with the gear up the player's low-altitude warning repeats
        // every 4 s for as long as it stays there, an event that waits by design.
        for (int i = 0; i < 16; ++i) {
            CockpitAircraft* a = s.add(110, i == 0);
            a->place(Vec3(1000.0f * float(i), 0.0f, 3000.0f));
            CockpitSession::command(a, 126, 0, 0, 1);
        }
        s.frame(10);
        const double start = double(s.handler->pendingCount());
        for (int f = 0; f < 10000; ++f) {
            s.frame(10);
            if (playerCockpit) playerCockpit->update();
        }
        BenchGoals(state).atMost("event_growth", double(s.handler->pendingCount()) - start, 0, "events");
    }
}
BENCHMARK(BM_SixteenCockpitsTenThousandFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThrottleCommand(benchmark::State& state) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    CockpitSession::command(a, 126);
    GameEventPayload p;
    int v = 0;
    const double t0 = nowUs();
    for (auto _ : state) {
        p.word0 = 20 + (v++ & 63);
        a->cp().handleCommand(4, &p, 0);
        if (a->motion->log.size() > 4096) a->motion->log.clear();
    }
    BenchGoals(state).atMost("us_per_command", (nowUs() - t0) / double(state.iterations()), 1,
                             "us");
}
BENCHMARK(BM_ThrottleCommand);

void BM_SearchRadarScan(benchmark::State& state) {
    CockpitSession s;
    CockpitAircraft* carrier = s.add(180, false);
    carrier->place(Vec3(100000, 100000, 3000));
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        CockpitAircraft* a = s.add(100, false);
        a->descriptor()->side = 2;
        // A 16 km square around the carrier: most fall inside the search volume.
        const Vec3 at(92000.0f + float((i * 37) % 160) * 100.0f, 92000.0f + float((i * 91) % 160) * 100.0f, 3000.0f);
        a->place(at);
        SphereRecord r;
        r.radius = 10.0f;
        r.worldCentre = at;
        theSimObjectIndex->update(a, r);
    }
    BrainFireControl radar(nullptr, 4, 0);
    radar.setOwner(carrier);
    radar.scan();
    const long before = allocationCount();
    const double t0 = nowUs();
    for (auto _ : state) {
        radar.scan();
        benchmark::DoNotOptimize(radar.contacts().count());
    }
    const double scans = double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_scan", (nowUs() - t0) / scans, 50, "us")
        .atMost("allocs_per_scan", double(allocationCount() - before) / scans, 0, "allocations");
    for (auto& a : s.aircraft) theSimObjectIndex->remove(a.get());
}
BENCHMARK(BM_SearchRadarScan)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Aircraft of the other side spread over a square of the side around (100 km, 100 km).
void populate(CockpitSession& s, int n, float side) {
    for (int i = 0; i < n; ++i) {
        CockpitAircraft* a = s.add(100, false);
        a->descriptor()->side = 2;
        const float u = float((i * 7919) % 1000) / 1000.0f, v = float((i * 104729) % 997) / 997.0f;
        const Vec3 at(100000.0f + (u - 0.5f) * side, 100000.0f + (v - 0.5f) * side, 3000.0f);
        a->place(at);
        SphereRecord r;
        r.radius = 10.0f;
        r.worldCentre = at;
        theSimObjectIndex->update(a, r);
    }
}

void BM_LrsScanStepSix(benchmark::State& state) {
    CockpitSession s;
    CockpitAircraft* own = s.add(110, true);  // "LRS" with six range scales
    own->place(Vec3(100000, 100000, 3000));
    const int n = int(state.range(0));
    populate(s, n, 300000.0f);
    s.advance(0.02);
    Radar& radar = own->cp().radar();
    radar.toggleMasterMode();
    for (int i = 0; i < 6; ++i) radar.stepRange(true);
    radar.refresh();
    const long before = allocationCount();
    const double t0 = nowUs();
    for (auto _ : state) {
        radar.refresh();
        benchmark::DoNotOptimize(radar.current());
    }
    const double scans = double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_scan", (nowUs() - t0) / scans, n > 1000 ? 500 : 50, "us")
        .atMost("allocs_per_scan", double(allocationCount() - before) / scans, 0, "allocations");
    for (auto& a : s.aircraft) theSimObjectIndex->remove(a.get());
}
BENCHMARK(BM_LrsScanStepSix)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PublishDisplayData(benchmark::State& state) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(100000, 100000, 3000), Vec3(0, 200, 0));
    s.advance(0.02);
    const double t0 = nowUs();
    for (auto _ : state) a->cp().publishDisplayData(s.now(), nullptr);
    BenchGoals(state).atMost("us_per_publish", (nowUs() - t0) / double(state.iterations()), 20, "us");
}
BENCHMARK(BM_PublishDisplayData);

void BM_ThreeHundredAiRadars(benchmark::State& state) {
    CockpitSession s;
    populate(s, 300, 60000.0f);
    std::vector<std::unique_ptr<BrainFireControl>> radars;
    for (auto& a : s.aircraft) {
        radars.push_back(std::make_unique<BrainFireControl>(nullptr, 4, 0));
        radars.back()->setOwner(a.get());
    }
    // Their timers come due at different frames, as brains set up at different times.
    for (size_t i = 0; i < radars.size(); ++i) {
        radars[i]->scanIfDue();
        s.frame(16);
    }
    double busy = 0.0;
    int frames = 0;
    for (auto _ : state) {
        s.frame(10);
        const double t0 = nowUs();
        for (auto& r : radars) benchmark::DoNotOptimize(r->scanIfDue());
        busy += nowUs() - t0;
        ++frames;
    }
    BenchGoals(state).atMost("ms_per_frame", busy / 1000.0 / double(frames), 0.1, "ms");
    for (auto& a : s.aircraft) theSimObjectIndex->remove(a.get());
}
BENCHMARK(BM_ThreeHundredAiRadars)->Iterations(500)->Unit(benchmark::kMillisecond);

void BM_PlayerUpdateGunPageInStt(benchmark::State& state) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    a->place(Vec3(100000, 100000, 3000), Vec3(0, 200, 0));
    StationRecord gun;
    gun.objectType = 23;
    gun.subType = 565;
    gun.quantity = 510;
    gun.weaponName = "M61";
    a->cp().loadStation(gun, 11);
    CockpitSession::command(a, 126);
    CockpitAircraft* target = s.add(180, false);
    target->descriptor()->side = 2;
    target->place(Vec3(100000, 101500, 3000), Vec3(0, 200, 0));
    SphereRecord r;
    r.radius = 10.0f;
    r.worldCentre = Vec3(100000, 101500, 3000);
    theSimObjectIndex->update(target, r);
    s.advance(0.02);
    Radar& radar = a->cp().radar();
    if (radar.switchedOff()) radar.toggleMasterMode();
    radar.refresh();
    radar.lockContact(target->descriptor()->id.packed());
    CockpitSession::command(a, GameEvent::CockpitCommand81, 11);
    a->cp().update();
    // Built once in a program, at the first phrase: the first waypoint report here.
    MissionSoundsManager::instance();
    const long before = allocationCount();
    const double t0 = nowUs();
    for (auto _ : state) {
        s.frame(10);
        benchmark::DoNotOptimize(a->cp().update());
    }
    const double n = double(state.iterations());
    BenchGoals(state)
        .atMost("page", a->cp().currentPage() == 3 && radar.currentMode() == RadarMode::kStt ? 0 : 1, 0, "wrong page or mode")
        .atMost("us_per_frame", (nowUs() - t0) / n, 30, "us")
        .atMost("allocs_per_frame", double(allocationCount() - before) / n, 0, "allocations");
    theSimObjectIndex->remove(target);
}
BENCHMARK(BM_PlayerUpdateGunPageInStt);

void BM_LaserDesignationRefresh(benchmark::State& state) {
    CockpitSession s;
    CockpitAircraft* own = s.add(100, true);
    own->place(Vec3(100000, 100000, 3000), Vec3(0, 200, 0));
    const bool full = state.range(0) != 0;
    // A thousand entities in the list's range, or forty listed ones to re-project.
    if (full) {
        populate(s, 1000, 30000.0f);
    } else {
        // Ahead within the camera's gimbals, every second one a flagged object: 20 listed
        // candidates and 20 in the second pool.
        for (int i = 0; i < 40; ++i) {
            CockpitAircraft* t = s.add(100, false);
            t->descriptor()->side = 2;
            if (i % 2) t->descriptor()->setFlag(1);
            const float b = (float(i % 9) - 4.0f) * 0.08f, d = 3000.0f + float(i) * 120.0f;
            const Vec3 at(100000.0f + d * std::sin(b), 100000.0f + d * std::cos(b), 2800.0f);
            t->place(at);
            SphereRecord r;
            r.radius = 10.0f;
            r.worldCentre = at;
            theSimObjectIndex->update(t, r);
        }
    }
    s.advance(0.02);
    LaserDesignation& laser = own->cp().laserDesignation();
    laser.refreshTargetList(true);
    const long before = allocationCount();
    const double t0 = nowUs();
    for (auto _ : state) benchmark::DoNotOptimize(laser.refreshTargetList(full));
    const double n = double(state.iterations());
    BenchGoals(state)
        .atMost("us_per_refresh", (nowUs() - t0) / n, full ? 100 : 20, "us")
        .atMost("allocs_per_refresh", full ? 0.0 : double(allocationCount() - before) / n, 0, "allocations");
    for (auto& a : s.aircraft) theSimObjectIndex->remove(a.get());
}
BENCHMARK(BM_LaserDesignationRefresh)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
