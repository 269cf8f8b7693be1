// The radio's costs: expanding a nested template, a phrase refused at its gate, and a tick of
// the tower dialogue with traffic on the runway. Every figure stands beside its goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchGoal.h"
#include "CEntity/ControlledAircraft.h"
#include "tests/support/RunningMission.h"
#include "SoundUnit/PhraseDictionaries.h"
#include "mission/MissionLoader.h"
#include "platform/ini.h"
#include "radio/MissionSoundsManager.h"
#include "radio/PhraseKeywordRegistry.h"
#include "radio/TowersManager.h"

namespace {

// One object serves as a variable and as a function, with answers cheap enough that the time
// measured is mostly the expansion's own.
class Word : public PhraseVariable, public PhraseFunction {
public:
    std::string& evaluate(std::string& result, CEntity*) override { return result = "AUSTIN"; }
    std::string& call(std::string& result, CEntity*, const std::vector<std::string>& args) override {
        // The caller's string may hold earlier text, so it is cleared before the arguments are
        // joined without a space: CLEARED and FOR give CLEAREDFOR.
        result.clear();
        for (const std::string& a : args) result += a;
        return result;
    }
};

// The order matters: the properties file is written and closed first, then the profile cache is
// cleared so that no older content answers, and the properties are read last, after the templates
// are in place.
void loadPhrases() {
    std::filesystem::create_directories("resource/SoundFiles");
    // The path is relative to the working directory. The long gate time is what keeps the phrase
    // refused throughout the refusal benchmark.
    std::ofstream("resource/SoundFiles/PhraseProperties.trx", std::ios::binary)
        << "[GateTimes]\r\nRADAR_LOCK_GATED_MESSAGE=100000\r\n";
    plat::ini::clearCache();
    clearPhraseDictionaries();
    // OUTER leads to MIDDLE and MIDDLE to INNER, so one expansion goes three levels deep. The
    // innermost line mixes plain words, a variable, functions and a call within an argument.
    parsePhraseTemplates(
        "OUTER_MESSAGE MIDDLE_MESSAGE\n"
        "MIDDLE_MESSAGE ( INNER_MESSAGE )\n"
        "INNER_MESSAGE TOWER %THIS 1 STR_CONCAT(CLEARED, FOR) IF(A, B(C), D) TAKEOFF RUNWAY 2 7\n"
        "RADAR_LOCK_GATED_MESSAGE SPIKE\n");
    MissionSoundsManager::instance().readPhraseProperties();
}

void BM_NestedTemplateExpansion(benchmark::State& state) {
    runningMission();
    // The registry is given the word's address, so the word is static and outlives this function,
    // which the library may call several times.
    static Word word;
    MissionSoundsManager& m = MissionSoundsManager::instance();
    thePhraseKeywordRegistry->registerVariable("THIS", &word);
    thePhraseKeywordRegistry->registerFunction("STR_CONCAT", &word);
    thePhraseKeywordRegistry->registerFunction("IF", &word);
    loadPhrases();
    std::string out;
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        // The output string is reused, so its storage need not grow afresh on every pass.
        m.expand(out, "OUTER_MESSAGE", nullptr);
        benchmark::DoNotOptimize(out.data());
        ++n;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / double(n);
    // The words figure is 1 for any text and 0 for none, so an expansion that yields nothing
    // misses its goal however fast it is.
    BenchGoals(state).atMost("us_per_expansion", us, 20.0, "us").atLeast("words", double(out.size() > 0 ? 1 : 0), 1, "");
}
BENCHMARK(BM_NestedTemplateExpansion);

void BM_GatedRefusal(benchmark::State& state) {
    runningMission();
    MissionSoundsManager& m = MissionSoundsManager::instance();
    loadPhrases();
    static ControlledAircraft speaker(EntityId(28, 901));
    // The global points at the speaker while the benchmark runs and is set back to null at the
    // end.
    playerEntity = &speaker;
    m.setActive(true);
    // The first call opens the gate and is spoken; the rest find it closed. The name is longer
    // than a short string, so a copy of it would show as an allocation.
    const bool spoken = m.playPhrase("RADAR_LOCK_GATED_MESSAGE", &speaker) == 0;
    int refused = 0;
    const long before = allocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        // A refusal returns -1. The share must reach 1, so a single phrase that gets through, 999
        // refusals in 1000 calls, reads 0.999 and misses the goal.
        refused += m.playPhrase("RADAR_LOCK_GATED_MESSAGE", &speaker) == -1;
        ++n;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / double(n);
    const double allocs = double(allocationCount() - before) / double(n);
    BenchGoals(state)
        .atMost("us_per_refusal", us, 1.0, "us")
        .atMost("allocations_per_refusal", allocs, 0.0, "")
        .atLeast("refused_share", double(refused) / double(n), 1.0, "")
        .atLeast("first_spoken", spoken ? 1.0 : 0.0, 1.0, "");
    playerEntity = nullptr;
}
BENCHMARK(BM_GatedRefusal);

// The player on the first tower's runway with 200 aircraft round it, 20 of them slow.
class Traffic : public TowerWorld {
public:
    // The player stands at the first tower's lineup point, facing along its runway, on the ground
    // with the gear down. The place is asked of the tower on each call.
    bool player(double, Aircraft& out) const override {
        out.position = theTowersManager->tower(0)->lineupLocation();
        out.heading = float(theTowersManager->tower(0)->runwayHeading());
        out.onGround = true;
        out.gearDown = true;
        return true;
    }
    // The volume is ignored and all the aircraft are returned, so every query carries the full
    // crowd. The list is returned by value, and its copy is part of the tick's measured time.
    std::vector<CEntity*> inside(const BoundingVolume&) const override { return entities; }
    // An entity missing from the map would throw, so each one added to the list needs a speed as
    // well.
    float speedOf(CEntity* e, double) const override { return speeds.at(e); }
    std::vector<CEntity*> entities;
    std::map<CEntity*, float> speeds;
};

void BM_TowerTick(benchmark::State& state) {
    runningMission();
    static std::vector<std::unique_ptr<ControlledAircraft>> aircraft;
    static Traffic world;
    // The aircraft are static and the loop starts at the number already made. A second call by the
    // library therefore adds none, and the crowd stays at 200.
    for (int i = static_cast<int>(aircraft.size()); i < 200; ++i) {
        aircraft.push_back(std::make_unique<ControlledAircraft>(EntityId(28, 1000 + i)));
        // The world holds plain pointers. They stay good when the owning vector grows, since each
        // aircraft lives in its own allocation.
        world.entities.push_back(aircraft.back().get());
        // The first 20 aircraft get speed 10, the other 180 get 150.
        world.speeds[aircraft.back().get()] = i < 20 ? 10.0f : 150.0f;
    }
    TowersManager& towers = *theTowersManager;
    towers.setWorld(&world);
    towers.update();  // the dialogue learns that the aircraft stands on the ground
    const auto t0 = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        towers.update();
        ++n;
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / double(n);
    // The slow traffic was looked at: the runway is not clear.
    const bool clear = towers.runwayClear();
    // The manager is global, so the world is taken away from it here, after the runway has been
    // asked about.
    towers.setWorld(nullptr);
    // A clear runway reads 1 against a limit of 0, so a tick that overlooks the slow aircraft
    // fails even when it is quick.
    BenchGoals(state).atMost("us_per_tick", us, 20.0, "us").atMost("runway_clear", clear ? 1.0 : 0.0, 0.0, "");
}
BENCHMARK(BM_TowerTick);

}  // namespace

BENCHMARK_MAIN();
