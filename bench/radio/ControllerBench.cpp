// The flight controller's and the tally's costs over a crowded sky: a scan with 200 aircraft in
// range, a vector call through the shipped phrase with its six keywords, and a tally run over
// 200 entities. Every figure stands beside its goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "SoundUnit/PhraseDictionaries.h"
#include "radio/FlightController.h"
#include "radio/TallyManager.h"
#include "tests/radio/RadioWorld.h"

namespace {
std::string readSound(const char* name) {
    std::ifstream f(std::string(VEXA_SOURCE_DIR "/data/sound/") + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The player with 200 others: every one in the controller's region, the first 100 also within
// tally range of the player.
RadioWorld& crowd() {
    static RadioWorld* w = [] {
        clearPhraseDictionaries();
        parsePhraseTemplates(readSound("PhraseTemplates.trx"));
        parsePhraseParticles(readSound("PhraseParticalsData.trx"));
        MissionSoundsManager::instance().readPhraseProperties();
        auto* world = new RadioWorld;
        theFlightController->deactivate();
        world->flight(1, 1, {world->player});
        for (int i = 0; i < 200; ++i) {
            const float r = i < 100 ? 300.0f + 30.0f * float(i) : 8000.0f + 200.0f * float(i);
            const float a = 0.37f * float(i);
            RadioAircraft* e = world->aircraft(28, 10 + i, ("Bandit" + std::to_string(i)).c_str(),
                                               Vec3(100000 + r * std::cos(a), 100000 + r * std::sin(a), 3000), 2);
            world->flight(100 + i, 2 + i % 9, {e});
        }
        world->frame(10);
        return world;
    }();
    return *w;
}

double usSince(std::chrono::steady_clock::time_point t0, int64_t n) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / double(n);
}

void BM_ControllerScan(benchmark::State& state) {
    RadioWorld& w = crowd();
    // The scan's own cost: the radio is quiet, so a due call stops at the phrase's refusal.
    MissionSoundsManager::instance().setActive(false);
    FlightController fc;
    fc.update();  // the region
    // The first scans take the slots and fill the radio's record of phrases asked for.
    for (int i = 0; i < 400; ++i) fc.update();
    const long before = allocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        fc.update();
        ++n;
    }
    const double us = usSince(t0, n);
    const double allocs = double(allocationCount() - before) / double(n);
    int tracked = 0;
    for (int s = 0; s < FlightController::kContactSlots; ++s) tracked += !fc.contact(s).entityId.isNull();
    BenchGoals(state)
        .atMost("us_per_scan", us, 100.0, "us")
        .atMost("allocations_per_scan", allocs, 0.0, "")
        .atLeast("contacts_tracked", tracked, 2, "");
    MissionSoundsManager::instance().setActive(true);
    (void)w;
}
BENCHMARK(BM_ControllerScan);

void BM_VectorCall(benchmark::State& state) {
    RadioWorld& w = crowd();
    MissionSoundsManager& m = MissionSoundsManager::instance();
    m.setActive(true);
    CEntity* contact = w.entities.back().get();
    const std::string voice = "Stitched\\Controller_US\\rd_";
    int spoken = 0;
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        spoken += m.playPhrase("VECTOR_TO_AIRCRAFT_MESSAGE", contact, voice.c_str()) >= 0;
        ++n;
    }
    const double us = usSince(t0, n);
    BenchGoals(state).atMost("us_per_vector", us, 30.0, "us").atLeast("spoken_share", double(spoken) / double(n), 1.0, "");
}
BENCHMARK(BM_VectorCall);

void BM_TallyRun(benchmark::State& state) {
    crowd();
    MissionSoundsManager::instance().setActive(false);
    TallyManager::forgetCalls();
    TallyManager t;
    t.execute();  // every bandit near the flight is called once; the runs after find them called
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        t.execute();
        ++n;
    }
    const double us = usSince(t0, n);
    const auto& called = TallyManager::calledOut();
    const double count = called.count(1) ? double(called.at(1).size()) : 0.0;
    BenchGoals(state).atMost("us_per_tally_run", us, 50.0, "us").atLeast("bandits_called", count, 100, "");
    MissionSoundsManager::instance().setActive(true);
}
BENCHMARK(BM_TallyRun);
}  // namespace

BENCHMARK_MAIN();
