// Profile reads from a 200-key file: the cached path every settings read takes, against a
// parse on every read.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/ini.h"

namespace {
struct Fixture {
    std::string path = "/tmp/plat_profile_bench_" + std::to_string(::getpid()) + ".ini";
    Fixture() {
        FILE* f = std::fopen(path.c_str(), "wb");
        for (int s = 0; s < 10; ++s) {
            std::fprintf(f, "[Section%d]\r\n", s);
            for (int k = 0; k < 20; ++k) std::fprintf(f, "Key%d_%d=value number %d\r\n", s, k, s * 20 + k);
        }
        std::fclose(f);
    }
    ~Fixture() { std::remove(path.c_str()); }
};
Fixture& fixture() {
    static Fixture f;
    return f;
}

void readKeys(const std::string& file, int count, bool parseEveryTime) {
    char buf[64];
    char sec[32], key[32];
    for (int i = 0; i < count; ++i) {
        int s = i % 10, k = (i / 10) % 20;
        std::snprintf(sec, sizeof sec, "section%d", s);
        std::snprintf(key, sizeof key, "KEY%d_%d", s, k);
        if (parseEveryTime) plat::ini::clearCache();
        benchmark::DoNotOptimize(plat::ini::getString(sec, key, "", buf, sizeof buf, file.c_str()));
    }
}
}  // namespace

static void BM_ProfileReads10000Cached(benchmark::State& state) {
    const std::string& file = fixture().path;
    for (auto _ : state) readKeys(file, 10000, false);
    state.SetItemsProcessed(state.iterations() * 10000);
    // About 3 us a setting read through the cache.
    BenchGoals(state).timeAtMost(45, "ms");
}
BENCHMARK(BM_ProfileReads10000Cached)->Unit(benchmark::kMillisecond);

// Each of the 200 keys once, the file parsed for every read.
static void BM_ProfileReads200Uncached(benchmark::State& state) {
    const std::string& file = fixture().path;
    for (auto _ : state) readKeys(file, 200, true);
    state.SetItemsProcessed(state.iterations() * 200);
    // About 73 us a setting read from the file.
    BenchGoals(state).timeAtMost(22, "ms");
}
BENCHMARK(BM_ProfileReads200Uncached)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
