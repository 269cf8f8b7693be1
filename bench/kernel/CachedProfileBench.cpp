// Cached INI reads: answered from a slot (hit) against reads the cache cannot answer.
#include <benchmark/benchmark.h>

#include "BenchGoal.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/CachedProfile.h"

namespace {
struct Fixture {
    std::string dir;
    std::vector<std::string> files;
    Fixture() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vexa_bench_XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        for (int f = 0; f < 7; ++f) {
            std::string path = dir + "/layout" + std::to_string(f) + ".ini";
            std::ofstream out(path, std::ios::binary);
            for (int s = 0; s < 5; ++s) {
                out << "[Control" << s << "]\r\n";
                for (int k = 0; k < 10; ++k) out << "Key" << k << "=" << (s * 100 + k) << ",10,20,30\r\n";
            }
            files.push_back(path);
        }
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
Fixture& fixture() { static Fixture f; return f; }
}  // namespace

static void BM_CachedHit(benchmark::State& state) {
    const char* file = fixture().files[0].c_str();
    char buf[260];
    getCachedProfileString("Control3", "Key7", "", buf, sizeof buf, file);  // fills the slot
    for (auto _ : state) {
        benchmark::DoNotOptimize(getCachedProfileString("Control3", "Key7", "", buf, sizeof buf, file));
    }
    // A setting read in a frame: well under a microsecond.
    BenchGoals(state).timeAtMost(330, "ns");
}
BENCHMARK(BM_CachedHit);

// The slot is there but the key is not: the profile function answers.
static void BM_CachedKeyMiss(benchmark::State& state) {
    const char* file = fixture().files[0].c_str();
    char buf[260];
    getCachedProfileString("Control3", "Key7", "", buf, sizeof buf, file);
    for (auto _ : state) {
        benchmark::DoNotOptimize(getCachedProfileString("Control3", "NoSuchKey", "x", buf, sizeof buf, file));
    }
    // A key the cache has not seen reads the file's section once.
    BenchGoals(state).timeAtMost(4.5, "us");
}
BENCHMARK(BM_CachedKeyMiss);

// Seven files in turn through six slots: every read loads a twin and asks the profile function.
static void BM_CachedSlotMiss(benchmark::State& state) {
    auto& files = fixture().files;
    char buf[260];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(getCachedProfileString("Control3", "Key7", "", buf, sizeof buf, files[i].c_str()));
        i = (i + 1) % files.size();
    }
    // A file the cache has not seen is read and parsed whole.
    BenchGoals(state).timeAtMost(35, "us");
}
BENCHMARK(BM_CachedSlotMiss);

BENCHMARK_MAIN();
